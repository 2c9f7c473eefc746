/*
 * Implements the matrix products and the model, view and projection matrices. A point passes
 * through composeTrs, viewMatrix and perspective in that order, so the product is written
 * projection * view * model.
 */
#include "frontend/render/math.hpp"

namespace frontend {

Mat4 operator*(const Mat4& a, const Mat4& b) {
  Mat4 r;
  for (int c = 0; c < 4; ++c)
    for (int row = 0; row < 4; ++row) {
      float s = 0;
      for (int k = 0; k < 4; ++k) s += a.at(row, k) * b.at(k, c);
      r.at(row, c) = s;
    }
  return r;
}

Vec4 operator*(const Mat4& a, Vec4 v) {
  float in[4] = {v.x, v.y, v.z, v.w};
  float out[4];
  for (int row = 0; row < 4; ++row)
    out[row] = a.at(row, 0) * in[0] + a.at(row, 1) * in[1] + a.at(row, 2) * in[2] + a.at(row, 3) * in[3];
  return {out[0], out[1], out[2], out[3]};
}

// Drops w without dividing, so it suits affine matrices and not a projection.
Vec3 transformPoint(const Mat4& a, Vec3 p) {
  Vec4 r = a * Vec4{p.x, p.y, p.z, 1};
  return {r.x, r.y, r.z};
}

Mat4 composeTrs(Vec3 position, Quat q, Vec3 scale) {
  Vec3 cx = rotate(q, {scale.x, 0, 0});
  Vec3 cy = rotate(q, {0, scale.y, 0});
  Vec3 cz = rotate(q, {0, 0, scale.z});
  Mat4 r;
  r.m = {cx.x, cx.y, cx.z, 0, cy.x, cy.y, cy.z, 0, cz.x, cz.y, cz.z, 0, position.x, position.y, position.z, 1};
  return r;
}

Mat4 translation(Vec3 t) {
  Mat4 r;
  r.at(0, 3) = t.x;
  r.at(1, 3) = t.y;
  r.at(2, 3) = t.z;
  return r;
}

Mat4 perspective(float fovYDeg, float aspect, float nearZ, float farZ) {
  float f = 1.0f / std::tan(degToRad(fovYDeg) * 0.5f);
  Mat4 r;
  // Clears the identity's diagonal; a 1 left at (3, 3) would spoil w = -z.
  r.m = {};
  r.at(0, 0) = f / aspect;
  r.at(1, 1) = f;
  // Maps near to -1 and far to 1 after the divide. Near 1 and far 3 give -2 here and -3 below: z =
  // -1 yields -1 / 1, z = -3 yields 3 / 3.
  r.at(2, 2) = (farZ + nearZ) / (nearZ - farZ);
  r.at(2, 3) = 2.0f * farZ * nearZ / (nearZ - farZ);
  r.at(3, 2) = -1.0f;
  return r;
}

CameraBasis cameraBasis(float yawDeg, float pitchDeg) {
  float y = degToRad(yawDeg), p = degToRad(pitchDeg);
  Vec3 forward{std::sin(y) * std::cos(p), std::sin(p), std::cos(y) * std::cos(p)};
  // Pitch is left out, so right stays horizontal and the camera never rolls.
  Vec3 right{std::cos(y), 0, -std::sin(y)};
  // Left-handed: up = forward x right.
  Vec3 up = cross(forward, right);
  return {forward, right, up};
}

Mat4 viewMatrix(Vec3 eye, float yawDeg, float pitchDeg) {
  CameraBasis b = cameraBasis(yawDeg, pitchDeg);
  Vec3 back = -b.forward;
  Mat4 r;
  // Listed by column; the last one moves the eye to the origin.
  r.m = {b.right.x, b.up.x, back.x, 0, b.right.y,          b.up.y,          back.y,          0,
         b.right.z, b.up.z, back.z, 0, -dot(b.right, eye), -dot(b.up, eye), -dot(back, eye), 1};
  return r;
}

}  // namespace frontend
