/*
 * Animates one coordinate of an object's position and places objects along a spline. move()
 * retires unfinished tweens of the same axis and adds a configured component; update() then sums
 * scaled time, waits out the delay, reads the start and writes the eased value. At the end it
 * marks the tween finished and has the engine destroy it before calling the completion operation.
 * The path functions keep no state, so callers advance the fraction themselves.
 */
#include "engine/tween.hpp"

#include <algorithm>
#include <cmath>

#include "engine/engine.hpp"
#include "engine/log.hpp"

namespace engine {

namespace {
constexpr double kDoneEpsilon = 1e-6;  // seconds: float deltas summed to the time count as done

float get(Vec3 v, Axis a) { return a == Axis::X ? v.x : a == Axis::Y ? v.y : v.z; }
Vec3 with(Vec3 v, Axis a, float value) {
  (a == Axis::X ? v.x : a == Axis::Y ? v.y : v.z) = value;
  return v;
}
}  // namespace

float ease(Ease kind, float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  switch (kind) {
    case Ease::Linear:
      return t;
    case Ease::EaseOutExpo:
      // 1 - 2^(-10t), rescaled so that it ends exactly at 1.
      return t >= 1 ? 1.0f : (1.0f - std::exp2(-10.0f * t)) / (1.0f - std::exp2(-10.0f));
    case Ease::EaseInOutSine:
      return 0.5f * (1.0f - std::cos(kPi * t));
  }
  return t;
}

Tween* Tween::move(GameObject& object, Axis axis, float target, const TweenDef& def) {
  for (auto* old : object.getComponents<Tween>())
    if (old->axis == axis && !old->finished_) old->stop();
  return object.addComponentWith<Tween>([&](Tween& t) {
    t.axis = axis;
    t.to = target;
    t.time = std::max(0.0f, def.time);
    t.delay = std::max(0.0f, def.delay);
    t.easing = def.easing;
    t.completeTarget = def.onCompleteTarget;
    // Kept apart from the reference so update() can tell a target that has gone from one never
    // named.
    t.targetGiven = def.onCompleteTarget != nullptr;
    t.completeOperation = def.onComplete;
  });
}

Tween* Tween::moveX(GameObject& o, float x, float time, Component* target, std::string op) {
  return move(o, Axis::X, x, TweenDef{.time = time, .onCompleteTarget = target, .onComplete = std::move(op)});
}
Tween* Tween::moveY(GameObject& o, float y, float time, Component* target, std::string op) {
  return move(o, Axis::Y, y, TweenDef{.time = time, .onCompleteTarget = target, .onComplete = std::move(op)});
}
Tween* Tween::moveZ(GameObject& o, float z, float time, Component* target, std::string op) {
  return move(o, Axis::Z, z, TweenDef{.time = time, .onCompleteTarget = target, .onComplete = std::move(op)});
}

// Fraction of time before easing: delay 1, time 2 and elapsed 1.5 give 0.25. The zero-time test
// also guards the division.
float Tween::progress() const {
  if (finished_) return 1;
  const double moving = elapsed_ - delay;
  if (moving <= 0) return 0;
  if (time <= 0) return 1;
  return static_cast<float>(std::min(1.0, moving / time));
}

void Tween::stop() {
  finished_ = true;
  engine().destroy(this);
}

void Tween::update() {
  if (finished_) return;
  elapsed_ += engine().time().deltaTime;
  if (elapsed_ + kDoneEpsilon < delay) return;
  Transform& t = transform();
  if (!begun_) {  // the start value is read when the motion starts, after the delay
    begun_ = true;
    from_ = get(t.position(), axis);
  }
  // With time 2 and no delay, a sum of 1.9999995 already counts as done, sparing an extra frame.
  const bool done = elapsed_ - delay + kDoneEpsilon >= time;
  const float value = done ? to : from_ + (to - from_) * ease(easing, progress());
  // The other two coordinates are reread each frame, so tweens on different axes can run together.
  t.setPosition(with(t.position(), axis, value));
  if (!done) return;
  // Set before the operation runs, so an operation that starts a new tween on this axis does not
  // stop this one again.
  finished_ = true;
  engine().destroy(this);
  if (completeOperation.empty()) return;
  if (targetGiven) {
    if (Component* c = completeTarget.get()) c->callOperation(completeOperation);
    return;  // a target that is gone gets nothing
  }
  bool received = false;
  const auto components = gameObject().components();
  for (auto& c : components)
    if (c.get() != this && !c->isDestroyed() && c->hasOperation(completeOperation)) {
      c->callOperation(completeOperation);
      received = true;
    }
  if (!received)
    log().warning("Tween on '" + name() + "': no component of the object has the completion operation '" +
                  completeOperation + "'; give the tween a completion target");
}

// ---- paths ----------------------------------------------------------------------

Vec3 pointOnPath(const std::vector<Vec3>& points, float fraction) {
  const size_t n = points.size();
  if (n == 0) return {};
  if (n == 1) return points[0];
  std::vector<Vec3> c;  // controls: one before and one after the points
  c.reserve(n + 2);
  // A closed route skips its repeated point: A B C A takes C before the first A and B after the
  // last.
  const bool closed = n > 2 && points.front() == points.back();
  c.push_back(closed ? points[n - 2] : points[0] * 2.0f - points[1]);
  c.insert(c.end(), points.begin(), points.end());
  c.push_back(closed ? points[1] : points[n - 1] * 2.0f - points[n - 2]);

  const size_t spans = n - 1;
  const float f = std::clamp(fraction, 0.0f, 1.0f) * static_cast<float>(spans);
  // Five points make 4 spans: fraction 0.625 gives f 2.5, so span 2 at u 0.5. Fraction 1 gives f
  // 4, held to span 3 with u 1; without the limit, c[i + 3] would read past the end.
  const size_t i = std::min(static_cast<size_t>(std::floor(f)), spans - 1);
  const float u = f - static_cast<float>(i);
  const Vec3 a = c[i], b = c[i + 1], d = c[i + 2], e = c[i + 3];
  // Uniform Catmull-Rom between b and d.
  return 0.5f * ((-1.0f * a + 3.0f * b - 3.0f * d + e) * (u * u * u) + (2.0f * a - 5.0f * b + 4.0f * d - e) * (u * u) +
                 (-1.0f * a + d) * u + 2.0f * b);
}

void putOnPath(GameObject& object, const std::vector<Vec3>& points, float fraction) {
  // Without this return the object would jump to the zero point that pointOnPath() gives for an
  // empty list.
  if (points.empty()) {
    log().warning("putOnPath: '" + object.name + "' was given no points; it stays where it is");
    return;
  }
  object.transform().setPosition(pointOnPath(points, fraction));
}

}  // namespace engine
