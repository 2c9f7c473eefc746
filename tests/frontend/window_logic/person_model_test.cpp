// The person model's eyes and hand without OpenGL: a dragon of n pixels at a given
// contrast is noticed or not as Blackwell's threshold says; through the scope only the
// lens is seen; aimed moves take Fitts' time and land with the people's scatter.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "frontend/playtest/motor.hpp"
#include "frontend/playtest/perception.hpp"
#include "frontend/playtest/person_figures.hpp"

namespace frontend::person {
namespace {

constexpr int kW = 1280, kH = 720;

// A frame with one dragon (instance 0) drawn as `pixels` pixels in a row from (x, y),
// grey level `dragon` on a sky of grey level `sky`.
struct Scene {
  RenderFrame frame;
  IdImage ids;
  Image colour;
  Scene(int x, int y, int pixels, uint8_t dragon, uint8_t sky) {
    frame.instances.resize(1);
    frame.instances[0].kind = MeshKind::Dragon;
    ids.width = colour.width = kW;
    ids.height = colour.height = kH;
    ids.instance.assign(static_cast<size_t>(kW) * kH, 0);
    ids.part.assign(ids.instance.size(), PixelPart::None);
    colour.rgba.assign(ids.instance.size() * 4, sky);
    for (int i = 0; i < pixels; ++i) {
      const size_t at = ids.at(x + i, y);
      ids.instance[at] = 1;
      ids.part[at] = i == 0 ? PixelPart::Head : PixelPart::Body;
      for (int c = 0; c < 3; ++c) colour.rgba[at * 4 + c] = dragon;
    }
  }
};

// sRGB grey to relative luminance, as the eye's model decodes it.
double lum(uint8_t v) {
  const double c = v / 255.0;
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

TEST(PersonEyes, ThresholdFollowsBlackwellAndRicco) {
  const double px = arcminPerPixel(kW);
  EXPECT_NEAR(px, 2.37, 0.01) << "a pixel of a 53 cm, 1280-pixel screen at 60 cm";
  // Below the critical area contrast x area is constant; large targets need a floor.
  const double a = 5.0, b = 50.0;
  EXPECT_NEAR(thresholdContrast(a) - kFieldFactor * kLargeTargetContrast,
              10 * (thresholdContrast(b) - kFieldFactor * kLargeTargetContrast), 1e-9);
  EXPECT_NEAR(thresholdContrast(1e9), kFieldFactor * kLargeTargetContrast, 1e-6);
}

TEST(PersonEyes, ADragonOfNPixelsIsNoticedOrNot) {
  struct Case {
    int pixels;
    uint8_t dragon, sky;
  };
  // One pixel needs C >= 0.23; four need 0.064; twenty need 0.020 (field factor in).
  const Case cases[] = {{1, 150, 170}, {1, 90, 170}, {4, 166, 170}, {4, 150, 170}, {20, 169, 170}, {20, 160, 170}};
  for (const Case& c : cases) {
    Scene s(600, 300, c.pixels, c.dragon, c.sky);
    const Percept p = perceive(s.frame, s.ids, s.colour, false);
    ASSERT_EQ(p.dragons.size(), 1u);
    const double contrast = std::fabs(lum(c.dragon) - lum(c.sky)) / lum(c.sky);
    EXPECT_NEAR(p.dragons[0].contrast, contrast, 1e-6);
    const double area = c.pixels * arcminPerPixel(kW) * arcminPerPixel(kW);
    EXPECT_EQ(p.dragons[0].noticed, contrast >= thresholdContrast(area))
        << c.pixels << " px at contrast " << contrast << " against a threshold of " << thresholdContrast(area);
    EXPECT_EQ(p.dragons[0].body.pixels, c.pixels);
  }
  // The table holds both answers for each size.
  Scene faint(600, 300, 4, 166, 170), clear(600, 300, 4, 150, 170);
  EXPECT_FALSE(perceive(faint.frame, faint.ids, faint.colour, false).dragons[0].noticed);
  EXPECT_TRUE(perceive(clear.frame, clear.ids, clear.colour, false).dragons[0].noticed);
}

TEST(PersonEyes, ThroughTheScopeOnlyTheLensIsSeenAndTheCrosshairIsTheCentre) {
  Scene corner(10, 10, 30, 40, 200);  // outside the lens, inside the window
  EXPECT_EQ(perceive(corner.frame, corner.ids, corner.colour, false).dragons.size(), 1u);
  EXPECT_TRUE(perceive(corner.frame, corner.ids, corner.colour, true).dragons.empty());
  Scene centre(kW / 2 - 5, kH / 2, 30, 40, 200);
  const Percept p = perceive(centre.frame, centre.ids, centre.colour, true);
  EXPECT_EQ(p.crosshairInstance, 0);
  EXPECT_EQ(p.crosshairPart, PixelPart::Body);
  // A dead dragon under the crosshair is still seen, and marked as falling.
  centre.frame.instances[0].dragon.dead = true;
  EXPECT_TRUE(perceive(centre.frame, centre.ids, centre.colour, true).dragons[0].dead);
}

TEST(PersonHand, FittsTimeIsShannonForm) {
  EXPECT_DOUBLE_EQ(fittsTime(0, 1), kFittsA);
  EXPECT_NEAR(fittsTime(1, 1), kFittsA + kFittsB, 1e-12);      // ID 1 bit
  EXPECT_NEAR(fittsTime(7, 1), kFittsA + 3 * kFittsB, 1e-12);  // ID 3 bits
  EXPECT_NEAR(fittsTime(70, 10), fittsTime(7, 1), 1e-12);      // only the ratio counts
  EXPECT_GT(fittsTime(10, 0.1), fittsTime(10, 1));
}

TEST(PersonHand, EndpointsScatterWithTheEffectiveWidth) {
  std::mt19937 rng(42);
  const double width = 0.8, dx = 12, dy = -3;
  const int n = 40000;
  double sum = 0, sum2 = 0;
  int inside = 0;
  for (int i = 0; i < n; ++i) {
    const Move m = planMove(0, dx, dy, width, rng);
    const double e = m.dx - dx;
    sum += e;
    sum2 += e * e;
    if (std::fabs(e) <= width / 2) ++inside;
    EXPECT_DOUBLE_EQ(m.duration, fittsTime(std::hypot(dx, dy), width));
  }
  const double mean = sum / n, sd = std::sqrt(sum2 / n - mean * mean);
  EXPECT_NEAR(mean, 0, 0.005);
  EXPECT_NEAR(sd, width / 4.133, 0.004);
  EXPECT_NEAR(static_cast<double>(inside) / n, 0.96, 0.006) << "96 % land inside the target's width";
}

TEST(PersonHand, MovesFollowAMinimumJerkPath) {
  Move m;
  m.start = 1;
  m.duration = 0.5;
  EXPECT_DOUBLE_EQ(m.progress(0.9), 0);
  EXPECT_NEAR(m.progress(1.25), 0.5, 1e-12);
  EXPECT_DOUBLE_EQ(m.progress(1.6), 1);
  EXPECT_LT(m.progress(1.05), 0.01 * 2.0) << "slow to start";
  EXPECT_TRUE(m.active(1.49));
  EXPECT_FALSE(m.active(1.5));
}

}  // namespace
}  // namespace frontend::person
