// The start scene's loader, the music object across loads, and the scene names.
#include <gtest/gtest.h>

#include "engine/log.hpp"
#include "menu_rig.hpp"
#include "menus/DataHolder.hpp"
#include "shared/PrefsKeys.hpp"

namespace k = prefs_keys;

// Drives whole scenes through a MenuRig and checks what outlives a load. loadSceneNow switches at
// once, while loadScene, the start scene's own loader and the menu buttons take effect in a later
// frame, so the tests step before they look. The start scene brings in the music object and the
// DataHolder; both survive loads, so tests that need music open that scene first and keep using
// the pointers they took there.
TEST(SceneFlow, StartSceneIsBuildIndexZeroAndBothLevelNamesReachTheLevelSelection) {
  MenuRig r;
  EXPECT_EQ(r.e.sceneBuildIndex("start"), 0);
  for (const char* name : {"levels", "Levels"}) {
    SCOPED_TRACE(name);
    r.e.loadSceneNow(name);
    EXPECT_NE(r.e.find("LevelSelection"), nullptr);
    EXPECT_NE(r.e.find("Canvas/ScrollView/Content/LevelLoad 30"), nullptr);
  }
}

TEST(SceneFlow, StartSceneLoadsTheMainMenuAfterThreeSecondsOfScaledTime) {
  // The loader starts in frame 1 (scaled time 1 step); LoadScene is due 3 s
  // later and the load takes effect at the start of the frame after it runs.
  struct Case {
    float timeScale;
    int framesUntilLoaded;
  };
  // Three seconds of scaled time take 180 frames at 60 frames per second and time scale 1.
  // Counting from frame 1, the call is due in frame 181 and the load shows in frame 182. At half
  // speed that is 360 + 2 = 362, at double speed 90 + 2 = 92.
  for (Case c : {Case{1.0f, 182}, Case{0.5f, 362}, Case{2.0f, 92}}) {
    SCOPED_TRACE(c.timeScale);
    MenuRig r;
    r.e.setTimeScale(c.timeScale);
    r.e.loadSceneNow("start");
    r.e.runFrames(c.framesUntilLoaded - 1);
    EXPECT_EQ(r.e.activeScene(), "start");
    r.e.step();
    EXPECT_EQ(r.e.activeScene(), "MainMenu");
  }
}

TEST(SceneFlow, TheMusicObjectSurvivesEveryLoadAndIsTheOnlyOneTagged) {
  MenuRig r;
  r.e.loadSceneNow("start");
  auto* music = r.music();
  ASSERT_NE(music, nullptr);
  EXPECT_EQ(music->name, "BGMusic");
  ASSERT_EQ(music->getComponent<BgMusicManager>()->Musics.size(), 5u);
  // The Ref goes empty once its object is destroyed, so a rebuilt object would be noticed even if
  // it landed at the same address.
  engine::Ref<engine::GameObject> kept(music);
  auto* holder = DataHolder::Instance();
  ASSERT_NE(holder, nullptr);

  r.e.runFrames(182);  // the loader opens the main menu
  ASSERT_EQ(r.e.activeScene(), "MainMenu");
  // "start" comes twice in a row because that scene lays out the music object and the DataHolder:
  // each load of it could leave a second one behind.
  for (const char* scene : {"levels", "1", "Levels", "MainMenu", "start", "start", "MainMenu"}) {
    SCOPED_TRACE(scene);
    r.e.loadScene(scene);
    r.e.step();
    ASSERT_EQ(r.e.activeScene(), scene);
    EXPECT_EQ(r.e.findAllWithTag("BGMusic").size(), 1u);
    EXPECT_EQ(kept.get(), music) << "the same object, never rebuilt";
    EXPECT_EQ(r.e.findObjectsOfType<DataHolder>().size(), 1u);
    EXPECT_EQ(DataHolder::Instance(), holder);
  }
}

TEST(SceneFlow, MainMenuPlaysTrackZeroAndTheLevelSelectionTrackOneOnTheSameSource) {
  MenuRig r;
  r.open("start");
  r.e.runFrames(182);
  auto* source = r.musicSource();
  ASSERT_NE(source, nullptr);
  EXPECT_EQ(source->clip, r.track(kMainMenuTrack));
  EXPECT_TRUE(source->isPlaying());
  auto plays = source->playCount();

  r.button("PlayGame")->click();
  EXPECT_TRUE(r.object("LoadingUI")->activeSelf());
  EXPECT_EQ(source->clip, r.track(kMainMenuTrack)) << "a load does not change the music by itself";
  r.e.step();  // the load
  ASSERT_EQ(r.e.activeScene(), "levels");
  EXPECT_EQ(r.musicSource(), source);
  EXPECT_EQ(source->clip, r.track(kLevelSelectionTrack));
  // Exactly one more play: the level selection starts its track once on the shared source.
  EXPECT_EQ(source->playCount(), plays + 1);

  r.button("Back")->click();
  r.e.step();
  ASSERT_EQ(r.e.activeScene(), "MainMenu");
  EXPECT_EQ(source->clip, r.track(kMainMenuTrack));
}

TEST(SceneFlow, AMissingMusicObjectIsLoggedAndTheMenusStillWork) {
  MenuRig r;
  engine::ScopedLogCapture log;
  r.e.loadSceneNow("MainMenu");  // no start scene before it
  r.e.step();
  EXPECT_TRUE(log->containsSubstring("BGMusic"));
  EXPECT_EQ(r.prefs().getInt(k::Music), 1);
  r.e.loadSceneNow("levels");
  r.e.step();
  // The default of -1 tells a stored 0 from a missing key, so the level selection did store its
  // level without the music object.
  EXPECT_EQ(r.prefs().getInt(k::Level, -1), 0);
}
