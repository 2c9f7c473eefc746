// The window's modals (review dialog, network ad, the scene's dialogs and loading screens,
// pause, result panels) on the real scenes, fed as SDL events through the input feed
// and the modal stack the window wires in: only the one on top takes input, the back
// key closes it, and no sequence of them leaves a screen that takes no input.
#include <gtest/gtest.h>

#include <SDL.h>

#include <filesystem>
#include <fstream>
#include <sstream>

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
        ctx.overlayBack = [this] { return modals.back(e()); };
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
            if (auto problem = app::performAction(e(), a)) FAIL() << "line " << a.line << ": " << *problem;
        }
    }
};

// The canvas points of the controls a player presses (GameScene's and the dialogs' layout).
constexpr engine::Vec2 kReviewNotNow{-150, -117};  // the store dialog's "Not now"
constexpr engine::Vec2 kRateStar1{-200, -45};       // the rating dialog's first star
constexpr engine::Vec2 kRateLater{0, -175};         // its "Later"
constexpr engine::Vec2 kOpenView{-560, -300};       // the view, clear of every panel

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

}  // namespace
}  // namespace frontend
