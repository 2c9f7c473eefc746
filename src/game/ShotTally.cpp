/*
 * Drains new journal shots into the counters, adds play time, then rewrites the line when a figure
 * has changed; seen_ carries the reading position between frames.
 */
#include "game/ShotTally.hpp"

#include <cstdio>

#include "engine/engine.hpp"
#include "engine/game_object.hpp"
#include "game/GameController.hpp"
#include "kit/feedback.hpp"

void ShotTally::lateUpdate() {
  GameController* gc = GameController::Instance.get();
  const kit::Feedback* journal = kit::Feedback::find(engine());
  if (!gc || !journal) return;
  const bool playing = gc->ISstart && !gc->IsEnd && !gc->isGameOverCalled;
  for (const kit::ShotEvent& s : journal->shotsSince(seen_)) {
    // Advance before the skip below, so a tutorial shot is not read again and counted once play
    // starts.
    seen_ = s.seq;
    if (!gc->ISstart) continue;  // the tutorial's scripted shot (its steps clear ISstart)
    ++shots;
    if (s.hits > 0) ++hits;
    if (s.head) ++heads;
  }
  if (playing) seconds += engine().time().deltaTime;
  engine::Text* t = line.get();
  if (!t) return;
  const Shown now{t, shots, hits, heads, static_cast<int>(seconds)};
  if (now == shown_ && !t->text.empty()) return;
  shown_ = now;
  t->text = text();
}

std::string ShotTally::text() const {
  // Adding half of shots rounds to the nearest percent: 2 hits of 3 give 201 / 3 = 67.
  const int accuracy = shots > 0 ? (hits * 100 + shots / 2) / shots : 0;
  const int whole = static_cast<int>(seconds);
  char b[128];
  std::snprintf(b, sizeof b, "Shots %d   Hits %d   Head shots %d   Accuracy %d%%   Time %d:%02d", shots, hits, heads,
                accuracy, whole / 60, whole % 60);
  return b;
}
