#include "game/DragonRandom.hpp"

namespace {
std::uint32_t gSeed = 1;

std::mt19937& generator() {
  static std::mt19937 rng(gSeed);
  return rng;
}
}  // namespace

void setDragonRandomSeed(std::uint32_t seed) {
  gSeed = seed;
  generator().seed(seed);
}

std::uint32_t dragonRandomSeed() { return gSeed; }

std::mt19937& dragonRandom() { return generator(); }

int dragonCoin() {
  // A distribution object per draw: its state never outlives the call, so
  // the sequence depends on the generator alone.
  std::uniform_int_distribution<int> coin(0, 1);
  return coin(generator());
}
