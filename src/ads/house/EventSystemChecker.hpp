#pragma once
// EventSystemChecker: put beside the EventSystem of a template that may be
// copied into a scene that already has one. When enabled, if the loaded
// scenes hold more than one live EventSystem, it destroys its own object
// (with the template's event system on it). Main thread only.
#include "engine/component.hpp"

namespace ZelkPlugin {

class EventSystemChecker : public engine::Behaviour<EventSystemChecker> {
 public:
  void onEnable() override;
};

}  // namespace ZelkPlugin
