#pragma once
// A run of the menu scenes on a manual clock (1/60 s a frame) with an
// in-memory store and the quiet platform defaults (links recorded, reminders
// kept in memory). The game scene "1" is a stand-in that only records that it
// was built.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/audio.hpp"
#include "engine/engine.hpp"
#include "engine/prefs.hpp"
#include "engine/ui.hpp"
#include "menus/BgMusicManager.hpp"
#include "menus/scenes/MenuScenes.hpp"
#include "platform/services.hpp"

struct MenuRig {
  engine::Engine e;
  int gameSceneBuilds = 0;

  MenuRig() {
    platform::resetServices();
    registerMenuScenes(e);
    e.registerScene("1", [this](engine::Engine&) { ++gameSceneBuilds; });
  }
  ~MenuRig() { platform::resetServices(); }

  engine::Prefs& prefs() { return e.prefs(); }

  // The start scene (music object), then `scene` at once, outside a frame;
  // nothing has started yet.
  void open(const std::string& scene) {
    e.loadSceneNow("start");
    if (scene != "start") e.loadSceneNow(scene);
  }

  engine::GameObject* music() const { return e.findWithTag("BGMusic"); }
  engine::AudioSource* musicSource() const { return music() ? music()->getComponent<engine::AudioSource>() : nullptr; }
  engine::AudioClipRef track(size_t i) const { return music()->getComponent<BgMusicManager>()->Musics.at(i); }

  // The one button named `name` (active or not: the settings panel starts hidden).
  engine::Button* button(const std::string& name) {
    engine::Button* found = nullptr;
    for (auto& o : e.objects())
      if (!o->isDestroyed() && o->name == name)
        if (auto* b = o->getComponent<engine::Button>()) {
          EXPECT_EQ(found, nullptr) << "two buttons named " << name;
          found = b;
        }
    EXPECT_NE(found, nullptr) << "no button named " << name;
    return found;
  }
  engine::GameObject* object(const std::string& name) {
    for (auto& o : e.objects())
      if (!o->isDestroyed() && o->name == name) return o.get();
    ADD_FAILURE() << "no object named " << name;
    return nullptr;
  }
  template <class T>
  T* component() {
    auto* c = e.findObjectOfType<T>(true);
    EXPECT_NE(c, nullptr);
    return c;
  }
};
