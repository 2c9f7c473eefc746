#include "game/rotate.hpp"

#include "engine/engine.hpp"

void rotate::update() {
  const float degrees = kDegreesPerSecond * engine().time().deltaTime;
  // Post-multiplied: the turn is about the object's own Z, not the parent's.
  auto& t = transform();
  t.localRotation = t.localRotation * engine::Quat::angleAxis(degrees, engine::Vec3::forward());
}
