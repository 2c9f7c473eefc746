/*
 * Snaps a scrolling list to its nearest button. The spacing is measured once in start from the
 * first two buttons, so evenly spaced buttons are assumed; update then picks the nearest one and
 * eases the panel toward it unless a drag is under way.
 */
#include "menus/ScrollReactSnap.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/engine.hpp"
#include "engine/game_object.hpp"

namespace {
// Where a button sits on the canvas; a button without a Rect is never nearest.
float canvasX(const engine::Button* b) {
  auto* r = b ? b->getComponent<engine::Rect>() : nullptr;
  return r ? r->screenCenter().x : std::numeric_limits<float>::infinity();
}
const engine::Rect* rectOf(const engine::Ref<engine::Button>& b) {
  return b ? b->getComponent<engine::Rect>() : nullptr;
}
}  // namespace

void ScrollReactSnap::start() {
  distance.assign(bttn.size(), 0.f);
  if (bttn.size() >= 2) {
    auto *first = rectOf(bttn[0]), *second = rectOf(bttn[1]);
    if (first && second)
      bttnDistance = static_cast<int>(std::fabs(second->anchoredPosition.x - first->anchoredPosition.x));
  }
}

void ScrollReactSnap::update() {
  // Keeps the two lists the same length if buttons were added or removed after start.
  if (distance.size() != bttn.size()) distance.assign(bttn.size(), 0.f);
  float centreX = center ? center->screenCenter().x : 0.f;
  for (size_t i = 0; i < bttn.size(); ++i) distance[i] = std::fabs(centreX - canvasX(bttn[i].get()));
  float nearest = distance.empty() ? 0.f : *std::min_element(distance.begin(), distance.end());
  for (size_t i = 0; i < distance.size(); ++i)
    if (distance[i] == nearest) minButtonNum = static_cast<int>(i);  // the later one wins a tie

  if (dragging || !panel) return;
  // With a spacing of 300 and button 2 nearest, the target is -600.
  float target = -static_cast<float>(bttnDistance * minButtonNum);
  // A 0.016 s frame covers 16% of the remaining way; from 0.1 s up the clamp stops it
  // overshooting.
  float t = std::clamp(engine().time().deltaTime * 10.f, 0.f, 1.f);
  auto& at = panel->anchoredPosition;
  at.x = at.x + (target - at.x) * t;
}
