#pragma once
// Timed routines: C++20 coroutines owned by a component.
//
//   engine::Routine countdown(Foo* self) {
//     co_await engine::realSeconds(0.1f);   // real time, runs while paused
//     co_await engine::nextFrame();
//   }
//   auto h = component.startRoutine(countdown(this));
//
// A Routine is lazy and must be handed to Component::startRoutine, which runs
// it at once up to its first wait. Each wait promises "no earlier than":
// nextFrame(), seconds(s) (scaled time), realSeconds(s), until(pred) resume in
// the routine step of a later frame, never in the step or frame that
// registered them (a wait of zero seconds means the next frame);
// endOfFrame() resumes in the end-of-frame step, of this frame if that step
// has not begun yet. Stopping a routine (its handle, stopAllRoutines, or
// deactivating or destroying its object) destroys it without resuming it.
#include <coroutine>
#include <functional>
#include <memory>
#include <type_traits>

namespace engine {

enum class WaitKind { None, NextFrame, Seconds, RealSeconds, EndOfFrame, Until };

struct Wait {
  WaitKind kind = WaitKind::None;
  double until = 0;                 // deadline in the clock of `kind`
  std::function<bool()> predicate;  // WaitKind::Until
};

class [[nodiscard]] Routine {
 public:
  struct promise_type {
    Wait wait;
    uint64_t registeredFrame = 0;
    int registeredStep = 0;
    Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception();  // logs the error; the routine ends
  };
  using Handle = std::coroutine_handle<promise_type>;

  Routine(Routine&& o) noexcept : h_(o.h_) { o.h_ = nullptr; }
  Routine(const Routine&) = delete;
  ~Routine() {
    if (h_) h_.destroy();
  }
  Handle release() {
    auto h = h_;
    h_ = nullptr;
    return h;
  }

 private:
  explicit Routine(Handle h) : h_(h) {}
  Handle h_;
};

// The awaitable every wait returns.
struct WaitAwaiter {
  Wait wait;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h);
  void await_resume() const noexcept {}
};

WaitAwaiter nextFrame();
WaitAwaiter seconds(double s);      // scaled time: stands still while the time scale is 0
WaitAwaiter realSeconds(double s);  // real time
WaitAwaiter endOfFrame();
WaitAwaiter until(std::function<bool()> predicate);

// A predicate written inline in the co_await expression must capture only
// trivially destructible values (pointers, numbers): g++ 12 destroys the
// temporaries of a co_await expression twice, so a captured shared_ptr or
// string would be released one time too many. Build such a predicate in a
// named local (or as a std::function) first.
template <class F>
requires(!std::is_same_v<std::remove_cvref_t<F>, std::function<bool()>>) WaitAwaiter until(F&& predicate) {
  static_assert(std::is_lvalue_reference_v<F> || std::is_trivially_destructible_v<std::remove_cvref_t<F>>,
                "until(): this predicate captures values with destructors; build it in a named local first "
                "(g++ 12 destroys co_await temporaries twice)");
  return until(std::function<bool()>(std::forward<F>(predicate)));
}

struct RoutineState;

// Refers to a started routine; empty once it finished or was stopped.
class RoutineHandle {
 public:
  RoutineHandle() = default;
  explicit RoutineHandle(std::weak_ptr<RoutineState> s) : state_(std::move(s)) {}
  bool running() const;
  void stop();

 private:
  std::weak_ptr<RoutineState> state_;
};

}  // namespace engine
