// Hit feedback, the edge marker and the scope's view without a window: the journal's events become
// markers, sounds, puffs, spear flights and harm cues that last their time and are read
// once; the edge marker points the way to the nearest living dragon only when none is
// in view.
#include <gtest/gtest.h>

#include <cmath>

#include "../window/test_level_scene.hpp"
#include "engine/animation.hpp"
#include "engine/engine.hpp"
#include "engine/prefs.hpp"
#include "frontend/window/edge_marker.hpp"
#include "frontend/window/hit_feedback.hpp"
#include "frontend/window/scene_frame.hpp"
#include "frontend/window/synth.hpp"
#include "kit/feedback.hpp"
#include "kit/health.hpp"
#include "shared/PrefsKeys.hpp"

namespace frontend {
namespace {

using kit::ShotOutcome;

// The hit count relies on the order of ShotOutcome: Miss and Ground must sort below Body, and Head
// and Kill above it. A Kill made here has head false, so a test that wants a killing head shot
// sets the flag itself.
kit::ShotEvent shotAt(ShotOutcome outcome, double time, engine::Vec3 to = {0, 0, 100}) {
  kit::ShotEvent s;
  s.outcome = outcome;
  s.from = {0, 10, 0};
  s.to = to;
  s.time = time;
  s.hits = outcome >= ShotOutcome::Body ? 1 : 0;
  s.kills = outcome == ShotOutcome::Kill ? 1 : 0;
  s.head = outcome == ShotOutcome::Head;
  return s;
}

// Angles are in degrees. Yaw 0 looks along +z and yaw 90 along +x, which the side expected in the
// harm cue rows depends on.
RenderFrame cameraAt(Vec3 eye, float yaw = 0, float pitch = 0) {
  RenderFrame f;
  f.camera.position = eye;
  f.camera.yaw = yaw;
  f.camera.pitch = pitch;
  return f;
}

TEST(HitFeedback, EachOutcomeShowsAndSoundsItsOwnWay) {
  struct Row {
    ShotOutcome outcome;
    bool marker;
    std::vector<std::string> sounds;
    bool puff, spark, flash;
  };
  const Row rows[] = {
      {ShotOutcome::Miss, false, {}, false, false, false},
      {ShotOutcome::Ground, false, {}, true, false, false},
      {ShotOutcome::Body, true, {"hit_marker"}, false, true, false},
      {ShotOutcome::Head, true, {"hit_marker_head"}, false, true, false},
      {ShotOutcome::Kill, true, {"hit_marker", "kill_confirm"}, false, true, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(static_cast<int>(row.outcome));
    // A fresh engine and HitFeedback for every row, since a marker or landing still alive from the
    // row before would spoil the counts.
    engine::Engine e;
    HitFeedback fb;
    // The event has to be in the engine's journal before update() runs, as update() is what turns
    // it into markers, sounds and landings. Event time and update time are on the same clock.
    kit::Feedback::of(e).shot(shotAt(row.outcome, 1.0));
    fb.update(e, 1.0);
    EXPECT_EQ(fb.marker().has_value(), row.marker);
    EXPECT_EQ(fb.takeSounds(), row.sounds);
    size_t puffs = 0, sparks = 0;
    // The conditional picks the counter itself, not a copy, so the += lands in puffs or sparks.
    for (auto& l : fb.landings()) (l.ground ? puffs : sparks) += 1;
    EXPECT_EQ(puffs, row.puff ? 1u : 0u);
    EXPECT_EQ(sparks, row.spark ? 1u : 0u);
    EXPECT_EQ(fb.killFlashAt().has_value(), row.flash);
    // Read once: the same events are no news the next frame.
    fb.update(e, 1.01);
    // Holds two rules at once: takeSounds() emptied the queue above, and the second update() did
    // not queue the same journal event again.
    EXPECT_TRUE(fb.takeSounds().empty());
  }
  // Body, head and kill markers differ in colour and size, growing with the news.
  auto body = *markerLook(ShotOutcome::Body), head = *markerLook(ShotOutcome::Head),
       kill = *markerLook(ShotOutcome::Kill);
  EXPECT_LT(body.size, head.size);
  EXPECT_LT(head.size, kill.size);
  EXPECT_NE(body.b, head.b);
  // Red must lead green by more than half the scale, so a kill cannot drift toward white or yellow
  // unnoticed.
  EXPECT_GT(kill.r, kill.g + 0.5f);
  EXPECT_TRUE(kill.ring);
  EXPECT_FALSE(body.ring);
}

TEST(HitFeedback, AShotThroughAHeadHasAShapeOfItsOwnKillOrNot) {
  // Lines of the marker: four ticks (each outlined) for every hit; the ring of a kill;
  // a diamond (outlined) for a head, also when the head shot killed.
  struct Row {
    ShotOutcome outcome;
    bool head;
    size_t lines, rings;
  };
  // The counts add up by part: ticks give 4 x 2 = 8 lines, a diamond 4 x 2 = 8 more, a ring 1 x 2
  // = 2 rings. A killing head shot therefore has 16 lines and 2 rings.
  const Row rows[] = {
      {ShotOutcome::Body, false, 8, 0},
      {ShotOutcome::Head, true, 16, 0},
      {ShotOutcome::Kill, false, 8, 2},
      {ShotOutcome::Kill, true, 16, 2},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << static_cast<int>(row.outcome) << " head " << row.head);
    engine::Engine e;
    HitFeedback fb;
    kit::ShotEvent shot = shotAt(row.outcome, 1.0);
    // Overrides what shotAt() derived, because a Kill can come with or without a head hit.
    shot.head = row.head;
    kit::Feedback::of(e).shot(shot);
    fb.update(e, 1.0);
    RenderFrame f;
    size_t lines = 0, rings = 0, dark = 0;
    for (const HudShape& h : fb.hud(f, Canvas{})) {
      if (h.kind == HudShape::Kind::Line) ++lines;
      if (h.kind == HudShape::Kind::Ring) ++rings;
      // Only pure black counts as an edge, so a visible stroke must keep at least one colour
      // channel above zero.
      if (h.r == 0 && h.g == 0 && h.bl == 0) ++dark;
    }
    EXPECT_EQ(lines, row.lines);
    EXPECT_EQ(rings, row.rings);
    // For the killing head shot 16 + 2 = 18 strokes, of which 9 must be dark. An outline missing
    // from one part breaks the balance even when the totals above still fit.
    EXPECT_EQ(dark * 2, lines + rings) << "every stroke has its dark edge, for sand and snow";
  }
}

TEST(HitFeedback, EffectsFadeOutInTheirTimeAndTheHudFollows) {
  engine::Engine e;
  HitFeedback fb;
  auto& journal = kit::Feedback::of(e);
  journal.shot(shotAt(ShotOutcome::Kill, 2.0));
  // A second landing at the same moment but of the other kind, so that the different lifetimes of
  // sparks and dust can be told apart below.
  journal.shot(shotAt(ShotOutcome::Ground, 2.0, {30, 0, 200}));
  fb.update(e, 2.0);
  RenderFrame f = cameraAt({0, 10, 0});
  Canvas canvas{1280, 720};
  std::vector<HudShape> early = fb.hud(f, canvas);
  ASSERT_FALSE(early.empty());
  fb.addToFrame(f);
  EXPECT_FALSE(f.particles.empty()) << "the puff and sparks are drawn in the world";

  fb.update(e, 2.0 + markerLook(ShotOutcome::Kill)->seconds + 0.01);
  EXPECT_FALSE(fb.marker().has_value());
  // The kill's sparks and the ground's puff both began at 2.0; the one landing left is the puff,
  // so sparks may not outlive the kill marker by more than the 0.01 added here.
  EXPECT_EQ(fb.landings().size(), 1u) << "the dust outlasts the marker";
  fb.update(e, 2.0 + kPuffSeconds + 0.01);
  EXPECT_TRUE(fb.landings().empty());
  // A new frame is needed because addToFrame() adds to what it is given, and f already holds the
  // earlier particles.
  RenderFrame later = cameraAt({0, 10, 0});
  fb.addToFrame(later);
  EXPECT_TRUE(later.particles.empty());
  EXPECT_TRUE(fb.hud(later, canvas).empty());
}

TEST(HitFeedback, ASpearFliesAlongTheShotsLineToWhereItStopped) {
  engine::Engine e;
  HitFeedback fb;
  kit::ShotEvent s = shotAt(ShotOutcome::Body, 5.0, {0, 10, 200});
  s.spear = true;
  kit::Feedback::of(e).shot(s);
  fb.update(e, 5.0);
  ASSERT_EQ(fb.flights().size(), 1u);
  const float seconds = fb.flights()[0].seconds;
  // The flight lasts as long as the distance takes at kSpearSpeed: the shot runs from z 0 to z 200
  // at a constant height, so 200 units.
  EXPECT_NEAR(seconds, 200.0f / kSpearSpeed, 0.05f);
  // Starts below zero so that the first position passes the comparison wherever on the line it is.
  float lastZ = -1;
  for (double t : {0.1, 0.25, 0.45}) {
    // Dividing by 0.5 turns t into a share of the flight: 0.1, 0.25 and 0.45 become 20, 50 and 90
    // percent. All stay short of the end, where the spear would no longer be drawn.
    fb.update(e, 5.0 + t * seconds / 0.5);
    RenderFrame f = cameraAt({0, 10, 0});
    fb.addToFrame(f);
    ASSERT_EQ(f.instances.size(), 1u);
    EXPECT_FALSE(f.particles.empty()) << "a streak behind it";
    const MeshInstance& spear = f.instances[0];
    EXPECT_EQ(spear.kind, MeshKind::Spear);
    EXPECT_GT(spear.position.z, lastZ) << "it flies away from the player";
    lastZ = spear.position.z;
    // Turns the spear's own forward axis, +z, into the world. The shot runs straight along +z, so
    // a correct rotation leaves it there.
    const Vec3 tip = rotate(spear.rotation, {0, 0, 1});
    EXPECT_NEAR(tip.z, 1.0f, 0.01f) << "pointing along its line";
  }
  // One into the sky: drawn for its first stretch only, and no slower than that.
  kit::ShotEvent sky = shotAt(ShotOutcome::Miss, 5.0, {0, 10, 3000});
  sky.spear = true;
  kit::Feedback::of(e).shot(sky);
  // Sets the clock back to the shot time. The first flight was last updated at 90 percent and so
  // is still listed, which puts the new one at index 1.
  fb.update(e, 5.0);
  ASSERT_EQ(fb.flights().size(), 2u);
  // The shot starts at z 0 and runs along +z, so the end's z is also the length drawn: 3000 is cut
  // to kSpearDrawnReach.
  EXPECT_NEAR(fb.flights()[1].to.z, kSpearDrawnReach, 0.5f);
  EXPECT_LE(fb.flights()[1].seconds, kSpearMaxSeconds);
  // Waits for the longer of the two flights, as either may be the last to end.
  fb.update(e, 5.0 + std::max(seconds, fb.flights()[1].seconds) + 0.01);
  RenderFrame gone = cameraAt({0, 10, 0});
  fb.addToFrame(gone);
  EXPECT_TRUE(gone.instances.empty());
}

TEST(HitFeedback, HarmCuesPointTowardTheAttacker) {
  struct Row {
    engine::Vec3 source;
    float yaw;
    int side;  // 0 top, 1 right, 2 bottom, 3 left
  };
  // The last two rows repeat earlier sources with the view turned to +x: the source at +x moves
  // from right to top, and the one at +z from top to left. A cue that ignored yaw would fail them.
  const Row rows[] = {{{0, 0, 100}, 0, 0},  {{100, 0, 0}, 0, 1},  {{0, 0, -100}, 0, 2},
                      {{-100, 0, 0}, 0, 3}, {{100, 0, 0}, 90, 0}, {{0, 0, 100}, 90, 3}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.side);
    engine::Engine e;
    HitFeedback fb;
    kit::DamageEvent d;
    d.source = row.source;
    d.amount = 6;
    d.time = 1;
    kit::Feedback::of(e).damage(d);
    fb.update(e, 1.1);
    const std::vector<HudShape> shapes = fb.hud(cameraAt({0, 0, 0}, row.yaw), Canvas{1280, 720});
    ASSERT_EQ(shapes.size(), 1u);
    const Vec2 base = shapes[0].c;
    const float dx = base.x - 640, dy = base.y - 360;
    // The larger offset from the middle of the 1280 x 720 canvas, (640, 360), decides the side.
    // Screen y grows downward, so a negative dy means the top.
    const int side = std::fabs(dx) > std::fabs(dy) ? (dx > 0 ? 1 : 3) : (dy < 0 ? 0 : 2);
    EXPECT_EQ(side, row.side) << base.x << "," << base.y;
  }
}

TEST(HitFeedback, ANewRunsJournalIsReadFromItsStart) {
  HitFeedback fb;
  {
    engine::Engine first;
    // Five shots with the same time must still give five sounds, so events cannot be told apart by
    // their time.
    for (int i = 0; i < 5; ++i) kit::Feedback::of(first).shot(shotAt(ShotOutcome::Body, 1));
    fb.update(first, 1);
    EXPECT_EQ(fb.takeSounds().size(), 5u);
  }
  // The first engine is gone by now while fb lives on. If fb kept its place in the old journal,
  // after five events, this run's first shot would pass as already read.
  engine::Engine second;
  kit::Feedback::of(second).shot(shotAt(ShotOutcome::Head, 1));
  fb.update(second, 1);
  EXPECT_EQ(fb.takeSounds(), std::vector<std::string>{"hit_marker_head"}) << "sequence numbers start again";
}

// ---- The edge marker.

TEST(EdgeMarker, PointsTheWayOnlyWhenNoDragonIsInView) {
  CameraDesc c;
  c.position = {0, 10, 0};
  const int w = 1280, h = 720;
  struct Row {
    std::vector<Vec3> dragons;
    bool zoomed;
    bool arrow;
    int side;  // 1 right, 2 bottom, 3 left (when an arrow)
  };
  // At 60 degrees of vertical view on a 16:9 canvas, x may reach about 1.03 times z before leaving
  // the screen. The dragon at (150, 200) has a ratio of 0.75 and is in view; at 20 degrees the
  // limit is about 0.31 and it is out. In the row with two dragons the distances are 400 and 100,
  // so the arrow goes right.
  const Row rows[] = {
      {{{0, 10, 200}}, false, false, 0},                 // straight ahead
      {{{0, 10, 200}, {500, 10, 0}}, false, false, 0},   // one in view is enough
      {{{500, 10, 0}}, false, true, 1},                  // to the right
      {{{-500, 10, 30}}, false, true, 3},                // to the left
      {{{0, 10, -300}}, false, true, 2},                 // straight behind: turn (down) round
      {{{-400, 10, 0}, {80, 10, -60}}, false, true, 1},  // the nearer one, behind and right
      {{{150, 10, 200}}, false, false, 0},               // in the screen's corner region
      {{{150, 10, 200}}, true, true, 1},                 // ... outside the scope's lens
      {{}, false, false, 0},                             // none left
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << row.dragons.size() << " dragons, side " << row.side);
    c.fovY = row.zoomed ? 20 : 60;
    auto a = edgeMarker(c, w, h, row.zoomed, row.dragons);
    ASSERT_EQ(a.has_value(), row.arrow);
    // Rows without an arrow end here, since there is no tip to measure.
    if (!a) continue;
    const float dx = a->tip.x - 640, dy = a->tip.y - 360;
    const int side = std::fabs(dx) > std::fabs(dy) ? (dx > 0 ? 1 : 3) : (dy < 0 ? 0 : 2);
    EXPECT_EQ(side, row.side) << a->tip.x << "," << a->tip.y;
    EXPECT_GE(a->tip.x, 0);
    EXPECT_LE(a->tip.x, w);
    EXPECT_GE(a->tip.y, 0);
    EXPECT_LE(a->tip.y, h);
    EXPECT_EQ(edgeMarkerShapes(*a, h, 0).size(), 2u);
  }
}

TEST(FarMarker, MarksADragonInViewOnlyWhileItIsDrawnTooSmallToSee) {
  CameraDesc c;
  c.position = {0, 10, 0};
  const int w = 1280, h = 720;
  struct Row {
    Vec3 dragon;
    float fovY;
    bool zoomed;
    bool marked;
  };
  // Size on screen grows as the view narrows: from 60 to 8 degrees by tan 30 / tan 4, about 8.3
  // times. The dragon at 900 then looks as large as one at about 109 in the plain view, nearer
  // than the first row's 120, and needs no mark.
  const Row rows[] = {
      {{0, 10, 120}, 60, false, false},   // near: plainly seen
      {{0, 10, 900}, 60, false, true},    // far: a speck
      {{0, 10, 900}, 8, true, false},     // the same one through the scope: seen
      {{0, 10, -900}, 60, false, false},  // behind: the edge arrow's, not this
      {{900, 10, 0}, 60, false, false},   // off screen to the side: the same
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << row.dragon.z << " fov " << row.fovY);
    c.fovY = row.fovY;
    auto marks = farMarkers(c, w, h, row.zoomed, {row.dragon});
    ASSERT_EQ(marks.size(), row.marked ? 1u : 0u);
    if (!row.marked) continue;
    // The dragon is straight ahead at the camera's own height, so it projects to the middle of the
    // canvas.
    EXPECT_NEAR(marks[0].at.x, 640, 1);
    EXPECT_NEAR(marks[0].at.y, 360, 1);
    EXPECT_LT(marks[0].pixels, kFarPixels);
    EXPECT_EQ(farMarkerShapes(marks[0], h).size(), 16u) << "four open sides, outlined";
  }
}

TEST(FarMarker, MarkersKeepClearOfTheHudsCountersAndButtons) {
  const int w = 1280, h = 720;
  const std::vector<PixelBox> hud = {{20, 30, 220, 90}, {1110, 490, 1250, 630}};  // a counter, the fire button
  const Vec2 inside[] = {{100, 60}, {30, 40}, {1180, 560}, {1240, 620}, {215, 85}};
  for (Vec2 p : inside) {
    const Vec2 q = keepClear(p, 18, hud, w, h);
    // Checked against both boxes, because a point pushed out of one must not end up in the other.
    // With the margin of 18 the counter's box covers x 2 to 238 and y 12 to 108; a point exactly
    // on that border counts as clear.
    for (const PixelBox& b : hud)
      EXPECT_FALSE(q.x > b.x0 - 18 && q.x < b.x1 + 18 && q.y > b.y0 - 18 && q.y < b.y1 + 18)
          << p.x << "," << p.y << " -> " << q.x << "," << q.y;
    EXPECT_GE(q.x, 0);
    EXPECT_LE(q.x, w);
    EXPECT_GE(q.y, 0);
    EXPECT_LE(q.y, h);
  }
  const Vec2 clear = keepClear({640, 360}, 18, hud, w, h);
  EXPECT_TRUE(clear.x == 640 && clear.y == 360) << "what is clear stays";
}

TEST(EdgeMarker, CountsOnlyLivingShownDragonsAndFollowsTheSetting) {
  engine::Engine e;
  // Builds a dragon that passes every condition and returns its Health, so that each call below
  // can break just one of them.
  auto dragon = [&](const char* name, engine::Vec3 at) {
    auto* d = e.createObject(name);
    d->tag = "Enemy";
    d->transform().localPosition = at;
    d->addComponent<engine::Renderable>()->mesh = "dragon";
    return d->addComponent<kit::Health>();
  };
  dragon("alive", {10, 0, 0});
  dragon("dead", {20, 0, 0})->hp = 0;
  dragon("hidden", {30, 0, 0})->gameObject().setActive(false);
  dragon("unseen", {40, 0, 0})->gameObject().getComponent<engine::Renderable>()->visible = false;
  // Has neither the tag nor a Health, and another mesh: plain scenery must not draw the arrow.
  auto* scenery = e.createObject("rock");
  scenery->addComponent<engine::Renderable>()->mesh = "rock";
  const auto living = livingDragons(e);
  ASSERT_EQ(living.size(), 1u);
  // Every dragon stands at its own x, so this shows which one was kept and not only how many.
  EXPECT_FLOAT_EQ(living[0].x, 10);
  EXPECT_FLOAT_EQ(living[0].y, 3) << "aimed at the body's middle, above the feet";

  EXPECT_TRUE(edgeMarkerOn(e)) << "on by default";
  // The setting is read anew at each call, so a change takes effect without rebuilding anything.
  e.prefs().setInt(prefs_keys::EdgeMarker, 0);
  EXPECT_FALSE(edgeMarkerOn(e));
  e.prefs().setInt(prefs_keys::EdgeMarker, 1);
  EXPECT_TRUE(edgeMarkerOn(e));
}

TEST(Synth, HitAndKillCuesHaveVoicesOfTheirOwn) {
  EXPECT_EQ(recipeFor("hit_marker", 0, false).kind, VoiceKind::Tick);
  EXPECT_EQ(recipeFor("kill_confirm", 0, false).kind, VoiceKind::Chime);
  EXPECT_EQ(recipeFor("bullet_hit_flesh", 0.4f, false).kind, VoiceKind::Shot) << "the dragons' own hit sound stays";
  const SoundRecipe body = recipeFor("hit_marker", 0, false), head = recipeFor("hit_marker_head", 0, false);
  EXPECT_NE(sampleAt(body, 0.0003), sampleAt(head, 0.0003)) << "a head hit sounds higher";
  for (const SoundRecipe& r : {body, head, recipeFor("kill_confirm", 0, false)}) {
    float peak = 0;
    // Samples 2000 even steps from the start to just before the end of the sound, taking the
    // absolute value so that negative swings count too.
    for (int i = 0; i < 2000; ++i) peak = std::max(peak, std::fabs(sampleAt(r, r.length * i / 2000.0)));
    EXPECT_GT(peak, 0.1f);
    EXPECT_LE(peak, 1.0f);
    // Past its length a recipe must give exact silence, not a faint tail, hence the comparison
    // without a tolerance.
    EXPECT_EQ(sampleAt(r, r.length + 0.01), 0.0f);
  }
}

}  // namespace
}  // namespace frontend

// ---- What the scope shows is where the shot goes.

namespace frontend {
namespace {

TEST(ScopeView, TheScopesPictureSwaysWithTheGunsAimAndSteadiesWithHeldBreath) {
  engine::Engine e;
  e.registerScene("test", [](engine::Engine& en) { test::buildTestLevel(en); });
  e.loadSceneNow("test");
  e.runFrames(90);  // into the sway's wander
  auto* gun = e.findObjectOfType<kit::Gun>();
  auto* input = e.findObjectOfType<kit::PlayerInput>();
  ASSERT_TRUE(gun && input);
  gun->zoomIn();
  SceneFrameBuilder frames;
  // Builds the frame from the current state, checks that the camera looks along the gun's aim, and
  // returns how far in degrees that lies from the player's look. It does not step the engine.
  auto offAxis = [&] {
    const RenderFrame f = frames.build(e);
    // Normalized because the pitch below comes from asin(d.y), which needs a unit vector.
    const engine::Vec3 d = gun->aimDirection().normalized();
    EXPECT_NEAR(f.camera.yaw, std::atan2(d.x, d.z) * engine::kRad2Deg, 1e-3f)
        << "the picture's centre is the shot's line";
    EXPECT_NEAR(f.camera.pitch, std::asin(d.y) * engine::kRad2Deg, 1e-3f);
    return std::hypot(f.camera.yaw - input->horizontal(), f.camera.pitch - input->vertical());
  };
  const float wander = offAxis();
  EXPECT_GT(wander, 0.05f) << "zoomed, the aim wanders off the look";
  gun->setBreathHeld(true);
  // No frame has run since wander was measured, so the sway is at the same point and held breath
  // alone scales it. Stepping the engine in between would make the two values incomparable.
  EXPECT_NEAR(offAxis(), wander * gun->breathSteadiness, wander * 0.02f);
  gun->setBreathHeld(false);
  gun->zoomOut();
  const RenderFrame plain = frames.build(e);
  EXPECT_NEAR(plain.camera.yaw, input->horizontal(), 1e-3f) << "unzoomed the gun does not sway";
}

}  // namespace
}  // namespace frontend
