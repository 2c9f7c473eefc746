#include "game/scene/Flights.hpp"

#include <algorithm>
#include <cmath>

#include "game/LevelTable.hpp"

namespace flights {
namespace {

using engine::Vec3;

constexpr float kMinClearance = 3;  // units the route and the sight lines keep above the ground
constexpr float kPitches[] = {0, 2, 4,
                              6, 8, 10};  // degrees tried, lowest first: as near the eye's height as the land lets

Vec3 along(float yawDeg, float pitchDeg) {
  const float y = yawDeg * engine::kDeg2Rad, p = pitchDeg * engine::kDeg2Rad;
  return {std::sin(y) * std::cos(p), std::sin(p), std::cos(y) * std::cos(p)};
}

// Escorts give one line per free flyer where pairs give one per two.
bool escorted(const LevelRow& row) {
  const int chasers = row.attackingEnemies.value_or(0);
  if (!row.spearCount || *row.spearCount >= row.enemiesNum || chasers < 1) return false;
  const int wanted = row.enemiesNum - *row.spearCount;
  return (row.enemiesNum - chasers) / 2 < wanted;
}

}  // namespace

void pairRing(Vec3 eye, float radius, const Ground& ground, std::vector<Vec3>* leaderOut,
              std::vector<Vec3>* followerOut, float* length, std::vector<Vec3>* thirdOut) {
  // The lowest cone round the eye whose heads and sight lines clear the land.
  auto clearance = [&](float pitch) {
    float least = 1e9f;
    for (int k = 0; k < kRingPoints; ++k) {
      const float yaw = 360.0f * static_cast<float>(k) / kRingPoints;
      for (float t = 20; t <= radius + 2 * kFollowGap; t += 10) {
        const Vec3 p = eye + along(yaw, pitch) * t;
        least = std::min(least, p.y - ground(p.x, p.z) - (t > radius - 10 ? kHeadUp : 0));
      }
    }
    return least;
  };
  float pitch = kPitches[0], best = -1e9f;
  for (float p : kPitches) {
    const float c = clearance(p);
    if (c > best) best = c, pitch = p;
    if (c >= kMinClearance) {
      pitch = p;
      break;
    }
  }
  leaderOut->clear();
  followerOut->clear();
  if (thirdOut) thirdOut->clear();
  for (int k = 0; k <= kRingPoints; ++k) {
    const float yaw = 360.0f * static_cast<float>(k % kRingPoints) / kRingPoints;
    // Flying round (yaw rising), a dragon's head is kHeadAhead along the tangent.
    const Vec3 tangent = along(yaw + 90, 0);
    const Vec3 up{0, 1, 0};
    const Vec3 ray = along(yaw, pitch);
    leaderOut->push_back(eye + ray * radius - up * kHeadUp - tangent * kHeadAhead);
    followerOut->push_back(eye + ray * (radius + kFollowGap) + up * (kFollowRise - kHeadUp) - tangent * kHeadAhead);
    if (thirdOut) thirdOut->push_back(eye + ray * (radius + 2 * kFollowGap) - up * kHeadUp - tangent * kHeadAhead);
  }
  *length = 0;
  for (size_t i = 1; i < leaderOut->size(); ++i) *length += engine::distance((*leaderOut)[i - 1], (*leaderOut)[i]);
}

std::vector<Flight> flightsFor(const LevelRow& row, Vec3 eye, const Ground& ground) {
  std::vector<Flight> out;
  if (!row.spearCount || *row.spearCount > row.enemiesNum || escorted(row)) return out;
  const int free = row.enemiesNum - row.attackingEnemies.value_or(0);
  // As many spears as dragons needs no line, but one spear that misses or strikes
  // a body leaves the player one short for good: one pair is the spare line that
  // makes such a throw good. Not where the pair would be every dragon (22): the
  // level would fall to one spear.
  const bool spare = *row.spearCount == row.enemiesNum;
  if (spare && free <= 2) return out;
  // Every free dragon that can be paired is, beyond the lines the level needs: a
  // player short of spears waits for a second dragon beside the one in the
  // lens, and a lone wanderer never gets one.
  const int pairs = spare ? 1 : free / 2;
  // Toward the plain's middle first; the pairs on rings one outside the other,
  // spread round so that they come by in turn.
  const float ahead = std::atan2(-eye.x, -eye.z) * engine::kRad2Deg;
  for (int k = 0; k < pairs; ++k) {
    Flight f;
    f.leader = row.enemiesNum - 2 - 2 * k;
    f.follower = f.leader + 1;
    const int odd = row.enemiesNum - 2 * pairs - 1;
    if (k == 0 && !spare && free % 2 == 1 && odd >= row.attackingEnemies.value_or(0)) f.third = odd;
    pairRing(eye, kRingRadius + kRingStep * static_cast<float>(k), ground, &f.route.points, &f.followerPoints,
             &f.route.length, f.third >= 0 ? &f.thirdPoints : nullptr);
    f.lapsPerSecond = kSpeed / f.route.length;
    float start = std::fmod((ahead - 20) / 360.0f + static_cast<float>(k) / static_cast<float>(pairs) * 0.5f, 1.0f);
    if (start < 0) start += 1;
    f.leaderStart = f.followerStart = start;
    out.push_back(std::move(f));
  }
  return out;
}

std::vector<EscortPlan> escortsFor(const LevelRow& row) {
  std::vector<EscortPlan> out;
  if (!escorted(row)) return out;
  const int chasers = row.attackingEnemies.value_or(0);
  for (int i = chasers; i < row.enemiesNum && i - chasers < chasers; ++i) out.push_back({i, i - chasers});
  return out;
}

Vec3 loneChaserStart(Vec3 eye) {
  const float a = std::atan2(eye.z, eye.x) + kLoneTurn * engine::kDeg2Rad;
  return {kLoneRadius * std::cos(a), 0, kLoneRadius * std::sin(a)};
}

}  // namespace flights
