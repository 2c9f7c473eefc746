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
//   session_scripts house OUT.jsonl      level 2 won with no network ad filling (--ad-fill 0):
//                                        the house ad with its countdown and close button
//   session_scripts dragons OUT.jsonl    level 2 through the zoomed scope: a ground dragon
//                                        breathing fire, the flying dragon close up
//   session_scripts feedback OUT.jsonl   level 2's hit feedback: a body hit's marker, a head
//                                        shot's kill (marker and kill count), a shot into the
//                                        ground raising dust, the edge marker facing away
//   session_scripts spear OUT.jsonl      level 6: a spear seen flying at a dragon
//   session_scripts harm OUT.jsonl       level 5: the attacker hurts the player, the cue
//                                        at the view's edge points at it
//   session_scripts flights OUT.jsonl    level 6 through the scope: a flying pair lined up
//   session_scripts winghit OUT.jsonl    level 6 through the scope: a spear through a wing
//   session_scripts escort OUT.jsonl     level 18 through the scope: a chaser and the flyer
//                                        beside it lined up
//
// The run is the window's scripted run (fixed step, no auto-presenter), so the network's
// full-screen ads stay up until closed: the player's clicks on them ("AdClose",
// "ReviewStar N") go through the window's own ad overlay and review dialog, as in the
// window. After a level the player dismisses, as they come, the after-level dialog
// ("No thanks"), the loading screen's ad (network test ad or house ad) and only then
// presses the panel's button.
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <string>

#include "ads/InAppLoadingMenu.hpp"
#include "app/input_script.hpp"
#include "app/runtime.hpp"
#include "engine/engine.hpp"
#include "engine/physics.hpp"
#include "engine/ui.hpp"
#include "frontend/window/ad_overlay.hpp"
#include "frontend/window/review_dialog.hpp"
#include "game/GameController.hpp"
#include "game/monster.hpp"
#include "kit/feedback.hpp"
#include "kit/gun.hpp"
#include "kit/gun_handler.hpp"
#include "kit/health.hpp"
#include "kit/player_input.hpp"

namespace {

struct Session {
  app::Runtime& rt;
  std::ostream& out;
  frontend::AdOverlay& ads;
  frontend::ReviewDialog& review;
  uint64_t frame() const { return rt.engine().frame() + 1; }  // the frame the next line is fed to

  void line(const std::string& action) { out << "{\"frame\":" << frame() << "," << action << "}\n"; }
  bool click(const std::string& name) {
    app::ScriptAction a;
    a.kind = app::ScriptAction::Kind::Click;
    a.name = name;
    if (auto problem = app::performAction(rt.engine(), a)) {
      std::cerr << "frame " << frame() << ": click " << name << ": " << *problem << "\n";
      return false;
    }
    line("\"click\":\"" + name + "\"");
    return true;
  }
  // Window only: the ad overlay's and the review dialog's buttons.
  void overlay(const std::string& name) {
    if (!review.act(name) && !ads.act(name)) std::cerr << "frame " << frame() << ": nothing takes " << name << "\n";
    line("\"click\":\"" + name + "\"");
  }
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
  void step() {
    ads.update();  // as the window does before each game step
    rt.step();
  }
  void steps(int n) {
    for (int i = 0; i < n; ++i) step();
  }
  // Steps until `done` holds (checked after each frame), at most `limit` frames.
  bool until(const std::function<bool()>& done, int limit, const std::function<void()>& each = {}) {
    for (int i = 0; i < limit; ++i) {
      if (each) each();
      step();
      if (done()) return true;
    }
    std::cerr << "gave up waiting at frame " << rt.engine().frame() << "\n";
    return false;
  }
  bool scene(const std::string& name) const { return rt.engine().activeScene() == name; }
};

// The look angles to a dragon's head (else body) box, led by its last move.
std::optional<engine::Vec2> aimAt(engine::Engine& e, engine::GameObject& dragon) {
  auto* input = e.findObjectOfType<kit::PlayerInput>();
  if (!input) return std::nullopt;
  engine::GameObject* cam = input->cameraObject.get();
  const engine::Vec3 eye = cam ? cam->transform().position() : input->transform().position();
  engine::Vec3 p = dragon.transform().position();
  if (auto* head = dragon.findChild("Head"); head && head->getComponent<engine::BoxCollider>())
    p = head->transform().transformPoint(head->getComponent<engine::BoxCollider>()->center);
  else if (auto* box = dragon.getComponent<engine::BoxCollider>())
    p = dragon.transform().transformPoint(box->center);
  static std::map<uint64_t, engine::Vec3> last;  // by creation order: addresses are reused across loads
  auto it = last.find(dragon.order());
  const engine::Vec3 lead = it == last.end() ? p : p + (p - it->second);
  last[dragon.order()] = p;
  const engine::Vec3 local = input->transform().rotation().inverse().rotate(lead - eye);
  return engine::Vec2{std::atan2(local.x, local.z) * engine::kRad2Deg,
                      std::atan2(local.y, std::sqrt(local.x * local.x + local.z * local.z)) * engine::kRad2Deg};
}

bool alive(engine::GameObject* d) {
  if (!d || !d->activeInHierarchy()) return false;
  auto* h = d->getComponent<kit::Health>();
  return !(h && h->isDead());
}

// The look angles to the nearest live dragon.
std::optional<engine::Vec2> aimAngles(engine::Engine& e, GameController& gc) {
  auto* input = e.findObjectOfType<kit::PlayerInput>();
  if (!input) return std::nullopt;
  engine::GameObject* cam = input->cameraObject.get();
  const engine::Vec3 eye = cam ? cam->transform().position() : input->transform().position();
  engine::GameObject* best = nullptr;
  float bestDist = 1e30f;
  for (int i = 0; i < gc.EnemiesNum && i < static_cast<int>(gc.Enemies.size()); ++i) {
    auto* d = gc.Enemies[static_cast<size_t>(i)].get();
    if (!alive(d)) continue;
    float dist = engine::distance(d->transform().position(), eye);
    if (dist < bestDist) bestDist = dist, best = d;
  }
  if (!best) return std::nullopt;
  return aimAt(e, *best);
}

GameController* controller() { return GameController::Instance.get(); }

bool buttonUp(engine::Engine& e, const std::string& name) {
  for (auto* b : engine::buttonsNamed(e, name))
    if (b->isActiveAndEnabled() && b->interactable) return true;
  return false;
}

bool loadingUp(engine::Engine& e) { return e.findObjectOfType<InAppLoadingMenu>() != nullptr; }

// The network's full-screen ad on top, and how long it has been up.
std::shared_ptr<platform::ads::Presentation> fullScreenAd(app::Runtime& rt) {
  std::shared_ptr<platform::ads::Presentation> top;
  if (auto* net = rt.simulatedNetwork())
    for (auto& ad : net->onScreen())
      if (!ad->isClosed() && ad->isFullScreen()) top = ad;
  return top;
}

// What the player clears after a level before the panel's own buttons: the after-level
// dialog, then the ad that follows the loading screen (the network's, or a house ad).
// Pictures of each along the way when `shots`. Returns at the frame the
// panel is free.
void clearEndPanel(Session& s, bool shots) {
  engine::Engine& e = s.rt.engine();
  const uint64_t start = e.frame();
  bool dialogShot = false, loadingShot = false, adShot = false, adSeen = false;
  uint64_t adFrame = 0, houseFrame = 0, reviewFrame = 0, rateFrame = 0;
  bool rated = false;
  for (int i = 0; i < 60 * 30; ++i) {
    const bool dialog = buttonUp(e, "CloseAfterLevelDialog");
    const auto ad = fullScreenAd(s.rt);
    const bool house = !engine::buttonsNamed(e, "onCloseClick").empty();
    if (s.review.open()) {
      // The store's review dialog (level 2's first win, and after a good rating):
      // five stars, then submitted.
      if (!reviewFrame) reviewFrame = e.frame();
      if (e.frame() == reviewFrame + 60) s.overlay("ReviewStar 5");
      if (e.frame() == reviewFrame + 80 && shots) s.shot(rated ? "review_dialog" : "store_review");
      if (e.frame() == reviewFrame + 100) s.overlay("ReviewSubmit"), reviewFrame = 0;
    } else if (loadingUp(e)) {
      if (!loadingShot && shots && e.frame() > start + 100) s.shot("loading_screen"), loadingShot = true;
    } else if (ad) {
      adSeen = true;
      if (!adFrame) adFrame = e.frame();
      if (e.frame() == adFrame + 90 && shots) s.shot("interstitial"), adShot = true;
      if (e.frame() >= adFrame + 100) s.overlay("AdClose"), adFrame = 0;
    } else if (house) {
      adSeen = true;
      if (!houseFrame) houseFrame = e.frame();
      if (e.frame() == houseFrame + 60 && shots) s.shot("house_ad"), adShot = true;
      // Its close button counts down first; it is pressed once the player can.
      if (e.frame() >= houseFrame + 60 * 6 && buttonUp(e, "onCloseClick") && s.click("onCloseClick")) houseFrame = 0;
    } else if (dialog && e.frame() >= start + 60) {
      if (!dialogShot && shots) s.shot("after_level_dialog"), dialogShot = true;
      if (e.frame() >= start + 80) s.click("CloseAfterLevelDialog");
    } else if (!rated && buttonUp(e, "RateCount 5")) {
      // The game's own rating dialog: five stars to tap.
      if (!rateFrame) rateFrame = e.frame();
      if (e.frame() == rateFrame + 40 && shots) s.shot("rating_dialog");
      if (e.frame() >= rateFrame + 60 && s.click("RateCount 5")) rated = true;
    } else if (adSeen && e.frame() > start + 60 * 4) {
      s.steps(30);
      return;
    }
    s.step();
  }
  (void)adShot;
  std::cerr << "the end panel was not cleared by frame " << e.frame() << "\n";
}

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

void level2(Session& s) {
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
  clearEndPanel(s, true);
  s.shot("level_complete");
  s.click("Next");
  s.until([&] { return controller() && controller()->CurrentLevel == 3 && controller()->ISstart; }, 600);
  s.steps(120);
  s.shot("level3_play");
}

void level7(Session& s) {
  toLevelList(s, 6);
  s.click("LevelLoad 7");
  s.until([&] { return s.scene("1") && controller() && controller()->ISstart; }, 300);
  s.steps(120);
  s.shot("level7_play");
  // Eight spears into the sky: the level is lost when they run out.
  s.until([&] { return controller()->isGameOverCalled; }, 60 * 60,
          [&] {
            if (s.rt.engine().frame() % 30 == 0 && gunReady(s.rt.engine()) && controller()->spearCount > 0) {
              s.look({10, 45});
              s.fire();
            }
          });
  clearEndPanel(s, true);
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

// Level 2 through the zoomed scope, no shot fired: a ground dragon that breathes fire,
// followed until its flame is up, then the flying dragon.
void dragons(Session& s) {
  toLevelList(s, 1);
  s.click("LevelLoad 2");
  s.until([&] { return s.scene("1") && controller() && controller()->ISstart; }, 300);
  s.steps(30);
  auto pick = [&](bool ground) -> engine::GameObject* {
    for (auto& r : controller()->Enemies) {
      auto* d = r.get();
      if (!alive(d)) continue;
      auto* m = d->getComponent<monster>();
      if (ground ? (m && m->IsAttacking) : !m) return d;
    }
    return nullptr;
  };
  auto follow = [&](engine::GameObject* d) {
    if (std::getenv("SESSION_TRACE") && d && s.rt.engine().frame() % 60 == 0)
      if (auto* m = d->getComponent<monster>())
        std::cerr << s.rt.engine().frame() << " " << d->name << " " << m->State << " att=" << m->IsAttacking
                  << " flame=" << (m->Flame ? m->Flame->gameObject().activeInHierarchy() : -1) << "\n";
    if (d && s.rt.engine().frame() % 3 == 0)
      if (auto a = aimAt(s.rt.engine(), *d)) s.look(*a);
  };
  s.zoom();
  engine::GameObject* ground = pick(true);
  auto flaming = [&] {
    auto* m = ground ? ground->getComponent<monster>() : nullptr;
    return m && m->Flame && m->Flame->gameObject().activeInHierarchy();
  };
  if (!ground) std::cerr << "no fire-breathing ground dragon in level 2\n";
  s.until(flaming, 60 * 60, [&] { follow(ground); });
  s.until([] { return false; }, 25, [&] { follow(ground); });
  s.shot("dragon_fire");
  engine::GameObject* flyer = pick(false);
  if (!flyer) std::cerr << "no flying dragon in level 2\n";
  s.until([] { return false; }, 90, [&] { follow(flyer); });
  s.shot("dragon_flying");
  s.steps(2);
}

// Level 2's hit feedback: a body hit, a kill by a head shot, a miss into the ground and,
// facing away from every dragon, the edge marker.
void feedback(Session& s) {
  toLevelList(s, 1);
  s.click("LevelLoad 2");
  s.until([&] { return s.scene("1") && controller() && controller()->ISstart; }, 300);
  s.steps(60);
  engine::Engine& e = s.rt.engine();
  engine::GameObject* target = nullptr;
  float nearest = 1e30f;
  for (auto& r : controller()->Enemies) {
    auto* d = r.get();
    if (!alive(d) || !d->getComponent<monster>()) continue;
    const float dist =
        engine::distance(d->transform().position(), e.findObjectOfType<kit::PlayerInput>()->transform().position());
    if (dist < nearest) nearest = dist, target = d;
  }
  if (!target) {
    std::cerr << "no ground dragon in level 2\n";
    return;
  }
  // The body: the angles to its box's middle, from the player's eye.
  auto bodyAngles = [&]() -> engine::Vec2 {
    auto* input = e.findObjectOfType<kit::PlayerInput>();
    const engine::Vec3 eye = input->cameraObject->transform().position();
    const engine::Vec3 p = target->transform().transformPoint(target->getComponent<engine::BoxCollider>()->center);
    const engine::Vec3 local = input->transform().rotation().inverse().rotate(p - eye);
    return {std::atan2(local.x, local.z) * engine::kRad2Deg,
            std::atan2(local.y, std::sqrt(local.x * local.x + local.z * local.z)) * engine::kRad2Deg};
  };
  s.look(bodyAngles());
  s.step();
  s.look(bodyAngles());
  s.fire();
  s.steps(5);
  s.shot("hit_marker");
  s.until([&] { return gunReady(e); }, 120, [&] { s.look(bodyAngles()); });
  s.until([&] { return !alive(target); }, 60 * 20,
          [&] {
            if (auto a = aimAt(e, *target)) s.look(*a);
            if (gunReady(e)) s.fire();
          });
  s.steps(6);
  s.shot("kill");
  s.until([&] { return gunReady(e); }, 120);
  s.steps(30);
  // Into the plain, short of every dragon: dust where it lands.
  s.look({-25, -14});
  s.step();
  s.fire();
  s.steps(24);
  s.shot("miss_landing");
  // Facing away, out over the rim: no dragon in view.
  s.look({180, 5});
  s.steps(30);
  s.shot("edge_marker");
  s.steps(2);
}

// Level 6 (spears): a spear thrown at the nearest dragon, caught in flight.
void spear(Session& s) {
  toLevelList(s, 5);
  s.click("LevelLoad 6");
  s.until([&] { return s.scene("1") && controller() && controller()->ISstart; }, 300);
  s.steps(60);
  if (auto a = aimAngles(s.rt.engine(), *controller())) s.look(*a);
  s.step();
  if (auto a = aimAngles(s.rt.engine(), *controller())) s.look(*a);
  s.fire();
  s.steps(5);
  s.shot("spear_flight");
  s.steps(2);
}

// The look angles from the player's eye to a world point.
engine::Vec2 anglesTo(engine::Engine& e, engine::Vec3 p) {
  auto* input = e.findObjectOfType<kit::PlayerInput>();
  const engine::Vec3 eye = input->cameraObject->transform().position();
  const engine::Vec3 local = input->transform().rotation().inverse().rotate(p - eye);
  return {std::atan2(local.x, local.z) * engine::kRad2Deg,
          std::atan2(local.y, std::sqrt(local.x * local.x + local.z * local.z)) * engine::kRad2Deg};
}

// The middle of a dragon's zone (the average of its boxes' centres: a wing's run along it).
engine::Vec3 zoneCentre(engine::GameObject& dragon, const char* zone) {
  engine::Vec3 sum;
  int n = 0;
  for (auto* c : dragon.getComponentsInChildren<engine::BoxCollider>(true))
    if (c->gameObject().name == zone) sum += c->gameObject().transform().transformPoint(c->center), ++n;
  return n ? sum / static_cast<float>(n) : dragon.transform().position();
}

// Through the scope the shot goes where the picture's centre is, which wanders with the
// gun's sway: the look that puts the swayed line on `want`.
engine::Vec2 steadiedLook(engine::Engine& e, kit::Gun& gun, engine::Vec2 want) {
  auto* input = e.findObjectOfType<kit::PlayerInput>();
  engine::Vec2 look = want;
  for (int i = 0; i < 3; ++i) {
    app::setPlayerLook(e, look);
    const engine::Vec2 swayed = anglesTo(e, input->cameraObject->transform().position() + gun.aimDirection() * 100.0f);
    look = look + (want - swayed);
  }
  return look;
}

// Level 6 through the scope: a flying pair on its ring round the eye, the follower's head
// behind the leader's.
void flights(Session& s) {
  toLevelList(s, 5);
  s.click("LevelLoad 6");
  s.until([&] { return s.scene("1") && controller() && controller()->ISstart; }, 300);
  engine::Engine& e = s.rt.engine();
  auto* gc = controller();
  auto* gun = gc->gun->currentGun();
  auto* input = e.findObjectOfType<kit::PlayerInput>();
  // The first pair (the two last dragons of the level).
  engine::GameObject* leader = gc->Enemies[static_cast<size_t>(gc->EnemiesNum - 2)].get();
  engine::GameObject* follower = gc->Enemies[static_cast<size_t>(gc->EnemiesNum - 1)].get();
  auto heads = [&] {
    const engine::Vec3 eye = input->cameraObject->transform().position();
    const engine::Vec3 a = zoneCentre(*leader, "Head"), b = zoneCentre(*follower, "Head");
    const bool leaderNearer = engine::distance(a, eye) < engine::distance(b, eye);
    return std::pair{leaderNearer ? a : b, leaderNearer ? b : a};
  };
  auto lined = [&] {
    const engine::Vec3 eye = input->cameraObject->transform().position();
    const engine::Vec3 near = heads().first;
    int headsOnLine = 0;
    for (const auto& st : gun->wouldStrike(eye, (near - eye).normalized()).strikes) headsOnLine += st.head;
    // Round the eye on their ring, side-on, in the lens's middle distance.
    return headsOnLine >= 2 && engine::distance(near, eye) < 150;
  };
  s.zoom();
  s.until(lined, 60 * 60, [&] {
    if (e.frame() % 2 == 0) s.look(steadiedLook(e, *gun, anglesTo(e, heads().first)));
  });
  s.until([] { return false; }, 20,
          [&] {
            if (e.frame() % 2 == 0) s.look(steadiedLook(e, *gun, anglesTo(e, heads().first)));
          });
  s.look(steadiedLook(e, *gun, anglesTo(e, heads().first)));
  if (!lined()) std::cerr << "the pair was not lined up at the picture\n";
  s.shot("flight_pair_lined_up");
  s.steps(2);
}

// Level 18 through the scope: a ground chaser and the flyer that keeps beside it on
// the eye's line, their heads one behind the other.
void escort(Session& s) {
  toLevelList(s, 17);
  s.click("LevelLoad 18");
  s.until([&] { return s.scene("1") && controller() && controller()->ISstart; }, 300);
  engine::Engine& e = s.rt.engine();
  auto* gc = controller();
  auto* gun = gc->gun->currentGun();
  auto* input = e.findObjectOfType<kit::PlayerInput>();
  engine::GameObject* chaser = gc->Enemies[0].get();
  engine::GameObject* flyer = gc->Enemies[static_cast<size_t>(gc->AttackingEnemies)].get();
  auto lined = [&] {
    const engine::Vec3 eye = input->cameraObject->transform().position();
    const engine::Vec3 head = zoneCentre(*flyer, "Head");
    int heads = 0;
    for (const auto& st : gun->wouldStrike(eye, (head - eye).normalized()).strikes) heads += st.head;
    const float d = engine::distance(zoneCentre(*chaser, "Head"), eye);
    return heads >= 2 && d > 150 && d < 210;
  };
  // The look is set so that the swayed line meets the escort's head.
  auto steadied = [&](engine::Vec2 want) { return steadiedLook(e, *gun, want); };
  s.zoom();
  s.until(lined, 60 * 90, [&] {
    if (e.frame() % 2 == 0) s.look(steadied(anglesTo(e, zoneCentre(*flyer, "Head"))));
  });
  s.until([] { return false; }, 20,
          [&] {
            if (e.frame() % 2 == 0) s.look(steadied(anglesTo(e, zoneCentre(*flyer, "Head"))));
          });
  s.look(steadied(anglesTo(e, zoneCentre(*flyer, "Head"))));
  if (!lined())
    std::cerr << "the chaser and its escort were not lined up at the picture (chaser at "
              << engine::distance(zoneCentre(*chaser, "Head"), input->cameraObject->transform().position()) << ")\n";
  s.shot("escort_lined_up");
  s.steps(2);
}

// Level 6 through the scope: a spear through a flying dragon's wing as its pair turns
// near the vantage point, and its hit marker.
void wingHit(Session& s) {
  toLevelList(s, 5);
  s.click("LevelLoad 6");
  s.until([&] { return s.scene("1") && controller() && controller()->ISstart; }, 300);
  engine::Engine& e = s.rt.engine();
  auto* gc = controller();
  engine::GameObject* flyer = gc->Enemies[static_cast<size_t>(gc->EnemiesNum - 2)].get();
  // A point of a wing that the line from the eye meets first (no leg, body or head
  // before it): along the middle of either wing, inner part then outer.
  auto* input = e.findObjectOfType<kit::PlayerInput>();
  auto* gun = gc->gun->currentGun();
  auto wing = [&] {
    const engine::Vec3 eye = input->cameraObject->transform().position();
    for (const char* name : {"WingOuterRight", "WingOuterLeft", "WingInnerRight", "WingInnerLeft"}) {
      const engine::Vec3 p = zoneCentre(*flyer, name);
      const auto strikes = gun->wouldStrike(eye, (p - eye).normalized()).strikes;
      if (!strikes.empty() && strikes.front().hit.collider && strikes.front().hit.collider->gameObject().name == name &&
          !strikes.front().head)
        return anglesTo(e, p);
    }
    return anglesTo(e, zoneCentre(*flyer, "WingOuterRight"));
  };
  // The look is set so that the swayed line meets the wing.
  auto steadied = [&](engine::Vec2 want) { return steadiedLook(e, *gun, want); };
  s.zoom();
  const auto near = [&] {
    return engine::distance(flyer->transform().position(), input->cameraObject->transform().position()) < 125;
  };
  s.until(near, 60 * 60, [&] {
    if (e.frame() % 2 == 0) s.look(steadied(wing()));
  });
  s.look(steadied(wing()));
  s.step();
  s.look(steadied(wing()));
  s.fire();
  s.step();
  const auto& hit = gun->lastHit();
  if (!hit || !hit->collider || hit->collider->gameObject().name.rfind("Wing", 0) != 0)
    std::cerr << "the shot did not strike a wing: "
              << (hit && hit->collider ? hit->collider->gameObject().name : "nothing") << "\n";
  s.steps(3);
  s.shot("wing_hit");
  s.steps(2);
}

// Level 5: the one attacker closes in and hurts the player, who looks away from it.
void harm(Session& s) {
  toLevelList(s, 4);
  s.click("LevelLoad 5");
  s.until([&] { return s.scene("1") && controller() && controller()->ISstart; }, 300);
  engine::Engine& e = s.rt.engine();
  const auto* journal = &kit::Feedback::of(e);
  const uint64_t before = journal->lastSeq();
  s.until([&] { return !journal->damageSince(before).empty(); }, 60 * 120,
          [&] {
            if (e.frame() % 30 == 0) s.look({90, 0});
          });
  s.steps(8);
  s.shot("harm_cue");
  s.steps(2);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr
        << "usage: session_scripts level2|rating|level7|house|dragons|feedback|spear|harm|flights|winghit|escort OUT.jsonl\n";
    return 2;
  }
  const std::string which = argv[1];
  const auto dir = std::filesystem::temp_directory_path() / ("skyreach-session-" + which);
  std::filesystem::remove_all(dir);
  app::RunOptions run;
  run.dataDir = dir.string();
  // The window's scripted run: the same fixed clock, and ads that stay until closed.
  run.headless = false;
  run.fixedStepInWindow = true;
  if (which == "house") run.adFill = 0;
  std::ofstream out(argv[2]);
  {
    app::Runtime rt(run);
    if (!rt.ok()) {
      std::cerr << rt.error() << "\n";
      return 1;
    }
    rt.start();
    frontend::AdOverlay ads;
    ads.setNetwork(rt.simulatedNetwork());
    frontend::ReviewDialog review;
    review.attach();
    Session s{rt, out, ads, review};
    out << "# "
        << (which == "level2"     ? "Main menu, level list, level 2: pause, resume, scope, win, next"
            : which == "rating"   ? "Level 2 won for the first time: the rating dialog and the store's review"
            : which == "house"    ? "Level 2 won with no network ad filling: the house ad"
            : which == "dragons"  ? "Level 2 through the zoomed scope: dragons close up"
            : which == "feedback" ? "Level 2's hit feedback: hit marker, kill, dust of a miss, edge marker"
            : which == "spear"    ? "Level 6: a spear seen flying"
            : which == "harm"     ? "Level 5: the attacker hurts the player; the harm cue"
            : which == "flights"  ? "Level 6 through the scope: a flying pair lined up"
            : which == "winghit"  ? "Level 6 through the scope: a spear through a wing"
            : which == "escort"   ? "Level 18 through the scope: a chaser and its escort lined up"
                                  : "Level 7 lost (spears), skipped through a rewarded ad, level 8")
        << "; written by tests/frontend/tools/session_scripts\n";
    if (which == "house") out << "# args --ad-fill 0\n";
    if (which == "level2") {
      // The review prompt of the first level-2 win is its own session (rating).
      out << "# prefs RateDialog 1\n";
      rt.prefs().setInt("RateDialog", 1);
      level2(s);
    } else if (which == "rating") {
      out << "# prefs RateDialog 0\n";
      level2(s);
    } else if (which == "spear" || which == "harm" || which == "flights" || which == "winghit" ||
               which == "escort") {
      out << "# prefs RateDialog 1\n";
      rt.prefs().setInt("RateDialog", 1);
      if (which == "spear")
        spear(s);
      else if (which == "harm")
        harm(s);
      else if (which == "flights")
        flights(s);
      else if (which == "escort")
        escort(s);
      else
        wingHit(s);
    } else if (which == "house" || which == "dragons" || which == "feedback") {
      out << "# prefs RateDialog 1\n";
      rt.prefs().setInt("RateDialog", 1);
      if (which == "house")
        level2(s);
      else if (which == "dragons")
        dragons(s);
      else
        feedback(s);
    } else if (which == "level7") {
      level7(s);
    } else
      return 2;
  }
  std::filesystem::remove_all(dir);
  return 0;
}
