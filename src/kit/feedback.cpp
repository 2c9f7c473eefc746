/*
 * Keeps one bounded event journal per engine and gives readers copies of the entries newer than
 * their last number. The registry holds weak pointers only; the owning pointer sits in a physics
 * step that does nothing else, so a journal ends with that step. Shots and damage share one
 * counter but not a queue, so numbers within one kind can skip.
 */
#include "kit/feedback.hpp"

#include <map>
#include <memory>

#include "engine/engine.hpp"

namespace kit {

namespace {
std::map<engine::Engine*, std::weak_ptr<Feedback>>& registry() {
  static std::map<engine::Engine*, std::weak_ptr<Feedback>> r;
  return r;
}

template <class E>
std::vector<E> since(const std::deque<E>& q, uint64_t seq) {
  std::vector<E> out;
  for (const E& e : q)
    if (e.seq > seq) out.push_back(e);
  return out;
}
}  // namespace

Feedback* Feedback::find(engine::Engine& engine) {
  auto it = registry().find(&engine);
  // An entry whose run is over locks to null, so it reads as no journal.
  return it == registry().end() ? nullptr : it->second.lock().get();
}

Feedback& Feedback::of(engine::Engine& engine) {
  if (auto* f = find(engine)) return *f;
  auto& r = registry();
  std::erase_if(r, [](const auto& kv) { return kv.second.expired(); });
  auto f = std::make_shared<Feedback>();
  r[&engine] = f;
  // Owned by a physics step registered for the run: it lives as long as the engine's run does.
  engine.addPhysicsStep([f](float) {}, /*forTheRun=*/true);
  return *f;
}

uint64_t Feedback::shot(ShotEvent e) {
  // Numbers start at 1, so a reader that begins with 0 gets everything still held.
  e.seq = ++seq_;
  shots_.push_back(e);
  while (shots_.size() > capacity) shots_.pop_front();
  return e.seq;
}

uint64_t Feedback::damage(DamageEvent e) {
  e.seq = ++seq_;
  damage_.push_back(e);
  while (damage_.size() > capacity) damage_.pop_front();
  return e.seq;
}

std::vector<ShotEvent> Feedback::shotsSince(uint64_t seq) const { return since(shots_, seq); }
std::vector<DamageEvent> Feedback::damageSince(uint64_t seq) const { return since(damage_, seq); }

}  // namespace kit
