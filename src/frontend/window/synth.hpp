#pragma once
// Sounds made in code, so the game needs no sound files: each clip name picks a voice
// kind and a seed, and sample(t) is a pure function of them (same name, same sound).
//   Music   looping melody over a bass line (the music object's tracks, looped clips)
//   Shot    noise burst with a fast decay (gun, spear, shot, hit, explosion)
//   Roar    falling sawtooth growl (dragon, roar, death, fire breath)
//   Blip    short tone (buttons, clicks, coins and anything else)
//   Tick    a hit marker's dry click (hit_marker; "head" in the name pitches it up)
//   Chime   a kill's two rising notes (kill_confirm)
#include <cstdint>
#include <string>

namespace frontend {

enum class VoiceKind : uint8_t { Music, Shot, Roar, Blip, Tick, Chime };

struct SoundRecipe {
  VoiceKind kind = VoiceKind::Blip;
  uint32_t seed = 0;
  float length = 0.3f;  // seconds a non-looping voice lasts
};

SoundRecipe recipeFor(const std::string& clipName, float clipLength, bool looping);
// Amplitude in -1..1 at `t` seconds into the voice.
float sampleAt(const SoundRecipe& recipe, double t);

}  // namespace frontend
