#pragma once
// FireDetector: sits on a fire object's trigger collider and notices the
// player walking into the fire. Nothing is done with it yet: the check is
// the hook a burn effect would hang on.
#include "engine/component.hpp"

class FireDetector : public engine::Behaviour<FireDetector> {
 public:
  void onTriggerEnter(engine::Collider& other) override;
};
