/*
 * Decides what a key press means on the current screen by looking at the live scene objects.
 * Nearly everything rests on one hit test: a button counts only if a pointer at its centre would
 * land on it, so covered buttons drop out of the back key, the tutorial step and the focus alike.
 * The back key looks for dialogs first, then for the screen's own buttons, then for a level to
 * pause. Only the focus keeps state between calls, and it is tested again at each use.
 */
#include "app/menu_keys.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "app/pointer_pick.hpp"
#include "game/GameController.hpp"
#include "menus/ModalPanel.hpp"
#include "menus/ScrollReactSnap.hpp"

namespace app {

namespace {

// Back buttons by screen, the one nearest the player first: the dialogs over a panel,
// then the house ad, the pause panel, the settings panel and the level list.
const char* const kBackButtons[] = {
    "CloseAfterLevelDialog", "afterRateUsDialog", "okButtonClicked", "onCloseClick", "Resume", "SettingBack", "Back"};

// Without a Rect this gives the origin, a real point on the canvas, so pressable() checks for the
// Rect before it asks.
engine::Vec2 centreOf(const engine::GameObject& o) {
  auto* r = o.getComponent<engine::Rect>();
  return r ? r->screenCenter() : engine::Vec2{0, 0};
}

bool pressable(engine::Engine& e, engine::Button& b) {
  if (!b.isActiveAndEnabled() || !b.interactable) return false;
  if (!b.getComponent<engine::Rect>()) return false;
  return pickAt(e, centreOf(b.gameObject())).button == &b;
}

// The object itself counts as inside, so a root that is its own button is found too.
bool insideOf(const engine::GameObject* o, const engine::GameObject* root) {
  for (; o; o = o->parent())
    if (o == root) return true;
  return false;
}

// Both sides must reach the reference size; a bar as wide as the canvas but lower does not cover
// it.
bool fullCanvas(const engine::Rect& r) {
  return r.size.x >= engine::kUiReferenceCanvas.x && r.size.y >= engine::kUiReferenceCanvas.y;
}

// A shade laid out under a panel (ModalPanel::backdrop) belongs to that panel.
bool isBackdrop(engine::Engine& e, const engine::GameObject& o) {
  for (ModalPanel* m : e.findObjectsOfType<ModalPanel>(false))
    if (m->backdrop.get() == &o) return true;
  return false;
}

}  // namespace

std::vector<engine::Button*> pressableButtons(engine::Engine& e) {
  std::vector<engine::Button*> out;
  for (auto& o : e.objects()) {
    if (o->isDestroyed() || !o->activeInHierarchy()) continue;
    auto* b = o->getComponent<engine::Button>();
    if (!b || !pressable(e, *b)) continue;
    // A card's invisible tap area is no button to a keyboard.
    if (auto* img = o->getComponent<engine::Image>(); img && img->color.a <= 0.01f) continue;
    out.push_back(b);
  }
  std::stable_sort(out.begin(), out.end(), [](engine::Button* a, engine::Button* b) {
    const engine::Vec2 p = centreOf(a->gameObject()), q = centreOf(b->gameObject());
    if (std::fabs(p.y - q.y) > 20) return p.y > q.y;  // canvas y grows upward
    return p.x < q.x;
  });
  return out;
}

// The result keeps the order of the engine's objects, and backStep() relies on that when it takes
// the last entry as the top one.
std::vector<engine::GameObject*> sceneDialogs(engine::Engine& e) {
  std::vector<engine::GameObject*> out;
  for (auto& op : e.objects()) {
    engine::GameObject& o = *op;
    if (o.isDestroyed() || !o.activeInHierarchy()) continue;
    auto* rect = o.getComponent<engine::Rect>();
    if (!rect) continue;
    auto* m = o.getComponent<ModalPanel>();
    const bool flagged = m && m->isActiveAndEnabled() && m->dialog;
    const bool cover = fullCanvas(*rect) && catchesPointer(o) && o.name != "BloodOnScreen" && !isBackdrop(e, o);
    if (flagged || cover) out.push_back(&o);
  }
  return out;
}

// While any dialog is up this returns before looking at the screen behind it, so the key cannot
// press a button or pause the level underneath.
BackStep backStep(engine::Engine& e) {
  // A dialog of the scene on top: its own close button, or nothing until it has one.
  if (auto dialogs = sceneDialogs(e); !dialogs.empty()) {
    // Names form the outer loop so that the table's order decides which button wins, not the order
    // of objects in the scene.
    for (const char* name : kBackButtons)
      for (engine::Button* b : engine::buttonsNamed(e, name))
        if (insideOf(&b->gameObject(), dialogs.back()) && pressable(e, *b)) return {BackStep::Kind::Click, b};
    return {BackStep::Kind::Held, nullptr};
  }
  for (const char* name : kBackButtons)
    for (engine::Button* b : engine::buttonsNamed(e, name))
      if (pressable(e, *b)) return {BackStep::Kind::Click, b};
  if (auto* gc = GameController::Instance.get())
    if (gc->isActiveAndEnabled() && gc->ISstart && !gc->IsPause && !gc->isGameOverCalled)
      return {BackStep::Kind::Pause, nullptr};
  return {};
}

bool scrollLevelList(engine::Engine& e, int by) {
  for (auto& o : e.objects()) {
    if (o->isDestroyed() || !o->activeInHierarchy()) continue;
    auto* list = o->getComponent<ScrollReactSnap>();
    if (!list || !list->isActiveAndEnabled() || !list->panel.get() || list->bttn.size() < 2) continue;
    const int last = static_cast<int>(list->bttn.size()) - 1;
    // With 30 buttons, standing at 28 and moving by 5 gives 33, clamped to 29. At an end the call
    // still returns true, since a list was there to take the key.
    const int target = std::clamp(list->minButtonNum + by, 0, last);
    // Placed on the target button: the list's own snapping keeps it there.
    list->panel->anchoredPosition.x = -static_cast<float>(list->bttnDistance * target);
    // Stored at once so that a second call right after this one counts on from the new target.
    list->minButtonNum = target;
    return true;
  }
  return false;
}

engine::Button* waitingStepButton(engine::Engine& e) {
  for (const char* name : {"StartZoomTutorial", "EndTutorial"})
    for (engine::Button* b : engine::buttonsNamed(e, name))
      if (pressable(e, *b)) return b;
  return nullptr;
}

// A button on top wins over any lock. For an object named "Lock 12" the number is read after the
// five characters of the prefix, giving 12; a name without digits there gives 0, the same as no
// lock.
int lockedLevelAt(engine::Engine& e, engine::Vec2 at) {
  PointerTarget t = pickAt(e, at);
  if (!t.top || t.button) return 0;
  const std::string& n = t.top->name;
  if (n.rfind("Lock ", 0) != 0) return 0;
  return std::atoi(n.c_str() + 5);
}

// An unpressable button is hidden from the caller but not forgotten: once whatever covers it goes
// away, the focus is back on it, unless move() chose another meanwhile.
engine::Button* MenuFocus::focused(engine::Engine& e) {
  engine::Button* b = focused_.get();
  if (b && !pressable(e, *b)) return nullptr;
  return b;
}

void MenuFocus::move(engine::Engine& e, int by) {
  auto buttons = pressableButtons(e);
  if (buttons.empty()) {
    focused_ = nullptr;
    return;
  }
  const int n = static_cast<int>(buttons.size());
  auto it = std::find(buttons.begin(), buttons.end(), focused(e));
  // With no focus, a forward step starts from -1 and lands on the first button, while a step of -1
  // starts from 0 and wraps to the last.
  int i = it == buttons.end() ? (by > 0 ? -1 : 0) : static_cast<int>(it - buttons.begin());
  // The remainder of a negative number is negative in C++, hence the second round: with 5 buttons,
  // 0 - 1 gives -1, then 4.
  focused_ = buttons[static_cast<size_t>(((i + by) % n + n) % n)];
}

bool MenuFocus::press(engine::Engine& e) {
  engine::Button* b = focused(e);
  return b && engine::clickAsPointer(*b).clicked;
}

}  // namespace app
