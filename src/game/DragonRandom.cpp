#include "game/DragonRandom.hpp"

#include "engine/engine_slots.hpp"

namespace {
struct Chance {
  std::uint32_t seed = 1;
  std::mt19937 rng{1};
};
engine::PerEngine<Chance> chance;  // each engine's run draws its own sequence

std::mt19937& generator() { return chance->rng; }
}  // namespace

void setDragonRandomSeed(std::uint32_t seed) {
  chance->seed = seed;
  generator().seed(seed);
}

std::uint32_t dragonRandomSeed() { return chance->seed; }

std::mt19937& dragonRandom() { return generator(); }

int dragonCoin() {
  // A distribution object per draw: its state never outlives the call, so
  // the sequence depends on the generator alone.
  std::uniform_int_distribution<int> coin(0, 1);
  return coin(generator());
}
