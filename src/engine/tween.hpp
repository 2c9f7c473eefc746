#pragma once
// Tweens: move one coordinate of an object's world position to a target over
// a time, then call a completion operation by name; and a smooth path through
// points for objects that fly a route.
//
//   Tween::moveY(obj, y, time, target, "op")   also moveX / moveZ / move(obj, axis, value, def)
//   ease(kind, t)                              the easing curves, t in 0..1 -> 0..1
//   pointOnPath(points, f) / putOnPath(obj, points, f)   Catmull-Rom through the points
//
// A tween is a Tween component added to the moved object. Defaults for what a
// call does not give (TweenDef): easing easeOutExpo, delay 0, world space,
// played once. It runs in the update step in scaled time from the frame after
// it was made (like any new component), so a 2 s tween made in frame N lands
// exactly on its target in the update step of frame N + 120 at 60 frames a
// second; the coordinate is set to the target itself at the end. Then the
// completion operation runs once, by name: on the given target component, or
// when none is given on every component of the moved object that has it (a
// missing receiver is logged). Then the Tween component removes itself. A new
// tween of the same axis on the same object replaces the running one, which
// never completes. Deactivating the object pauses the tween; destroying it
// drops it.
#include <string>
#include <vector>

#include "engine/component.hpp"
#include "engine/math.hpp"
#include "engine/ref.hpp"

namespace engine {

class GameObject;

enum class Ease { Linear, EaseOutExpo, EaseInOutSine };
float ease(Ease kind, float t);  // t clamped to 0..1; every curve maps 0 to 0 and 1 to 1

enum class Axis { X, Y, Z };

struct TweenDef {
  float time = 1;                         // seconds, scaled time
  float delay = 0;                        // seconds before it starts moving
  Ease easing = Ease::EaseOutExpo;        // the library's default curve
  Component* onCompleteTarget = nullptr;  // nullptr: the moved object's components
  std::string onComplete;                 // operation called by name at the end; empty: none
};

class Tween : public Behaviour<Tween> {
 public:
  static Tween* move(GameObject& object, Axis axis, float target, const TweenDef& def);
  static Tween* moveX(GameObject& o, float x, float time, Component* target = nullptr, std::string op = {});
  static Tween* moveY(GameObject& o, float y, float time, Component* target = nullptr, std::string op = {});
  static Tween* moveZ(GameObject& o, float z, float time, Component* target = nullptr, std::string op = {});

  Axis axis = Axis::Y;
  float to = 0;
  float time = 1;
  float delay = 0;
  Ease easing = Ease::EaseOutExpo;
  Ref<Component> completeTarget;
  bool targetGiven = false;  // a target was named (a target gone by then gets nothing)
  std::string completeOperation;

  bool finished() const { return finished_; }
  float progress() const;  // 0..1 of the time (after the delay)
  void stop();             // no completion; removes the component

  void update() override;

 private:
  bool begun_ = false;
  bool finished_ = false;
  float from_ = 0;
  double elapsed_ = 0;  // seconds since the first update, scaled
};

// The point at `fraction` (clamped to 0..1) of a Catmull-Rom spline through
// `points`, the ends extended by mirrored control points (2·p0 - p1 and
// 2·pn - pn-1); a closed route (first point equal to the last) wraps its
// controls instead, so it loops smoothly. Each span between two points takes
// an equal share of the fraction. No points: zero; one point: that point.
Vec3 pointOnPath(const std::vector<Vec3>& points, float fraction);
// A mover calling this every frame should keep its fraction in double and
// wrap it (fraction -= 1) before placing: 0.2 × (1/60) summed in float three
// hundred times stays below 1, so a float fraction reset after placing laps
// in 301 frames instead of 300 and is never placed on the first point.
void putOnPath(GameObject& object, const std::vector<Vec3>& points, float fraction);  // world position

}  // namespace engine
