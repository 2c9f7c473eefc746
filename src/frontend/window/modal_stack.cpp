#include "frontend/window/modal_stack.hpp"

#include "app/pointer_pick.hpp"
#include "game/GameController.hpp"
#include "menus/ModalPanel.hpp"

namespace frontend {

namespace {

bool within(const engine::GameObject* o, const engine::GameObject* root) {
  for (; o; o = o->parent())
    if (o == root) return true;
  return false;
}

bool fullCanvas(const engine::Rect& r) { return r.size.x >= kCanvasWidth && r.size.y >= kCanvasHeight; }

// Where a press may land while `dialog` is on top.
bool takesPressFor(engine::Engine& e, const engine::GameObject& dialog, const engine::GameObject* hit) {
  if (!hit) return false;  // the view beneath
  if (within(hit, &dialog)) return true;
  if (auto* m = dialog.getComponent<ModalPanel>(); m && m->dialog)
    for (const std::string& name : m->alongside)
      if (engine::GameObject* beside = e.find(name); beside && within(hit, beside)) return true;
  // Over a full-canvas dialog only what was drawn after it can be hit: it is on top.
  auto* r = dialog.getComponent<engine::Rect>();
  return r && fullCanvas(*r);
}

}  // namespace

std::string ModalTop::name() const {
  switch (kind) {
    case Kind::None:
      return "none";
    case Kind::Ad:
      return "network ad";
    case Kind::Review:
      return "review dialog";
    case Kind::Scene:
      return object ? object->name : "scene dialog";
  }
  return {};
}

ModalTop ModalStack::top(engine::Engine& e) const {
  if (review_.open()) return {ModalTop::Kind::Review, nullptr};
  if (ads_.fullScreenUp()) return {ModalTop::Kind::Ad, nullptr};
  auto dialogs = sceneDialogs(e);
  if (!dialogs.empty()) return {ModalTop::Kind::Scene, dialogs.back()};
  return {};
}

bool ModalStack::pointer(engine::Engine& e, const Canvas& canvas, engine::Vec2 p, bool down) {
  // The store's dialog, then the network's ads (a full-screen one, else a banner under
  // the pointer), each taking what reaches it.
  if (down ? review_.pointerDown(canvas, p) : review_.pointerUp(canvas, p)) return true;
  if (down ? ads_.pointerDown(canvas, p) : ads_.pointerUp(canvas, p)) return true;
  const ModalTop t = top(e);
  if (t.kind != ModalTop::Kind::Scene) return false;
  // A dialog of the scene: the press goes to the UI only where it lands on the dialog
  // (or what stays live beside it); elsewhere it is swallowed.
  return !takesPressFor(e, *t.object, app::pickAt(e, canvas.toCanvas(p)).top);
}

bool ModalStack::back(engine::Engine&) {
  // The network's ads and the scene's own dialogs take the back key in the shared rule.
  return review_.open() && (review_.act("ReviewLater") || true);
}

bool ModalStack::inPlay(engine::Engine& e, bool playerFound) const {
  if (!playerFound || e.timeScale() <= 0 || top(e).kind != ModalTop::Kind::None) return false;
  // A level that has ended (its panels up, or 2 s before them) takes no more look or shots.
  if (GameController* gc = GameController::Instance.get(); gc && gc->isActiveAndEnabled())
    return !gc->IsEnd && !gc->isGameOverCalled;
  return true;
}

}  // namespace frontend
