#pragma once
// NoVideoAlertDialogManager: the OK button of the "no video available" dialog.
//
//   okButtonClicked   destroys the dialog: the topmost parent of this object
#include <string>

#include "engine/component.hpp"
#include "engine/ref.hpp"
#include "engine/ui.hpp"

class NoVideoAlertDialogManager : public engine::Behaviour<NoVideoAlertDialogManager> {
 public:
  static inline std::string description = "No video available right now. Please try again later.";
  engine::Ref<engine::Text> descriptionLabel;  // the dialog's text, laid out in the scene

  static void declareOperations(engine::Operations<NoVideoAlertDialogManager>& ops) {
    ops.add("okButtonClicked", &NoVideoAlertDialogManager::okButtonClicked);
  }

  void okButtonClicked();
};
