#include "game/SwipeMarks.hpp"

#include "engine/game_object.hpp"

void SwipeMarks::done(const engine::Animator& a, bool out[4]) {
  out[0] = a.getBool("drag_right");
  out[1] = a.getBool("drag_up");
  out[2] = a.getBool("drag_down");
  out[3] = false;  // the last look ends the step, and the marks go with it
}

void SwipeMarks::lateUpdate() {
  engine::Animator* a = hand.get();
  if (!a) return;
  bool d[4];
  done(*a, d);
  // Next: left first; after it right (up also passes); after up, down.
  int next = !d[0] ? 0 : d[2] ? 3 : !d[1] ? 1 : 2;
  for (int i = 0; i < 4; ++i)
    if (engine::Image* img = marks[i].get()) img->color = d[i] ? kDone : i == next ? kNext : kToDo;
}
