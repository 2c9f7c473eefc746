// The house ads' data assets, how the ad root takes them, the templates as
// a player meets them, and the two small template components.
#include <cmath>
#include <fstream>
#include <functional>

#include "ads/ZelkOpenController.hpp"
#include "ads/ZelkStaticController.hpp"
#include "ads/house/EventSystem.hpp"
#include "ads/house/EventSystemChecker.hpp"
#include "ads/house/HouseAdTemplates.hpp"
#include "ads/house/SetParentToAdController.hpp"
#include "ads/house/ZelkCrossPromotion.hpp"
#include "ads/house/ZelkCrossPromotionManager.hpp"
#include "ads/house/ZelkLocalFullScreenAdController.hpp"
#include "house_world.hpp"
#include "platform/link_opener.hpp"

namespace {

using housetest::assetsDir;
using housetest::Names;

// Adds nothing to HouseWorld; the separate name gives these tests a suite of their own.
struct HouseAssets : housetest::HouseWorld {};

// Checks the real asset folder, not a fixture, so adding or editing a shipped game can fail this
// test without any code change. Each title is asserted before it is dereferenced, because the
// loader leaves a missing title unset.
TEST_F(HouseAssets, TheShippedGamesHaveEverythingTheirCardsShow) {
  std::string why;
  auto assets = ZelkPlugin::loadHouseAdAssets(assetsDir(), &why);
  ASSERT_TRUE(assets) << why;
  ASSERT_GE(assets->games.size(), 4u);
  size_t withVideo = 0;
  for (const auto& g : assets->games) {
    SCOPED_TRACE(g->game_id);
    ASSERT_TRUE(g->game_Title);
    EXPECT_FALSE(g->game_Title->empty());
    EXPECT_FALSE(g->game_Discription.empty());
    EXPECT_TRUE(platform::isValidPackageName(g->bundle_Id));
    // Picture names are stored relative to the assets folder, so each is joined to it before the
    // file check. The empty check comes first because an empty name would resolve to the folder
    // itself.
    for (const std::string* picture : {&g->sprite_Icon, &g->sprite_BG, &g->sprite_Promo, &g->sprite_button}) {
      EXPECT_FALSE(picture->empty());
      EXPECT_TRUE(std::filesystem::is_regular_file(assetsDir() / *picture)) << *picture;
    }
    // A video is optional for a single game, but one that is named must exist. The count then
    // makes sure that at least one shipped game still covers the video case.
    if (!g->adVideo.empty()) {
      ++withVideo;
      EXPECT_TRUE(std::filesystem::is_regular_file(assetsDir() / g->adVideo)) << g->adVideo;
    }
  }
  EXPECT_GE(withVideo, 1u);
  // The sequence names the shipped games only.
  for (const auto& info : assets->sequence.Games) {
    // The check runs one way only: each sequence entry needs a game, while a game may be absent
    // from the sequence.
    bool found = false;
    for (const auto& g : assets->games) found = found || g->game_id == info.gameId;
    EXPECT_TRUE(found) << info.gameId;
  }
}

// Each row feeds one JSON text to the parser and names the reason expected in its error. The path
// rows cover both an absolute path and one that climbs out through "..", and the type rows show
// that a value such as "4.5" in quotes is not converted to a number.
TEST_F(HouseAssets, AGameFileIsCheckedBeforeItIsShown) {
  const struct {
    const char* json;
    const char* reason;  // empty: accepted
  } rows[] = {
      {R"({"game_id":"a","bundle_Id":"com.a.b"})", ""},
      {R"({"bundle_Id":"com.a.b","game_Title":5})", "game_Title is not a string"},
      {R"({"bundle_Id":"not a package"})", "bundle_Id is not a package name"},
      {R"({"game_id":"a"})", "bundle_Id is not a package name"},
      {R"({"bundle_Id":"com.a.b","sprite_Icon":"/etc/passwd"})",
       "sprite_Icon is not a relative file name inside the assets"},
      {R"({"bundle_Id":"com.a.b","adVideo":"house/../../secret"})",
       "adVideo is not a relative file name inside the assets"},
      {R"({"bundle_Id":"com.a.b","ratings_Android":"4.5"})", "ratings_Android is not a number"},
      {R"({"bundle_Id":"com.a.b","isRewarded":1})", "isRewarded is not true or false"},
      {R"([1])", "the top level is not an object"},
      {R"({"bundle_Id":)", "not valid JSON"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.json);
    std::string why;
    auto g = ZelkPlugin::crossPromoCreaterFromJson(row.json, &why);
    // Tests the first character of the reason, which is the terminator in the one row that must be
    // accepted.
    if (!*row.reason) {
      ASSERT_TRUE(g) << why;
      EXPECT_FALSE(g->game_Title) << "a missing title stays missing";
    } else {
      EXPECT_FALSE(g);
      // Searches for the reason as a substring, so the message may carry more text around it
      // without breaking the row.
      EXPECT_NE(why.find(row.reason), std::string::npos) << why;
    }
  }
}

// A copy of the shipped assets/house in a temporary folder, to spoil one file of.
struct AssetsCopy {
  // Top of the temporary copy. It takes the place of the assets folder itself, so paths given to
  // write start with "house/".
  std::filesystem::path root;
  AssetsCopy() {
    // mkdtemp replaces the six X characters in place, so the pattern must be a writable array and
    // not a pointer to a literal.
    char pattern[] = "/tmp/house_assets_XXXXXX";
    root = mkdtemp(pattern);
    std::filesystem::copy(assetsDir() / "house", root / "house", std::filesystem::copy_options::recursive);
  }
  // Removes the whole tree when the copy leaves scope, including when a failed ASSERT returns from
  // the test early.
  ~AssetsCopy() { std::filesystem::remove_all(root); }
  void write(const std::string& relative, const std::string& text) {
    // Whatever stands at the path goes first, even a folder, so that the stream opens a fresh file
    // there.
    std::filesystem::remove_all(root / relative);
    std::ofstream(root / relative) << text;
  }
};

// Each row spoils one part of a fresh copy and checks that the loss stays with that part. The
// expected counts assume exactly four shipped games: spoiling one leaves 3, a broken sequence
// leaves all 4, and a missing list leaves 0 but keeps the sequence. Adding a shipped game means
// updating these numbers.
TEST_F(HouseAssets, ABadFileCostsWhatItHoldsAndTheHouseAdsStayOn) {
  const auto shipped = ZelkPlugin::loadHouseAdAssets(assetsDir());
  ASSERT_TRUE(shipped);
  const struct {
    const char* name;
    std::function<void(AssetsCopy&)> spoil;
    size_t games;
    bool sequenceKept;
    const char* warning;
  } rows[] = {
      {"a refused game",
       [](AssetsCopy& a) { a.write("house/games/sky_archer.json", R"({"bundle_Id":"not a package"})"); }, 3, true,
       "sky_archer.json: bundle_Id is not a package name; that game is left out"},
      {"a game file that is a folder",
       [](AssetsCopy& a) {
         std::filesystem::remove(a.root / "house/games/castle_siege.json");
         std::filesystem::create_directories(a.root / "house/games/castle_siege.json");
       },
       3, true, "castle_siege.json is a folder, not a file; that game is left out"},
      {"a truncated sequence",
       [](AssetsCopy& a) { a.write("house/CrossPromotionSequence.json", R"({"delayForPromotionChange":5.0,"seq)"); }, 4,
       false, "CrossPromotionSequence.json: it is not valid JSON"},
      {"a missing game list",
       [](AssetsCopy& a) { std::filesystem::remove(a.root / "house/cross_promotion_games.json"); }, 0, true,
       "no game is promoted"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    AssetsCopy copy;
    row.spoil(copy);
    // Cleared for each row, so that a warning logged for an earlier row can't satisfy this one.
    capture->clear();
    std::string why;
    const auto assets = ZelkPlugin::loadHouseAdAssets(copy.root, &why);
    ASSERT_TRUE(assets) << "every house ad was turned off: " << why;
    EXPECT_EQ(assets->games.size(), row.games);
    // One comparison serves both outcomes, since the flag says whether equality is expected. It
    // relies on the shipped sequence differing from a default one; if they were equal, the
    // truncated row would fail here.
    EXPECT_EQ(assets->sequence == shipped->sequence, row.sequenceKept);
    if (!row.sequenceKept) {
      EXPECT_EQ(assets->sequence, CustomCrossPromotion::CrossPromotionSquence{});
    }
    // The same warning must reach both the log and the caller's string, even though the load
    // succeeds. A filled why is therefore no sign of failure; only the returned value is.
    EXPECT_TRUE(capture->containsSubstring(row.warning)) << why;
    EXPECT_NE(why.find(row.warning), std::string::npos) << why;
  }
  std::string why;
  // A missing root folder is the case that does fail as a whole, in contrast to the rows above
  // where single files are bad.
  EXPECT_FALSE(ZelkPlugin::loadHouseAdAssets("/nonexistent", &why));
  EXPECT_NE(why.find("is not a folder"), std::string::npos) << why;
}

// The largest finite float is about 3.4e38, so 1e39 and -1e300 are valid JSON numbers that don't
// fit. The game must still load, with finite ratings in place of infinities.
TEST_F(HouseAssets, RatingsPastTheFloatRangeAreClampedOnReading) {
  auto g =
      ZelkPlugin::crossPromoCreaterFromJson(R"({"bundle_Id":"com.a.b","ratings_Android":1e39,"ratings_IOS":-1e300})");
  ASSERT_TRUE(g);
  EXPECT_TRUE(std::isfinite(g->ratings_Android));
  EXPECT_TRUE(std::isfinite(g->ratings_IOS));
}

// Only the root is handed to attachHouseAds, yet the app-open controller on the child object must
// get its template too. The static and app-open rows expect the same template name, because both
// use the full-screen house ad.
TEST_F(HouseAssets, TheAdRootTakesTheTemplatesTheGamesAndTheSequence) {
  makeAdRoot();
  engine::GameObject* adapterObject = engine.createObject("Adapter", adRoot);
  auto* open = adapterObject->addComponent<ZelkPlugin::ZelkOpenController>();
  auto* fullScreen = adRoot->addComponent<ZelkPlugin::ZelkStaticController>();
  auto assets = ZelkPlugin::loadHouseAdAssets(assetsDir());
  ASSERT_TRUE(assets);
  ZelkPlugin::attachHouseAds(*adRoot, *assets);

  ASSERT_NE(ZelkPlugin::findHouseAdAssets(engine), nullptr);
  EXPECT_EQ(ZelkPlugin::findHouseAdAssets(engine)->games, assets->games);
  auto* manager = adRoot->getComponent<CustomCrossPromotion::ZelkCrossPromotionManager>();
  ASSERT_NE(manager, nullptr);
  EXPECT_EQ(manager->fetchcrossPromotionSequnece, assets->sequence);

  const struct {
    ZelkPlugin::ZelkAd* format;
    const char* houseAd;
  } rows[] = {{banner, "LocalBanner"},
              {nativeBanner, "LocalNativeBanner"},
              {fullScreen, "LocalFullScreenAd"},
              {open, "LocalFullScreenAd"}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.houseAd);
    row.format->shouldShowLocalAd = true;
    row.format->showLocalAd();
    engine.step();
    ASSERT_NE(row.format->localAdHolder(), nullptr);
    EXPECT_EQ(row.format->localAdHolder()->name, row.houseAd);
    // Each house ad is taken down, and a frame run, before the next format shows its own.
    row.format->destroyLocalAd();
    engine.step();
  }
}

// An empty HouseAdAssets is enough here: the templates must be built even when there is no game to
// promote. Banner and native banner must lack the full-screen controller, and the other five
// formats must have it.
TEST_F(HouseAssets, TheTemplateSetGivesEveryFormatItsHouseAd) {
  ZelkPlugin::HouseAdAssets assets;
  auto set = ZelkPlugin::buildHouseAdTemplates(engine, assets);
  auto byFormat = set.byFormat();
  EXPECT_EQ(byFormat.size(), 7u);
  for (auto [type, houseTemplate] : byFormat) {
    SCOPED_TRACE(ZelkPlugin::zelkAdTypeName(type));
    ASSERT_NE(houseTemplate, nullptr);
    EXPECT_TRUE(houseTemplate->isTemplate());
    const bool banner = type == ZelkPlugin::ZelkAdType::BANNER || type == ZelkPlugin::ZelkAdType::NATIVE_BANNER;
    EXPECT_EQ(houseTemplate->getComponent<ZelkPlugin::ZelkLocalFullScreenAdController>() != nullptr, !banner);
  }
}

// A player taps the promoted game on the full-screen house ad: its store
// page opens and the ad closes, giving the game its time back.
TEST_F(HouseAssets, TappingTheFullScreenPromoOpensTheStoreAndClosesTheAd) {
  makeAdRoot();
  auto* format = adRoot->addComponentWith<ZelkPlugin::ZelkStaticController>([](ZelkPlugin::ZelkStaticController& c) {
    c.shouldShowLocalAd = true;
    c.delayForCloseButton = 1;
  });
  auto assets = ZelkPlugin::loadHouseAdAssets(assetsDir());
  ASSERT_TRUE(assets);
  ZelkPlugin::attachHouseAds(*adRoot, *assets);
  // A value other than the usual 1 is needed to prove the restore. If closing the ad simply set
  // the scale to 1, the last check of this test would fail.
  engine.setTimeScale(0.5f);
  format->showLocalAd();
  engine.runFrames(2);
  engine::GameObject* ad = format->localAdHolder();
  ASSERT_NE(ad, nullptr);
  auto* close = ad->findChild("onCloseClick");
  ASSERT_NE(close, nullptr);
  EXPECT_TRUE(close->activeSelf());
  // With delayForCloseButton at 1, the label must already have counted down to 0 after the two
  // frames run above.
  EXPECT_EQ(close->findChild("CloseText")->getComponent<engine::Text>()->text, "CLOSE IN 0");

  auto* promo = ad->findChild("Promo")->getComponent<CustomCrossPromotion::ZelkCrossPromotion>();
  ASSERT_TRUE(promo->selectedCrossPromo);
  // The package name is copied before the tap, because the tap closes the ad and the promo
  // component goes with it.
  const std::string bundle = promo->selectedCrossPromo->bundle_Id;
  auto* tap = ad->findChild("Promo")->findChild("onCrossPromoClicked")->getComponent<engine::Button>();
  ASSERT_TRUE(engine::clickAsPointer(*tap).clicked);
  engine.step();
  // Compares the whole list, so the tap must open exactly one link and it must be the resolved
  // form of the promoted game's store address.
  EXPECT_EQ(platform::services().links->opened(),
            (Names{*platform::LinkOpener::resolve("market://details?id=" + bundle)}));
  EXPECT_EQ(format->localAdHolder(), nullptr);
  EXPECT_FLOAT_EQ(engine.timeScale(), 0.5f);
}

// The first pass has only the checker's own event system, which must stay; the second has one in
// the scene already, so the checker's object must go. Either way one event system is left.
TEST_F(HouseAssets, AnEventSystemCheckerLeavesWhenTheSceneHasItsOwn) {
  for (bool sceneHasOne : {false, true}) {
    SCOPED_TRACE(sceneHasOne ? "scene has one" : "scene has none");
    engine::GameObject* sceneEvents = nullptr;
    if (sceneHasOne) (sceneEvents = engine.createObject("SceneEvents"))->addComponent<ZelkPlugin::EventSystem>();
    // The batch keeps the object from being enabled until both components are on it, so the
    // checker sees its own event system in place from the start.
    engine.beginBatch();
    engine::GameObject* own = engine.createObject("EventSystem");
    own->addComponent<ZelkPlugin::EventSystem>();
    own->addComponent<ZelkPlugin::EventSystemChecker>();
    engine.endBatch();
    // A Ref turns false once its object is destroyed, so it can be tested after the step where the
    // raw pointer would dangle.
    engine::Ref<engine::GameObject> alive = own;
    engine.step();
    EXPECT_EQ(static_cast<bool>(alive), !sceneHasOne);
    EXPECT_EQ(engine.findObjectsOfType<ZelkPlugin::EventSystem>().size(), 1u);
    // Both objects are removed before the next pass, whose count of one would otherwise include
    // leftovers.
    if (alive) engine.destroy(alive.get());
    if (sceneEvents) engine.destroy(sceneEvents);
    engine.step();
  }
}

TEST_F(HouseAssets, SetParentToAdControllerMovesUnderTheAdRootKeepingItsPlace) {
  // Without a facade it stays where it is.
  engine::GameObject* lonely = engine.createObject("Lonely");
  // This part must run before makeAdRoot, as it needs a scene with no ad root to move under.
  lonely->addComponent<ZelkPlugin::SetParentToAdController>();
  EXPECT_EQ(lonely->parent(), nullptr);

  makeAdRoot();
  // The offset makes the two ways of reparenting differ: the screen stays at world x 3 only if its
  // local position is recomputed. Keeping the local value would put it at 13.
  adRoot->transform().localPosition = {10, 0, 0};
  engine::GameObject* screen = engine.createObject("Screen");
  screen->transform().localPosition = {3, 4, 5};
  screen->addComponent<ZelkPlugin::SetParentToAdController>();
  EXPECT_EQ(screen->parent(), adRoot);
  EXPECT_FLOAT_EQ(screen->transform().position().x, 3);
  EXPECT_FLOAT_EQ(screen->transform().position().y, 4);
  // Nothing in the test marks the screen itself as persistent; it must become so by moving under
  // the ad root.
  EXPECT_TRUE(screen->survivesLoads());

  // The ad root itself does not become its own child.
  adRoot->addComponent<ZelkPlugin::SetParentToAdController>();
  EXPECT_EQ(adRoot->parent(), nullptr);
}

}  // namespace
