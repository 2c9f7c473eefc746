#include "game/FireDetector.hpp"

#include "engine/game_object.hpp"
#include "engine/physics.hpp"

void FireDetector::onTriggerEnter(engine::Collider& other) {
  if (other.gameObject().tag == "Player") {
    // The player touched the fire; no effect is settled for it.
  }
}
