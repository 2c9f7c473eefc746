// session_scripts: writes the documentation's input scripts (docs/scripts/*.jsonl) by
// playing them headless with the window's fixed step and seed, so that the window's
// replay of the script sees the same frames: the aim lines ("look") are the angles to
// the nearest dragon's head box, as the bot aims. "# shot FRAME NAME" comment lines
// mark the frames worth a picture (docs/scripts/shoot.sh reads them).
//
//   session_scripts level2 OUT.jsonl     menu -> level list -> level 2, pause, resume,
//                                        scope, win, next (level 3); rating already given
//   session_scripts rating OUT.jsonl     the same up to the first win of level 2: the
//                                        rating dialog and the store's review dialog
//   session_scripts level7 OUT.jsonl     level 7 lost (spears into the sky), skipped
//                                        through a rewarded ad, level 8
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>

#include "app/input_script.hpp"
#include "app/runtime.hpp"
#include "engine/engine.hpp"
#include "engine/physics.hpp"
#include "engine/ui.hpp"
#include "game/GameController.hpp"
#include "kit/gun.hpp"
#include "kit/gun_handler.hpp"
#include "kit/health.hpp"
#include "kit/player_input.hpp"

namespace {

struct Session {
    app::Runtime& rt;
    std::ostream& out;
    uint64_t frame() const { return rt.engine().frame() + 1; }  // the frame the next line is fed to

    void line(const std::string& action) { out << "{\"frame\":" << frame() << "," << action << "}\n"; }
    void click(const std::string& name) {
        app::ScriptAction a;
        a.kind = app::ScriptAction::Kind::Click;
        a.name = name;
        if (auto problem = app::performAction(rt.engine(), a)) std::cerr << "click " << name << ": " << *problem << "\n";
        line("\"click\":\"" + name + "\"");
    }
    void overlay(const std::string& name) { line("\"click\":\"" + name + "\""); }  // window only: not played here
    void press(const std::string& name) {
        rt.engine().input().tap(name);
        line("\"press\":\"" + name + "\"");
    }
    void look(engine::Vec2 d) {
        app::setPlayerLook(rt.engine(), d);
        std::ostringstream s;
        s.precision(3);
        s << std::fixed << "\"look\":[" << d.x << "," << d.y << "]";
        line(s.str());
    }
    void fire() {
        rt.engine().input().tap("Fire");
        line("\"fire\":true");
    }
    void zoom() {
        rt.engine().input().tap("Zoom");
        line("\"zoom\":true");
    }
    void shot(const std::string& name) { out << "# shot " << rt.engine().frame() << " " << name << "\n"; }
    void steps(int n) {
        for (int i = 0; i < n; ++i) rt.step();
    }
    // Steps until `done` holds (checked after each frame), at most `limit` frames.
    bool until(const std::function<bool()>& done, int limit, const std::function<void()>& each = {}) {
        for (int i = 0; i < limit; ++i) {
            if (each) each();
            rt.step();
            if (done()) return true;
        }
        std::cerr << "gave up waiting at frame " << rt.engine().frame() << "\n";
        return false;
    }
    bool scene(const std::string& name) const { return rt.engine().activeScene() == name; }
};


// The look angles to the nearest live dragon's head (else body) box, led by its last move.
std::optional<engine::Vec2> aimAngles(engine::Engine& e, GameController& gc) {
    auto* input = e.findObjectOfType<kit::PlayerInput>();
    if (!input) return std::nullopt;
    engine::GameObject* cam = input->cameraObject.get();
    const engine::Vec3 eye = cam ? cam->transform().position() : input->transform().position();
    engine::GameObject* best = nullptr;
    float bestDist = 1e30f;
    for (int i = 0; i < gc.EnemiesNum && i < static_cast<int>(gc.Enemies.size()); ++i) {
        auto* d = gc.Enemies[static_cast<size_t>(i)].get();
        if (!d || !d->activeInHierarchy()) continue;
        if (auto* h = d->getComponent<kit::Health>(); h && h->isDead()) continue;
        float dist = engine::distance(d->transform().position(), eye);
        if (dist < bestDist) bestDist = dist, best = d;
    }
    if (!best) return std::nullopt;
    engine::Vec3 p = best->transform().position();
    if (auto* head = best->findChild("Head"); head && head->getComponent<engine::BoxCollider>())
        p = head->transform().transformPoint(head->getComponent<engine::BoxCollider>()->center);
    else if (auto* box = best->getComponent<engine::BoxCollider>())
        p = best->transform().transformPoint(box->center);
    static std::map<const engine::GameObject*, engine::Vec3> last;
    auto it = last.find(best);
    const engine::Vec3 lead = it == last.end() ? p : p + (p - it->second);
    last[best] = p;
    const engine::Vec3 local = input->transform().rotation().inverse().rotate(lead - eye);
    return engine::Vec2{std::atan2(local.x, local.z) * engine::kRad2Deg,
                        std::atan2(local.y, std::sqrt(local.x * local.x + local.z * local.z)) * engine::kRad2Deg};
}

GameController* controller() { return GameController::Instance.get(); }

bool gunReady(engine::Engine& e) {
    auto* gc = controller();
    auto* handler = gc ? gc->gun.get() : nullptr;
    auto* gun = handler ? handler->currentGun() : nullptr;
    (void)e;
    return gun && gun->ready() && gun->gameObject().activeInHierarchy();
}

// Aims at the nearest dragon every few frames and fires when the gun is ready.
void hunt(Session& s, int everyFrames) {
    auto* gc = controller();
    if (!gc || !gc->ISstart || gc->IsEnd || gc->IsPause) return;
    if (s.rt.engine().frame() % static_cast<uint64_t>(everyFrames) != 0) return;
    if (auto a = aimAngles(s.rt.engine(), *gc)) {
        s.look(*a);
        if (gunReady(s.rt.engine())) s.fire();
    }
}

void toLevelList(Session& s, int skips) {
    s.until([&] { return s.scene("MainMenu") && s.rt.engine().frame() > 200; }, 600);
    s.shot("main_menu");
    s.steps(20);
    s.click("PlayGame");
    s.until([&] { return s.scene("levels"); }, 300);
    s.steps(40);
    for (int i = 0; i < skips; ++i) {
        s.click("SkipLevel");
        s.steps(10);
    }
    s.steps(30);
    s.shot("level_list");
}

void level2(Session& s, bool rateDialogSeen) {
    toLevelList(s, 1);
    s.click("LevelLoad 2");
    s.until([&] { return s.scene("1") && controller() && controller()->ISstart; }, 300);
    s.steps(90);
    s.shot("level2_play");
    s.until([&] { return s.rt.engine().frame() % 10 == 0; }, 20);
    s.press("Pause");
    s.until([&] { return controller()->IsPause; }, 30);
    s.steps(30);
    s.shot("pause");
    s.click("Resume");
    s.until([&] { return !controller()->IsPause; }, 120);
    // Through the scope for a while, then back.
    s.zoom();
    s.until([&] { return false; }, 40, [&] { hunt(s, 10); });
    s.shot("scope");
    s.zoom();
    s.until([&] { return controller()->isGameOverCalled; }, 60 * 120, [&] { hunt(s, 12); });
    s.steps(90);
    if (rateDialogSeen) {
        s.shot("level_complete");
        s.click("Next");
        s.until([&] { return controller() && controller()->CurrentLevel == 3 && controller()->ISstart; }, 300);
        s.steps(120);
        s.shot("level3_play");
        return;
    }
    // The first completion of level 2: the in-game rating dialog and the store's review.
    s.shot("rating_and_review");
    s.overlay("ReviewStar 5");
    s.steps(20);
    s.shot("review_dialog");
}

void level7(Session& s) {
    toLevelList(s, 6);
    s.click("LevelLoad 7");
    s.until([&] { return s.scene("1") && controller() && controller()->ISstart; }, 300);
    s.steps(120);
    s.shot("level7_play");
    // Eight spears into the sky: the level is lost when they run out.
    s.until([&] { return controller()->isGameOverCalled; }, 60 * 60, [&] {
        if (s.rt.engine().frame() % 30 == 0 && gunReady(s.rt.engine()) && controller()->spearCount > 0) {
            s.look({10, 45});
            s.fire();
        }
    });
    s.steps(60);
    s.shot("level_failed");
    s.click("OnSkipLevel");
    s.steps(150);
    s.shot("rewarded_countdown");
    s.steps(240);  // the reward is earned 5 s after the ad came on screen
    s.shot("rewarded_granted");
    s.overlay("AdClose");
    s.until([&] { return controller() && controller()->CurrentLevel == 8 && controller()->ISstart; }, 600);
    s.steps(120);
    s.shot("level8_play");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: session_scripts level2|level7 OUT.jsonl\n";
        return 2;
    }
    const std::string which = argv[1];
    const auto dir = std::filesystem::temp_directory_path() / ("skyreach-session-" + which);
    std::filesystem::remove_all(dir);
    app::RunOptions run;
    run.dataDir = dir.string();
    run.headless = true;  // the window's scripted runs step the same clock (fixedStepInWindow)
    std::ofstream out(argv[2]);
    {
        app::Runtime rt(run);
        if (!rt.ok()) {
            std::cerr << rt.error() << "\n";
            return 1;
        }
        rt.start();
        Session s{rt, out};
        out << "# " << (which == "level2"   ? "Main menu, level list, level 2: pause, resume, scope, win, next"
                        : which == "rating" ? "Level 2 won for the first time: the rating dialog and the store's review"
                                            : "Level 7 lost (spears), skipped through a rewarded ad, level 8")
            << "; written by tests/frontend/tools/session_scripts\n";
        if (which == "level2") {
            // The review prompt of the first level-2 win is its own session (rating).
            out << "# prefs RateDialog 1\n";
            rt.prefs().setInt("RateDialog", 1);
            level2(s, true);
        } else if (which == "rating") {
            level2(s, false);
        }
        else if (which == "level7") level7(s);
        else return 2;
    }
    std::filesystem::remove_all(dir);
    return 0;
}
