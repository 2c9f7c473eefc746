#pragma once
// Flights: on a level with fewer spears than dragons, some of its flyers fly
// as pairs, one behind the other on one shared route, so that a spear through
// the leader's head goes on through the follower's head. A level with as many
// spears as dragons gets one pair (when it has more dragons than the pair): a
// spare line for a spear that missed or struck a body.
//
//   flightsFor(row, eye, ground)   the pairs of a level (none where spears outnumber dragons)
//   pairRing(eye, radius, ...)     one pair's routes, a ring round the eye
//   escortsFor(row)                the flyers that keep beside a chaser instead
//   loneChaserStart(eye)           where a chaser no flyer keeps starts
//
// How many: a level needs (dragons - spears) lines that fell two; each pair
// gives one, and every dragon that can be paired is (a lone one gives a player
// who waits for a line nothing to wait for). Pairs are taken from the last dragons that take part, two
// neighbours in the Enemies order each, never from the first AttackingEnemies
// (they stay ground chasers). A level whose chasers leave too few dragons for
// the pairs it needs gets escorts instead (escortsFor).
//
// The route: a ring round the vantage point, the follower on the same rays
// from the eye farther out (see pairRing), so the pair's heads lie on one line
// from the eye all the lap round. The ring runs at about the eye's height:
// level where the ground allows, else on a cone tilted up a few degrees.
#include <functional>
#include <vector>

#include "engine/math.hpp"

struct LevelRow;

namespace flights {

inline constexpr float kFollowGap = 10;  // units from the leader's head back to the follower's
inline constexpr float kSpeed = 15;      // units per second: slower than the other flyers, to be followed in the lens
inline constexpr float kHeadUp = 5.25f;  // the head zone's centre above the dragon's origin
inline constexpr float kHeadAhead = 5.85f;  // ... and ahead of it

// Ground height at (x, z) of the level's land.
using Ground = std::function<float(float x, float z)>;

struct Route {
  std::vector<engine::Vec3> points;  // closed (first repeated last), evenly spaced
  float length = 0;                  // units round the loop
  float pitch = 0;                   // degrees the legs rise from the eye
  float clearance = 0;  // units: the least gap from the dragon's feet (or the sight line) down to the ground
};

struct Flight {
  int leader = 0, follower = 0;  // indices into Enemies
  Route route;
  float leaderStart = 0;  // fraction of the lap where each starts
  float followerStart = 0;
  float lapsPerSecond = 0;                   // for waypointmove
  std::vector<engine::Vec3> followerPoints;  // the follower's own route, point for point beside the leader's
  // A level's odd free dragon flies third in the first pair's file, kFollowGap
  // behind the follower at the leader's height: a spear through both heads
  // takes it too, and no lone dragon is left to wait on for a line.
  int third = -1;
  std::vector<engine::Vec3> thirdPoints;
};

// A ring round the eye: the heads of a leader on `radius` and of its follower
// kFollowGap farther out lie on one line from the eye at every point of the
// lap, the follower kFollowRise higher so that the top of its head shows over
// the leader's (straight behind, the leader would hide it whole and a player
// would see no second dragon to wait for). Both fly side-on to the eye, their
// heads in view. `leaderOut`/`followerOut`: the dragons' origins, kRingPoints
// each, closed.
inline constexpr int kRingPoints = 72;
inline constexpr float kFollowRise = 0.4f;  // units (the head zone is 1.5 tall)
inline constexpr float kRingRadius = 85;    // units from the eye to the first pair's leader's head
inline constexpr float kRingStep = 25;      // ... and farther for each next pair
void pairRing(engine::Vec3 eye, float radius, const Ground& ground, std::vector<engine::Vec3>* leaderOut,
              std::vector<engine::Vec3>* followerOut, float* length, std::vector<engine::Vec3>* thirdOut = nullptr);

// The level's pairs; `eye` is where the player's camera stands.
std::vector<Flight> flightsFor(const LevelRow& row, engine::Vec3 eye, const Ground& ground);

// Escorts: on a level whose pairs fall short of the lines it needs (its chasers
// leave too few flyers), each free flyer keeps beside one chaser instead, on the
// line from the eye through the chaser's head (Escort.hpp), so that a spear
// fells the two wherever the chaser walks: one line per free flyer, with no
// waiting for two walkers to line up. The flyers take the chasers in order.
// Empty where the pairs give the lines (flightsFor makes no pair then).
inline constexpr float kEscortGap = kFollowGap;  // units from the chaser's head toward the eye
// ... and lower, so that the top of the chaser's head shows over the escort's (the
// escort facing the eye would hide it whole): a person sees the second dragon on
// the line and the head's 1.5 units leave the line through both most of the head.
inline constexpr float kEscortDrop = 0.3f;
// Units from the eye to the chaser's head within which the escort keeps on the
// line: farther out a head is too small to be aimed at, and a line there would
// only draw spears that strike bodies.
inline constexpr float kEscortReach = 220;
struct EscortPlan {
  int escort = 0, chaser = 0;  // indices into Enemies
};
std::vector<EscortPlan> escortsFor(const LevelRow& row);

// Where a chaser that no flyer keeps starts (the plan's leftover chasers): on
// the plain's rim kLoneTurn degrees round the middle from the vantage point, off
// to the side of the view. It comes in apart from the escorted pairs, so that it
// never stands on their lines, and a player short of spears is not drawn to a
// dragon that will never have a second on its line. Horizontal coordinates.
inline constexpr float kLoneTurn = 60;     // degrees
inline constexpr float kLoneRadius = 340;  // units from the middle (the plain reaches 350)
engine::Vec3 loneChaserStart(engine::Vec3 eye);

}  // namespace flights
