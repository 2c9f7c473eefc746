// Small vector, quaternion and matrix maths for the renderer.
//
// World convention (the same as the scene's): left-handed, X right, Y up, Z forward.
// Vectors and quaternions are the engine's (one set of types); look angles follow
// its one convention: a yaw of +90 degrees turns from +Z towards +X (to the right),
// pitch is positive upward.
// Matrices are column-major (m[column * 4 + row]), as OpenGL expects.
#pragma once

#include <array>
#include <cmath>

#include "engine/math.hpp"

namespace frontend {

// The engine's types (engine/math.hpp, the one header of ours the renderer uses),
// with the few spellings the renderer's code reads best in.
using engine::kPi;
using Vec2 = engine::Vec2;
using Vec3 = engine::Vec3;
using Quat = engine::Quat;
inline constexpr float degToRad(float d) { return d * engine::kDeg2Rad; }
inline constexpr Vec3 mul(Vec3 a, Vec3 b) { return engine::scale(a, b); }
inline float length(Vec3 a) { return a.length(); }
// Unit length; a zero vector reads as up (a normal that cannot be worked out).
inline Vec3 normalize(Vec3 a) {
  const float l = a.length();
  return l > 1e-12f ? a * (1.0f / l) : Vec3{0, 1, 0};
}

struct Vec4 {
  float x = 0, y = 0, z = 0, w = 0;
};

inline Quat quatAxisAngle(Vec3 axis, float radians) { return Quat::angleAxis(radians * engine::kRad2Deg, axis); }
inline Vec3 rotate(Quat q, Vec3 v) { return q.rotate(v); }
// The look convention (engine::Quat::fromYawPitchRoll): yaw right, pitch up, roll
// lowering the right side. Degrees.
inline Quat quatFromYawPitchRoll(float yawDeg, float pitchDeg, float rollDeg) {
  return Quat::fromYawPitchRoll(yawDeg, pitchDeg, rollDeg);
}

struct Mat4 {
  std::array<float, 16> m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  float& at(int row, int col) { return m[col * 4 + row]; }
  float at(int row, int col) const { return m[col * 4 + row]; }
};

Mat4 operator*(const Mat4& a, const Mat4& b);
Vec4 operator*(const Mat4& a, Vec4 v);
Vec3 transformPoint(const Mat4& a, Vec3 p);
// Translation * rotation * scale, the usual model matrix.
Mat4 composeTrs(Vec3 position, Quat rotation, Vec3 scale);
Mat4 translation(Vec3 t);
// OpenGL clip-space projection of a camera looking down its view-space -Z.
Mat4 perspective(float fovYDeg, float aspect, float nearZ, float farZ);

// The camera's basis in world space, from yaw and pitch in degrees.
struct CameraBasis {
  Vec3 forward, right, up;
};
CameraBasis cameraBasis(float yawDeg, float pitchDeg);
// World -> OpenGL view space (right-handed, looking down -Z). The world is left-handed,
// so this matrix has determinant -1: it also converts handedness.
Mat4 viewMatrix(Vec3 eye, float yawDeg, float pitchDeg);

}  // namespace frontend
