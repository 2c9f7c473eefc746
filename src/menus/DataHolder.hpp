#pragma once
// DataHolder: a run-long object reachable through DataHolder::Instance().
//
//   awake   marks its object to survive scene loads; becomes the instance
#include "engine/component.hpp"
#include "engine/engine_slots.hpp"
#include "engine/ref.hpp"

class DataHolder : public engine::Behaviour<DataHolder> {
 public:
  // The instance recorded when the last DataHolder was created; null once it is destroyed.
  static DataHolder* Instance() { return instance_.get(); }

  void awake() override;

 private:
  static inline engine::EngineRef<DataHolder> instance_;
};
