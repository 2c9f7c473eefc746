#pragma once
// TestingLiscenseChecker: the debug-code gate. Its object stays visible only
// while the saved player name equals the debug code (debugCode()).
//
//   onEnable   "player_name" (default "You") differs from the code: the
//              object is deactivated
#include "engine/component.hpp"

class TestingLiscenseChecker : public engine::Behaviour<TestingLiscenseChecker> {
 public:
  void onEnable() override;
};
