#pragma once
// ShownWith: a Text drawn only while another object (its panel) is shown, its object
// staying active so that what runs on it (the typewriter's routine) goes on either way.
#include "engine/component.hpp"
#include "engine/game_object.hpp"
#include "engine/ref.hpp"
#include "engine/ui.hpp"

class ShownWith : public engine::Behaviour<ShownWith> {
 public:
  engine::Ref<engine::GameObject> panel;  // set in the scene
  engine::Ref<engine::Text> text;         // set in the scene

  void lateUpdate() override {
    if (engine::Text* t = text.get()) {
      const engine::GameObject* p = panel.get();
      t->setEnabled(p && p->activeInHierarchy());
    }
  }
};
