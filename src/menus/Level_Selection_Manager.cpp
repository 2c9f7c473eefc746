/*
 * Runs the level list: it settles the two saved progress values, hides the locks they have earned,
 * and sends the player on to a level or back to the menu. start must run first, since it fills
 * LevelR and LevelL, which hideLocks and SkipLevel work from. Progress is kept in both the fields
 * and the preferences, and SkipLevel moves the two together.
 */
#include "menus/Level_Selection_Manager.hpp"

#include <algorithm>
#include <charconv>

#include "engine/engine.hpp"
#include "engine/log.hpp"
#include "engine/prefs.hpp"
#include "menus/BgMusicManager.hpp"
#include "platform/services.hpp"
#include "shared/PrefsKeys.hpp"

namespace {
constexpr int kLevelCount = 30;  // a value at or above it is capped at opening
}

void Level_Selection_Manager::declareOperations(engine::Operations<Level_Selection_Manager>& ops) {
  ops.add("LevelLoad", &Level_Selection_Manager::LevelLoad);
  ops.add("Back", &Level_Selection_Manager::Back);
  ops.add("MoreGames", &Level_Selection_Manager::MoreGames);
  ops.add("SkipLevel", &Level_Selection_Manager::SkipLevel);
}

void Level_Selection_Manager::start() {
  auto& e = engine();
  auto& prefs = e.prefs();
  using namespace prefs_keys;
  BG = e.findWithTag(kMusicTag);
  auto* music = BG.get();
  Asource = music ? music->getComponent<engine::AudioSource>() : nullptr;
  BGManager = music ? music->getComponent<BgMusicManager>() : nullptr;
  playMusicTrack(Asource.get(), BGManager.get(), kLevelSelectionTrack);

  LevelR = prefs.getInt(LevelRequested, kLevelRequestedDefault);
  LevelL = prefs.getInt(Level, kLevelDefault);
  if (LevelL < kLevelCount) {
    // With "Level" at 5 and "LevelRequested" at 8, both end at 8.
    LevelL = LevelR;  // also lowers "Level" when it was ahead
    prefs.setInt(Level, LevelL);
  }
  // Tests the values after the copy above, so a request of 30 is caught even when "Level" was 5. A
  // "Level" of 30 also raises a lower request to the cap.
  if (LevelR >= kLevelCount || LevelL >= kLevelCount) {
    prefs.setInt(Level, kLevelCap);
    prefs.setInt(LevelRequested, kLevelRequestedCap);
  }
  // Read again because the cap changes the store, not the fields.
  LevelR = prefs.getInt(LevelRequested, kLevelRequestedDefault);
  LevelL = prefs.getInt(Level, kLevelDefault);
  hideLocks();
}

void Level_Selection_Manager::hideLocks() {
  // Bounded by the list, as SkipLevel can count past its end. A count of 3 hides the locks of
  // levels 2 to 4.
  int count = std::min(LevelL, static_cast<int>(LevelsLocks.size()));
  for (int i = 0; i < count; ++i)
    if (auto* lock = LevelsLocks[static_cast<size_t>(i)].get()) lock->setActive(false);
}

void Level_Selection_Manager::LevelLoad(std::string LoadLevel) {
  int level = 0;
  auto [end, ec] = std::from_chars(LoadLevel.data(), LoadLevel.data() + LoadLevel.size(), level);
  // The whole text must be a number: "12a" parses as 12 but stops early, so it is rejected, as is
  // an empty text.
  if (ec != std::errc{} || end != LoadLevel.data() + LoadLevel.size()) {
    engine::log().error("Level_Selection_Manager: LevelLoad needs the level number as decimal text, got \"" +
                        LoadLevel + "\"; fix the button's argument");
    return;
  }
  if (auto* loading = Loading.get()) loading->setActive(true);
  engine().prefs().setInt(prefs_keys::CLevel, level);
  engine().loadScene("1");
}

void Level_Selection_Manager::Back() {
  if (auto* loading = Loading.get()) loading->setActive(true);
  engine().loadSceneAsync("MainMenu");
}

void Level_Selection_Manager::MoreGames() {
  if (moreGamesUrl.empty()) {
    engine::log().warning("Level_Selection_Manager: no more-games address set in the scene");
    return;
  }
  platform::services().links->open(moreGamesUrl);
}

void Level_Selection_Manager::SkipLevel() {
  auto& prefs = engine().prefs();
  // Both values rise, because the next opening copies "LevelRequested" over "Level" and would
  // otherwise undo the skip.
  ++LevelR;
  ++LevelL;
  prefs.setInt(prefs_keys::Level, LevelL);
  prefs.setInt(prefs_keys::LevelRequested, LevelR);
  prefs.flush();
  hideLocks();
}
