// The window's modals (review dialog, network ad, the scene's dialogs and loading screens,
// pause, result panels) on the real scenes, fed as SDL events through the input feed
// and the modal stack the window wires in: only the one on top takes input, the back
// key closes it, and no sequence of them leaves a screen that takes no input.
#include <gtest/gtest.h>

#include <SDL.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "ads/AdController.hpp"
#include "ads/AdsCaller.hpp"
#include "ads/ZelkIntersitialController.hpp"
#include "ads/house/ZelkLocalFullScreenAdController.hpp"
#include "app/input_script.hpp"
#include "app/runtime.hpp"
#include "frontend/window/ad_overlay.hpp"
#include "frontend/window/input_feed.hpp"
#include "frontend/window/modal_stack.hpp"
#include "frontend/window/review_dialog.hpp"
#include "game/DragonRandom.hpp"
#include "game/GameController.hpp"

namespace frontend {
namespace {

// A run wired as GameWindow::run wires it: overlays, the modal stack, the UI, the feed.
struct Rig {
  std::filesystem::path dir;
  std::unique_ptr<app::Runtime> rt;
  AdOverlay ads;
  ReviewDialog review;
  ModalStack modals{ads, review};
  UiLayer ui;
  InputFeed feed;
  InputContext ctx;

  explicit Rig(const std::string& name, std::optional<double> adFill = std::nullopt) {
    dir = std::filesystem::temp_directory_path() / ("skyreach-modal-" + name + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    app::RunOptions o;
    o.dataDir = dir.string();
    o.headless = false;
    o.fixedStepInWindow = true;
    o.adFill = adFill;
    setDragonRandomSeed(1);  // the documentation's sessions were written from the first seed
    rt = std::make_unique<app::Runtime>(o);
    ads.setNetwork(rt->simulatedNetwork());
    review.attach();
    ctx.engine = &rt->engine();
    ctx.ui = &ui;
    ctx.overlayPointer = [this](engine::Vec2 p, bool down) { return modals.pointer(e(), ctx.canvas, p, down); };
    ctx.overlays.dialog = [this] { return modals.back(e()); };
    ctx.overlays.ads = rt->simulatedNetwork();
  }
  ~Rig() {
    review.detach();
    ads.setNetwork(nullptr);
    rt.reset();
    std::filesystem::remove_all(dir);
  }
  engine::Engine& e() { return rt->engine(); }
  GameController* level() { return GameController::Instance.get(); }
  bool shown(const char* name) {
    engine::GameObject* o = e().find(name);
    return o && o->activeInHierarchy();
  }
  void step() {
    ctx.playerInPlay = modals.inPlay(e(), level() && level()->isActiveAndEnabled());
    feed.endFrame(ctx);
    ads.update();
    rt->step();
  }
  void steps(int n) {
    for (int i = 0; i < n; ++i) step();
  }
  void stepsUntil(const std::function<bool()>& done, const std::string& what, int limit = 1800) {
    for (int i = 0; i < limit && !done(); ++i) step();
    ASSERT_TRUE(done()) << "no " << what << " by frame " << e().frame() << " (top: " << modals.top(e()).name() << ")";
  }
  // A left click at a canvas point, as the mouse sends it.
  void click(engine::Vec2 canvasPoint) {
    const engine::Vec2 p = ctx.canvas.toPixels(canvasPoint);
    ctx.playerInPlay = modals.inPlay(e(), level() && level()->isActiveAndEnabled());
    SDL_Event ev{};
    ev.type = SDL_MOUSEBUTTONDOWN;
    ev.button.button = SDL_BUTTON_LEFT;
    ev.button.x = static_cast<int>(p.x);
    ev.button.y = static_cast<int>(p.y);
    feed.handle(ev, ctx);
    ev.type = SDL_MOUSEBUTTONUP;
    feed.handle(ev, ctx);
    step();
  }
  void key(SDL_Keycode k) {
    ctx.playerInPlay = modals.inPlay(e(), level() && level()->isActiveAndEnabled());
    SDL_Event ev{};
    ev.type = SDL_KEYDOWN;
    ev.key.keysym.sym = k;
    feed.handle(ev, ctx);
    ev.type = SDL_KEYUP;
    feed.handle(ev, ctx);
    step();
  }
  // The documentation's session up to its last shot of level 2 (the level won).
  void playLevel2Win() {
    std::ifstream in(std::string(SKYREACH_DOCS_DIR) + "/scripts/rating.jsonl");
    ASSERT_TRUE(in);
    std::stringstream text;
    text << in.rdbuf();
    auto parsed = app::parseScript(text.str());
    ASSERT_TRUE(parsed.ok()) << parsed.error;
    rt->prefs().setInt("RateDialog", 0);
    rt->start();
    size_t next = 0;
    while (next < parsed.actions.size() && parsed.actions[next].kind != app::ScriptAction::Kind::Click) ++next;
    for (; next < parsed.actions.size(); ++next) {
      const auto& a = parsed.actions[next];
      if (a.kind == app::ScriptAction::Kind::Click && a.name.rfind("Review", 0) == 0) break;  // the win is in
      while (e().frame() + 1 < a.frame) step();
      if (auto problem = app::performAction(e(), a, ctx.overlays)) FAIL() << "line " << a.line << ": " << *problem;
    }
  }
};

// The canvas points of the controls a player presses (GameScene's and the dialogs' layout).
constexpr engine::Vec2 kReviewNotNow{-150, -117};  // the store dialog's "Not now"
constexpr engine::Vec2 kRateStar1{-200, -45};      // the rating dialog's first star
constexpr engine::Vec2 kRateLater{0, -175};        // its "Later"
constexpr engine::Vec2 kOpenView{-560, -300};      // the view, clear of every panel

TEST(ModalStack, TheFourOverlaysAfterTheFirstWinOfLevelTwoLeaveARatingDialogThatTakesInput) {
  Rig r("four");
  r.playLevel2Win();
  r.stepsUntil([&] { return r.review.open(); }, "review prompt");
  r.click(kReviewNotNow);
  EXPECT_FALSE(r.review.open()) << "\"Not now\" closes the store's dialog";
  r.stepsUntil([&] { return r.ads.closableFullScreen(); }, "closable interstitial");
  r.key(SDLK_ESCAPE);
  EXPECT_FALSE(r.ads.fullScreenUp()) << "Escape closes the interstitial";
  r.steps(5);
  ASSERT_TRUE(r.shown("AfterLevelDialog"));
  r.key(SDLK_ESCAPE);
  EXPECT_FALSE(r.shown("AfterLevelDialog")) << "Escape closes the \"MORE GAMES\" panel";
  r.steps(5);
  ASSERT_TRUE(r.shown("RateusDialog"));
  EXPECT_EQ(r.modals.top(r.e()).name(), "RateusDialog");
  // A click on the view beside the dialog is no shot and takes no mouse.
  r.click(kOpenView);
  EXPECT_FALSE(r.feed.captured()) << "a click beside the rating dialog captured the mouse";
  r.click(kRateLater);
  r.steps(2);
  EXPECT_FALSE(r.shown("RateusDialog")) << "\"Later\" closes the rating dialog";
  EXPECT_TRUE(r.shown("GameCompleteContent"));
  EXPECT_EQ(r.modals.top(r.e()).kind, ModalTop::Kind::None);
}

// The overlays that may meet over a level, each brought up as the game brings it up,
// and the screen it needs beneath.
struct Overlay {
  const char* name;
  enum class Base { Play, Complete, Failed, Any } base;
  enum class Layer { Scene, Ad, Review } layer;  // drawing layers: the review dialog on top
  std::function<void(Rig&)> up;
  std::function<bool(Rig&)> isUp;
  const char* topName;  // the modal stack's name for it while it is on top
};

ZelkPlugin::AdController& facade() { return *ZelkPlugin::AdController::instance(); }

bool houseAdUp(Rig& r) { return !r.e().findObjectsOfType<ZelkPlugin::ZelkLocalFullScreenAdController>().empty(); }

const std::vector<Overlay>& overlays() {
  using B = Overlay::Base;
  using L = Overlay::Layer;
  static const std::vector<Overlay> all = {
      {"review prompt", B::Any, L::Review, [](Rig&) { facade().promoteRateUs(); },
       [](Rig& r) { return r.review.open(); }, "review dialog"},
      {"interstitial", B::Any, L::Ad, [](Rig&) { facade().showIntersiialAd(true); },
       [](Rig& r) { return r.ads.fullScreenUp(); }, "network ad"},
      {"house ad", B::Any, L::Scene, [](Rig&) { facade().showIntersiialAd(true); }, houseAdUp, "LocalFullScreenAd"},
      {"loading screen", B::Any, L::Scene, [](Rig&) { facade().createLoadingMenu(); },
       [](Rig& r) { return r.shown("InAppLoadingMenu"); }, "InAppLoadingMenu"},
      {"pause", B::Play, L::Scene, [](Rig& r) { r.e().input().tap("Pause"); },
       [](Rig& r) { return r.shown("PauseUI"); }, "PauseUI"},
      {"rating dialog", B::Complete, L::Scene, [](Rig& r) { r.level()->RateusDialog->setActive(true); },
       [](Rig& r) { return r.shown("RateusDialog"); }, "RateusDialog"},
      {"more-games panel", B::Complete, L::Scene,
       [](Rig& r) { r.level()->GameCompleteUI->findChild("AfterLevelDialog")->setActive(true); },
       [](Rig& r) { return r.shown("AfterLevelDialog"); }, "AfterLevelDialog"},
  };
  return all;
}

// Level 3 in play, then the screen `base` asks for: the level complete (its content
// only) or failed panel, as their outcomes leave them.
void toBase(Rig& r, Overlay::Base base) {
  r.rt->prefs().setInt("CLevel", 3);
  r.rt->prefs().setInt("RateDialog", 1);
  r.rt->start();
  r.e().loadScene("1");
  r.stepsUntil([&] { return r.level() && r.level()->ISstart; }, "level in play");
  // With ads filling, the interstitial loaded before anything asks for it.
  if (auto* inter = facade().intersitialController.get(); inter && r.rt->options().adFill != 0.0)
    r.stepsUntil([&] { return inter->isAdLoaded(); }, "an interstitial loaded");
  if (base == Overlay::Base::Complete) {
    r.level()->GameComplete();
    r.level()->GameCompleteUI->findChild("AfterLevelDialog")->setActive(false);
    if (auto* caller = r.level()->GameCompleteUI->getComponent<AdsCaller>()) caller->setEnabled(false);
  } else if (base == Overlay::Base::Failed) {
    r.level()->GameOver();
    if (auto* caller = r.level()->GameOverUI->getComponent<AdsCaller>()) caller->setEnabled(false);
  }
  // The panel's own loading screen goes by itself.
  r.stepsUntil([&] { return !r.shown("InAppLoadingMenu"); }, "the panel's loading screen gone");
  r.steps(3);
}

// Whether `b` can come up while `a` is up. A level in play has nothing over its pause
// panel but a network ad (an app-open ad on coming back); nothing else comes up while a
// full-screen ad of ours is up (its modal takes the presses that would ask for more),
// and one store dialog, one full-screen ad at a time.
bool meet(const Overlay& a, const Overlay& b) {
  auto is = [](const Overlay& o, const char* n) { return std::string(o.name) == n; };
  if (&a == &b) return false;
  if (is(a, "pause")) return is(b, "interstitial");
  if (is(b, "pause")) return false;
  const bool adA = is(a, "interstitial") || is(a, "house ad"), adB = is(b, "interstitial") || is(b, "house ad");
  if (adA && adB) return false;
  return true;
}

TEST(ModalStack, EveryPairOfOverlaysThatMeetClosesTopFirstAndLeavesTheScreenLive) {
  int pairs = 0;
  for (const Overlay& a : overlays())
    for (const Overlay& b : overlays()) {
      if (!meet(a, b)) continue;
      const Overlay::Base needs = a.base != Overlay::Base::Any ? a.base : b.base;
      for (Overlay::Base base : {Overlay::Base::Complete, Overlay::Base::Failed, Overlay::Base::Play}) {
        if (needs != Overlay::Base::Any ? base != needs : base == Overlay::Base::Play) continue;
        SCOPED_TRACE(std::string(a.name) + " then " + b.name +
                     (base == Overlay::Base::Failed ? " over the failed panel" : ""));
        const bool house = a.name == std::string("house ad") || b.name == std::string("house ad");
        Rig r(std::to_string(pairs), house ? std::optional<double>(0.0) : std::optional<double>(1.0));
        toBase(r, base);
        a.up(r);
        r.stepsUntil([&] { return a.isUp(r); }, a.name);
        b.up(r);
        r.stepsUntil([&] { return b.isUp(r) && a.isUp(r); }, std::string(b.name) + " with " + a.name + " still up");
        ++pairs;
        // The one drawn on top holds input: the review dialog over ads over the scene,
        // and within the scene the one laid out later.
        const std::string top = r.modals.top(r.e()).name();
        ASSERT_TRUE(top.rfind(a.topName, 0) == 0 || top.rfind(b.topName, 0) == 0) << "on top: " << top;
        const Overlay& over = top.rfind(b.topName, 0) == 0 ? b : a;
        const Overlay& under = &over == &b ? a : b;
        if (b.layer > a.layer) {
          EXPECT_EQ(&over, &b) << b.name << " is drawn over " << a.name;
        }
        // The back key closes the top one first (once it can be closed), then the other.
        for (int i = 0; i < 900 && over.isUp(r); ++i) {
          // (A loading screen goes by itself, a moment after it came.)
          ASSERT_TRUE(under.isUp(r) || &under == &overlays()[3])
              << under.name << " went before " << over.name << " on top of it";
          if (i % 20 == 0)
            r.key(SDLK_ESCAPE);
          else
            r.step();
        }
        EXPECT_FALSE(over.isUp(r)) << over.name << " never closed";
        for (int i = 0; i < 900 && under.isUp(r); ++i) {
          if (i % 20 == 0)
            r.key(SDLK_ESCAPE);
          else
            r.step();
        }
        EXPECT_FALSE(under.isUp(r)) << under.name << " never closed";
        r.steps(40);
        // Nothing left on top, and the screen beneath takes input again.
        const ModalTop left = r.modals.top(r.e());
        if (base == Overlay::Base::Play) {
          EXPECT_EQ(left.kind, ModalTop::Kind::None) << left.name();
          EXPECT_TRUE(r.modals.inPlay(r.e(), true)) << "the level plays on";
          EXPECT_FALSE(r.level()->IsPause);
        } else {
          EXPECT_EQ(left.kind, ModalTop::Kind::None) << left.name();
          engine::Button* restart = nullptr;
          for (engine::Button* b2 : engine::buttonsNamed(r.e(), "Restart"))
            if (b2->isActiveAndEnabled()) restart = b2;
          ASSERT_NE(restart, nullptr);
          r.feed.takeRecorded();
          r.click(restart->getComponent<engine::Rect>()->screenCenter());
          bool clicked = false;
          for (auto& a : r.feed.takeRecorded()) clicked = clicked || a.name == "Restart";
          EXPECT_TRUE(clicked) << "the panel's Restart took the click";
        }
      }
    }
  EXPECT_GE(pairs, 30);  // the walk met them all, not a handful
}

}  // namespace
}  // namespace frontend
