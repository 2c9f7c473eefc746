// The person model's session: menus as the bot takes them, levels played by the picture.
//
// Index
//   Eyes        the offscreen window, the id render and the picture, one percept a frame
//   Hand        SDL events into the window's input feed; mouse counts from view degrees
//   Person      target choice, aimed moves (Fitts), pursuit, zoom, wheel, breath, fire
//   Session     menus, the tutorial, tries, outcomes, the level results
#include "frontend/playtest/person_player.hpp"
#include "app/level_outcome.hpp"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <iostream>
#include <memory>
#include <optional>
#include <random>

#include "app/input_script.hpp"
#include "app/runtime.hpp"
#include "engine/prefs.hpp"
#include "engine/ui.hpp"
#include "frontend/playtest/breath.hpp"
#include "frontend/playtest/motor.hpp"
#include "frontend/playtest/perception.hpp"
#include "frontend/playtest/person_figures.hpp"
#include "frontend/render/id_render.hpp"
#include "frontend/render/math.hpp"
#include "frontend/render/renderer.hpp"
#include "frontend/render/window.hpp"
#include "frontend/window/edge_marker.hpp"
#include "frontend/window/input_feed.hpp"
#include "frontend/window/scene_frame.hpp"
#include "frontend/window/ui_layer.hpp"
#include "game/DragonRandom.hpp"
#include "game/GameController.hpp"
#include "kit/feedback.hpp"
#include "kit/gun.hpp"
#include "kit/gun_handler.hpp"
#include "kit/player_input.hpp"
#include "menus/DesktopSettings.hpp"
#include "shared/PrefsKeys.hpp"

namespace frontend::person {
namespace {

using app::playtest::LevelResult;
using app::playtest::SeedJob;
using app::playtest::Try;

bool active(const engine::Ref<engine::GameObject>& o) { return o && o->activeInHierarchy(); }

std::string ruleOf(const GameController& gc) { return app::levelRuleOf(gc); }

std::string lossReason(const GameController& gc) {
  const std::string cause = app::lossCauseOf(gc);
  return cause == "gave up" ? cause : "lost (" + cause + ")";
}

double wrap180(double a) {
  a = std::fmod(a + 180.0, 360.0);
  return (a < 0 ? a + 360.0 : a) - 180.0;
}

// View angles of the ray through a pixel of a percept, degrees.
void anglesOf(const Percept& p, double px, double py, double& yaw, double& pitch) {
  const CameraBasis b = cameraBasis(p.camera.yaw, p.camera.pitch);
  const double t = std::tan(degToRad(p.camera.fovY) * 0.5), aspect = static_cast<double>(p.width) / p.height;
  const double nx = px / p.width * 2 - 1, ny = 1 - py / p.height * 2;
  const Vec3 d =
      normalize(b.forward + b.right * static_cast<float>(nx * t * aspect) + b.up * static_cast<float>(ny * t));
  yaw = std::atan2(d.x, d.z) * 180.0 / M_PI;
  pitch = std::asin(std::clamp(static_cast<double>(d.y), -1.0, 1.0)) * 180.0 / M_PI;
}

// Retinal degrees per view degree: the window's height as the eye sees it over the
// vertical field of view shown on it.
double retinalPerViewDegree(const Percept& p) {
  const double heightCm = kScreenWidthCm * p.height / std::max(1, p.width);
  const double screenDeg = 2 * std::atan(heightCm / 2 / kViewingDistanceCm) * 180.0 / M_PI;
  return screenDeg / std::max(1e-3f, p.camera.fovY);
}

class Person {
 public:
  Person(const SeedJob& job, app::playtest::Playtest& out)
      : job_(job), out_(out.levels), run_(out), rng_(static_cast<uint32_t>(job.seed) * 7919u + 17u) {}
  int run();

 private:
  // Eyes
  bool openEyes();
  void look();
  void measure(const RenderFrame& f, const Percept& p);
  const Percept* delayed() const;
  // Hand
  InputContext context();
  void send(const SDL_Event& ev) { feed_.handle(ev, context()); }
  void button(uint8_t which, bool down);
  void key(SDL_Keycode k, bool down);
  void moveMouse(double dyawDeg, double dpitchDeg);
  void breathKey(bool down);
  double gain() const;  // view degrees per mouse count now
  // Person
  void play(GameController& gc);
  void chooseTarget(const Percept& p, GameController& gc);
  void aim(const Percept& p, GameController& gc);
  void search(const Percept& p);
  void breathe(const Percept& p, const SeenDragon* d, double offPixels, const kit::Gun* gun);
  void drive(double extraYaw, double extraPitch);
  // Session
  void levelBegins(GameController& gc);
  void levelEnds(GameController& gc);
  bool click(const std::string& name);
  void sessionFrame();

  const SeedJob& job_;
  std::vector<LevelResult>& out_;
  app::playtest::Playtest& run_;
  std::vector<app::playtest::ContrastBand> bands_;
  std::mt19937 rng_;
  std::unique_ptr<app::Runtime> rt_;
  std::unique_ptr<Window> window_;
  std::unique_ptr<IdRenderer> ids_;
  std::unique_ptr<Renderer> renderer_;
  SceneFrameBuilder frames_;
  UiLayer ui_;
  InputFeed feed_;
  std::deque<Percept> percepts_;  // the last second or so, oldest first

  // Hand state
  double baseGain_ = 0;             // degrees per count unzoomed, learnt at the first level
  double carryX_ = 0, carryY_ = 0;  // sub-count remainders of the hand's motion
  bool fireDown_ = false, zoomDown_ = false, breathKey_ = false;
  bool shotSinceBreath_ = false;  // the fire button went up since the breath was last weighed
  double breathChanged_ = -1;     // when the breath key last went down or up
  BreathHand breath_;
  double lastAct_ = -1;  // time of the last button act (one per motor cycle)
  // Aim state
  std::optional<Move> move_;
  double moveEnd_ = -1;  // end of the last aimed move
  struct Sent {
    double t, yaw, pitch;
  };
  std::deque<Sent> sent_;             // hand motion, to know what moved since a percept
  int target_ = -1;                   // instance in the percepts
  double targetX_ = 0, targetY_ = 0;  // its last seen middle, pixels
  double lastTargetSeen_ = -1;
  double searchUntil_ = -1;
  int searchStep_ = 0;

  // Session state
  uint64_t sceneLoadsSeen_ = 0, sceneFrame_ = 0, menuFrame_ = 0;
  int lastLevelRow_ = -1, target_level_ = 0, attempts_ = 0;
  bool inLevel_ = false, outcomeHandled_ = false, skipping_ = false, done_ = false, failed_ = false,
       leavingLast_ = false;
  uint64_t outcomeFrame_ = 0;
  double levelStart_ = 0;
  Try try_;
  LevelResult result_;
  bool haveResult_ = false;
  uint64_t shotSeq_ = 0;
  int tutorialStep_ = 0;
  uint64_t levelFrame_ = 0;
  bool gaveUp_ = false;
  uint64_t traceCount_ = 0;
};

// ---------------------------------------------------------------- Eyes

bool Person::openEyes() {
  WindowSetup o;
  o.width = job_.width;
  o.height = job_.height;
  o.offscreen = true;
  o.vsync = false;
  o.imgui = false;
  o.resizable = false;
  std::string error;
  window_ = Window::create(o, &error);
  if (window_) ids_ = IdRenderer::create(&error);
  if (ids_) renderer_ = Renderer::create({}, &error);
  if (!renderer_) {
    std::cerr << "playtest: no OpenGL 3.3 context: " << error << "\n";
    return false;
  }
  return true;
}

void Person::look() {
  engine::Engine& e = rt_->engine();
  const auto t0 = std::chrono::steady_clock::now();
  RenderFrame f = frames_.build(e);
  const bool zoomed = frames_.player().zoomed;
  IdImage ids = ids_->render(f, job_.width, job_.height);
  const auto t1 = std::chrono::steady_clock::now();
  // The picture matters only for the contrast of dragons in view.
  Image colour;
  bool anyDragon = false;
  for (size_t i = 0; i < ids.instance.size() && !anyDragon; ++i) {
    const int id = static_cast<int>(ids.instance[i]) - 1;
    anyDragon = id >= 0 && id < static_cast<int>(f.instances.size()) &&
                f.instances[static_cast<size_t>(id)].kind == MeshKind::Dragon;
  }
  if (anyDragon) {
    renderer_->draw(f, job_.width, job_.height);
    colour = renderer_->readPixels(job_.width, job_.height);
  }
  const auto t2 = std::chrono::steady_clock::now();
  percepts_.push_back(perceive(f, ids, colour, zoomed));
  if (!zoomed) measure(f, percepts_.back());
  const auto t3 = std::chrono::steady_clock::now();
  if (job_.trace && ++traceCount_ % 5 == 0) {
    const Percept& p = percepts_.back();
    std::cerr << "person: t=" << e.time().time << " ids " << std::chrono::duration<double, std::milli>(t1 - t0).count()
              << " ms, picture " << std::chrono::duration<double, std::milli>(t2 - t1).count() << " ms, percept "
              << std::chrono::duration<double, std::milli>(t3 - t2).count() << " ms; " << p.dragons.size()
              << " dragons in view, cross " << p.crosshairInstance << "/" << static_cast<int>(p.crosshairPart)
              << " move " << (move_ ? 1 : 0) << " end " << moveEnd_ << " yaw " << p.camera.yaw << " pitch "
              << p.camera.pitch << ", target " << target_ << (p.zoomed ? " zoomed" : "") << " fov " << p.camera.fovY;
    for (const SeenDragon& d : p.dragons)
      std::cerr << " [" << d.instance << ": " << d.body.pixels << " px, head " << d.head.pixels << ", C " << d.contrast
                << (d.noticed ? " seen" : "") << "]";
    std::cerr << "\n";
  }
  percepts_.back().time = e.time().time;
  while (percepts_.size() > 2 && percepts_.front().time < e.time().time - 1.5) percepts_.pop_front();
}

// The report's measurement of the picture: how each dragon in view stood out, by its
// distance from the eye (the person never uses the distance).
void Person::measure(const RenderFrame& f, const Percept& p) {
  for (const SeenDragon& d : p.dragons) {
    if (d.dead || d.instance < 0 || d.instance >= static_cast<int>(f.instances.size())) continue;
    const Vec3 at = f.instances[static_cast<size_t>(d.instance)].position - f.camera.position;
    const int from = static_cast<int>(length(at) / app::playtest::kBandWidth) * app::playtest::kBandWidth;
    auto it = std::find_if(bands_.begin(), bands_.end(), [&](const auto& b) { return b.from == from; });
    if (it == bands_.end()) {
      bands_.push_back({});
      it = bands_.end() - 1;
      it->from = from;
    }
    ++it->samples;
    it->contrastSum += d.contrast;
    it->pixelSum += d.body.pixels;
    if (d.noticed) ++it->noticed;
  }
}

// What the person sees now: the frame of one visual reaction time ago.
const Percept* Person::delayed() const {
  const double now = rt_->engine().time().time;
  const Percept* best = nullptr;
  for (const Percept& p : percepts_)
    if (p.time <= now - kVisualReaction + 1e-9) best = &p;
  return best;
}

// ---------------------------------------------------------------- Hand

InputContext Person::context() {
  engine::Engine& e = rt_->engine();
  InputContext c;
  c.engine = &e;
  c.ui = &ui_;
  c.canvas = Canvas{static_cast<float>(job_.width), static_cast<float>(job_.height)};
  c.window = window_->sdlWindow();
  const PlayerView pv = readPlayerView(e);
  c.playerInPlay = pv.found && e.timeScale() > 0;
  c.zoomed = pv.zoomed;
  return c;
}

void Person::button(uint8_t which, bool down) {
  SDL_Event ev{};
  ev.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  ev.button.button = which;
  ev.button.x = job_.width / 2;
  ev.button.y = job_.height / 2;
  send(ev);
}

void Person::key(SDL_Keycode k, bool down) {
  SDL_Event ev{};
  ev.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  ev.key.keysym.sym = k;
  send(ev);
}

void Person::breathKey(bool down) {
  if (down == breathKey_) return;
  key(SDLK_LSHIFT, down);
  breathKey_ = down;
  breathChanged_ = rt_->engine().time().time;
}

double Person::gain() const {
  engine::Engine& e = rt_->engine();
  const PlayerView pv = readPlayerView(e);
  if (!pv.zoomed || baseGain_ <= 0) return baseGain_;
  const double normal = std::max(1, desktopSensitivity(e.prefs(), false));
  const double zoomedPct = desktopSensitivity(e.prefs(), true);
  // The scope scales the look by its field of view over the unzoomed one.
  return baseGain_ * zoomedPct / normal * pv.fovY / 60.0;
}

void Person::moveMouse(double dyaw, double dpitch) {
  const double g = gain();
  if (g <= 0) return;
  carryX_ += dyaw / g;
  carryY_ += -dpitch / g;
  const int cx = static_cast<int>(std::trunc(carryX_)), cy = static_cast<int>(std::trunc(carryY_));
  if (cx == 0 && cy == 0) return;
  carryX_ -= cx;
  carryY_ -= cy;
  SDL_Event ev{};
  ev.type = SDL_MOUSEMOTION;
  ev.motion.xrel = cx;
  ev.motion.yrel = cy;
  send(ev);
  sent_.push_back({rt_->engine().time().time, cx * g, -cy * g});
  while (sent_.size() > 400) sent_.pop_front();
}

// ---------------------------------------------------------------- Person

void Person::chooseTarget(const Percept& p, GameController& gc) {
  const bool short_ = gc.IsSpear && gc.spearCount < gc.EnemiesNum - gc.EnemiesDied;
  const SeenDragon* best = nullptr;
  double bestScore = -1;
  for (const SeenDragon& d : p.dragons) {
    if (d.dead || !d.noticed) continue;
    double score = d.body.pixels;
    if (short_) {
      // Short of spears: a dragon with another close by in the picture promises a line.
      for (const SeenDragon& o : p.dragons) {
        if (&o == &d || o.dead || !o.noticed) continue;
        const double gap = std::hypot(o.body.x - d.body.x, o.body.y - d.body.y);
        const double size = std::max(d.body.narrowest(), o.body.narrowest());
        if (gap < 3 * size) score += 1e6 / (1 + gap);
      }
    }
    if (score > bestScore) {
      bestScore = score;
      best = &d;
    }
  }
  target_ = best ? best->instance : -1;
  if (best) {
    targetX_ = best->body.x;
    targetY_ = best->body.y;
  }
}

void Person::search(const Percept& p) {
  engine::Engine& e = rt_->engine();
  const double now = e.time().time;
  if (p.zoomed) {
    // Looking for a dragon: out of the scope first, as a player does.
    if (!zoomDown_ && now - lastAct_ >= kMotorCycle) {
      button(SDL_BUTTON_RIGHT, true);
      zoomDown_ = true;
      lastAct_ = now;
    }
    return;
  }
  if (move_ && move_->active(now)) return;
  if (now < searchUntil_) return;
  // The arrow at the edge of the view points the way to the nearest dragon.
  double dyaw = 0, dpitch = 0;
  if (edgeMarkerOn(e)) {
    if (auto arrow = edgeMarker(p.camera, p.width, p.height, false, livingDragons(e))) {
      dyaw = 35.0 * std::cos(arrow->angle);
      dpitch = -35.0 * std::sin(arrow->angle);
    }
  }
  if (dyaw == 0 && dpitch == 0) {
    // No arrow: sweep along the horizon, a view's width at a time.
    dyaw = 40.0 * ((searchStep_++ / 6) % 2 == 0 ? 1 : -1);
    dpitch = -p.camera.pitch * 0.5;
  }
  move_ = planMove(now, dyaw, dpitch, 5.0, rng_);
  moveEnd_ = move_->start + move_->duration;
  // Then look: a visual reaction before the next glance moves the view again.
  searchUntil_ = moveEnd_ + kVisualReaction;
}

void Person::aim(const Percept& p, GameController& gc) {
  engine::Engine& e = rt_->engine();
  const double now = e.time().time;
  const SeenDragon* d = target_ >= 0 ? p.find(target_) : nullptr;
  // The instance list may shift as dragons die: keep to the one nearest the last sighting.
  if (!d || d->dead || !d->noticed) {
    const SeenDragon* near = nullptr;
    double bestGap = 1e9;
    for (const SeenDragon& o : p.dragons) {
      if (o.dead || !o.noticed) continue;
      const double gap = std::hypot(o.body.x - targetX_, o.body.y - targetY_);
      if (gap < bestGap) {
        bestGap = gap;
        near = &o;
      }
    }
    d = near && bestGap < std::max(40.0, 4.0 * near->body.narrowest()) ? near : nullptr;
  }
  if (!d) {
    chooseTarget(p, gc);
    d = target_ >= 0 ? p.find(target_) : nullptr;
  }
  if (!d) {
    target_ = -1;
    breathe(p, nullptr, 1e9, nullptr);
    search(p);
    drive(0, 0);
    return;
  }
  target_ = d->instance;
  targetX_ = d->body.x;
  targetY_ = d->body.y;
  lastTargetSeen_ = p.time;
  searchUntil_ = -1;

  // Aim at the head when it can be made out, else at the middle of what is seen.
  const bool onHead = d->headNoticed;
  const Blob& aimBlob = onHead ? d->head : d->body;
  const double degPerPx = p.degreesPerPixel();
  const double width = std::max(1.0, aimBlob.narrowest()) * degPerPx;
  double ty = 0, tp = 0;
  anglesOf(p, aimBlob.x, aimBlob.y, ty, tp);
  // Its motion: the same dragon a perceptual cycle earlier.
  double vy = 0, vp = 0;
  for (auto it = percepts_.rbegin(); it != percepts_.rend(); ++it) {
    if (it->time > p.time - kPerceptualCycle + 1e-9) continue;
    if (const SeenDragon* o = it->find(d->instance); o && !o->dead) {
      const Blob& ob = onHead && o->head.pixels ? o->head : o->body;
      double oy = 0, op = 0;
      anglesOf(*it, ob.x, ob.y, oy, op);
      const double dt = p.time - it->time;
      if (dt > 0) {
        vy = wrap180(ty - oy) / dt;
        vp = (tp - op) / dt;
      }
    }
    break;
  }
  const double retinal = retinalPerViewDegree(p);
  const double speedRetina = std::hypot(vy, vp) * retinal;

  // The hand's motion since that frame (efference copy): where the view is now.
  double sy = 0, sp = 0;
  for (const Sent& s : sent_)
    if (s.t > p.time) {
      sy += s.yaw;
      sp += s.pitch;
    }
  const double viewYaw = p.camera.yaw + sy, viewPitch = p.camera.pitch + sp;

  const bool canAct = now - lastAct_ >= kMotorCycle;
  // Zoom and wheel: the scope when the head cannot be made out or one mouse count
  // is wider than half of it; out of it when the dragon moves faster than the eye
  // can pursue through it.
  const double countDeg = gain();
  if (canAct && !p.zoomed && !zoomDown_ && (!d->headNoticed || d->head.narrowest() * degPerPx < 2 * countDeg)) {
    button(SDL_BUTTON_RIGHT, true);
    zoomDown_ = true;
    lastAct_ = now;
    return;
  }
  if (canAct && p.zoomed) {
    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    if (speedRetina > kPursuitLimit && p.camera.fovY < 40) {
      wheel.wheel.y = -1;
      send(wheel);
      lastAct_ = now;
    } else if ((!d->headNoticed || d->head.narrowest() * degPerPx < 2 * countDeg) && speedRetina < kPursuitLimit / 2 &&
               p.camera.fovY > 5.01) {
      wheel.wheel.y = 1;
      send(wheel);
      lastAct_ = now;
    }
  }

  auto* handler = gc.gun.get();
  const kit::Gun* gun = handler ? handler->currentGun() : nullptr;
  const bool ready = gun && gun->ready();
  // The breath: held for the steady end of the aim, near the dragon.
  breathe(p, d, std::hypot(wrap180(ty - viewYaw), tp - viewPitch) / std::max(1e-6, degPerPx), gun);

  // Fire when what was seen under the crosshair was a living dragon (its head, on a
  // spear level), with no aimed move under way since. The scope steadies (or wanders
  // again) the moment the breath is held (or let go): what was seen before that no
  // longer shows where the shot goes, so wait to see it.
  const bool steady = !(move_ && move_->active(now)) && p.time >= moveEnd_ && p.time >= breathChanged_;
  const SeenDragon* under = p.crosshairInstance >= 0 ? p.find(p.crosshairInstance) : nullptr;
  // A spear is counted: where a head can be made out, it goes only at a head (a kill).
  const bool headOnly = gc.IsSpear && under && under->headNoticed;
  const bool onTarget = under && !under->dead && (!headOnly || p.crosshairPart == PixelPart::Head);
  bool wantLine = false;
  if (gc.IsSpear && gc.spearCount > 0 && gc.spearCount < gc.EnemiesNum - gc.EnemiesDied) {
    // Short of spears: wait for a second dragon on the line, unless time is short.
    const double played = now - levelStart_;
    const bool hurry = (gc.IsTime && gc.time < 30) ||
                       (gc.IsFireLevel && gc.FirelevelSlider && gc.FireLevelMultiplier > 0 &&
                        (1 - gc.FirelevelSlider->fillAmount()) / gc.FireLevelMultiplier < 30) ||
                       played > 180;
    const int near = std::max(3.0, d->head.narrowest() * 2);
    wantLine = !hurry && !(p.secondDragonPixels >= 0 && p.secondDragonPixels <= near);
  }
  if (job_.trace && steady && ++traceCount_ % 10 == 0)
    std::cerr << "person: aim t=" << now << " act " << canAct << " down " << fireDown_ << " ready " << ready
              << " steady " << steady << " on " << onTarget << " line " << wantLine << " cross " << p.crosshairInstance
              << " target " << d->instance << " want " << width << " deg; aim off " << aimBlob.x - p.width / 2.0 << ","
              << aimBlob.y - p.height / 2.0 << " px, body " << d->body.minX - p.width / 2 << ".."
              << d->body.maxX - p.width / 2 << " x " << d->body.minY - p.height / 2 << ".."
              << d->body.maxY - p.height / 2 << " v " << vy << "," << vp << " fov " << p.camera.fovY << "\n";
  if (canAct && !fireDown_ && ready && steady && onTarget && !wantLine) {
    if (job_.trace)
      std::cerr << "person: fire t=" << now << " breath " << breathKey_ << " meter " << (gun ? gun->breath() : -1)
                << " part " << static_cast<int>(p.crosshairPart) << " speed " << speedRetina << " fov " << p.camera.fovY
                << " head " << d->head.narrowest() << " px\n";
    button(SDL_BUTTON_LEFT, true);
    fireDown_ = true;
    lastAct_ = now;
  }

  // Pursuit: the hand follows the dragon's motion as seen.
  const double dt = rt_->options().step;
  const double pursuitScale = speedRetina > kPursuitLimit ? kPursuitLimit / speedRetina : 1.0;
  double stepYaw = vy * dt * pursuitScale, stepPitch = vp * dt * pursuitScale;
  // Aimed moves: planned from what was seen, once the last move's end has been seen.
  if (!(move_ && move_->active(now)) && p.time >= moveEnd_ && p.time >= breathChanged_) {
    const double lead = now - p.time;
    const double wantYaw = wrap180(ty + vy * lead - viewYaw), wantPitch = tp + vp * lead - viewPitch;
    if (std::hypot(wantYaw, wantPitch) > width / 2) {
      // The pursuit goes on during the move and carries the dragon's own motion.
      move_ = planMove(now, wantYaw, wantPitch, width, rng_);
      moveEnd_ = move_->start + move_->duration;
    }
  }
  drive(stepYaw, stepPitch);
}

// The breath key, weighed each frame on what was seen: `offPixels` is how far the crosshair is from the
// aim point in the picture. The meter read is the gun's breath(), which is what the lens's
// breath meter shows; nothing else of the gun is read but its readiness (the bolt is seen).
void Person::breathe(const Percept& p, const SeenDragon* d, double offPixels, const kit::Gun* gun) {
  BreathSight s;
  s.zoomed = p.zoomed;
  s.target = d != nullptr;
  s.offPixels = offPixels;
  if (d) s.nearPixels = std::max(d->body.maxX - d->body.minX + 1, d->body.maxY - d->body.minY + 1);
  s.meter = gun ? gun->breath() : 1;
  s.ready = gun && gun->ready();
  s.shot = shotSinceBreath_;
  shotSinceBreath_ = false;
  breathKey(breath_.update(s));
}

// This frame's share of the aimed move under way, plus `extra` degrees of pursuit.
void Person::drive(double extraYaw, double extraPitch) {
  const double now = rt_->engine().time().time, dt = rt_->options().step;
  if (move_ && now >= move_->start) {
    const double a = move_->progress(now - dt), b = move_->progress(now);
    extraYaw += (b - a) * move_->dx;
    extraPitch += (b - a) * move_->dy;
    if (!move_->active(now)) move_.reset();
  }
  moveMouse(extraYaw, extraPitch);
}

void Person::play(GameController& gc) {
  engine::Engine& e = rt_->engine();
  const double now = e.time().time;
  // Buttons are let go in the frame after they went down.
  if (fireDown_ && now - lastAct_ >= kMotorCycle * 0.5) {
    button(SDL_BUTTON_LEFT, false);
    fireDown_ = false;
    shotSinceBreath_ = true;  // the shot is away: let the breath go
  }
  if (zoomDown_ && now - lastAct_ >= kMotorCycle * 0.5) {
    button(SDL_BUTTON_RIGHT, false);
    zoomDown_ = false;
  }
  if (!feed_.captured()) {
    // A click on the view takes the mouse, as a player's first click does.
    button(SDL_BUTTON_LEFT, true);
    button(SDL_BUTTON_LEFT, false);
    return;
  }
  if (baseGain_ <= 0) {
    // The hand learns its mouse: a hundred counts right, and back.
    auto* input = e.findObjectOfType<kit::PlayerInput>();
    if (!input) return;
    static float before = 0;
    static int phase = 0;
    if (phase == 0) {
      before = input->horizontal();
      SDL_Event ev{};
      ev.type = SDL_MOUSEMOTION;
      ev.motion.xrel = 100;
      send(ev);
      phase = 1;
    } else {
      baseGain_ = std::fabs(wrap180(input->horizontal() - before)) / 100.0;
      SDL_Event ev{};
      ev.type = SDL_MOUSEMOTION;
      ev.motion.xrel = -100;
      send(ev);
      phase = 0;
    }
    return;
  }
  if (const Percept* p = delayed()) aim(*p, gc);
}

// ---------------------------------------------------------------- Session

bool Person::click(const std::string& name) {
  app::ScriptAction a;
  a.kind = app::ScriptAction::Kind::Click;
  a.name = name;
  return !app::performAction(rt_->engine(), a).has_value();
}

void Person::levelBegins(GameController& gc) {
  engine::Engine& e = rt_->engine();
  inLevel_ = true;
  outcomeHandled_ = false;
  gaveUp_ = false;
  levelStart_ = e.time().time;
  levelFrame_ = e.frame();
  try_ = Try{};
  if (!haveResult_ || result_.level != gc.CurrentLevel) {
    result_ = LevelResult{};
    result_.level = gc.CurrentLevel;
    result_.seed = job_.seed;
    result_.rule = ruleOf(gc);
    haveResult_ = true;
  }
  tutorialStep_ = gc.CurrentLevel == 1 ? 1 : 0;
  percepts_.clear();
  sent_.clear();
  move_.reset();
  moveEnd_ = -1;
  breathChanged_ = -1;
  target_ = -1;
  searchUntil_ = -1;
  if (auto* fb = kit::Feedback::find(e)) shotSeq_ = fb->lastSeq();
}

void Person::levelEnds(GameController& gc) {
  try_.seconds = rt_->engine().time().time - levelStart_;
  try_.kills = gc.EnemiesDied;
  result_.tries.push_back(try_);
  std::cerr << "playtest: seed " << job_.seed << " level " << result_.level << " try " << result_.tries.size() << ": "
            << try_.outcome << " in " << static_cast<int>(try_.seconds) << " s\n";
  if (job_.trace)
    std::cerr << "person: level " << result_.level << " try " << result_.tries.size() << ": " << try_.outcome << " in "
              << try_.seconds << " s, " << try_.shots << " shots, " << try_.hits << " hits\n";
}

void Person::sessionFrame() {
  engine::Engine& e = rt_->engine();
  if (e.sceneLoads() != sceneLoadsSeen_) {
    sceneLoadsSeen_ = e.sceneLoads();
    sceneFrame_ = 0;
    menuFrame_ = 0;
    inLevel_ = false;
    breath_.reset();
    breathKey_ = shotSinceBreath_ = false;
    fireDown_ = zoomDown_ = false;
  }
  ++sceneFrame_;
  const int fps = static_cast<int>(std::lround(1.0 / rt_->options().step));
  for (const char* name : {"onCloseClick", "CloseAfterLevelDialog"})
    for (auto* b : engine::buttonsNamed(e, name))
      if (b->isActiveAndEnabled() && b->interactable && engine::clickAsPointer(*b).clicked) break;
  const std::string& scene = e.activeScene();
  if (scene == "MainMenu") {
    if (++menuFrame_ == static_cast<uint64_t>(fps)) click("PlayGame");
    return;
  }
  if (scene == "levels" || scene == "Levels") {
    if (lastLevelRow_ >= job_.lastLevel && sceneFrame_ > 1) done_ = true;
    if (++menuFrame_ == static_cast<uint64_t>(fps)) {
      const int unlocked = e.prefs().getInt(prefs_keys::Level, 0) + 1;
      if (target_level_ > job_.lastLevel) {
        done_ = true;
      } else if (target_level_ > unlocked) {
        click("SkipLevel");
        menuFrame_ = static_cast<uint64_t>(fps) - 5;
      } else if (!click("LevelLoad " + std::to_string(target_level_))) {
        std::cerr << "playtest: the level list refused level " << target_level_ << "\n";
        failed_ = true;
      }
    }
    return;
  }
  if (scene != "1") return;
  GameController* gc = GameController::Instance.get();
  if (!gc) return;
  if (sceneFrame_ == 2 && gc->CurrentLevel != lastLevelRow_) {
    if (haveResult_) out_.push_back(result_);
    haveResult_ = false;
    lastLevelRow_ = gc->CurrentLevel;
    attempts_ = 0;
    skipping_ = false;
    target_level_ = gc->CurrentLevel;
  }
  if (gc->CurrentLevel > job_.lastLevel || gc->CurrentLevel < 1) {
    done_ = true;
    return;
  }
  if (sceneFrame_ < 2) return;
  if (!inLevel_) levelBegins(*gc);
  // Hits as the markers show them.
  if (auto* fb = kit::Feedback::find(e)) {
    for (const kit::ShotEvent& s : fb->shotsSince(shotSeq_)) {
      ++try_.shots;
      try_.hits += s.hits;
      if (s.head) ++try_.headHits;
      if (job_.trace)
        std::cerr << "person: shot t=" << e.time().time << " hits " << s.hits << " head " << s.head << "\n";
      shotSeq_ = s.seq;
    }
  }
  const uint64_t f = e.frame() - levelFrame_;
  if (tutorialStep_ > 0) {
    const engine::Vec2 looks[] = {{-35, 0}, {35, 0}, {0, 25}, {0, -25}};
    if (tutorialStep_ <= 4 && f % 10 == 0) {
      app::setPlayerLook(e, looks[tutorialStep_ - 1]);
      ++tutorialStep_;
    } else if (tutorialStep_ == 5 && f % 10 == 0 && click("StartZoomTutorial")) {
      tutorialStep_ = 6;
    } else if (tutorialStep_ == 6 && f % 10 == 5 && click("EndTutorial")) {
      tutorialStep_ = 0;
      levelStart_ = e.time().time;
    }
    return;
  }
  if (gc->isGameOverCalled) {
    if (!outcomeHandled_) {
      outcomeHandled_ = true;
      outcomeFrame_ = e.frame();
      if (active(gc->GameCompleteUI)) {
        try_.outcome = "won";
      } else {
        try_.outcome = gaveUp_ ? "gave up" : lossReason(*gc);
        ++attempts_;
        if (attempts_ >= job_.maxTries) skipping_ = true;
      }
      levelEnds(*gc);
      breath_.reset();
      breathKey(false);
    }
    if (e.frame() < outcomeFrame_ + static_cast<uint64_t>(fps)) return;
    if (active(gc->RateusDialog)) {
      click("RateCount 5");
      outcomeFrame_ = e.frame();
      return;
    }
    if (active(gc->GameCompleteUI)) {
      if (gc->CurrentLevel >= job_.lastLevel) {
        if (gc->CurrentLevel == 30 && !leavingLast_) {
          leavingLast_ = click("Next");
          return;
        }
        if (!leavingLast_) done_ = true;
        return;
      }
      target_level_ = gc->CurrentLevel + 1;
      click("Next");
      outcomeFrame_ = e.frame() + static_cast<uint64_t>(10 * fps);
      return;
    }
    if (active(gc->GameOverUI)) {
      if (skipping_) {
        if (gc->CurrentLevel >= job_.lastLevel) {
          done_ = true;
          return;
        }
        click("OnSkipLevel");
        outcomeFrame_ = e.frame() + static_cast<uint64_t>(15 * fps);
      } else {
        click("Restart");
        outcomeFrame_ = e.frame() + static_cast<uint64_t>(10 * fps);
      }
    }
    return;
  }
  if (gc->IsPause) {
    if (active(gc->PauseUI)) click("Resume");
    return;
  }
  if (!gc->ISstart || gc->IsEnd) return;
  // A try with no end in sight: after ten minutes the person gives up on it.
  if (e.time().time - levelStart_ > 600) {
    gaveUp_ = true;
    gc->LoseLevel();
    return;
  }
  // The picture is taken in once per perceptual cycle.
  if (percepts_.empty() || e.time().time - percepts_.back().time >= kPerceptualCycle - 1e-6) look();
  play(*gc);
}

int Person::run() {
  if (!openEyes()) return 1;
  app::RunOptions ro;
  ro.dataDir = job_.dataDir;
  ro.headless = true;
  ro.seed = static_cast<uint64_t>(job_.seed);
  rt_ = std::make_unique<app::Runtime>(ro);
  if (!rt_->ok()) {
    std::cerr << rt_->error() << "\n";
    return 1;
  }
  setDragonRandomSeed(static_cast<uint32_t>(job_.seed));
  target_level_ = job_.firstLevel;
  rt_->start();
  engine::Engine& e = rt_->engine();
  const uint64_t budget = 60ull * 60 * 40 * static_cast<uint64_t>(job_.lastLevel - job_.firstLevel + 1);
  while (!done_ && !failed_ && !e.quitRequested() && e.frame() < budget) {
    sessionFrame();
    feed_.endFrame(context());
    rt_->step();
  }
  if (haveResult_) out_.push_back(result_);
  run_.addContrast(bands_);
  return failed_ ? 1 : 0;
}

}  // namespace

int playSeed(const SeedJob& job, app::playtest::Playtest& out) {
  Person p(job, out);
  return p.run();
}

}  // namespace frontend::person
