#pragma once
// NavPoint: a plain world-space point or direction (x east, y up, z north)
// used by the terrain and navigation layer. Kept apart from the engine's
// math types so this layer has no dependency on them; convert at the scene
// boundary.
#include <cmath>

namespace engine {

struct NavPoint {
  float x = 0, y = 0, z = 0;
};

inline NavPoint operator+(NavPoint a, NavPoint b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline NavPoint operator-(NavPoint a, NavPoint b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline NavPoint operator*(NavPoint a, float s) { return {a.x * s, a.y * s, a.z * s}; }
inline bool operator==(NavPoint a, NavPoint b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

inline float length(NavPoint a) { return std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z); }
inline float distance(NavPoint a, NavPoint b) { return length(a - b); }
inline float distanceXZ(NavPoint a, NavPoint b) { return std::hypot(a.x - b.x, a.z - b.z); }

}  // namespace engine
