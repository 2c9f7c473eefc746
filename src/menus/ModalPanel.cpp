/*
 * Clears the screen around a panel while it is enabled and undoes that on disable. Enabling
 * records each object it deactivates and each component it switches off; disabling replays those
 * two lists, then empties them.
 */
#include "menus/ModalPanel.hpp"

#include "engine/engine.hpp"
#include "engine/ui.hpp"

namespace {
// Switches off what draws or takes a press on `o` and below, keeping what it switched.
void mute(engine::GameObject& o, std::vector<engine::Ref<engine::Component>>& muted) {
  auto off = [&](engine::Component* c) {
    // Components already off are not recorded, so onDisable cannot switch on something that was
    // off before.
    if (c && c->enabled()) {
      c->setEnabled(false);
      muted.emplace_back(c);
    }
  };
  off(o.getComponent<engine::Image>());
  off(o.getComponent<engine::Text>());
  off(o.getComponent<engine::Button>());
  for (auto* child : o.children()) mute(*child, muted);
}
}  // namespace

void ModalPanel::onEnable() {
  if (auto* shade = backdrop.get()) shade->setActive(true);
  hidden_.clear();
  for (const std::string& name : hides)
    if (engine::GameObject* o = engine().find(name)) {  // active ones only: nothing to hide otherwise
      o->setActive(false);
      hidden_.emplace_back(o);
    }
  // Muting follows hiding, so a name in both lists is already inactive and is not found here.
  muted_.clear();
  for (const std::string& name : mutes)
    if (engine::GameObject* o = engine().find(name)) mute(*o, muted_);
}

void ModalPanel::onDisable() {
  if (auto* shade = backdrop.get()) shade->setActive(false);
  for (auto& ref : hidden_)
    if (engine::GameObject* o = ref.get()) o->setActive(true);
  hidden_.clear();
  for (auto& ref : muted_)
    if (engine::Component* c = ref.get()) c->setEnabled(true);
  muted_.clear();
}
