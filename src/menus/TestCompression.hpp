#pragma once
// TestCompression: takes no part in the game.
#include "engine/component.hpp"

class TestCompression : public engine::Behaviour<TestCompression> {
 public:
  void start() override;
  void update() override;
};
