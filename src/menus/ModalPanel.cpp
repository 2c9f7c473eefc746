#include "menus/ModalPanel.hpp"

#include "engine/engine.hpp"

void ModalPanel::onEnable() {
  if (auto* shade = backdrop.get()) shade->setActive(true);
  hidden_.clear();
  for (const std::string& name : hides)
    if (engine::GameObject* o = engine().find(name)) {  // active ones only: nothing to hide otherwise
      o->setActive(false);
      hidden_.emplace_back(o);
    }
}

void ModalPanel::onDisable() {
  if (auto* shade = backdrop.get()) shade->setActive(false);
  for (auto& ref : hidden_)
    if (engine::GameObject* o = ref.get()) o->setActive(true);
  hidden_.clear();
}
