// GameController set-up over the whole level table, through the real scene.
#include "GameSceneFixture.hpp"
#include "game/monster.hpp"

namespace {

// Checks the state of the game scene one frame after it loads, with the rows below as the expected
// results. play() stores the level number in the prefs, loads the scene and runs the set-up frame,
// so whatever the set-up reads, such as the effects setting, must be written before it. One engine
// lives through a whole test: prefs and the music object carry over from one play() to the next,
// while the controller is fetched anew.
struct Row {
  int level, land, position, enemies, attacking;
  float time;
  int spears;
  float fire;
};
// The designer's table: 0 means "blank" (the rule stays off).
const Row kRows[30] = {
    {1, 1, 0, 3, 0, 0, 0, 0},      {2, 1, 1, 4, 0, 0, 0, 0},      {3, 2, 2, 4, 0, 150, 0, 0},
    {4, 0, 3, 5, 0, 0, 0, 0},      {5, 0, 4, 1, 1, 0, 0, 0},      {6, 0, 5, 7, 0, 0, 5, 0},
    {7, 0, 0, 8, 0, 160, 8, 0},    {8, 1, 0, 3, 3, 0, 0, 0},      {9, 1, 1, 3, 0, 0, 5, 0},
    {10, 0, 2, 4, 0, 0, 7, 0},     {11, 2, 3, 2, 0, 0, 5, 0},     {12, 1, 4, 6, 0, 160, 8, 0},
    {13, 0, 5, 7, 0, 0, 8, 0.01f}, {14, 1, 0, 2, 0, 160, 0, 0},   {15, 0, 0, 2, 0, 60, 4, 0},
    {16, 1, 1, 2, 0, 90, 3, 0},    {17, 1, 2, 4, 0, 0, 3, 0.01f}, {18, 2, 3, 5, 3, 150, 3, 0},
    {19, 1, 4, 6, 0, 0, 0, 0.01f}, {20, 0, 5, 7, 3, 160, 0, 0},   {21, 2, 0, 8, 3, 160, 0, 0},
    {22, 0, 0, 2, 0, 0, 2, 0.01f}, {23, 1, 1, 5, 0, 160, 3, 0},   {24, 2, 2, 2, 1, 0, 0, 0.01f},
    {25, 1, 3, 5, 3, 160, 0, 0},   {26, 2, 4, 6, 0, 0, 6, 0.01f}, {27, 1, 5, 7, 0, 160, 4, 0},
    {28, 0, 2, 7, 0, 160, 4, 0},   {29, 0, 3, 4, 0, 0, 5, 0.01f}, {30, 1, 5, 8, 0, 160, 8, 0},
};
const char* kSkyNames[3] = {"GrassSky", "DesertSky", "SnowSky"};

}  // namespace

TEST_F(GameSceneTest, EveryLevelRowSetsUpTerrainSkyVantageDragonsRuleAndPanels) {
  for (const Row& r : kRows) {
    SCOPED_TRACE("level " + std::to_string(r.level));
    auto& c = play(r.level);
    EXPECT_EQ(c.CurrentLevel, r.level);
    for (int land = 0; land < 3; ++land)
      EXPECT_EQ(shown(c.Terrains[static_cast<size_t>(land)]), land == r.land) << "terrain " << land;
    EXPECT_EQ(e.sky.name, kSkyNames[r.land]);
    engine::Vec3 expected =
        c.PlayerPosition[static_cast<size_t>(r.position)]->transform().position() + engine::Vec3{0, 5, 0};
    EXPECT_EQ(c.Player->transform().position(), expected);
    // Level 1 brings its dragons in at the tutorial's shoot step, the others at once.
    for (size_t i = 0; i < c.Enemies.size(); ++i) {
      // Index order decides who takes part: level 18 has 5 dragons of which 3 attack, so 0 to 4
      // show and 0 to 2 also carry the attacking flag.
      bool takesPart = static_cast<int>(i) < r.enemies && r.level != 1;
      EXPECT_EQ(shown(c.Enemies[i]), takesPart) << "dragon " << i;
      auto* m = c.Enemies[i]->getComponent<monster>();
      // A dragon without the monster component reads as not attacking, which passes only from
      // index r.attacking upward.
      EXPECT_EQ(m && m->IsAttackingPlayer, static_cast<int>(i) < r.attacking) << "dragon " << i;
    }
    EXPECT_EQ(c.EnemiesNum, r.enemies);
    EXPECT_EQ(c.HasAttackingEnemies, r.attacking > 0);
    EXPECT_EQ(c.AttackingEnemies, r.attacking);
    EXPECT_EQ(c.IsTime, r.time > 0);
    EXPECT_FLOAT_EQ(c.time, r.time) << "the clock starts in the first frame of play";
    EXPECT_EQ(c.IsSpear, r.spears > 0);
    EXPECT_EQ(c.spearCount, r.spears);
    EXPECT_EQ(c.IsFireLevel, r.fire > 0);
    EXPECT_FLOAT_EQ(c.FireLevelMultiplier, r.fire);
    EXPECT_EQ(shown(c.TimePanel), r.time > 0);
    EXPECT_EQ(shown(c.SpearPanel), r.spears > 0);
    EXPECT_EQ(shown(c.FireLevelPanel), r.fire > 0 && !(r.time > 0 && r.spears == 0));
    EXPECT_EQ(obj("HealthPanel") != nullptr, r.attacking > 0) << "health panel with attacking dragons only";
    EXPECT_EQ(c.targettotal->text, " / " + std::to_string(r.enemies));
    EXPECT_EQ(c.ISstart, true) << "play (or the swipe step) is live";
    EXPECT_EQ(shown(c.Tutorial), r.level == 1);
    EXPECT_EQ(shown(c.TargetUI), r.level != 1);
    // The fallback of -1 tells a missing key from a stored 0: the set-up has to write the count.
    EXPECT_EQ(e.prefs().getInt(prefs_keys::Enemies, -1), 0);
    EXPECT_EQ(music->clip->name, "level");
    EXPECT_EQ(c.Fires.size(), 14u);
  }
}

TEST_F(GameSceneTest, ALevelOutsideTheTableStartsNothingAndOnlyTheLossChecksRun) {
  // No key at all, then the numbers just below and just above the table's 1 to 30.
  for (std::optional<int> level : {std::optional<int>{}, std::optional<int>{0}, std::optional<int>{31}}) {
    auto& c = play(level);
    EXPECT_FALSE(c.ISstart);
    for (auto& t : c.Terrains) EXPECT_FALSE(shown(t));
    for (auto& d : c.Enemies) EXPECT_FALSE(shown(d));
    EXPECT_EQ(c.targettotal->text, " / 0");
    // An empty health bar is a loss even though play never started. At 1/60 s a frame, 120 frames
    // make 2 s, and the call comes in the frame after them, the 121st.
    c.HealthSLider->setFillAmount(0);
    e.runFrames(120);
    EXPECT_FALSE(c.isGameOverCalled) << "lost 2 s later, not yet";
    e.step();
    EXPECT_TRUE(c.isGameOverCalled);
  }
}

TEST_F(GameSceneTest, SoundEffectsOffDisablesEverySourceButTheMusic) {
  // 0 leaves the effects on and 1 turns them off, so the first pass shows that the sources are
  // enabled to begin with.
  for (int fx : {0, 1}) {
    SCOPED_TRACE(fx);
    e.prefs().setInt(prefs_keys::Fx, fx);
    auto& c = play(4);
    size_t sources = 0;
    for (auto& o : e.objects()) {
      if (o->isDestroyed() || !o->activeInHierarchy()) continue;
      for (auto* s : o->getComponents<engine::AudioSource>()) {
        ++sources;
        EXPECT_EQ(s->enabled(), o->tag == "BGMusic" || fx == 0) << o->name;
      }
    }
    // Guards against an empty pass: the loop above would also succeed if it found no source.
    EXPECT_GT(sources, 5u);
    EXPECT_EQ(c.HitAudioSource->enabled(), fx == 0);
    EXPECT_TRUE(music->enabled());
  }
}

TEST_F(GameSceneTest, IsFirstTimeIsCreatedTrueAndKeptOnceSet) {
  // Level 3 and not 1, since the tutorial itself sets this flag to "false".
  play(3);
  EXPECT_EQ(e.prefs().getString(prefs_keys::isFirstTime), "true");
  e.prefs().setString(prefs_keys::isFirstTime, "false");
  play(3);
  EXPECT_EQ(e.prefs().getString(prefs_keys::isFirstTime), "false");
}
