#pragma once
// The person model at play: one seed of `skyreach playtest`. An offscreen window gives
// it eyes (each frame the id render and the picture at the window's size, through the
// lens when zoomed, perceived as perception.hpp says) and its hand goes through the
// window's own input feed as SDL mouse and key events (motor.hpp). The menus' buttons
// are taken the way the bot takes them. It never reads a position from the world: what
// it knows of the dragons is what the percepts show, late by a visual reaction time.
#include <vector>

#include "app/playtest/options.hpp"

namespace frontend::person {

// Plays job's levels: one LevelResult per level reached into out.levels, and the
// picture's contrast measurements into out.contrast. 0 when all were played.
int playSeed(const app::playtest::SeedJob& job, app::playtest::Playtest& out);

}  // namespace frontend::person
