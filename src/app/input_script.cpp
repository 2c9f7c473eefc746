/*
 * Carries out one script action on the running engine. Keys and virtual buttons become taps on its
 * input, clicks and typed text go to widgets looked up by name, and app state changes go to the ad
 * network. An empty result means no failure to report; a string says why the action reached
 * nothing.
 */
#include "app/input_script.hpp"

#include "engine/engine.hpp"
#include "engine/ui.hpp"
#include "menus/KeyBindings.hpp"
#include "platform/adnet/network.hpp"
#include "platform/services.hpp"

namespace app {

std::optional<std::string> performAction(engine::Engine& e, const ScriptAction& a, const BackOverlays& overlays) {
  switch (a.kind) {
    case ScriptAction::Kind::Look:
      if (!setPlayerLook(e, a.look)) return "there is no player to look with in scene '" + e.activeScene() + "'";
      return std::nullopt;
    // The order of the checks matters: a page listening for a binding comes first, so even Escape
    // or P is offered to it instead of going back or pausing.
    case ScriptAction::Kind::Key:
      // The settings' keys page, while it waits for a key, takes it as the new binding.
      if (auto* bindings = listeningKeyBindings(e)) {
        bindings->offer(a.name);
        return std::nullopt;
      }
      // The back and pause keys do what they do in the window, by the same rules.
      if (a.name == "Escape") {
        pressBack(e, overlays);
        return std::nullopt;
      }
      if (a.name == "P") {
        pressPause(e);
        return std::nullopt;
      }
      e.input().tap(a.name);
      return std::nullopt;
    case ScriptAction::Kind::Press:
      e.input().tap(a.name);
      return std::nullopt;
    case ScriptAction::Kind::Fire:
      e.input().tap("Fire");
      return std::nullopt;
    case ScriptAction::Kind::Zoom:
      e.input().tap("Zoom");
      return std::nullopt;
    case ScriptAction::Kind::Click: {
      auto buttons = engine::buttonsNamed(e, a.name);
      if (buttons.empty()) return "no button named '" + a.name + "' in scene '" + e.activeScene() + "'";
      std::string why;
      // Several buttons may share the name: the first that takes the click ends the search, and if
      // all refuse, the last one's reason is returned.
      for (auto* b : buttons) {
        auto r = engine::clickAsPointer(*b);
        if (r.clicked) return std::nullopt;
        why = r.reason;
      }
      return why;
    }
    case ScriptAction::Kind::Text: {
      // Hidden or destroyed objects are passed over, so a namesake on a closed panel does not
      // swallow the text.
      for (auto& o : e.objects())
        if (!o->isDestroyed() && o->name == a.name && o->activeInHierarchy())
          if (auto* f = o->getComponent<engine::InputField>()) {
            f->type(a.text);
            return std::nullopt;
          }
      return "no active input field named '" + a.name + "'";
    }
    case ScriptAction::Kind::Background:
    case ScriptAction::Kind::Foreground:
      // With no ad network the action still counts as done.
      if (auto& net = platform::services().adNetwork)
        net->notifyAppState(a.kind == ScriptAction::Kind::Background ? platform::ads::AppState::Background
                                                                     : platform::ads::AppState::Foreground);
      return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace app
