#pragma once
// Level_Selection_Manager: the level-selection screen "levels".
//
//   start    plays track 1 on the music object; reads "LevelRequested" (LevelR)
//            and "Level" (LevelL); while "Level" < 30 it follows
//            "LevelRequested"; a value of 30 or more in either key sets both to
//            29; then hides the first LevelL locks
// Handlers: LevelLoad(number as text) stores "CLevel" and loads "1";
// Back loads "MainMenu"; MoreGames opens the developer page; SkipLevel
// unlocks one more level at once (no cap until the next opening).
#include <string>
#include <vector>

#include "engine/audio.hpp"
#include "engine/component.hpp"
#include "engine/game_object.hpp"
#include "engine/ref.hpp"

class BgMusicManager;

class Level_Selection_Manager : public engine::Behaviour<Level_Selection_Manager> {
 public:
  std::vector<engine::Ref<engine::GameObject>> LevelsLocks;  // lock objects in level order (levels 2..30)
  engine::Ref<engine::GameObject> Loading;                   // loading overlay
  int LevelR = 0;                                            // copy of "LevelRequested"
  int LevelL = 0;                                            // copy of "Level": locks hidden
  engine::Ref<engine::GameObject> BG;                        // the music object
  engine::Ref<engine::AudioSource> Asource;
  engine::Ref<BgMusicManager> BGManager;
  std::string moreGamesUrl;  // the maker's developer page in the store

  static void declareOperations(engine::Operations<Level_Selection_Manager>& ops);

  void start() override;

  void LevelLoad(std::string LoadLevel);  // LoadLevel: the level's number as decimal text
  void Back();
  void MoreGames();
  void SkipLevel();

 private:
  void hideLocks();  // the first LevelL locks, at most as many as there are
};
