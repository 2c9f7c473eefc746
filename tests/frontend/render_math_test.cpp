// The axis and angle conventions the integrator maps scene state onto.
#include <gtest/gtest.h>

#include "frontend/render/math.hpp"

namespace frontend {
namespace {

void expectNear(Vec3 a, Vec3 b) {
  EXPECT_NEAR(a.x, b.x, 1e-4f);
  EXPECT_NEAR(a.y, b.y, 1e-4f);
  EXPECT_NEAR(a.z, b.z, 1e-4f);
}

// Clip-space x and y of a world point seen by a camera.
Vec3 ndc(Vec3 eye, float yaw, float pitch, Vec3 p) {
  Vec4 c = perspective(60, 16.0f / 9.0f, 0.3f, 2000) * viewMatrix(eye, yaw, pitch) * Vec4{p.x, p.y, p.z, 1};
  return {c.x / c.w, c.y / c.w, c.z / c.w};
}

TEST(RenderMath, YawZeroLooksAlongPlusZAndPositiveYawTurnsRight) {
  expectNear(cameraBasis(0, 0).forward, {0, 0, 1});
  expectNear(cameraBasis(0, 0).right, {1, 0, 0});
  expectNear(cameraBasis(90, 0).forward, {1, 0, 0});
  expectNear(cameraBasis(-90, 0).forward, {-1, 0, 0});
}

TEST(RenderMath, PositivePitchLooksUp) {
  expectNear(cameraBasis(0, 90).forward, {0, 1, 0});
  EXPECT_GT(cameraBasis(0, 30).up.y, 0.8f);
}

TEST(RenderMath, PointsToTheRightAndAboveLandRightAndUpOnScreen) {
  Vec3 eye{5, 2, -3};
  Vec3 right = ndc(eye, 0, 0, eye + Vec3{3, 0, 10});
  Vec3 up = ndc(eye, 0, 0, eye + Vec3{0, 3, 10});
  EXPECT_GT(right.x, 0.1f);
  EXPECT_NEAR(right.y, 0.0f, 1e-5f);
  EXPECT_GT(up.y, 0.1f);
  // Turned right by 90 degrees, a point on +X is straight ahead.
  Vec3 ahead = ndc(eye, 90, 0, eye + Vec3{10, 0, 0});
  EXPECT_NEAR(ahead.x, 0.0f, 1e-5f);
  EXPECT_LT(std::abs(ahead.z), 1.0f);  // inside the depth range: in front of the camera
}

TEST(RenderMath, QuaternionAnglesMatchTheCamera) {
  expectNear(rotate(quatFromYawPitchRoll(90, 0, 0), {0, 0, 1}), {1, 0, 0});
  expectNear(rotate(quatFromYawPitchRoll(0, 90, 0), {0, 0, 1}), {0, 1, 0});
  expectNear(rotate(quatFromYawPitchRoll(0, 0, 90), {1, 0, 0}), {0, -1, 0});
  // Roll first, then pitch, then yaw.
  Quat q = quatFromYawPitchRoll(90, 30, 0);
  expectNear(rotate(q, {0, 0, 1}), cameraBasis(90, 30).forward);
}

TEST(RenderMath, ComposeTrsScalesThenRotatesThenTranslates) {
  Mat4 m = composeTrs({10, 0, 0}, quatFromYawPitchRoll(90, 0, 0), {2, 2, 2});
  expectNear(transformPoint(m, {0, 0, 1}), {12, 0, 0});
  expectNear(transformPoint(m * translation({0, 1, 0}), {0, 0, 0}), {10, 2, 0});
}

}  // namespace
}  // namespace frontend
