#pragma once
// The dragons' one source of chance: the flying dragons' fly-or-attack coin
// and the ground dragons' wander picks. A single generator for the run (one per
// engine, so engines side by side draw their own),
// seeded from a settable seed, so a headless bot replays the same hunt.
//
//   setDragonRandomSeed(s)   restarts the sequence from `s` (tests, --seed)
//   dragonRandomSeed()       the seed the sequence last started from (default 1)
//   dragonRandom()           the generator itself (NavMesh sampling takes one)
//   dragonCoin()             0 or 1 with equal chance
// Main thread only, like every scene component that draws from it.
#include <cstdint>
#include <random>

void setDragonRandomSeed(std::uint32_t seed);
std::uint32_t dragonRandomSeed();
std::mt19937& dragonRandom();
int dragonCoin();
