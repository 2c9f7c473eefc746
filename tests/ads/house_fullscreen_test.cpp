// The full-screen house ad: its countdown per format and per pending reward,
// its hold on the time scale (also across a replacement), the reward paid
// once and the banners revived when it goes, however it goes.
#include <functional>
#include <utility>

#include "ads/ZelkStaticController.hpp"
#include "ads/house/HouseAdTemplates.hpp"
#include "ads/house/ZelkLocalFullScreenAdController.hpp"
#include "house_world.hpp"

namespace {

using housetest::game;
using housetest::Names;
using ZelkPlugin::ZelkAdType;
using ZelkPlugin::ZelkLocalFullScreenAdController;

// (frames since the screen appeared, label) at every change of the label.
using Trace = std::vector<std::pair<int, std::string>>;

Trace countdown(int whole, const std::string& prefix, const std::string& last) {
  Trace t;
  for (int n = whole; n >= 0; --n) t.emplace_back(8 * (whole - n), prefix + std::to_string(n));
  t.emplace_back(8 * (whole + 1), last);
  return t;
}

struct FullScreenHouseAd : housetest::HouseWorld {
  ZelkPlugin::ZelkStaticController* format = nullptr;
  engine::GameObject* houseTemplate = nullptr;
  int rewards = 0;

  void SetUp() override {
    HouseWorld::SetUp();
    makeAdRoot();
    makeAnalytics();
    ZelkPlugin::HouseAdAssets assets;
    assets.games = {game("alpha", "com.zelk.alpha"), game("beta", "com.zelk.beta")};
    houseTemplate = ZelkPlugin::buildFullScreenHouseAdTemplate(engine, assets);
    format = adRoot->addComponentWith<ZelkPlugin::ZelkStaticController>([&](ZelkPlugin::ZelkStaticController& c) {
      c.shouldShowLocalAd = true;
      c.delayForCloseButton = 1;
    });
    format->setLocalAdUI(houseTemplate);
  }

  void pendReward(ZelkAdType type) {
    facade->currentFullScreenAd = type;
    facade->onGiveRewardEvent = [this] { ++rewards; };
  }

  // Asks the format for its house ad and runs the frame that creates it.
  ZelkLocalFullScreenAdController* showHouseAd() {
    format->showLocalAd();
    engine.step();
    engine::GameObject* holder = format->localAdHolder();
    return holder ? holder->getComponent<ZelkLocalFullScreenAdController>() : nullptr;
  }

  engine::Button* closeButton(ZelkLocalFullScreenAdController& s) {
    return s.closeButton->getComponent<engine::Button>();
  }

  // The label's changes over `frames` frames, and the first frame (since the
  // screen appeared) in which the close button was interactable.
  Trace trace(ZelkLocalFullScreenAdController& s, int frames, int* usableFrom = nullptr) {
    Trace t{{0, s.closeText->text}};
    if (usableFrom) *usableFrom = closeButton(s)->interactable ? 0 : -1;
    for (int f = 1; f <= frames; ++f) {
      engine.step();
      if (s.closeText->text != t.back().second) t.emplace_back(f, s.closeText->text);
      if (usableFrom && *usableFrom < 0 && closeButton(s)->interactable) *usableFrom = f;
    }
    return t;
  }
};

struct FormatRow {
  const char* name;
  ZelkAdType current;
  bool rewardPending;
  float delayForCloseButton;
  int whole;  // seconds counted
  const char* prefix;
  const char* last;
  const char* report;
};

TEST_F(FullScreenHouseAd, CountsDownPerFormatAndPendingRewardAndReportsTheFormat) {
  const FormatRow rows[] = {
      {"static", ZelkAdType::STATIC, false, 1, 0, "CLOSE IN ", "CLOSE", "CP_LOCAL_STATIC"},
      {"interstitial", ZelkAdType::INTERSITIAL, false, 1, 5, "CLOSE IN ", "CLOSE", "CP_LOCAL_INTERSTITIAL"},
      {"rewarded", ZelkAdType::REWARDED, true, 1, 15, "REWARD IN ", "CLAIM REWARD", "CP_LOCAL_REWARDED"},
      {"rewarded, reward claimed elsewhere", ZelkAdType::REWARDED, false, 1, 15, "CLOSE IN ", "CLOSE",
       "CP_LOCAL_REWARDED"},
      {"rewarded interstitial", ZelkAdType::REWARDED_INTERSITIAL, true, 1, 10, "REWARD IN ", "CLAIM REWARD",
       "CP_LOCAL_REWARDED_INTERSTITIAL"},
      {"app-open: the controller's own delay", ZelkAdType::OPEN, true, 3, 3, "CLOSE IN ", "CLOSE", "CP_LOCAL_STATIC"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    facade->currentFullScreenAd = row.current;
    facade->onGiveRewardEvent = nullptr;
    if (row.rewardPending) pendReward(row.current);
    format->delayForCloseButton = row.delayForCloseButton;
    platform::services().eventLog->clear();

    auto* screen = showHouseAd();
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(screen->closeButton->activeSelf());
    int usableFrom = -2;
    EXPECT_EQ(trace(*screen, 8 * (row.whole + 3), &usableFrom), countdown(row.whole, row.prefix, row.last));
    // Usable after the whole delay plus one second, not a frame before.
    EXPECT_EQ(usableFrom, 8 * (row.whole + 1));
    EXPECT_EQ(events(), (Names{std::string("Local_Ads_Analysis/Local_Ads=") + row.report}));

    format->destroyLocalAd();
    engine.step();
  }
}

TEST_F(FullScreenHouseAd, CountsDownFromTheWholePartOfAnyTarget) {
  const struct {
    float target;
    Trace expected;
  } rows[] = {
      {0, countdown(0, "CLOSE IN ", "CLOSE")},
      {-0.5f, countdown(0, "CLOSE IN ", "CLOSE")},  // between -1 and 0: like 0
      {2.9f, countdown(2, "CLOSE IN ", "CLOSE")},
      {-1, {{0, "CLOSE"}}},  // no count at all
      {-7, {{0, "CLOSE"}}},
  };
  format->delayForCloseButton = 0;  // no call from the format: the test makes it
  for (const auto& row : rows) {
    SCOPED_TRACE(row.target);
    auto* screen = showHouseAd();
    ASSERT_NE(screen, nullptr);
    screen->showCloseButtonAfterDelay(row.target);
    int usableFrom = -2;
    EXPECT_EQ(trace(*screen, 40, &usableFrom), row.expected);
    EXPECT_EQ(usableFrom, row.expected.back().first);
    format->destroyLocalAd();
    engine.step();
  }
}

TEST_F(FullScreenHouseAd, ARewardClaimedDuringTheCountEndsInClose) {
  pendReward(ZelkAdType::REWARDED);
  auto* screen = showHouseAd();
  ASSERT_NE(screen, nullptr);
  Trace first = trace(*screen, 8 * 3);
  EXPECT_EQ(first.back().second, "REWARD IN 12");
  facade->onGiveRewardEvent = nullptr;  // paid by the network ad meanwhile
  Trace rest = trace(*screen, 8 * 14);
  EXPECT_EQ(rest.front().second, "REWARD IN 12");
  EXPECT_EQ(rest[1], (std::pair<int, std::string>{8, "CLOSE IN 11"}));
  EXPECT_EQ(rest.back(), (std::pair<int, std::string>{8 * 13, "CLOSE"}));
}

TEST_F(FullScreenHouseAd, ANewCountdownStopsTheRunningOne) {
  facade->currentFullScreenAd = ZelkAdType::INTERSITIAL;
  auto* screen = showHouseAd();
  ASSERT_NE(screen, nullptr);
  trace(*screen, 12);  // "CLOSE IN 4" by now
  screen->showCloseButtonAfterDelay(1);
  EXPECT_EQ(trace(*screen, 8 * 8), countdown(1, "CLOSE IN ", "CLOSE"));
  EXPECT_TRUE(closeButton(*screen)->interactable);
}

TEST_F(FullScreenHouseAd, HoldsTheTimeScaleAtZeroWhileUp) {
  engine.setTimeScale(0.5f);
  auto* screen = showHouseAd();
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(engine.timeScale(), 0);
  const double scaled = engine.time().time;
  engine.runFrames(16);
  EXPECT_EQ(engine.time().time, scaled) << "the game's clock ran while the house ad was up";
  for (int f = 0; f < 4; ++f) {
    engine.setTimeScale(1);  // someone else lets the game run: forced back every frame
    engine.step();
    EXPECT_EQ(engine.timeScale(), 0);
  }
  EXPECT_FLOAT_EQ(screen->currentTimeScale, 0.5f);
}

// Every way a full-screen house ad goes: time scale back, reward paid once, banners back.
TEST_F(FullScreenHouseAd, GoingAwayAnyWayRestoresTimePaysThePendingRewardOnceAndRevivesBanners) {
  const struct {
    const char* name;
    std::function<void(FullScreenHouseAd&, ZelkLocalFullScreenAdController&)> remove;
  } ways[] = {
      {"close button",
       [](FullScreenHouseAd& w, ZelkLocalFullScreenAdController& s) { ASSERT_TRUE(w.closeButton(s)->click()); }},
      {"promo button", [](FullScreenHouseAd&, ZelkLocalFullScreenAdController& s) { s.callOperation("onPromoClick"); }},
      {"the format removes it (a network ad came)",
       [](FullScreenHouseAd& w, ZelkLocalFullScreenAdController&) { w.format->destroyLocalAd(); }},
  };
  for (const auto& way : ways) {
    SCOPED_TRACE(way.name);
    rewards = 0;
    capture->clear();
    engine.setTimeScale(0.75f);
    pendReward(ZelkAdType::REWARDED);
    facade->wasBannerShowing = true;  // hidden for the full-screen ad
    banner->isAdLoadInProccess = false;

    auto* screen = showHouseAd();
    ASSERT_NE(screen, nullptr);
    trace(*screen, 8 * 16);  // the whole countdown: the button is usable
    EXPECT_EQ(rewards, 0);
    EXPECT_EQ(engine.timeScale(), 0);

    way.remove(*this, *screen);
    engine.step();
    EXPECT_EQ(format->localAdHolder(), nullptr);
    EXPECT_FLOAT_EQ(engine.timeScale(), 0.75f);
    EXPECT_EQ(rewards, 1);
    EXPECT_FALSE(facade->onGiveRewardEvent);
    EXPECT_EQ(debugCount("REWARDED  CLAIMED BY LOCAL"), 1u);
    EXPECT_FALSE(facade->wasBannerShowing);
    EXPECT_EQ(debugCount("BANNER AD SHOW AD CALL"), 1u);

    // A later house ad finds nothing left to pay.
    ASSERT_NE(showHouseAd(), nullptr);
    format->destroyLocalAd();
    engine.step();
    EXPECT_EQ(rewards, 1);
    EXPECT_EQ(debugCount("REWARDED  CLAIMED BY LOCAL"), 1u);
    banner->destoryAd();
  }
}

TEST_F(FullScreenHouseAd, NoRewardIsPaidForANonRewardedFormatOrWithoutAFacade) {
  facade->currentFullScreenAd = ZelkAdType::INTERSITIAL;
  facade->onGiveRewardEvent = [this] { ++rewards; };
  ASSERT_NE(showHouseAd(), nullptr);
  format->destroyLocalAd();
  engine.step();
  EXPECT_EQ(rewards, 0);
  EXPECT_TRUE(facade->onGiveRewardEvent);

  // Without a facade the screen still lets the time scale go.
  engine.setTimeScale(0.25f);
  auto* screen = showHouseAd();
  ASSERT_NE(screen, nullptr);
  engine.destroy(facade);
  engine.step();
  ASSERT_EQ(ZelkPlugin::AdController::instance(), nullptr);
  format->destroyLocalAd();
  engine.step();
  EXPECT_FLOAT_EQ(engine.timeScale(), 0.25f);
  EXPECT_EQ(rewards, 0);
  EXPECT_EQ(debugCount("REWARDED  CLAIMED BY LOCAL"), 0u);
}

// A fallback replaces a house ad still up: destroyed and created in the same
// step. The replacement must restore the time scale from before the first.
TEST_F(FullScreenHouseAd, AReplacementCarriesTheFirstSavedTimeScaleOver) {
  const struct {
    const char* name;
    bool closeWithButton;
  } rows[] = {{"replacement closed", true}, {"replacement removed by the format", false}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    engine.setTimeScale(0.75f);
    auto* first = showHouseAd();
    ASSERT_NE(first, nullptr);
    engine.runFrames(4);
    const double scaled = engine.time().time;

    auto* second = showHouseAd();  // destroys the first and creates the second in one step
    ASSERT_NE(second, nullptr);
    ASSERT_NE(second, first);
    EXPECT_FLOAT_EQ(second->currentTimeScale, 0.75f);
    for (int f = 0; f < 8; ++f) {
      engine.step();
      EXPECT_EQ(engine.timeScale(), 0) << "frame " << f << " after the replacement";
    }
    EXPECT_EQ(engine.time().time, scaled) << "the game's clock ran across the replacement";

    if (row.closeWithButton) {
      second->onCloseClick();
    } else {
      format->destroyLocalAd();
    }
    engine.step();
    EXPECT_EQ(format->localAdHolder(), nullptr);
    EXPECT_FLOAT_EQ(engine.timeScale(), 0.75f);
  }
}

TEST_F(FullScreenHouseAd, EnabledAgainWhileHoldingKeepsTheFirstSavedValue) {
  engine.setTimeScale(0.5f);
  auto* screen = showHouseAd();
  ASSERT_NE(screen, nullptr);
  screen->gameObject().setActive(false);
  screen->gameObject().setActive(true);
  EXPECT_FLOAT_EQ(screen->currentTimeScale, 0.5f);
  screen->onCloseClick();
  engine.step();
  EXPECT_FLOAT_EQ(engine.timeScale(), 0.5f);
}

}  // namespace
