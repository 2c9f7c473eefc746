#pragma once
// SwipeMarks: the swipe step's four looks (left, right, up, down) as marks that fill as
// each is done, read from the animated hand's "drag_*" bools, which the step sets as
// each look test passes (left done: "drag_right"; right done: "drag_up"; up done:
// "drag_down"; down ends the step). A mark to do is dark, a done one green, and the
// one the step waits for next is outlined gold (Image colour only; the words stay).
#include "engine/animation.hpp"
#include "engine/component.hpp"
#include "engine/ref.hpp"
#include "engine/ui.hpp"

class SwipeMarks : public engine::Behaviour<SwipeMarks> {
 public:
  engine::Ref<engine::Animator> hand;   // set in the scene
  engine::Ref<engine::Image> marks[4];  // left, right, up, down; set in the scene

  static constexpr engine::Color kToDo{0.12f, 0.12f, 0.14f, 0.85f};
  static constexpr engine::Color kNext{0.85f, 0.6f, 0.1f, 0.95f};
  static constexpr engine::Color kDone{0.2f, 0.62f, 0.3f, 0.95f};

  // Which of the four looks are done, from the hand's bools.
  static void done(const engine::Animator& hand, bool out[4]);
  void lateUpdate() override;
};
