#include "game/scene/Flights.hpp"

#include <algorithm>
#include <cmath>

#include "game/LevelTable.hpp"

namespace flights {
namespace {

using engine::Vec3;

constexpr float kSpacing = 15;          // units between the route's points
constexpr float kMinClearance = 3;      // units the route and the sight lines keep above the ground
constexpr float kPitches[] = {0, 2, 4, 6, 8, 10};  // degrees tried, lowest first: as near the eye's height as the land lets

Vec3 along(float yawDeg, float pitchDeg) {
  const float y = yawDeg * engine::kDeg2Rad, p = pitchDeg * engine::kDeg2Rad;
  return {std::sin(y) * std::cos(p), std::sin(p), std::cos(y) * std::cos(p)};
}

// Up, square to `along(yaw, pitch)` in its upright plane: where a dragon flying
// that line (either way) carries its head above its origin.
Vec3 upFrom(float yawDeg, float pitchDeg) {
  const float y = yawDeg * engine::kDeg2Rad, p = pitchDeg * engine::kDeg2Rad;
  return {-std::sin(y) * std::sin(p), std::cos(p), -std::cos(y) * std::sin(p)};
}

// The dragon's origin when its head is `d` units from the eye on the line.
Vec3 originOnLeg(Vec3 eye, float yaw, float pitch, float d) { return eye + along(yaw, pitch) * d - upFrom(yaw, pitch) * kHeadUp; }

void addLine(std::vector<Vec3>& out, Vec3 from, Vec3 to) {
  const int n = std::max(1, static_cast<int>(std::ceil(engine::distance(from, to))));
  for (int i = 0; i < n; ++i) out.push_back(engine::lerp(from, to, static_cast<float>(i) / static_cast<float>(n)));
}

// Half a circle from `from` to `to`, bulging along `bulge` (horizontal, unit).
void addTurn(std::vector<Vec3>& out, Vec3 from, Vec3 to, Vec3 bulge) {
  const Vec3 centre = (from + to) * 0.5f;
  const float radius = engine::distance(from, to) * 0.5f;
  const int n = std::max(4, static_cast<int>(std::ceil(engine::kPi * radius)));
  for (int i = 0; i < n; ++i) {
    const float a = engine::kPi * static_cast<float>(i) / static_cast<float>(n);
    out.push_back(centre + (from - centre) * std::cos(a) + bulge * (radius * std::sin(a)));
  }
}

// Evenly spaced points round a closed polyline (given without its closing point).
std::vector<Vec3> resample(const std::vector<Vec3>& dense, float* length) {
  std::vector<float> at{0};
  for (size_t i = 1; i <= dense.size(); ++i)
    at.push_back(at.back() + engine::distance(dense[i - 1], dense[i % dense.size()]));
  *length = at.back();
  const int count = std::max(8, static_cast<int>(std::lround(*length / kSpacing)));
  std::vector<Vec3> out;
  size_t j = 0;
  for (int k = 0; k < count; ++k) {
    const float s = *length * static_cast<float>(k) / static_cast<float>(count);
    while (j + 1 < at.size() && at[j + 1] < s) ++j;
    const float span = at[j + 1] - at[j];
    const float t = span > 0 ? (s - at[j]) / span : 0;
    out.push_back(engine::lerp(dense[j], dense[(j + 1) % dense.size()], t));
  }
  out.push_back(out.front());
  return out;
}

Route routeAt(Vec3 eye, float centreYaw, float pitch, const Ground& ground) {
  const float out = centreYaw - kLegSpread, in = centreYaw + kLegSpread;
  const Vec3 away = along(centreYaw, 0);
  std::vector<Vec3> dense;
  addLine(dense, originOnLeg(eye, out, pitch, kNear), originOnLeg(eye, out, pitch, kFar));
  addTurn(dense, originOnLeg(eye, out, pitch, kFar), originOnLeg(eye, in, pitch, kFar), away);
  addLine(dense, originOnLeg(eye, in, pitch, kFar), originOnLeg(eye, in, pitch, kNear));
  addTurn(dense, originOnLeg(eye, in, pitch, kNear), originOnLeg(eye, out, pitch, kNear), away * -1.0f);
  Route r;
  r.pitch = pitch;
  r.points = resample(dense, &r.length);
  r.clearance = 1e9f;
  for (const Vec3& p : dense) r.clearance = std::min(r.clearance, p.y - ground(p.x, p.z));
  // The sight lines to the heads along both legs: no hill between.
  for (float yaw : {out, in})
    for (float d = kNear; d <= kFar; d += 20)
      for (float t = 20; t < d; t += 10) {
        const Vec3 p = eye + along(yaw, pitch) * t;
        r.clearance = std::min(r.clearance, p.y - ground(p.x, p.z));
      }
  return r;
}

}  // namespace

Route pairRoute(Vec3 eye, float centreYaw, const Ground& ground) {
  Route best;
  best.clearance = -1e9f;
  for (float pitch : kPitches) {
    Route r = routeAt(eye, centreYaw, pitch, ground);
    if (r.clearance >= kMinClearance) return r;
    if (r.clearance > best.clearance) best = std::move(r);
  }
  return best;
}

void pairRing(Vec3 eye, float radius, const Ground& ground, std::vector<Vec3>* leaderOut, std::vector<Vec3>* followerOut,
              float* length, std::vector<Vec3>* thirdOut) {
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
  if (!row.spearCount || *row.spearCount >= row.enemiesNum) return out;
  const int free = row.enemiesNum - row.attackingEnemies.value_or(0);
  // Every free dragon that can be paired is, beyond the lines the level needs: a
  // player short of spears waits for a second dragon beside the one in the
  // lens, and a lone wanderer never gets one.
  const int pairs = free / 2;
  // Toward the plain's middle first; the pairs on rings one outside the other,
  // spread round so that they come by in turn.
  const float ahead = std::atan2(-eye.x, -eye.z) * engine::kRad2Deg;
  for (int k = 0; k < pairs; ++k) {
    Flight f;
    f.leader = row.enemiesNum - 2 - 2 * k;
    f.follower = f.leader + 1;
    const int odd = row.enemiesNum - 2 * pairs - 1;
    if (k == 0 && free % 2 == 1 && odd >= row.attackingEnemies.value_or(0)) f.third = odd;
    pairRing(eye, kRingRadius + kRingStep * static_cast<float>(k), ground, &f.route.points, &f.followerPoints, &f.route.length,
             f.third >= 0 ? &f.thirdPoints : nullptr);
    f.lapsPerSecond = kSpeed / f.route.length;
    float start = std::fmod((ahead - 20) / 360.0f + static_cast<float>(k) / static_cast<float>(pairs) * 0.5f, 1.0f);
    if (start < 0) start += 1;
    f.leaderStart = f.followerStart = start;
    out.push_back(std::move(f));
  }
  return out;
}

std::vector<Vec3> chaserFile(const LevelRow& row, Vec3 eye, const Ground& ground) {
  std::vector<Vec3> out;
  const int chasers = row.attackingEnemies.value_or(0);
  if (!row.spearCount || *row.spearCount >= row.enemiesNum || chasers < 2) return out;
  const int wanted = row.enemiesNum - *row.spearCount;
  const int pairs = std::min(wanted, (row.enemiesNum - chasers) / 2);
  if (pairs >= wanted) return out;
  const Vec3 ahead = Vec3{-eye.x, 0, -eye.z}.normalized();
  for (int i = 0; i < chasers; ++i) {
    const Vec3 p = eye + ahead * (kFileStart + kFileGap * static_cast<float>(i));
    out.push_back({p.x, ground(p.x, p.z), p.z});
  }
  return out;
}

}  // namespace flights
