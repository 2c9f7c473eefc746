#pragma once
// StartScene: marks the start scene; it has no fields and no behaviour.
#include "engine/component.hpp"

class StartScene : public engine::Behaviour<StartScene> {
 public:
  void start() override;
};
