/*
 * Two passes find the target: a walk over the engine's objects, then a climb from the one found
 * through its parents.
 */
#include "app/pointer_pick.hpp"

namespace app {

bool catchesPointer(const engine::GameObject& o) {
  if (o.getComponent<engine::Button>() || o.getComponent<engine::Slider>() || o.getComponent<engine::InputField>())
    return true;
  if (auto* img = o.getComponent<engine::Image>(); img && img->raycastTarget && img->isActiveAndEnabled()) return true;
  if (auto* txt = o.getComponent<engine::Text>(); txt && txt->raycastTarget && txt->isActiveAndEnabled()) return true;
  return false;
}

PointerTarget pickAt(engine::Engine& engine, engine::Vec2 at) {
  PointerTarget t;
  for (auto& o : engine.objects()) {
    if (o->isDestroyed() || !o->activeInHierarchy()) continue;
    auto* r = o->getComponent<engine::Rect>();
    // No early exit: each later match replaces the earlier one.
    if (r && r->contains(at) && catchesPointer(*o)) t.top = o.get();
  }
  // A plain raycast Image with no handler above it leaves all three null while top stays set.
  for (engine::GameObject* o = t.top; o; o = o->parent()) {
    if ((t.button = o->getComponent<engine::Button>())) break;
    if ((t.slider = o->getComponent<engine::Slider>())) break;
    if ((t.inputField = o->getComponent<engine::InputField>())) break;
  }
  return t;
}

}  // namespace app
