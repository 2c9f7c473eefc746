/*
 * Builds the waits that routines co_await, hands each one to the current engine when the routine
 * suspends, and lets a handle query or stop a started routine.
 */
#include "engine/routine.hpp"

#include <exception>
#include <string>

#include "engine/engine.hpp"
#include "engine/log.hpp"
#include "engine/routine_state.hpp"

namespace engine {

void Routine::promise_type::unhandled_exception() {
  try {
    // Rethrows the exception in flight so that its type can select the handler.
    throw;
  } catch (const std::exception& e) {
    log().error(std::string("routine failed: ") + e.what());
  } catch (...) {
    log().error("routine failed with an unknown exception");
  }
}

void WaitAwaiter::await_suspend(Routine::Handle h) {
  Engine* e = Engine::current();
  if (e) e->registerWait(h, std::move(wait));
}

WaitAwaiter nextFrame() { return {Wait{WaitKind::NextFrame, 0, {}}}; }
WaitAwaiter seconds(double s) {
  Engine* e = Engine::current();
  // The deadline is absolute: at time 12.5, seconds(2) stores 14.5.
  return {Wait{WaitKind::Seconds, (e ? e->time().time : 0) + s, {}}};
}
WaitAwaiter realSeconds(double s) {
  Engine* e = Engine::current();
  return {Wait{WaitKind::RealSeconds, (e ? e->time().realTime : 0) + s, {}}};
}
WaitAwaiter endOfFrame() { return {Wait{WaitKind::EndOfFrame, 0, {}}}; }
WaitAwaiter until(std::function<bool()> predicate) { return {Wait{WaitKind::Until, 0, std::move(predicate)}}; }

bool RoutineHandle::running() const {
  auto s = state_.lock();
  return s && !s->finished && !s->stopped;
}

void RoutineHandle::stop() {
  auto s = state_.lock();
  if (!s || s->finished) return;
  s->stopped = true;
  // A routine that stops itself is still executing in its frame, so here it is only marked
  // stopped.
  if (!s->running) s->destroyFrame();
}

}  // namespace engine
