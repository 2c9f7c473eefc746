/*
 * Sets both look angles on the scene's kit::PlayerInput; without one, nothing changes and the
 * caller gets false.
 */
#include "app/input_script.hpp"
#include "engine/engine.hpp"
#include "kit/player_input.hpp"

namespace app {

bool setPlayerLook(engine::Engine& engine, engine::Vec2 degrees) {
  auto* input = engine.findObjectOfType<kit::PlayerInput>();
  if (!input) return false;
  input->setLook(degrees.x, degrees.y);
  return true;
}

}  // namespace app
