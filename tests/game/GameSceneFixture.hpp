#pragma once
// The game scene "1" as the game runs it: the music object from the start
// scene, the analytics dispatcher, dummy "Levels" and "MainMenu" scenes, a
// stand-in ad facade, and the level chosen through "CLevel".
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "analytics/SkyreachAnalyticsManager.hpp"
#include "engine/engine.hpp"
#include "engine/prefs.hpp"
#include "game/GameController.hpp"
#include "game/scene/GameScene.hpp"
#include "menus/BgMusicManager.hpp"
#include "platform/services.hpp"
#include "shared/AdFacadeSeam.hpp"
#include "shared/PrefsKeys.hpp"

// Pays or cancels a rewarded ad at once; counts review prompts.
struct StandInAdFacade : engine::Behaviour<StandInAdFacade>, AdFacade {
  bool pays = true;
  int rewardedShows = 0, reviewPrompts = 0;
  bool lastShouldUpdate = false;
  bool cancelGiven = false;
  void awake() override { setAdFacade(*this, *this); }
  void showRewardedAd(bool shouldUpdate, std::function<void()> reward, std::function<void()> cancel) override {
    ++rewardedShows;
    lastShouldUpdate = shouldUpdate;
    cancelGiven = static_cast<bool>(cancel);
    if (pays && reward) reward();
    if (!pays && cancel) cancel();
  }
  void promoteRateUs() override { ++reviewPrompts; }
};

class GameSceneTest : public ::testing::Test {
 protected:
  engine::Engine e;  // ManualClock, 1/60 s a frame
  engine::AudioSource* music = nullptr;
  BgMusicManager* musicManager = nullptr;

  void SetUp() override {
    platform::resetServices();
    clearAdFacade();
    registerGameScene(e);
    e.registerScene("Levels", [](engine::Engine&) {});
    e.registerScene("MainMenu", [](engine::Engine&) {});
    // The music object of the start scene: it survives every load.
    auto* bg = e.createObject("BGMusic");
    bg->tag = "BGMusic";
    music = bg->addComponent<engine::AudioSource>();
    musicManager = bg->addComponentWith<BgMusicManager>([](BgMusicManager& m) {
      for (const char* t : {"menu", "levels", "level", "complete", "gameover"})
        m.Musics.push_back(engine::makeClip(t, 60));
    });
    e.dontDestroyOnLoad(bg);
    auto* analytics = e.createObject("SkyreachAnalytics");
    analytics->addComponent<SkyreachAnalyticsManager>();
  }
  void TearDown() override {
    clearAdFacade();
    platform::resetServices();
  }

  StandInAdFacade* addFacade(bool pays) {
    auto* o = e.createObject("AdRoot");
    e.dontDestroyOnLoad(o);
    return o->addComponentWith<StandInAdFacade>([&](StandInAdFacade& f) { f.pays = pays; });
  }

  // Loads "1" for `level` (none: "CLevel" missing) and runs its first frame (the set-up).
  GameController& play(std::optional<int> level) {
    if (level)
      e.prefs().setInt(prefs_keys::CLevel, *level);
    else
      e.prefs().deleteKey(prefs_keys::CLevel);
    e.loadSceneNow("1");
    e.step();
    return gc();
  }
  GameController& gc() { return *GameController::Instance.get(); }
  engine::GameObject* obj(const char* name) { return e.find(name); }
  bool shown(const engine::Ref<engine::GameObject>& o) { return o && o->activeInHierarchy(); }
  std::vector<std::string> firebaseOrEngineEvents() {
    std::vector<std::string> out;
    for (auto& ev : platform::services().eventLog->events()) {
      std::string s = ev.name;
      for (auto& p : ev.parameters) s += " " + p.name + "=" + std::get<std::string>(p.value);
      out.push_back(s);
    }
    return out;
  }
  // Frames stepped until `pred` holds (it is tested after each frame); -1 past `limit`.
  template <class P>
  int framesUntil(P pred, int limit) {
    for (int i = 1; i <= limit; ++i) {
      e.step();
      if (pred()) return i;
    }
    return -1;
  }
};
