// Cross-promotion cards: start-up checks, the rotation and its no-wrap
// choice, the widgets each type fills, and the tap (click mark, store link,
// reports, the skip of the next app-open ad, a game without a title).
#include "ads/house/HouseAdTemplates.hpp"
#include "ads/house/ZelkCrossPromotion.hpp"
#include "house_world.hpp"
#include "platform/link_opener.hpp"

namespace {

using CustomCrossPromotion::CustomCrossPromotionType;
using CustomCrossPromotion::ZelkCrossPromotion;
using housetest::game;
using housetest::Names;

// Fixture for the card tests: a card is built from a list of games, the engine is stepped frame by
// frame, and the state left on widgets, preferences, log and recorded services is compared. One
// frame is an eighth of a real second, so the 5 second rotation delay is 40 frames.
struct Cards : housetest::HouseWorld {
  // Copying this list copies references, not games: a change made through one of them is also seen
  // by a card that already holds the same game.
  std::vector<CrossPromoCreaterRef> games{game("alpha", "com.zelk.alpha"), game("beta", "com.zelk.beta"),
                                          game("gamma", "com.zelk.gamma")};

  void SetUp() override {
    HouseWorld::SetUp();
    makeAdRoot();
  }

  // A card with every widget of its type, enabled at once.
  ZelkCrossPromotion* card(CustomCrossPromotionType type, std::vector<CrossPromoCreaterRef> list,
                           bool clickCheck = false) {
    // "menu" is the button name that goes into the click mark's key, so tests that set or read a
    // mark for this card have to use the same word.
    ZelkPlugin::CrossPromotionCardDef def{"Card", type, "menu", {0, 0}, {480, 75}, clickCheck};
    return ZelkPlugin::addCrossPromotionCard(engine, nullptr, def, std::move(list));
  }

  // The active state is tested first because a card that is off may still have a game selected.
  // "none" therefore means an active card that has not chosen yet.
  static std::string shown(const ZelkCrossPromotion& c) {
    if (!c.gameObject().activeSelf()) return "off";
    return c.selectedCrossPromo ? c.selectedCrossPromo->game_id : "none";
  }

  // (frame, game on show or "off") at every change, over `frames` frames.
  std::vector<std::pair<int, std::string>> rotation(ZelkCrossPromotion& c, int frames) {
    // Entry 0 is taken before any step, so it shows the state right after building or enabling.
    // Later entries are added only when the text differs from the last one.
    std::vector<std::pair<int, std::string>> t{{0, shown(c)}};
    for (int f = 1; f <= frames; ++f) {
      engine.step();
      if (shown(c) != t.back().second) t.emplace_back(f, shown(c));
    }
    return t;
  }

  std::vector<std::string> opened() { return platform::services().links->opened(); }
  bool logged(const std::string& line) { return capture->contains(line); }
};

using Timeline = std::vector<std::pair<int, std::string>>;

// The choice at frame 81 starts at index 2, finds gamma marked and has nothing after it. It does
// not go back to index 0, so the card turns off.
TEST_F(Cards, RotateThroughAvailableGamesWithoutWrappingAroundWithinOneChoice) {
  engine.prefs().setInt(prefs_keys::clickMarkKey("com.zelk.gamma", "menu"), 1);  // gamma tapped here before
  auto* c = card(CustomCrossPromotionType::BANNER, games, true);
  // Next frame the first game, every 5 real seconds (40 frames) the next; then
  // none from index 2 on, although alpha still is available: off.
  EXPECT_EQ(rotation(*c, 200), (Timeline{{0, "none"}, {1, "alpha"}, {41, "beta"}, {81, "off"}}));

  // Enabling again starts at the first game.
  c->gameObject().setActive(true);
  // Frame 0 reads "none" again, so enabling drops the earlier choice. 45 frames reach the second
  // choice at 41 but stop short of the third at 81.
  EXPECT_EQ(rotation(*c, 45), (Timeline{{0, "none"}, {1, "alpha"}, {41, "beta"}}));
}

// Same mark on gamma as in the test before, but the card ignores it. Between choices the index
// does wrap: the fourth choice falls on frame 1 + 3 * 40 = 121 and is alpha again.
TEST_F(Cards, WithoutTheClickCheckEveryGameComesRoundAgainInTurn) {
  engine.prefs().setInt(prefs_keys::clickMarkKey("com.zelk.gamma", "menu"), 1);
  auto* c = card(CustomCrossPromotionType::BANNER, games, false);
  EXPECT_EQ(rotation(*c, 125), (Timeline{{0, "none"}, {1, "alpha"}, {41, "beta"}, {81, "gamma"}, {121, "alpha"}}));
}

// The mark's key joins package and button name. Alpha was tapped under "level_list" while this
// card is "menu", so alpha stays available even with the click check on.
TEST_F(Cards, AClickMarkOnlyCountsForTheSameButtonName) {
  engine.prefs().setInt(prefs_keys::clickMarkKey("com.zelk.alpha", "level_list"), 1);
  auto* c = card(CustomCrossPromotionType::BANNER, games, true);
  EXPECT_TRUE(c->isPromoAvailable("com.zelk.alpha"));
  engine.step();
  EXPECT_EQ(shown(*c), "alpha");
}

// An empty list is noticed only when the rotation first runs, so the card is still active in frame
// 0 and goes off in frame 1.
TEST_F(Cards, WithNoGamesTurnOffOnTheFirstRotationStep) {
  auto* c = card(CustomCrossPromotionType::BANNER, {});
  EXPECT_EQ(rotation(*c, 10), (Timeline{{0, "none"}, {1, "off"}}));
}

// With one game the selection never changes, so a repeated set-up cannot be seen from the game on
// show. Each row wipes what the set-up writes and waits for it to come back.
TEST_F(Cards, SetUpASingleGameAgainEveryDelayAndRestartItsVideo) {
  const struct {
    CustomCrossPromotionType type;
    std::function<void(ZelkCrossPromotion&)> clear;
    std::function<bool(ZelkCrossPromotion&)> isSetUp;
  } rows[] = {
      {CustomCrossPromotionType::BANNER, [](ZelkCrossPromotion& c) { c.buttonIcon->sprite.clear(); },
       [](ZelkCrossPromotion& c) { return c.buttonIcon->sprite == "alpha_icon.png"; }},
      {CustomCrossPromotionType::VIDEOADBOX,
       [](ZelkCrossPromotion& c) {
         // Both the playing state and the clip are wiped, so the check passes only if the set-up
         // assigns the clip and starts the player again.
         c.videoPlayer->stop();
         c.videoPlayer->clip.clear();
       },
       [](ZelkCrossPromotion& c) { return c.videoPlayer->isPlaying() && c.videoPlayer->clip == "alpha_clip.json"; }},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(CustomCrossPromotion::customCrossPromotionTypeName(row.type));
    auto* c = card(row.type, {games[0]});
    engine.step();
    ASSERT_TRUE(row.isSetUp(*c));
    for (int pass = 0; pass < 3; ++pass) {
      row.clear(*c);
      // 39 frames are one short of the 40 frame delay, and the single step below completes it.
      // Three passes show that the interval stays exact and does not drift.
      engine.runFrames(39);
      EXPECT_FALSE(row.isSetUp(*c)) << "pass " << pass << ": set up again too early";
      engine.step();
      EXPECT_TRUE(row.isSetUp(*c)) << "pass " << pass;
    }
    engine.destroy(&c->gameObject());
    engine.step();
  }
}

// The same widget can carry different data by type: storeName holds the store line on a banner or
// dialog but the game's description on a native box, and buttonIcon takes the button picture on a
// menu button, not the icon.
TEST_F(Cards, FillTheWidgetsOfTheirType) {
  auto* banner = card(CustomCrossPromotionType::BANNER, {games[0]});
  auto* native = card(CustomCrossPromotionType::NATIVEBOX, {games[0]});
  auto* button = card(CustomCrossPromotionType::MENUBUTTON, {games[0]});
  auto* video = card(CustomCrossPromotionType::VIDEOADBOX, {games[0]});
  auto* dialog = card(CustomCrossPromotionType::DIALOG, {games[0]});
  engine.step();

  EXPECT_EQ(banner->gameName->text, "alpha Title");
  EXPECT_EQ(banner->buttonIcon->sprite, "alpha_icon.png");
  EXPECT_EQ(banner->storeName->text, "PLAY STORE | FREE");

  EXPECT_EQ(native->gameName->text, "alpha Title");
  EXPECT_EQ(native->buttonIcon->sprite, "alpha_icon.png");
  EXPECT_EQ(native->promoIcon->sprite, "alpha_promo.png");
  EXPECT_EQ(native->promoBgIcon->sprite, "alpha_bg.png");
  EXPECT_EQ(native->storeName->text, "alpha description");

  EXPECT_EQ(button->buttonIcon->sprite, "alpha_button.png");
  EXPECT_EQ(video->videoPlayer->clip, "alpha_clip.json");
  EXPECT_TRUE(video->videoPlayer->isPlaying());
  EXPECT_EQ(dialog->storeName->text, "PLAY STORE | FREE");
  for (auto* c : {banner, native, button, video, dialog}) EXPECT_TRUE(c->gameObject().activeSelf());
}

// A missing picture is found when the game is set up in the first frame, not at enabling. A native
// box needs three pictures and has one row for each; DIALOG has no row.
TEST_F(Cards, TurnOffWhenAPictureTheirTypeNeedsIsMissing) {
  const struct {
    CustomCrossPromotionType type;
    void (*strip)(CrossPromoCreater&);
    const char* message;
  } rows[] = {
      {CustomCrossPromotionType::BANNER, [](CrossPromoCreater& g) { g.sprite_Icon.clear(); },
       "CustomCrossPromotion Icon missing"},
      {CustomCrossPromotionType::NATIVEBOX, [](CrossPromoCreater& g) { g.sprite_Icon.clear(); },
       "CustomCrossPromotion Icon missing"},
      {CustomCrossPromotionType::NATIVEBOX, [](CrossPromoCreater& g) { g.sprite_Promo.clear(); },
       "CustomCrossPromotion PROMO missing"},
      {CustomCrossPromotionType::NATIVEBOX, [](CrossPromoCreater& g) { g.sprite_BG.clear(); },
       "CustomCrossPromotion PROMO BG missing"},
      {CustomCrossPromotionType::MENUBUTTON, [](CrossPromoCreater& g) { g.sprite_button.clear(); },
       "CustomCrossPromotion Icon missing"},
      {CustomCrossPromotionType::VIDEOADBOX, [](CrossPromoCreater& g) { g.adVideo.clear(); },
       "CustomCrossPromotion Video missing"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.message);
    // Several rows expect the same message, so a line left over from an earlier row would make a
    // later one pass wrongly.
    capture->clear();
    // A fresh game for each row keeps the stripped picture from carrying over to the next one.
    auto g = game("alpha", "com.zelk.alpha");
    row.strip(*g);
    auto* c = card(row.type, {g});
    engine.step();
    EXPECT_TRUE(logged(row.message));
    EXPECT_FALSE(c->gameObject().activeSelf());
  }
}

// These checks look at the widgets and run at enabling, before any frame. A native box lacking
// both images logs two messages, so the first failure does not end the checking. A dialog passes
// with no widgets at all.
TEST_F(Cards, CheckTheirWidgetsWhenEnabledAndKeepCheckingAfterAFailure) {
  const struct {
    CustomCrossPromotionType type;
    bool buttonIcon, promoIcon, videoPlayer;
    Names messages;
  } rows[] = {
      {CustomCrossPromotionType::BANNER, false, true, true, {"CustomCrossPromotion  Button Imaage missing"}},
      {CustomCrossPromotionType::MENUBUTTON, false, true, true, {"CustomCrossPromotion  Button Imaage missing"}},
      {CustomCrossPromotionType::NATIVEBOX,
       false,
       false,
       true,
       {"CustomCrossPromotion  Button Imaage missing", "CustomCrossPromotion  Button Promo Imaage missing"}},
      {CustomCrossPromotionType::NATIVEBOX, true, false, true, {"CustomCrossPromotion  Button Promo Imaage missing"}},
      {CustomCrossPromotionType::VIDEOADBOX, true, true, false, {"CustomCrossPromotion  Video Player missing"}},
      {CustomCrossPromotionType::DIALOG, false, false, false, {}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(CustomCrossPromotion::customCrossPromotionTypeName(row.type));
    capture->clear();
    engine::GameObject* o = engine.createObject("Card");
    engine::GameObject* widgets = engine.createObject("Widgets");
    // The fields are filled in the callback because the checks run as the component is enabled;
    // widgets assigned afterwards would be reported as missing.
    auto* c = o->addComponentWith<ZelkCrossPromotion>([&](ZelkCrossPromotion& k) {
      k.crossType = row.type;
      k.crossPromos = games;
      if (row.buttonIcon) k.buttonIcon = widgets->addComponent<engine::Image>();
      if (row.promoIcon) k.promoIcon = widgets->addComponent<engine::Image>();
      if (row.videoPlayer) k.videoPlayer = widgets->addComponent<engine::VideoPlayer>();
    });
    Names seen;
    for (auto& t : capture->texts())
      if (t.rfind("CustomCrossPromotion", 0) == 0) seen.push_back(t);
    // The whole list is compared, in order and character for character, so an extra message or a
    // changed space fails as well.
    EXPECT_EQ(seen, row.messages);
    EXPECT_EQ(o->activeSelf(), row.messages.empty());
    engine.step();
    EXPECT_EQ(c->selectedCrossPromo != nullptr, row.messages.empty()) << "a card turned off shows nothing";
  }
}

TEST_F(Cards, ANativeBoxSlowsDownFiveTimesAtEveryEnabling) {
  // The default delay of 5 seconds is multiplied by 5 in the field itself at enabling, so the
  // first enabling already leaves 25.
  auto* c = card(CustomCrossPromotionType::NATIVEBOX, games);
  EXPECT_FLOAT_EQ(c->changePromoDelay, 25);
  // The rotation waits the multiplied delay: 25 real seconds, 200 frames.
  EXPECT_EQ(rotation(*c, 202), (Timeline{{0, "none"}, {1, "alpha"}, {201, "beta"}}));
  // The multiplied value survives disabling, so every further enabling builds on it: 25, 125, 625,
  // 3125. The next product would be 15625, and there the cap applies.
  for (float expected : {125.f, 625.f, 3125.f, ZelkCrossPromotion::kMaxChangePromoDelay}) {
    c->gameObject().setActive(false);
    c->gameObject().setActive(true);
    EXPECT_FLOAT_EQ(c->changePromoDelay, expected);
  }
  // It stops growing there: unbounded, it reached infinity after about 54 enablings.
  for (int i = 0; i < 60; ++i) {
    c->gameObject().setActive(false);
    c->gameObject().setActive(true);
  }
  EXPECT_FLOAT_EQ(c->changePromoDelay, ZelkCrossPromotion::kMaxChangePromoDelay);
}

TEST_F(Cards, CheckTheInternetOnlyWhenEnabled) {
  const struct {
    const char* name;
    bool check;
    platform::NetworkReachability atEnabling;
    bool on;
  } rows[] = {
      {"offline", true, platform::NetworkReachability::NotReachable, false},
      {"on mobile data", true, platform::NetworkReachability::ReachableViaCarrierDataNetwork, true},
      {"on a local network", true, platform::NetworkReachability::ReachableViaLocalAreaNetwork, true},
      {"offline, check switched off", false, platform::NetworkReachability::NotReachable, true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    capture->clear();
    platform::Reachability::set(row.atEnabling);
    // The batch holds back the enabling until endBatch, so the flag set after card() returns is
    // still in time for the check.
    engine.beginBatch();
    auto* c = card(CustomCrossPromotionType::BANNER, games);
    c->shouldDoInternetCheck = row.check;
    engine.endBatch();
    EXPECT_EQ(c->gameObject().activeSelf(), row.on);
    EXPECT_EQ(logged("CustomCrossPromotion  No Internet"), !row.on);
    // Losing the connection later turns nothing off.
    platform::Reachability::set(platform::NetworkReachability::NotReachable);
    // 90 frames cover the choices at 1, 41 and 81, so a card that is still rotating while offline
    // has reached gamma.
    engine.runFrames(90);
    EXPECT_EQ(c->gameObject().activeSelf(), row.on);
    if (row.on) {
      EXPECT_EQ(shown(*c), "gamma");
    }
    engine.destroy(&c->gameObject());
    engine.step();
  }
}

TEST_F(Cards, ATapMarksTheClickOpensTheStorePageAndReportsTheType) {
  // The two reports name the type differently: the parameter is distinct for every type, while
  // NATIVEBOX and DIALOG share CP_MINIAD.
  const struct {
    CustomCrossPromotionType type;
    const char* parameter;
    const char* ads;
  } rows[] = {
      {CustomCrossPromotionType::BANNER, "banner", "CP_BANNER"},
      {CustomCrossPromotionType::VIDEOADBOX, "videoadbox", "CP_VIDEOADBOX"},
      {CustomCrossPromotionType::MENUBUTTON, "menubutton", "CP_MENUBUTTON"},
      {CustomCrossPromotionType::NATIVEBOX, "nativebox", "CP_MINIAD"},
      {CustomCrossPromotionType::DIALOG, "dialog", "CP_MINIAD"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.parameter);
    platform::resetServices();
    // The mark and the skip flag are put back for each row, otherwise the values left by the
    // previous tap would satisfy the checks below.
    engine.prefs().deleteKey(prefs_keys::clickMarkKey("com.zelk.beta", "menu"));
    facade->shouldSkipOpenAd = false;
    auto g = game("beta", "com.zelk.beta", "Beta QUEST");
    auto* c = card(row.type, {g});
    engine.step();
    ASSERT_EQ(c->selectedCrossPromo, g);

    // As a player would: through the card's own button.
    auto* tap = c->gameObject().findChild("onCrossPromoClicked")->getComponent<engine::Button>();
    ASSERT_TRUE(engine::clickAsPointer(*tap).clicked);
    EXPECT_TRUE(facade->shouldSkipOpenAd);
    EXPECT_EQ(engine.prefs().getInt(prefs_keys::clickMarkKey("com.zelk.beta", "menu")), 1);
    EXPECT_EQ(engine.prefs().pendingChanges(), 0u) << "the click mark is flushed at once";
    EXPECT_EQ(opened(), (Names{*platform::LinkOpener::resolve("market://details?id=com.zelk.beta")}));
    EXPECT_EQ(events(), Names{}) << "reports are posted to the next frame";
    engine.step();
    // The title is reported in lower case: "Beta QUEST" arrives as "beta quest".
    EXPECT_EQ(events(), (Names{std::string("cp_details/") + row.parameter + "=beta quest",
                               std::string("Ads_Analysis/Ads=") + row.ads}));
    engine.destroy(&c->gameObject());
    engine.step();
  }
}

// This pins the order inside a tap: mark and store link come before the title is read. The failure
// then logs an error, turns the card off and leaves both reports unsent.
TEST_F(Cards, ATapOnAGameWithoutATitleFailsAfterTheStorePageOpened) {
  auto g = game("beta", "com.zelk.beta");
  g->game_Title.reset();
  auto* c = card(CustomCrossPromotionType::DIALOG, {g});
  engine.step();
  c->onCrossPromoClicked();
  EXPECT_EQ(opened().size(), 1u);
  EXPECT_EQ(engine.prefs().getInt(prefs_keys::clickMarkKey("com.zelk.beta", "menu")), 1);
  EXPECT_TRUE(capture->containsSubstring("CustomCrossPromotion Error "));
  EXPECT_FALSE(c->gameObject().activeSelf());
  engine.step();
  EXPECT_EQ(events(), Names{});

  // An empty title is a title.
  platform::resetServices();
  g->game_Title = "";
  // The failed tap turned the card off, so it must be enabled and stepped once to choose the game
  // again before the next tap.
  c->gameObject().setActive(true);
  engine.step();
  c->onCrossPromoClicked();
  engine.step();
  EXPECT_EQ(events(), (Names{"cp_details/dialog=", "Ads_Analysis/Ads=CP_MINIAD"}));
}

// The skip of the app-open ad is set before the selection is looked at, so it stays set even
// though no link is opened and nothing is reported.
TEST_F(Cards, ATapWithNothingOnShowTurnsTheCardOff) {
  auto* c = card(CustomCrossPromotionType::BANNER, games);  // nothing chosen before the next frame
  c->onCrossPromoClicked();
  EXPECT_TRUE(facade->shouldSkipOpenAd);
  EXPECT_FALSE(c->gameObject().activeSelf());
  EXPECT_EQ(opened(), Names{});
  engine.step();
  EXPECT_EQ(events(), Names{});
}

TEST_F(Cards, OnlyAPackageNameBecomesAStoreLink) {
  // Among the refused ids are one with a query parameter added, one without a dot, one with a
  // trailing line break and one that is a path.
  for (const char* bundle : {"com.zelk.beta&x=1", "beta", "", "com.zelk.beta\n", "../../etc"}) {
    SCOPED_TRACE(bundle);
    platform::resetServices();
    capture->clear();
    auto* c = card(CustomCrossPromotionType::BANNER, {game("beta", bundle)});
    engine.step();
    c->onCrossPromoClicked();
    EXPECT_EQ(opened(), Names{});
    EXPECT_TRUE(logged("CustomCrossPromotion  Store link refused: the bundle id is not a package name"));
    engine.destroy(&c->gameObject());
    engine.step();
  }
}

TEST_F(Cards, AFailedReportIsWrittenAndChangesNothingElse) {
  auto* c = card(CustomCrossPromotionType::BANNER, games);
  engine.step();
  // Only the next call fails, which is the cp_details report. The Ads_Analysis report after it
  // must still go out, so one failing report does not stop the other.
  platform::services().analytics->failures().failNext("analytics down");
  c->onCrossPromoClicked();
  engine.step();
  EXPECT_TRUE(logged("analytics down"));
  EXPECT_EQ(events(), (Names{"Ads_Analysis/Ads=CP_BANNER"}));
  EXPECT_TRUE(c->gameObject().activeSelf());
}

// The scene owners' builders put every card type in its place.
TEST_F(Cards, TheScreensBuildersPlaceTheirCards) {
  ZelkPlugin::HouseAdAssets assets;
  assets.games = games;
  // With the clips of gamma and alpha removed, beta is the only game left with a video. That is
  // why the trailer card below shows beta while the other cards start at alpha.
  assets.games.back()->adVideo.clear();
  assets.games[0]->adVideo.clear();
  ZelkPlugin::attachHouseAds(*adRoot, assets);
  engine.beginBatch();
  engine::GameObject* menu = ZelkPlugin::addMainMenuCrossPromotion(engine, nullptr);
  engine::GameObject* levels = ZelkPlugin::addLevelListCrossPromotion(engine, nullptr);
  engine::GameObject* after = ZelkPlugin::addAfterLevelCrossPromotion(engine, nullptr);
  engine.endBatch();
  engine.step();

  auto typesIn = [](engine::GameObject* group) {
    std::vector<std::pair<CustomCrossPromotionType, std::string>> out;
    for (auto* c : group->getComponentsInChildren<ZelkCrossPromotion>(true))
      out.emplace_back(c->crossType, c->selectedCrossPromo ? c->selectedCrossPromo->game_id : "none");
    return out;
  };
  using P = std::vector<std::pair<CustomCrossPromotionType, std::string>>;
  EXPECT_EQ(typesIn(menu),
            (P{{CustomCrossPromotionType::BANNER, "alpha"}, {CustomCrossPromotionType::NATIVEBOX, "alpha"}}));
  EXPECT_EQ(typesIn(levels), (P{{CustomCrossPromotionType::MENUBUTTON, "alpha"}}));
  // The trailer card only has the games with a video.
  EXPECT_EQ(typesIn(after),
            (P{{CustomCrossPromotionType::DIALOG, "alpha"}, {CustomCrossPromotionType::VIDEOADBOX, "beta"}}));
  // Exactly one binding per button: with a second one, a single tap would run the handler twice.
  for (auto* b : engine::buttonsNamed(engine, "onCrossPromoClicked")) EXPECT_TRUE(b->onClick.bindings().size() == 1u);
}

}  // namespace
