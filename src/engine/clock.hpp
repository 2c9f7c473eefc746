#pragma once
// Frame clocks. The engine asks its clock for the real time elapsed since the
// previous frame; tests and headless runs use a ManualClock with a fixed step,
// so that every delay can be asserted to the frame.
#include <chrono>

namespace engine {

class Clock {
 public:
  virtual ~Clock() = default;
  virtual double nextDelta() = 0;  // real seconds since the previous call (first call: one step)
};

class ManualClock : public Clock {
 public:
  explicit ManualClock(double step = 1.0 / 60.0) : step_(step) {}
  double nextDelta() override { return step_; }
  void setStep(double step) { step_ = step; }
  double step() const { return step_; }

 private:
  double step_;
};

class RealClock : public Clock {
 public:
  double nextDelta() override;
  void setMaxDelta(double s) { maxDelta_ = s; }  // a long stall counts as this much
 private:
  std::chrono::steady_clock::time_point last_{};
  bool started_ = false;
  double maxDelta_ = 0.1;
};

// The frame's times, read by components through Engine::time().
struct Time {
  double time = 0;      // scaled seconds since start
  double realTime = 0;  // real seconds since start
  float deltaTime = 0;  // scaled delta of this frame
  float unscaledDeltaTime = 0;
  float timeScale = 1;
  uint64_t frameCount = 0;  // 1 in the first frame
};

}  // namespace engine
