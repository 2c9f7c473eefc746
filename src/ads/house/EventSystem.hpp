#pragma once
// EventSystem: marks the object that routes pointer input to the UI widgets
// of a scene or template. The engine's UI layer keeps its widgets as plain
// models and has no such object of its own, so the house-ad templates carry
// this marker, and EventSystemChecker makes sure only one is live at a time.
#include "engine/component.hpp"

namespace ZelkPlugin {

class EventSystem : public engine::Behaviour<EventSystem> {};

}  // namespace ZelkPlugin
