#pragma once
// ScrollReactSnap: the level list that snaps the button nearest the centre
// of the view into the centre.
//
//   start    distance gets one entry per button; bttnDistance = |x(bttn[1]) -
//            x(bttn[0])| of their anchored positions, truncated
//   update   distance[i] = |x(center) - x(bttn[i])| in canvas units; the
//            nearest button (the later one on a tie) is minButtonNum; unless
//            dragging, panel's anchored x moves toward -(bttnDistance ×
//            minButtonNum) by the fraction min(1, frame time × 10)
// StartDrag / EndingDrag are bound to the scroll view's drag events.
#include <vector>

#include "engine/component.hpp"
#include "engine/ref.hpp"
#include "engine/ui.hpp"

class ScrollReactSnap : public engine::Behaviour<ScrollReactSnap> {
 public:
  engine::Ref<engine::Rect> panel;                // the scrolled content
  std::vector<engine::Ref<engine::Button>> bttn;  // the list's buttons, in order; at least two
  engine::Ref<engine::Rect> center;               // marks the centre of the view
  std::vector<float> distance;                    // per button, refreshed every frame
  bool dragging = false;
  int bttnDistance = 0;  // spacing of the buttons
  int minButtonNum = 0;  // the button nearest the centre

  static void declareOperations(engine::Operations<ScrollReactSnap>& ops) {
    ops.add("StartDrag", &ScrollReactSnap::StartDrag);
    ops.add("EndingDrag", &ScrollReactSnap::EndingDrag);
  }

  void start() override;
  void update() override;

  void StartDrag() { dragging = true; }
  void EndingDrag() { dragging = false; }
};
