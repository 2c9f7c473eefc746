// Small vector, quaternion and matrix maths for the renderer.
//
// World convention (the same as the scene's): left-handed, X right, Y up, Z forward.
// A yaw of +90 degrees turns from +Z towards +X (to the right); pitch is positive upward.
// Matrices are column-major (m[column * 4 + row]), as OpenGL expects.
#pragma once

#include <array>
#include <cmath>

namespace frontend {

inline constexpr float kPi = 3.14159265358979f;
inline constexpr float degToRad(float d) { return d * (kPi / 180.0f); }

struct Vec2 {
    float x = 0, y = 0;
};

struct Vec3 {
    float x = 0, y = 0, z = 0;
};

inline constexpr Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline constexpr Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline constexpr Vec3 operator-(Vec3 a) { return {-a.x, -a.y, -a.z}; }
inline constexpr Vec3 operator*(Vec3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
inline constexpr Vec3 operator*(float s, Vec3 a) { return a * s; }
inline constexpr Vec3 mul(Vec3 a, Vec3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
inline constexpr float dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline constexpr Vec3 cross(Vec3 a, Vec3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline float length(Vec3 a) { return std::sqrt(dot(a, a)); }
inline Vec3 normalize(Vec3 a) {
    float l = length(a);
    return l > 1e-12f ? a * (1.0f / l) : Vec3{0, 1, 0};
}
inline constexpr Vec3 lerp(Vec3 a, Vec3 b, float t) { return a + (b - a) * t; }

struct Vec4 {
    float x = 0, y = 0, z = 0, w = 0;
};

// Unit quaternion; rotates vectors by q * v * q^-1.
struct Quat {
    float x = 0, y = 0, z = 0, w = 1;
};

Quat quatAxisAngle(Vec3 axis, float radians);
Quat operator*(Quat a, Quat b);
Vec3 rotate(Quat q, Vec3 v);
// Yaw about Y, pitch about X (positive nose up), roll about Z (positive rolls the
// right side down); applied roll first, then pitch, then yaw. Degrees.
Quat quatFromYawPitchRoll(float yawDeg, float pitchDeg, float rollDeg);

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
