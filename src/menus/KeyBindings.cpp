/*
 * Keeps the player's key for each action in the preferences and runs the page that changes it. The
 * free functions check, look up and store keys; the page adds a waiting state on top. listen picks
 * the action, offer receives the next key and passes it to bindKey, and show then redraws the
 * labels from the store. Because reads go through boundKey, a bad stored value acts as the default
 * key everywhere here.
 */
#include "menus/KeyBindings.hpp"

#include <algorithm>

#include "engine/engine.hpp"
#include "engine/prefs.hpp"

namespace {

constexpr std::string_view kReserved[] = {"Escape", "Tab",  "F11",  "Return", "Keypad Enter", "Space",
                                          "Up",     "Down", "Left", "Right",  "PageUp",       "PageDown"};

}  // namespace

// Indexes the table by the enum's value, so the rows of kBoundActions must stay in the order of
// BoundAction.
const BoundActionInfo& boundActionInfo(BoundAction action) { return kBoundActions[static_cast<size_t>(action)]; }

bool reservedKey(std::string_view key) {
  return std::find(std::begin(kReserved), std::end(kReserved), key) != std::end(kReserved);
}

bool usableKeyName(std::string_view key) {
  if (key.empty() || key.size() > 32) return false;
  // Printable ASCII only; the space is allowed because names such as "Left Shift" contain it.
  return std::all_of(key.begin(), key.end(), [](char c) { return c >= ' ' && c <= '~'; });
}

std::string boundKey(engine::Prefs& prefs, BoundAction action) {
  const auto& info = boundActionInfo(action);
  std::string stored = prefs.getString(info.prefsKey, std::string(info.defaultKey));
  // An edited or foreign value never leaves the action on no key or on a kept one.
  if (!usableKeyName(stored) || reservedKey(stored)) return std::string(info.defaultKey);
  return stored;
}

std::optional<BoundAction> actionOnKey(engine::Prefs& prefs, std::string_view key) {
  for (const auto& info : kBoundActions)
    if (boundKey(prefs, info.action) == key) return info.action;
  return std::nullopt;
}

std::string bindKey(engine::Prefs& prefs, BoundAction action, std::string_view key) {
  if (!usableKeyName(key)) return "not a key";
  if (reservedKey(key)) return std::string(key) + " is kept for the menus";
  // Offering an action the key it already has is not a conflict; it is simply stored again.
  if (auto other = actionOnKey(prefs, key); other && *other != action)
    return std::string(key) + " is already " + std::string(boundActionInfo(*other).words);
  prefs.setString(boundActionInfo(action).prefsKey, std::string(key));
  prefs.flush();  // remembered at once, as a setting is
  return {};
}

std::string keyWords(std::string_view key) {
  // "Mouse " is 6 characters long, so "Mouse Left" leaves "Left" and gives "Left Mouse".
  if (key.rfind("Mouse ", 0) == 0) return std::string(key.substr(6)) + " Mouse";
  return std::string(key);
}

void KeyBindings::declareOperations(engine::Operations<KeyBindings>& ops) {
  ops.add("listen", &KeyBindings::listen);
  ops.add("restoreDefaults", &KeyBindings::restoreDefaults);
}

void KeyBindings::onEnable() {
  listening_ = -1;
  if (status.get()) status->text = "Click an action, then press its new key";
  show();
}

void KeyBindings::onDisable() { listening_ = -1; }

void KeyBindings::listen(int actionIndex) {
  if (actionIndex < 0 || actionIndex >= static_cast<int>(kBoundActions.size())) return;
  listening_ = actionIndex;
  if (status.get())
    status->text = "Press a key or button for " + std::string(kBoundActions[static_cast<size_t>(actionIndex)].words) +
                   " (Esc: cancel)";
  show();
}

void KeyBindings::offer(std::string_view key) {
  if (!listening()) return;
  const BoundAction action = kBoundActions[static_cast<size_t>(listening_)].action;
  // Waiting ends before the outcome is known, so a refused key also ends it and the player must
  // pick the action again. It also lets show draw the key instead of "...".
  listening_ = -1;
  // Tested before bindKey, which would report Escape as a reserved key rather than cancel.
  if (key == "Escape") {
    if (status.get()) status->text = "Unchanged";
  } else {
    const std::string refused = bindKey(engine().prefs(), action, key);
    if (status.get())
      status->text = refused.empty() ? std::string(boundActionInfo(action).words) + ": " + std::string(key)
                                     : "Refused: " + refused;
  }
  show();
}

void KeyBindings::restoreDefaults() {
  auto& prefs = engine().prefs();
  // Written directly, not through bindKey: with Fire on Q and Switch gun on Mouse Left, restoring
  // them one at a time would be refused as a conflict.
  for (const auto& info : kBoundActions) prefs.setString(info.prefsKey, std::string(info.defaultKey));
  prefs.flush();
  listening_ = -1;
  if (status.get()) status->text = "Default keys";
  show();
}

void KeyBindings::show() {
  auto& prefs = engine().prefs();
  // Rows and actions are paired by index, so the buttons must be set in table order.
  for (size_t i = 0; i < rows.size(); ++i)
    if (auto* b = rows[i].get())
      b->label = static_cast<int>(i) == listening_ ? "..." : boundKey(prefs, kBoundActions[i].action);
}

KeyBindings* listeningKeyBindings(engine::Engine& e) {
  for (auto* k : e.findObjectsOfType<KeyBindings>())
    if (k->listening()) return k;
  return nullptr;
}
