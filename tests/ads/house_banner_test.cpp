// The house banner and house native banner: the holder chosen by the network
// banner's position, leaving when the network banner shows or when there is
// nothing to place, and their reports. Both formats run through one table.
#include <functional>

#include "ads/house/HouseAdTemplates.hpp"
#include "ads/house/ZelkLocalBannerController.hpp"
#include "ads/house/ZelkLocalNativeBannerController.hpp"
#include "house_world.hpp"
#include "platform/adnet/types.hpp"

namespace {

using housetest::game;
using housetest::Names;
using platform::ads::AdPosition;
using ZelkPlugin::ZelkBannerPositionHolder;

// All seven positions, each of which must have a holder in the built templates named "Holder" plus
// the position's name.
constexpr AdPosition kPositions[] = {AdPosition::Top,      AdPosition::Bottom,     AdPosition::TopLeft,
                                     AdPosition::TopRight, AdPosition::BottomLeft, AdPosition::BottomRight,
                                     AdPosition::Center};

// Declared ahead because the callbacks in Format take the fixture by reference, while the fixture
// is defined further down.
struct HouseBanners;

// What differs between the two house banners.
struct Format {
  // Used only in failure traces; the report text below is what the tests look for in the event
  // log.
  const char* name;
  const char* report;
  std::function<engine::GameObject*(engine::Engine&, const ZelkPlugin::HouseAdAssets&)> buildTemplate;
  std::function<void(HouseBanners&, AdPosition)> setNetworkPosition;
  std::function<void(HouseBanners&, bool)> setNetworkShowing;
  std::function<ZelkPlugin::ZelkAd*(HouseBanners&)> controller;
  // The house banner component's state on `object`: found, position, chosen holder.
  std::function<bool(engine::GameObject&, AdPosition&, engine::GameObject*&)> state;
  // Adds a house banner component with `holders` to `object`.
  std::function<void(engine::GameObject&, std::vector<ZelkBannerPositionHolder>)> add;
};

// Puts the ad root and analytics in place before each test, since the house banners look for a
// network banner controller and send their reports through analytics.
struct HouseBanners : housetest::HouseWorld {
  void SetUp() override {
    HouseWorld::SetUp();
    makeAdRoot();
    makeAnalytics();
  }
  // One game is enough, as these tests look at placement and reports and not at which game is
  // promoted.
  ZelkPlugin::HouseAdAssets assets() {
    ZelkPlugin::HouseAdAssets a;
    a.games = {game("alpha", "com.zelk.alpha")};
    return a;
  }
  // Counts events that match the full text, so "CP_LOCAL_BANNER" does not also pick up
  // "CP_LOCAL_NATIVE_BANNER". Each comparison adds 0 or 1 to the total.
  size_t reports(const char* text) {
    size_t n = 0;
    for (auto& e : events()) n += e == std::string("Local_Ads_Analysis/Local_Ads=") + text;
    return n;
  }
};

// Gives both house banners one signature, so that either fits the state slot of Format. When the
// component is absent it returns false and leaves both outputs untouched.
template <class House>
bool houseState(engine::GameObject& o, AdPosition& position, engine::GameObject*& holder) {
  auto* h = o.getComponent<House>();
  if (!h) return false;
  // The two components name their fields differently, so the choice must be made at compile time.
  // With a plain if, both branches would have to compile for each class.
  if constexpr (std::is_same_v<House, ZelkPlugin::ZelkLocalBannerController>) {
    position = h->currentBannerPosition;
    holder = h->currentBannerHolder.holder.get();
  } else {
    position = h->currentNativeBannerPosition;
    holder = h->currentNativeBannerHolder.holder.get();
  }
  return true;
}

// One row per house banner. The tests below loop over this table, so a behaviour that differs
// between the two needs a new field here rather than a branch in a test.
const Format kFormats[] = {
    {"banner", "CP_LOCAL_BANNER", ZelkPlugin::buildHouseBannerTemplate,
     [](HouseBanners& w, AdPosition p) { w.banner->bannerPosition = p; },
     [](HouseBanners& w, bool s) { w.banner->isBannerShowing = s; },
     [](HouseBanners& w) -> ZelkPlugin::ZelkAd* { return w.banner; }, houseState<ZelkPlugin::ZelkLocalBannerController>,
     [](engine::GameObject& o, std::vector<ZelkBannerPositionHolder> hs) {
       o.addComponentWith<ZelkPlugin::ZelkLocalBannerController>([&](auto& c) { c.holders = hs; });
     }},
    {"native banner", "CP_LOCAL_NATIVE_BANNER", ZelkPlugin::buildHouseNativeBannerTemplate,
     [](HouseBanners& w, AdPosition p) { w.nativeBanner->nativeBannerPosition = p; },
     [](HouseBanners& w, bool s) { w.nativeBanner->isNativeBannerShowing = s; },
     [](HouseBanners& w) -> ZelkPlugin::ZelkAd* { return w.nativeBanner; },
     houseState<ZelkPlugin::ZelkLocalNativeBannerController>,
     [](engine::GameObject& o, std::vector<ZelkBannerPositionHolder> hs) {
       o.addComponentWith<ZelkPlugin::ZelkLocalNativeBannerController>([&](auto& c) { c.holders = hs; });
     }},
};

// Each format's template is built once and copied for all seven positions, which also shows that
// one copy's choice does not stick to the template.
TEST_F(HouseBanners, ShowTheHolderOfTheNetworkBannersPositionAndReportOnce) {
  for (const auto& format : kFormats) {
    engine::GameObject* houseTemplate = format.buildTemplate(engine, assets());
    for (AdPosition position : kPositions) {
      SCOPED_TRACE(std::string(format.name) + " at " + platform::ads::adPositionName(position));
      // The log is emptied for each position, so the single expected report belongs to this copy
      // alone.
      platform::services().eventLog->clear();
      // Set before the copy is made, because the house banner reads the network banner's position
      // when it starts.
      format.setNetworkPosition(*this, position);
      engine::GameObject* house = engine.instantiate(*houseTemplate, adRoot);
      engine.step();

      AdPosition taken{};
      engine::GameObject* chosen = nullptr;
      ASSERT_TRUE(format.state(*house, taken, chosen));
      EXPECT_EQ(taken, position);
      const std::string wanted = std::string("Holder") + platform::ads::adPositionName(position);
      ASSERT_NE(chosen, nullptr);
      EXPECT_EQ(chosen->name, wanted);
      // Covers both sides at once: the wanted holder must be active and each other child inactive.
      for (auto* holder : house->children()) EXPECT_EQ(holder->activeSelf(), holder->name == wanted) << holder->name;
      EXPECT_EQ(reports(format.report), 1u);
      engine.destroy(house);
      engine.step();
    }
  }
}

TEST_F(HouseBanners, ShowEveryHolderSharingThePositionSkipHoldersWithoutAnObjectAndKeepTheLast) {
  for (const auto& format : kFormats) {
    SCOPED_TRACE(format.name);
    format.setNetworkPosition(*this, AdPosition::Top);
    engine.beginBatch();  // as a template copy: the holders are set before the banner is enabled
    engine::GameObject* house = engine.createObject("House", adRoot);
    engine::GameObject* a = engine.createObject("A", house);
    engine::GameObject* b = engine.createObject("B", house);
    engine::GameObject* c = engine.createObject("C", house);
    // B starts inactive and C active, so both must be changed: B is switched on for sharing Top,
    // and C is switched off for belonging to Bottom.
    b->setActive(false);
    // Three entries match Top: A, B and the one without an object. A and B are shown, and the
    // empty entry, being the last match, ends up as the current holder, which is why chosen is
    // null below.
    format.add(*house,
               {{AdPosition::Top, a}, {AdPosition::Bottom, c}, {AdPosition::Top, b}, {AdPosition::Top, nullptr}});
    engine.endBatch();

    AdPosition taken{};
    // Starts as a real object, so the null expected later has to come from the component and not
    // from the initial value.
    engine::GameObject* chosen = a;
    ASSERT_TRUE(format.state(*house, taken, chosen));
    EXPECT_TRUE(a->activeSelf());
    EXPECT_TRUE(b->activeSelf());
    EXPECT_FALSE(c->activeSelf());
    EXPECT_EQ(chosen, nullptr) << "the last holder at the position becomes the current one, object or not";
    engine.destroy(house);
    engine.step();
  }
}

// The rows separate leaving from reporting. Without a controller or holders the house banner goes
// in the first frame and reports nothing; when the network banner is already up it also goes in
// that frame, but its report is still sent.
TEST_F(HouseBanners, RemoveThemselvesWhenThereIsNothingToPlaceOrTheNetworkBannerShows) {
  const struct {
    const char* name;
    bool controller;
    bool holders;
    bool showingAtStart;
    bool showingLater;
    int goneAfterFrame;  // the frame (0: the first) at whose end it is gone; -1: it stays
    bool reported;
  } rows[] = {
      {"no banner controller", false, true, false, false, 0, false},
      {"no holders", true, false, false, false, 0, false},
      {"network banner already showing", true, true, true, false, 0, true},
      {"network banner shows later", true, true, false, true, 2, true},
      {"network banner never shows", true, true, false, false, -1, true},
  };
  for (const auto& format : kFormats) {
    for (const auto& row : rows) {
      SCOPED_TRACE(std::string(format.name) + ": " + row.name);
      platform::services().eventLog->clear();
      ZelkPlugin::ZelkAd* controller = format.controller(*this);
      // The house object created below has no parent, so switching off the controller's object
      // does not switch it off as well.
      if (!row.controller) controller->gameObject().setActive(false);  // not among the loaded scene objects
      format.setNetworkShowing(*this, row.showingAtStart);

      engine::GameObject* house = engine.createObject("House");
      engine::GameObject* holder = engine.createObject("Holder", house);
      engine::Ref<engine::GameObject> alive = house;
      std::vector<ZelkBannerPositionHolder> holders;
      if (row.holders) holders.push_back({AdPosition::Top, holder});
      format.setNetworkPosition(*this, AdPosition::Top);
      // The position, the showing flag and the holders must be in place by now, because adding the
      // component to an active object starts it immediately.
      format.add(*house, holders);  // enabled at once

      int gone = -1;
      for (int f = 0; f < 6 && gone < 0; ++f) {
        // The flag is raised just before the third step, so a banner that reacts within the same
        // frame gives gone = 2, as its row expects. Six frames without leaving keep gone at -1.
        if (f == 2 && row.showingLater) format.setNetworkShowing(*this, true);
        engine.step();
        if (!alive) gone = f;
      }
      EXPECT_EQ(gone, row.goneAfterFrame);
      // One more frame before counting, so that a late or repeated report would be caught too.
      engine.step();
      EXPECT_EQ(reports(format.report), row.reported ? 1u : 0u);

      if (alive) engine.destroy(alive.get());
      // Undoes what the row changed on the shared controller, because the next row uses the same
      // one and expects it active and not showing.
      controller->gameObject().setActive(true);
      format.setNetworkShowing(*this, false);
      engine.step();
    }
  }
}

// Through the format's own fallback: the network banner fails, the house
// banner stands in at its position under the ad root, and leaves once a
// network banner is up.
TEST_F(HouseBanners, StandInForAFailedNetworkBannerUntilItShows) {
  ZelkPlugin::attachHouseAds(*adRoot, assets());
  for (const auto& format : kFormats) {
    SCOPED_TRACE(format.name);
    ZelkPlugin::ZelkAd* controller = format.controller(*this);
    controller->shouldShowLocalAd = true;
    format.setNetworkPosition(*this, AdPosition::BottomRight);
    // The failure is raised by calling the handler directly with no sender and empty details, so
    // no scripted network ad is needed.
    controller->OnAdFailedToLoadEvent(nullptr, {});
    engine.step();
    engine::GameObject* house = controller->localAdHolder();
    ASSERT_NE(house, nullptr);
    EXPECT_EQ(house->parent(), adRoot);
    AdPosition taken{};
    engine::GameObject* chosen = nullptr;
    ASSERT_TRUE(format.state(*house, taken, chosen));
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(chosen->name, "HolderBottomRight");
    EXPECT_TRUE(chosen->activeInHierarchy());

    format.setNetworkShowing(*this, true);
    engine.step();
    EXPECT_FALSE(controller->isLocalAdShowing());
    format.setNetworkShowing(*this, false);
  }
}

}  // namespace
