// What you see is what you hit: the game scene as a level plays it, one frame drawn
// offscreen with the window's own scene reader, a dragon found by its pixels (an id
// render: which instance and which part covers each pixel), the look turned onto them
// by relative mouse motion through the window's input feed, a click fires, and the
// dragon those pixels belong to takes the hit: three times the damage where its head's
// pixels were aimed at, the bullet's damage where a wing's or the body's were. Each
// dragon kind, near and far, body, head and wing, from several vantage points; every
// drawn part's pixels (body, head, wings, legs) strike their dragon; and a dragon drawn at the farthest distance the
// renderer draws is in the gun's range. Skipped where no OpenGL 3.3 context can be made.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <map>
#include <sstream>

#include "../../game/GameSceneFixture.hpp"
#include "engine/animation.hpp"
#include "engine/physics.hpp"
#include "engine/ui.hpp"
#include "frontend/render/id_render.hpp"
#include "frontend/render/renderer.hpp"
#include "frontend/render/window.hpp"
#include "frontend/window/input_feed.hpp"
#include "frontend/window/scene_frame.hpp"
#include "frontend/window/ui_layer.hpp"
#include "game/Enemy.hpp"
#include "game/Hit_Head.hpp"
#include "game/LevelTable.hpp"
#include "game/monster.hpp"
#include "game/waypointmove.hpp"
#include "kit/gun.hpp"
#include "kit/gun_handler.hpp"
#include "kit/health.hpp"
#include "kit/player_input.hpp"

namespace frontend {
namespace {

constexpr int kW = 960, kH = 540;
constexpr float kZoomBeyond = 180;   // units: farther dragons are aimed through the scope, as a person would
constexpr float kWheelBeyond = 380;  // units: ... and the wheel zooms in all the way

enum class Kind { Ground, Flying };
enum class Range { Nearest, Farthest };
struct Shot {
  Kind kind;
  Range range;
  PixelPart part;  // Body or Head
};
const char* name(Kind k) { return k == Kind::Ground ? "ground" : "flying"; }
const char* name(Range r) { return r == Range::Nearest ? "nearest" : "farthest"; }
const char* name(PixelPart p) {
  switch (p) {
    case PixelPart::Head:
      return "head";
    case PixelPart::Wing:
      return "wing";
    case PixelPart::Leg:
      return "leg";
    default:
      return "body";
  }
}

// The aim point inside a part's pixels: the one farthest from the part's edge, so a
// pixel of rounding in the mouse's motion still lands inside.
struct AimPixel {
  int x = -1, y = -1;
  int depth = 0;  // pixels to the nearest pixel outside the part
  int count = 0;  // the part's pixels on screen
};
AimPixel innermost(const IdImage& img, int instance, PixelPart part) {
  AimPixel best;
  std::vector<int> dist(img.instance.size(), -1);
  std::deque<std::pair<int, int>> queue;
  auto inside = [&](int x, int y) { return img.instanceAt(x, y) == instance && img.partAt(x, y) == part; };
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x) {
      if (inside(x, y)) {
        ++best.count;
        continue;
      }
      dist[img.at(x, y)] = 0;
      queue.push_back({x, y});
    }
  if (best.count == 0) return best;
  while (!queue.empty()) {
    auto [x, y] = queue.front();
    queue.pop_front();
    const int d = dist[img.at(x, y)];
    for (auto [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
      const int nx = x + dx, ny = y + dy;
      if (nx < 0 || ny < 0 || nx >= img.width || ny >= img.height || dist[img.at(nx, ny)] >= 0) continue;
      dist[img.at(nx, ny)] = d + 1;
      queue.push_back({nx, ny});
      if (d + 1 > best.depth) best = {nx, ny, d + 1, best.count};
    }
  }
  return best;
}

// The world direction through a pixel's centre, with the renderer's camera.
engine::Vec3 rayThrough(const CameraDesc& c, int w, int h, float px, float py) {
  const CameraBasis b = cameraBasis(c.yaw, c.pitch);
  const float t = std::tan(degToRad(c.fovY) * 0.5f), aspect = static_cast<float>(w) / static_cast<float>(h);
  const float nx = (px + 0.5f) / static_cast<float>(w) * 2 - 1, ny = 1 - (py + 0.5f) / static_cast<float>(h) * 2;
  const Vec3 d = normalize(b.forward + b.right * (nx * t * aspect) + b.up * (ny * t));
  return {d.x, d.y, d.z};
}
float yawOf(engine::Vec3 d) { return std::atan2(d.x, d.z) * engine::kRad2Deg; }
float pitchOf(engine::Vec3 d) { return std::asin(std::clamp(d.normalized().y, -1.0f, 1.0f)) * engine::kRad2Deg; }
float wrap180(float a) {
  a = std::fmod(a + 180.0f, 360.0f);
  return (a < 0 ? a + 360.0f : a) - 180.0f;
}

class SeeAndHit : public GameSceneTest {
 protected:
  static void SetUpTestSuite() {
    if (!std::getenv("DISPLAY") || !*std::getenv("DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 0);
    WindowSetup o;
    o.width = kW;
    o.height = kH;
    o.offscreen = true;
    o.vsync = false;
    o.imgui = false;
    window_ = Window::create(o, &error_).release();
    if (window_) ids_ = IdRenderer::create(&error_).release();
    if (ids_) renderer_ = Renderer::create({}, &error_).release();
    if (!renderer_) {
      delete ids_;
      ids_ = nullptr;
    }
  }
  static void TearDownTestSuite() {
    delete renderer_;
    renderer_ = nullptr;
    delete ids_;
    delete window_;
    ids_ = nullptr;
    window_ = nullptr;
  }
  void SetUp() override {
    if (!ids_) GTEST_SKIP() << "no OpenGL 3.3 context: " << error_;
    GameSceneTest::SetUp();
  }

  // ---- the player's hand: SDL events into the window's input feed.
  InputContext context() {
    InputContext c;
    c.engine = &e;
    c.ui = &ui_;
    c.canvas = Canvas{static_cast<float>(kW), static_cast<float>(kH)};
    c.window = window_->sdlWindow();
    c.playerInPlay = true;
    return c;
  }
  void button(uint8_t which, bool down) {
    SDL_Event ev{};
    ev.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    ev.button.button = which;
    ev.button.which = 0;
    ev.button.x = kW / 2;
    ev.button.y = kH / 2;
    feed_.handle(ev, context());
  }
  void motion(int dx, int dy) {
    SDL_Event ev{};
    ev.type = SDL_MOUSEMOTION;
    ev.motion.which = 0;
    ev.motion.xrel = dx;
    ev.motion.yrel = dy;
    feed_.handle(ev, context());
  }
  void key(SDL_Keycode k, bool down) {
    SDL_Event ev{};
    ev.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    ev.key.keysym.sym = k;
    feed_.handle(ev, context());
  }
  void capture() {
    button(SDL_BUTTON_LEFT, true);
    button(SDL_BUTTON_LEFT, false);
    ASSERT_TRUE(feed_.captured()) << "a click on the view takes the mouse";
  }
  kit::PlayerInput& input() { return *e.findObjectOfType<kit::PlayerInput>(); }
  kit::Gun& gun() { return *e.findObjectOfType<kit::GunHandler>(true)->currentGun(); }

  // Look degrees per mouse pixel now (zoom changes it), measured through the feed.
  float degreesPerPixel() {
    const int z = static_cast<int>(std::lround(gun().fieldOfView() * 10));
    if (auto it = perPixel_.find(z); it != perPixel_.end()) return it->second;
    const float before = input().horizontal();
    motion(100, 0);
    e.step();
    const float moved = wrap180(input().horizontal() - before) / 100.0f;
    motion(-100, 0);
    e.step();
    perPixel_[z] = moved;
    return moved;
  }
  // Turns the view by degrees through mouse motion (whole pixels, as a mouse sends).
  void turnBy(float yawDegrees, float pitchDegrees) {
    const float k = degreesPerPixel();
    ASSERT_GT(k, 0);
    motion(static_cast<int>(std::lround(yawDegrees / k)), static_cast<int>(std::lround(-pitchDegrees / k)));
  }

  RenderFrame frame() { return frames_.build(e); }

  // ---- the dragons of the level.
  struct Dragon {
    engine::GameObject* object;
    float distance;
  };
  std::vector<Dragon> dragons(Kind kind) {
    std::vector<Dragon> out;
    const engine::Vec3 eye = input().cameraObject->transform().position();
    for (auto& ref : gc().Enemies) {
      engine::GameObject* o = ref.get();
      if (!o || !o->activeInHierarchy()) continue;
      auto* h = o->getComponent<kit::Health>();
      if (!h || h->isDead()) continue;
      const bool ground = o->getComponent<monster>() != nullptr;
      if (ground != (kind == Kind::Ground)) continue;
      out.push_back({o, (o->transform().position() - eye).length()});
    }
    return out;
  }
  int instanceOf(const RenderFrame& f, engine::GameObject* o) {
    // The scene reader adds instances in object order; match by position and kind.
    const engine::Vec3 p = o->transform().position();
    for (size_t i = 0; i < f.instances.size(); ++i) {
      const MeshInstance& m = f.instances[i];
      if (m.kind == MeshKind::Dragon && std::fabs(m.position.x - p.x) < 1e-3f &&
          std::fabs(m.position.y - p.y) < 1e-3f && std::fabs(m.position.z - p.z) < 1e-3f)
        return static_cast<int>(i);
    }
    return -1;
  }

  // Aims at `part` of `target` by its pixels and fires. Returns what went wrong, or "".
  std::string aimAndFire(engine::GameObject* target, PixelPart part, std::string* story) {
    std::ostringstream log;
    const engine::Vec3 eye = input().cameraObject->transform().position();
    const float distance = (target->transform().position() - eye).length();
    const bool scope = distance > kZoomBeyond;
    if (scope != gun().zoomed()) {
      button(SDL_BUTTON_RIGHT, true);
      e.step();
      button(SDL_BUTTON_RIGHT, false);
    }
    if (scope) {
      // Up narrows: all the way in for the farthest, back to the scope's own otherwise.
      SDL_Event wheel{};
      wheel.type = SDL_MOUSEWHEEL;
      wheel.wheel.y = distance > kWheelBeyond ? 10 : -10;
      feed_.handle(wheel, context());
      e.step();
      if (distance <= kWheelBeyond) {
        wheel.wheel.y = 2;  // from the widest, 40 degrees, to 30
        feed_.handle(wheel, context());
        e.step();
      }
    }
    if (scope) key(SDLK_LSHIFT, true);  // hold breath: a steady scope
    // Swing round toward where the dragon is, as a person looking for it would.
    const engine::Vec3 towards = target->transform().position() + engine::Vec3{0, 3, 0} - eye;
    turnBy(wrap180(yawOf(towards) - input().horizontal()), pitchOf(towards) - input().vertical());
    e.step();
    std::string problem;
    for (int attempt = 0; attempt < 8; ++attempt) {
      RenderFrame f = frame();
      const int id = instanceOf(f, target);
      if (id < 0) {
        problem = "not drawn";
        break;
      }
      IdImage img = ids_->render(f, kW, kH);
      const AimPixel aim = innermost(img, id, part);
      log << " [try " << attempt << ": " << aim.count << " " << name(part) << " px, innermost (" << aim.x << ","
          << aim.y << ") depth " << aim.depth << "]";
      if (aim.count == 0) {
        problem = std::string("no ") + name(part) + " pixels in view";
        e.step();
        continue;
      }
      // Too thin a sliver: wait a frame for a better view, unless time is up.
      if (aim.depth < 2 && attempt < 7) {
        problem = "only a sliver in view";
        e.step();
        continue;
      }
      // Turn onto the pixel and click in the same frame, as a hand does: the shot
      // leaves before anything moves in that frame, so it goes where the picture showed.
      const engine::Vec3 want = rayThrough(f.camera, kW, kH, static_cast<float>(aim.x), static_cast<float>(aim.y));
      turnBy(wrap180(yawOf(want) - f.camera.yaw), pitchOf(want) - f.camera.pitch);
      hpBefore_.clear();
      throughBodyIntoHead_ = false;
      for (auto& d : gc().Enemies)
        if (d && d->getComponent<kit::Health>()) hpBefore_[d.get()] = d->getComponent<kit::Health>()->hp;
      button(SDL_BUTTON_LEFT, true);
      e.step();
      button(SDL_BUTTON_LEFT, false);
      log << " fired at " << distance << " units" << (scope ? " (scoped)" : "");
      if (const auto& hit = gun().lastHit()) {
        // Where the physics says it struck, in the dragon's own axes (head box z 5..8, y 3..6).
        const engine::Vec3 local =
            target->transform().rotation().inverse().rotate(hit->point - target->transform().position());
        log << "; struck at local (" << local.x << ", " << local.y << ", " << local.z << ")";
        // The gun's spear flies on through the body; where the body's front face
        // (z = 5) is the head's back face, the line goes on into the head zone.
        throughBodyIntoHead_ =
            hit->collider && hit->collider->gameObject().name == "Head" && std::abs(local.z - 5.0f) < 1e-3f;
        if (throughBodyIntoHead_) log << ", on through the body into the head";
      } else {
        log << "; struck nothing";
      }
      if (story) *story = log.str();
      if (scope) key(SDLK_LSHIFT, false);
      return "";
    }
    if (scope) key(SDLK_LSHIFT, false);
    if (story) *story = log.str();
    return problem.empty() ? "gave up" : problem;
  }
  std::map<engine::GameObject*, int> hpBefore_;
  bool throughBodyIntoHead_ = false;  // the last shot crossed the body and went on into the head

  // Plays every shot of the table in `level`; failures name the case and what was seen.
  void playShots(int level, const std::vector<Shot>& shots) {
    play(level);
    capture();
    e.step();
    const int damage = gun().damage;
    for (const Shot& s : shots) {
      std::ostringstream what;
      what << "level " << level << " (vantage " << gc().positionnum << "): " << name(s.range) << " " << name(s.kind)
           << " dragon's " << name(s.part);
      SCOPED_TRACE(what.str());
      auto list = dragons(s.kind);
      if (list.empty()) {
        ADD_FAILURE() << "no living dragon of this kind";
        continue;
      }
      std::sort(list.begin(), list.end(), [&](const Dragon& a, const Dragon& b) {
        return s.range == Range::Nearest ? a.distance < b.distance : a.distance > b.distance;
      });
      engine::GameObject* target = list.front().object;
      const engine::Vec3 start = target->transform().position();
      std::string story;
      const std::string problem = aimAndFire(target, s.part, &story);
      if (!problem.empty()) {
        ADD_FAILURE() << target->name << ": " << problem << ";" << story;
      } else {
        const int lost = hpBefore_[target] - target->getComponent<kit::Health>()->hp;
        const int expected = s.part == PixelPart::Head || throughBodyIntoHead_ ? 3 * damage : damage;
        EXPECT_EQ(lost, expected) << target->name << " aimed at its " << name(s.part) << ";" << story;
        if (s.kind == Kind::Flying) {
          EXPECT_GT((target->transform().position() - start).length(), 0.1f) << "a flying dragon moves while aimed at";
        }
      }
      // The bolt: the next round is ready after boltTime.
      for (int i = 0; i < 60; ++i) e.step();
    }
  }

  static inline Window* window_ = nullptr;
  static inline IdRenderer* ids_ = nullptr;
  static inline Renderer* renderer_ = nullptr;
  static inline std::string error_;
  UiLayer ui_;
  InputFeed feed_;
  SceneFrameBuilder frames_;
  std::map<int, float> perPixel_;  // by field of view, tenths of a degree
};

// Head shots kill (3 × 40 against 100 hit points), so each kind's body comes first.
// A wing strikes as the body does.
const std::vector<Shot> kShots = {
    {Kind::Ground, Range::Nearest, PixelPart::Wing},  {Kind::Flying, Range::Nearest, PixelPart::Wing},
    {Kind::Ground, Range::Nearest, PixelPart::Body},  {Kind::Ground, Range::Nearest, PixelPart::Head},
    {Kind::Ground, Range::Farthest, PixelPart::Body}, {Kind::Ground, Range::Farthest, PixelPart::Head},
    {Kind::Flying, Range::Nearest, PixelPart::Body},  {Kind::Flying, Range::Farthest, PixelPart::Head},
};

// One level from each vantage point, each with both kinds among its first dragons;
// none that runs out of spears within these shots.
struct Vantage {
  int level, position;
};
void PrintTo(const Vantage& v, std::ostream* os) { *os << "level " << v.level << " from vantage point " << v.position; }
class SeeAndHitFrom : public SeeAndHit, public ::testing::WithParamInterface<Vantage> {};

TEST_P(SeeAndHitFrom, EachKindNearAndFarBodyHeadAndWing) {
  ASSERT_EQ(levelRow(GetParam().level)->position, GetParam().position);
  playShots(GetParam().level, kShots);
}

INSTANTIATE_TEST_SUITE_P(VantagePoints, SeeAndHitFrom,
                         ::testing::Values(Vantage{7, 0}, Vantage{2, 1}, Vantage{3, 2}, Vantage{4, 3}, Vantage{19, 4},
                                           Vantage{20, 5}),
                         [](const ::testing::TestParamInfo<Vantage>& i) {
                           return "Vantage" + std::to_string(i.param.position) + "Level" +
                                  std::to_string(i.param.level);
                         });

// The farthest a dragon is drawn: its parts are culled once wholly past the fog's end.
// One placed just inside that distance is drawn, and the shot at its pixels reaches it.
TEST_F(SeeAndHit, ADragonDrawnAtTheFarthestDistanceIsInRange) {
  play(2);
  capture();
  e.step();
  RenderFrame f = frame();
  EXPECT_LE(f.look.fogEnd + 20.0f, gun().range) << "the renderer draws dragons beyond the gun's range";
  // The flyer, stopped on its route and set far out along the view, above the hills.
  engine::GameObject* flyer = dragons(Kind::Flying).front().object;
  if (auto* route = flyer->getComponent<waypointmove>()) route->setEnabled(false);
  const engine::Vec3 eye = input().cameraObject->transform().position();
  const float yaw = input().horizontal() * engine::kDeg2Rad;
  const float far = f.look.fogEnd - 12.0f;
  flyer->transform().setPosition(eye + engine::Vec3{std::sin(yaw) * far, far * 0.2f, std::cos(yaw) * far});
  e.step();
  std::string story;
  const std::string problem = aimAndFire(flyer, PixelPart::Body, &story);
  ASSERT_EQ(problem, "") << story;
  // Struck at all is the point here (the zones are the table's): range, not aim.
  EXPECT_GE(hpBefore_[flyer] - flyer->getComponent<kit::Health>()->hp, gun().damage) << story;
}

// The id render is what the renderer draws: the pixels a dragon changes in the real
// picture (drawn with and without it) are the ones the id render gives it, near, far
// and just short of the distance past which it is no longer drawn.
TEST_F(SeeAndHit, TheIdRenderCoversWhatTheRendererDraws) {
  play(2);
  capture();
  button(SDL_BUTTON_RIGHT, true);
  e.step();
  button(SDL_BUTTON_RIGHT, false);
  engine::GameObject* flyer = dragons(Kind::Flying).front().object;
  if (auto* route = flyer->getComponent<waypointmove>()) route->setEnabled(false);
  // Wings only: its breath is drawn but is no part of what a shot can strike.
  if (auto* cycle = flyer->getComponent<Enemy>()) cycle->setEnabled(false);
  for (auto* flame : flyer->getComponentsInChildren<engine::ParticleSystem>()) flame->stop();
  flyer->getComponent<engine::Animation>()->play("fly");
  input().setLook(input().horizontal(), 12);  // above the hills
  e.step();
  const engine::Vec3 eye = input().cameraObject->transform().position();
  const engine::Vec3 ahead = input().cameraObject->transform().forward();
  const float fogEnd = frame().look.fogEnd;
  for (float distance : {60.0f, 400.0f, fogEnd - 12.0f}) {
    SCOPED_TRACE(testing::Message() << distance << " units");
    flyer->transform().setPosition(eye + ahead * distance - engine::Vec3{0, 3, 0});
    flyer->transform().setRotation(engine::Quat::euler(0, 60, 0));
    e.step();
    RenderFrame with = frame();
    const int id = instanceOf(with, flyer);
    ASSERT_GE(id, 0);
    RenderFrame without = with;
    without.instances.erase(without.instances.begin() + id);
    without.time = with.time;
    renderer_->draw(with, kW, kH);
    const Image a = renderer_->readPixels(kW, kH);
    renderer_->draw(without, kW, kH);
    const Image b = renderer_->readPixels(kW, kH);
    const IdImage ids = ids_->render(with, kW, kH);
    int changed = 0, changedInMask = 0, mask = 0, maskChanged = 0;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        const uint8_t *p = a.pixel(x, y), *q = b.pixel(x, y);
        const bool differs = std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2]) > 3;
        bool inMask = false;  // the dragon's pixels, give or take one for edges blended by the fog
        for (int dy = -1; dy <= 1 && !inMask; ++dy)
          for (int dx = -1; dx <= 1 && !inMask; ++dx) {
            const int nx = std::clamp(x + dx, 0, kW - 1), ny = std::clamp(y + dy, 0, kH - 1);
            inMask = ids.instanceAt(nx, ny) == id;
          }
        if (differs) ++changed, changedInMask += inMask;
        if (ids.instanceAt(x, y) == id) ++mask, maskChanged += differs;
      }
    ASSERT_GT(mask, 0) << "drawn";
    EXPECT_GE(changedInMask, changed * 95 / 100)
        << changed << " pixels changed, " << changedInMask << " of them the id render's";
    // Far in the fog the dragon's colour nears the sky's: only most of its pixels change.
    EXPECT_GE(maskChanged, mask * (distance > 500 ? 50 : 90) / 100)
        << mask << " id pixels, " << maskChanged << " changed";
  }
}

// Pixel by pixel: a stopped dragon, turned every 45 degrees, 70 units ahead, seen through
// the scope, its wings beating; the gun's ray through each pixel's centre where one of
// its parts is drawn (well inside, two pixels from the part's edge) must strike that
// dragon as the part is struck: the head zone for the head (three times the damage),
// and for the body, the wings and the legs a zone of the body's strength (the body's own,
// its tail's, a wing's or a leg's: each takes the bullet's damage).
TEST_F(SeeAndHit, EveryDrawnPixelOfADragonStrikesItsOwnZone) {
  play(2);
  capture();
  button(SDL_BUTTON_RIGHT, true);  // through the scope: more of the dragon's pixels
  e.step();
  button(SDL_BUTTON_RIGHT, false);
  ASSERT_TRUE(gun().zoomed());
  engine::GameObject* flyer = dragons(Kind::Flying).front().object;
  if (auto* route = flyer->getComponent<waypointmove>()) route->setEnabled(false);
  const engine::Vec3 eye = input().cameraObject->transform().position();
  // In the middle of the view: the body's middle on the line of sight.
  const engine::Vec3 at = eye + input().cameraObject->transform().forward() * 70 - engine::Vec3{0, 3, 0};
  // How the gun's shot along a line strikes the dragon shot at: through its head
  // zone (the spear takes the head wherever its line crosses it), through a zone of
  // the body's strength (body, tail, wing, leg), or not at all.
  enum class Zone { Head, BodyStrength, None };
  auto strikeAlong = [&](engine::Vec3 dir) {
    for (const auto& st : gun().wouldStrike(eye, dir).strikes)
      if (st.target == flyer) return st.head ? Zone::Head : Zone::BodyStrength;
    return Zone::None;
  };
  std::ostringstream figures;
  std::map<PixelPart, int> drawnOf, sameOf;
  int worstBodyOrHead = 100;
  int undrawnStruck = 0, drawnTotal = 0;
  std::map<std::string, int> byZone;
  for (int turn = 0; turn < 360; turn += 45) {
    flyer->transform().setPosition(at);
    flyer->transform().setRotation(engine::Quat::euler(0, static_cast<float>(turn), 0));
    e.step();
    RenderFrame f = frame();
    const int id = instanceOf(f, flyer);
    ASSERT_GE(id, 0);
    const IdImage img = ids_->render(f, kW, kH);
    auto deep = [&](int x, int y, PixelPart part) {
      for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx) {
          const int nx = x + dx, ny = y + dy;
          if (nx < 0 || ny < 0 || nx >= kW || ny >= kH) return false;
          if (img.instanceAt(nx, ny) != id || img.partAt(nx, ny) != part) return false;
        }
      return true;
    };
    figures << "\n  turned " << turn << ":";
    // The other way round: pixels round the dragon where none of it is drawn (its
    // breath aside), but whose ray strikes it, beside the pixels it draws.
    {
      int drawnAll = 0, struckUndrawn = 0;
      int x0 = kW, y0 = kH, x1 = -1, y1 = -1;  // round what it draws, 40 pixels out
      for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
          if (img.instanceAt(x, y) == id)
            x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
      x0 = std::max(0, x0 - 40), y0 = std::max(0, y0 - 40), x1 = std::min(kW - 1, x1 + 40),
      y1 = std::min(kH - 1, y1 + 40);
      for (int y = y0; y <= y1; y += 2)  // every other pixel each way: the same ratio, a quarter of the rays
        for (int x = x0; x <= x1; x += 2) {
          const bool mine = img.instanceAt(x, y) == id;
          if (mine && img.partAt(x, y) == PixelPart::Other) continue;
          drawnAll += mine;
          if (mine) continue;
          const engine::Vec3 dir = rayThrough(f.camera, kW, kH, static_cast<float>(x), static_cast<float>(y));
          if (strikeAlong(dir) != Zone::None) {
            ++struckUndrawn;
            if (std::getenv("SEE_AND_HIT_FIGURES"))
              if (auto hit = engine::raycast(e, eye, dir, gun().range); hit && hit->collider)
                ++byZone[hit->collider->gameObject().name.substr(0, 6)];
          }
        }
      undrawnStruck += struckUndrawn;
      drawnTotal += drawnAll;
      figures << " struck where nothing of it is drawn: " << struckUndrawn << " px beside " << drawnAll << " drawn;";
    }
    for (PixelPart part : {PixelPart::Body, PixelPart::Head, PixelPart::Wing, PixelPart::Leg}) {
      int drawn = 0, same = 0, other = 0, nothing = 0;
      const Zone want = part == PixelPart::Head ? Zone::Head : Zone::BodyStrength;
      for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
          if (!deep(x, y, part)) continue;
          ++drawn;
          const engine::Vec3 dir = rayThrough(f.camera, kW, kH, static_cast<float>(x), static_cast<float>(y));
          // A body, wing or leg pixel whose line goes on into the head strikes harder, not wrong.
          const Zone z = strikeAlong(dir);
          if (z == want || (want == Zone::BodyStrength && z == Zone::Head))
            ++same;
          else if (z != Zone::None)
            ++other;
          else
            ++nothing;
        }
      if (drawn == 0) continue;
      drawnOf[part] += drawn;
      sameOf[part] += same;
      const int percent = 100 * same / drawn;
      if (part == PixelPart::Body || part == PixelPart::Head) worstBodyOrHead = std::min(worstBodyOrHead, percent);
      figures << " " << name(part) << " " << drawn << " px: " << percent << "% as drawn, " << 100 * other / drawn
              << "% the other strength, " << 100 * nothing / drawn << "% nothing;";
    }
  }
  if (std::getenv("SEE_AND_HIT_FIGURES")) {
    std::printf("%s\n", figures.str().c_str());
    for (auto& [zone, n] : byZone) std::printf("  undrawn struck by %s: %d\n", zone.c_str(), n);
    std::printf("  struck where not drawn %d, drawn %d\n", undrawnStruck, drawnTotal);
  }
  // Boxes cannot follow the neck's curve: a few pixels either side of it go to the other zone.
  EXPECT_GE(worstBodyOrHead, 90) << "drawn pixels (two inside the edge) and the zones they strike:" << figures.str();
  // The zones are boxes round thin wings, legs and a tapering body: they reach past
  // the drawn edges (here, 70 units away through the scope, a few pixels all round;
  // the body's box alone gives nearly half of it), so a near miss can strike. Less
  // than what the dragon draws: a box grown far past its part fails this.
  EXPECT_LT(undrawnStruck, drawnTotal) << "pixels struck where nothing is drawn, against the drawn:" << figures.str();
  // Every part is drawn from some side, and over all the turns nearly all its pixels strike.
  for (PixelPart part : {PixelPart::Body, PixelPart::Head, PixelPart::Wing, PixelPart::Leg}) {
    ASSERT_GT(drawnOf[part], 0) << name(part) << " never drawn";
    EXPECT_GE(100 * sameOf[part] / drawnOf[part], 90) << name(part) << ":" << figures.str();
  }
}

}  // namespace
}  // namespace frontend
