#pragma once
// The 30 levels: land (terrain and sky), vantage point, dragons to kill and
// the level's rule. A rule value present switches its flag on; an absent one
// leaves the controller's field as the scene holds it (off, zero).
#include <array>
#include <optional>

struct LevelRow {
  int level;                                 // 1..30; 1 is the tutorial
  int land;                                  // index of Terrains and Skies (0 grass, 1 desert, 2 snow)
  int position;                              // index of PlayerPosition (0..5)
  int enemiesNum;                            // dragons to kill
  std::optional<int> attackingEnemies;       // how many of the first dragons chase the player
  std::optional<float> time;                 // seconds of the time limit
  std::optional<int> spearCount;             // spears for the level
  std::optional<float> fireLevelMultiplier;  // fire meter rise per second, fraction of full (0.01: 100 s)
};

inline constexpr std::optional<int> kNo{};
inline constexpr std::optional<float> kNoF{};

inline const std::array<LevelRow, 30> kLevelTable = {{
    {1, 1, 0, 3, kNo, kNoF, kNo, kNoF},   {2, 1, 1, 4, kNo, kNoF, kNo, kNoF},   {3, 2, 2, 4, kNo, 150.f, kNo, kNoF},
    {4, 0, 3, 5, kNo, kNoF, kNo, kNoF},   {5, 0, 4, 1, 1, kNoF, kNo, kNoF},     {6, 0, 5, 7, kNo, kNoF, 5, kNoF},
    {7, 0, 0, 8, kNo, 160.f, 8, kNoF},    {8, 1, 0, 3, 3, kNoF, kNo, kNoF},     {9, 1, 1, 3, kNo, kNoF, 5, kNoF},
    {10, 0, 2, 4, kNo, kNoF, 7, kNoF},    {11, 2, 3, 2, kNo, kNoF, 5, kNoF},    {12, 1, 4, 6, kNo, 160.f, 8, kNoF},
    {13, 0, 5, 7, kNo, kNoF, 8, 0.01f},   {14, 1, 0, 2, kNo, 160.f, kNo, kNoF}, {15, 0, 0, 2, kNo, 60.f, 4, kNoF},
    {16, 1, 1, 2, kNo, 90.f, 3, kNoF},    {17, 1, 2, 4, kNo, kNoF, 3, 0.01f},   {18, 2, 3, 5, 3, 150.f, 3, kNoF},
    {19, 1, 4, 6, kNo, kNoF, kNo, 0.01f}, {20, 0, 5, 7, 3, 160.f, kNo, kNoF},   {21, 2, 0, 8, 3, 160.f, kNo, kNoF},
    {22, 0, 0, 2, kNo, kNoF, 2, 0.01f},   {23, 1, 1, 5, kNo, 160.f, 3, kNoF},   {24, 2, 2, 2, 1, kNoF, kNo, 0.01f},
    {25, 1, 3, 5, 3, 160.f, kNo, kNoF},   {26, 2, 4, 6, kNo, kNoF, 6, 0.01f},   {27, 1, 5, 7, kNo, 160.f, 4, kNoF},
    {28, 0, 2, 7, kNo, 160.f, 4, kNoF},   {29, 0, 3, 4, kNo, kNoF, 5, 0.01f},   {30, 1, 5, 8, kNo, 160.f, 8, kNoF},
}};

// The row of `level`, nullptr outside 1..30 (no key saved, or past the last level).
inline const LevelRow* levelRow(int level) {
  return level >= 1 && level <= static_cast<int>(kLevelTable.size()) ? &kLevelTable[static_cast<size_t>(level - 1)]
                                                                     : nullptr;
}
