/*
 * Collapses a flagged object whenever it is enabled, zeroing its scale and size before the
 * deactivation.
 */
#include "menus/PlatformChecker.hpp"

#include "engine/game_object.hpp"
#include "engine/ui.hpp"

void PlatformChecker::onEnable() {
  if (!isForIOS) return;
  auto& object = gameObject();
  object.transform().localScale = engine::Vec3::zero();
  if (auto* rect = object.getComponent<engine::Rect>()) rect->size = {0, 0};
  object.setActive(false);
}
