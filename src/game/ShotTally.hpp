#pragma once
// ShotTally: the player's shots of one level, for the result line of the level-complete
// panel: shots fired, shots that struck a dragon, head shots, accuracy and the time
// played. It reads the kit's feedback journal every frame and counts the shots fired
// while GameController's ISstart is set (the tutorial's scripted shot is fired with it
// clear), the time while the level is in play; `line` shows the figures so far.
//
//   line text   "Shots 7   Hits 5   Head shots 1   Accuracy 71%   Time 1:23"
#include <cstdint>
#include <string>

#include "engine/component.hpp"
#include "engine/ref.hpp"
#include "engine/ui.hpp"

class ShotTally : public engine::Behaviour<ShotTally> {
 public:
  engine::Ref<engine::Text> line;  // set in the scene (on the level-complete panel)

  int shots = 0, hits = 0, heads = 0;
  double seconds = 0;  // scaled time in play

  void lateUpdate() override;
  std::string text() const;

 private:
  uint64_t seen_ = 0;
  // The figures `line` last showed: the line is formatted again only when one of them
  // changes (every frame would be a string build a frame, headless runs included).
  struct Shown {
    const engine::Text* on = nullptr;
    int shots = -1, hits = -1, heads = -1, whole = -1;
    bool operator==(const Shown&) const = default;
  } shown_;
};
