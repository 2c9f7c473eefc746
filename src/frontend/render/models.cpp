/*
 * Builds the meshes for the model parts and works out where the parts of a scene instance go.
 * buildPartMesh hands a fresh MeshBuilder to one helper per model, while expandInstance turns an
 * instance into matrices and tints that refer to those meshes by Part. The two sides must agree on
 * joints: wing and leg meshes are modelled with their joint at the origin, and expandDragon places
 * that origin at the shoulder, elbow or hip taken from dragon_rig. A joint moved on one side alone
 * would tear the limb from the body.
 */
#include "frontend/render/models.hpp"

#include <algorithm>

#include "frontend/render/dragon_rig.hpp"

namespace frontend {
namespace {

// Dragon palette (the instance tint multiplies it).
constexpr Rgb kScaleBack{0.55f, 0.20f, 0.14f};
constexpr Rgb kScaleBelly{0.86f, 0.68f, 0.38f};
constexpr Rgb kSpike{0.28f, 0.10f, 0.08f};
constexpr Rgb kMembrane{0.62f, 0.22f, 0.16f};
constexpr Rgb kBone{0.32f, 0.12f, 0.09f};
constexpr Rgb kHorn{0.85f, 0.80f, 0.66f};
constexpr Rgb kEye{1.0f, 0.85f, 0.1f};

// Joints in body space (shared with the game's hit zones).
constexpr Vec3 v(dragon_rig::Point p) { return {p.x, p.y, p.z}; }
constexpr Vec3 kShoulder = v(dragon_rig::kShoulder);
constexpr Vec3 kElbow = v(dragon_rig::kElbow);  // in the inner wing's space
constexpr Vec3 kHips[4] = {v(dragon_rig::kHips[0]), v(dragon_rig::kHips[1]), v(dragon_rig::kHips[2]),
                           v(dragon_rig::kHips[3])};
// Pivot of the death roll, in model units before the instance's scale, close to the middle of the
// thickest body rings.
constexpr Vec3 kBodyCenter{0, 3.0f, 0};

// The side is 1 for right and -1 for left. Negating x also reverses a triangle's winding, which
// the wing membranes can bear because twoSided emits both windings.
Vec3 mirrorX(Vec3 v, float side) { return {v.x * side, v.y, v.z}; }

// Body, neck, head and tail share one rigid mesh, so everything here moves with the body matrix
// alone.
void dragonBody(MeshBuilder& b) {
  using R = MeshBuilder::Ring;
  // Rings run from the tail to the neck in rising z. The first has zero radii, so the tail closes
  // to a point, and the last at z = 4.9 reaches past the skull's first ring at 4.8, which hides
  // the join.
  b.loft({R{{0, 1.6f, -9.2f}, 0.0f, 0.0f}, R{{0, 1.8f, -7.6f}, 0.16f, 0.15f}, R{{0, 2.1f, -5.8f}, 0.32f, 0.30f},
          R{{0, 2.5f, -4.0f}, 0.58f, 0.52f}, R{{0, 2.9f, -2.2f}, 0.98f, 0.86f}, R{{0, 3.1f, -0.6f}, 1.25f, 1.1f},
          R{{0, 3.2f, 1.0f}, 1.2f, 1.1f}, R{{0, 3.45f, 2.2f}, 0.85f, 0.85f}, R{{0, 4.0f, 3.2f}, 0.55f, 0.6f},
          R{{0, 4.7f, 4.1f}, 0.45f, 0.5f}, R{{0, 5.2f, 4.9f}, 0.5f, 0.55f}},
         6, kScaleBack, kScaleBelly);
  // Head: skull, then a tapering snout; the lower jaw hangs a little open.
  b.loft({R{{0, 5.3f, 4.8f}, 0.52f, 0.52f}, R{{0, 5.35f, 5.7f}, 0.62f, 0.55f}, R{{0, 5.1f, 6.6f}, 0.42f, 0.36f},
          R{{0, 4.95f, 7.5f}, 0.28f, 0.22f}},
         6, kScaleBack, kScaleBelly);
  b.box({0, 4.72f, 6.5f}, {0.3f, 0.1f, 0.85f}, quatAxisAngle({1, 0, 0}, -0.18f), kScaleBelly);
  // Each pair differs only in the sign of x. The horns run backwards from z = 5.3 to 4.1 and end
  // in a point because their second radius is 0.
  for (float s : {1.0f, -1.0f}) {
    b.prism({0.3f * s, 5.7f, 5.3f}, {0.65f * s, 6.5f, 4.1f}, 0.16f, 0.0f, 5, kHorn, kHorn);
    b.box({0.5f * s, 5.5f, 6.0f}, {0.08f, 0.09f, 0.14f}, {}, kEye);
    // Nostrils: dark dots on the snout tip.
    b.box({0.14f * s, 5.07f, 7.45f}, {0.05f, 0.05f, 0.05f}, {}, kSpike);
  }
  // A ridge of spikes along the back and down the tail.
  for (float z = -7.0f; z <= 3.0f; z += 1.25f) {
    // Position along the back: 0 at the tail's end (z = -9.2), 1 at the last spike (z = 3). The
    // steps of 1.25 from -7 are exact in binary, so the loop does reach 3.0.
    float t = (z + 9.2f) / 12.2f;
    // For the first spike, z = -7 gives t = 0.18 and a height of about 2.25.
    float top = 1.8f + t * 2.5f;  // rough height of the back at z
    if (z > 2.0f) top = 4.3f;
    // Spikes are tallest halfway along, about 0.8 near z = -3.1, and shrink to 0.25 where the sine
    // falls to 0.
    float h = 0.25f + 0.55f * std::sin(t * kPi);
    // The base is sunk 0.1 below the estimated back, so a rough estimate leaves no gap. The tip
    // lies behind the rear of the base, which makes the spike lean towards the tail.
    b.twoSided({0, top - 0.1f, z - 0.45f}, {0, top - 0.1f, z + 0.35f}, {0, top + h, z - 0.6f}, kSpike);
  }
  // Tail tip: a flat arrowhead.
  b.twoSided({0, 1.6f, -9.9f}, {0.55f, 1.6f, -8.7f}, {0, 1.6f, -8.9f}, kSpike);
  // The mirrored half meets the first along x = 0. The barbs at z = -8.7 lie further forward than
  // the notch at -8.9, which gives the arrowhead its shape.
  b.twoSided({0, 1.6f, -9.9f}, {-0.55f, 1.6f, -8.7f}, {0, 1.6f, -8.9f}, kSpike);
}

// Modelled with the shoulder at the origin, so the flap rotation in expandDragon turns the segment
// about its joint.
void wingInner(MeshBuilder& b, float side) {
  // The first point is used without mirroring, so the two wings match only while its x is 0.
  Vec3 s = v(dragon_rig::kInnerWing[0]), e = mirrorX(kElbow, side);
  Vec3 t1 = mirrorX(v(dragon_rig::kInnerWing[2]), side), root = mirrorX(v(dragon_rig::kInnerWing[3]), side);
  // The bone ends at the elbow, where expandDragon puts the outer segment's origin.
  b.prism({0, 0, 0}, e, dragon_rig::kInnerBoneRadius, 0.15f, 5, kBone, kBone);
  // The membrane is a quad split along the line from s to t1.
  b.twoSided(s, e, t1, kMembrane);
  b.twoSided(s, t1, root, kMembrane);
}

// Modelled with the elbow at the origin. The finger bones and the membrane's triangles fan out
// from there.
void wingOuter(MeshBuilder& b, float side) {
  Vec3 o{0, 0, 0};
  Vec3 tips[3] = {mirrorX(v(dragon_rig::kOuterFingerTips[0]), side), mirrorX(v(dragon_rig::kOuterFingerTips[1]), side),
                  mirrorX(v(dragon_rig::kOuterFingerTips[2]), side)};
  Vec3 back = mirrorX(v(dragon_rig::kOuterTrailing), side);  // the inner wing's trailing corner
  for (const Vec3& t : tips) b.prism(o, t, 0.13f, 0.03f, 4, kBone, kBone);
  // Scalloped trailing edge: each span between fingers dips towards the elbow.
  Vec3 pts[4] = {tips[0], tips[1], tips[2], back};
  // Three spans join the four edge points, the last running from the third finger to the inner
  // wing's corner. Each becomes two triangles that meet at the dipped middle.
  for (int i = 0; i < 3; ++i) {
    // Scaling a point moves it towards the elbow only because the elbow is the origin. For (4, 0,
    // 0) and (2, 0, 2) the middle is (3, 0, 1) before kScallop shortens it.
    Vec3 mid = (pts[i] + pts[i + 1]) * 0.5f * dragon_rig::kScallop;
    b.twoSided(o, pts[i], mid, kMembrane);
    b.twoSided(o, mid, pts[i + 1], kMembrane);
  }
  b.prism(o, mirrorX({0.3f, 0.5f, 0.6f}, side), 0.1f, 0.0f, 4, kHorn, kHorn);  // thumb claw
}

// The hip is the origin, so one rotation swings the whole leg. The parts are centred on x = 0,
// which lets one mesh serve both sides, and the foot reaches 2.45 below the hip.
void dragonLeg(MeshBuilder& b) {
  b.prism({0, 0, 0}, {0, -1.2f, 0.35f}, 0.38f, 0.26f, 5, kScaleBack, kScaleBack);
  // Starts at the thigh's end point with the same radius of 0.26, so the knee shows no step.
  b.prism({0, -1.2f, 0.35f}, {0, -2.25f, -0.1f}, 0.26f, 0.18f, 5, kScaleBack, kScaleBack);
  b.box({0, -2.35f, 0.15f}, {0.24f, 0.1f, 0.38f}, {}, kBone);
  for (float x : {-0.15f, 0.0f, 0.15f}) b.prism({x, -2.38f, 0.45f}, {x, -2.45f, 0.75f}, 0.06f, 0.0f, 4, kHorn, kHorn);
}

// The barrel points along +Z and the origin lies inside the metal body. The model spans z from
// about -0.6 to 0.92, which drawGun in the renderer scales by 0.8.
void gunMesh(MeshBuilder& b) {
  constexpr Rgb wood{0.5f, 0.31f, 0.15f}, metal{0.3f, 0.3f, 0.33f}, dark{0.13f, 0.13f, 0.15f};
  constexpr Rgb lens{0.25f, 0.45f, 0.6f};
  b.box({0, -0.045f, -0.38f}, {0.034f, 0.075f, 0.19f}, quatAxisAngle({1, 0, 0}, -0.08f), wood);
  b.box({0, -0.06f, -0.575f}, {0.04f, 0.095f, 0.02f}, {}, dark);
  b.box({0, 0, 0.04f}, {0.04f, 0.045f, 0.2f}, {}, metal);
  b.box({0, -0.025f, 0.36f}, {0.036f, 0.035f, 0.13f}, {}, wood);
  b.prism({0, 0.012f, 0.24f}, {0, 0.012f, 0.86f}, 0.017f, 0.015f, 8, metal, dark);
  // Starts at z = 0.84, before the barrel's end at 0.86, so the two overlap without a gap.
  b.prism({0, 0.012f, 0.84f}, {0, 0.012f, 0.92f}, 0.026f, 0.026f, 8, dark, dark);
  b.prism({0, 0.1f, -0.06f}, {0, 0.1f, 0.28f}, 0.028f, 0.028f, 10, dark, dark);
  // The lens colour goes in as the cap colour, so the glass shows on the flat outer end. The
  // radius of 0.028 matches the tube it continues.
  b.prism({0, 0.1f, 0.28f}, {0, 0.1f, 0.36f}, 0.028f, 0.042f, 10, dark, lens);
  b.prism({0, 0.1f, -0.13f}, {0, 0.1f, -0.06f}, 0.038f, 0.028f, 10, dark, lens);
  b.box({0, 0.062f, 0.0f}, {0.014f, 0.02f, 0.02f}, {}, dark);
  b.box({0, 0.062f, 0.22f}, {0.014f, 0.02f, 0.02f}, {}, dark);
  b.box({0, -0.1f, 0.12f}, {0.022f, 0.065f, 0.04f}, quatAxisAngle({1, 0, 0}, 0.2f), dark);
  b.box({0, -0.1f, -0.1f}, {0.024f, 0.065f, 0.03f}, quatAxisAngle({1, 0, 0}, -0.35f), wood);
  b.box({0, -0.06f, -0.02f}, {0.01f, 0.025f, 0.04f}, {}, metal);
  // The handle and its knob stick out on +X alone, so the gun must not be mirrored.
  b.prism({0.04f, 0.015f, -0.06f}, {0.085f, -0.005f, -0.07f}, 0.008f, 0.008f, 5, metal, metal);
  b.box({0.09f, -0.008f, -0.07f}, {0.014f, 0.014f, 0.014f}, {}, metal);
}

// The tip points along +Z. The head starts inside the shaft's end, and a flared collar covers that
// join.
void spearMesh(MeshBuilder& b) {
  constexpr Rgb shaft{0.55f, 0.4f, 0.22f}, steel{0.72f, 0.74f, 0.78f}, feather{0.85f, 0.15f, 0.12f};
  b.prism({0, 0, -1.0f}, {0, 0, 0.78f}, 0.028f, 0.028f, 6, shaft, shaft);
  b.prism({0, 0, 0.76f}, {0, 0, 1.05f}, 0.07f, 0.0f, 4, steel, steel);
  b.prism({0, 0, 0.70f}, {0, 0, 0.78f}, 0.035f, 0.045f, 6, steel, steel);
  // Two angles, each used with u and -u, give four feathers a quarter turn apart: 0.12 out along
  // X, then 0.12 out along Y.
  for (float a : {0.0f, kPi * 0.5f}) {
    Vec3 u{std::cos(a) * 0.12f, std::sin(a) * 0.12f, 0};
    b.twoSided({0, 0, -0.95f}, {0, 0, -0.7f}, u + Vec3{0, 0, -1.0f}, feather);
    b.twoSided({0, 0, -0.95f}, {0, 0, -0.7f}, -u + Vec3{0, 0, -1.0f}, feather);
  }
}

// The trunk begins 0.3 below the origin, so its foot stays buried on uneven ground. Each cone
// starts below the tip of the one under it, which leaves no bare trunk between them.
void treeMesh(MeshBuilder& b) {
  b.prism({0, -0.3f, 0}, {0, 2.6f, 0}, 0.38f, 0.26f, 6, {0.36f, 0.24f, 0.14f}, {0.3f, 0.2f, 0.1f});
  b.prism({0, 1.8f, 0}, {0, 5.6f, 0}, 2.5f, 0.0f, 7, {0.15f, 0.36f, 0.15f}, {0.1f, 0.25f, 0.1f});
  b.prism({0, 3.9f, 0}, {0, 7.6f, 0}, 2.0f, 0.0f, 7, {0.17f, 0.40f, 0.17f}, {0.1f, 0.27f, 0.1f});
  b.prism({0, 5.9f, 0}, {0, 10.0f, 0}, 1.35f, 0.0f, 7, {0.2f, 0.44f, 0.19f}, {0.12f, 0.3f, 0.12f});
}

void rockMesh(MeshBuilder& b) {
  using R = MeshBuilder::Ring;
  b.loft({R{{0.1f, 0.5f, -1.6f}, 0.15f, 0.1f}, R{{0, 0.8f, -1.0f}, 1.2f, 0.9f}, R{{-0.1f, 1.0f, 0.2f}, 1.55f, 1.15f},
          R{{0.1f, 0.8f, 1.1f}, 1.05f, 0.8f}, R{{0, 0.6f, 1.6f}, 0.12f, 0.1f}},
         7, {0.55f, 0.53f, 0.50f}, {0.38f, 0.36f, 0.34f});
}

void fireLogsMesh(MeshBuilder& b) {
  constexpr Rgb bark{0.28f, 0.17f, 0.09f}, charred{0.08f, 0.06f, 0.05f}, ember{0.9f, 0.3f, 0.05f};
  // A log reaches both ways from the centre, so steps of 60 degrees over half a turn spread three
  // logs evenly.
  for (int i = 0; i < 3; ++i) {
    float a = static_cast<float>(i) * kPi / 3.0f;
    Vec3 d{std::cos(a) * 0.75f, 0, std::sin(a) * 0.75f};
    b.prism(Vec3{0, 0.14f, 0} - d, Vec3{0, 0.14f, 0} + d, 0.12f, 0.11f, 5, bark, charred);
  }
  b.box({0, 0.05f, 0}, {0.35f, 0.05f, 0.35f}, quatAxisAngle({0, 1, 0}, 0.4f), ember);
}

}  // namespace

// Each call builds a new mesh, so the caller should keep the result. Part::Count gives an empty
// mesh.
MeshData buildPartMesh(Part part) {
  MeshBuilder b;
  switch (part) {
    case Part::DragonBody:
      dragonBody(b);
      break;
    case Part::DragonWingInnerRight:
      wingInner(b, 1);
      break;
    case Part::DragonWingOuterRight:
      wingOuter(b, 1);
      break;
    case Part::DragonWingInnerLeft:
      wingInner(b, -1);
      break;
    case Part::DragonWingOuterLeft:
      wingOuter(b, -1);
      break;
    case Part::DragonLeg:
      dragonLeg(b);
      break;
    case Part::Box:
      // Half extents of 0.5 make a unit cube, so an instance's scale is the box's size in world
      // units.
      b.box({0, 0, 0}, {0.5f, 0.5f, 0.5f}, {}, {0.62f, 0.6f, 0.56f});
      break;
    case Part::FireLogs:
      fireLogsMesh(b);
      break;
    case Part::Gun:
      gunMesh(b);
      break;
    case Part::Spear:
      spearMesh(b);
      break;
    case Part::Tree:
      treeMesh(b);
      break;
    case Part::Rock:
      rockMesh(b);
      break;
    case Part::Count:
      break;
  }
  return b.take();
}

Mat4 instanceMatrix(const MeshInstance& inst) { return composeTrs(inst.position, inst.rotation, inst.scale); }

// A living dragon gets the plain instance matrix. For a dead one the roll grows with
// deathProgress, clamped to 0..1: 0.5 gives 52.5 degrees.
Mat4 dragonBodyMatrix(const MeshInstance& inst) {
  Mat4 m = instanceMatrix(inst);
  if (!inst.dragon.dead) return m;
  // The dying dragon rolls onto its side about its body centre.
  float roll = std::clamp(inst.dragon.deathProgress, 0.0f, 1.0f) * degToRad(105.0f);
  Mat4 r = composeTrs({}, quatAxisAngle({0, 0, 1}, roll), {1, 1, 1});
  // Read from right to left: bring the body centre to the origin, roll, move it back, then place
  // the dragon in the world. Without the two shifts it would roll about the ground point.
  return m * translation(kBodyCenter) * r * translation(-kBodyCenter);
}

namespace {

Rgb scaled(Rgb c, float k) { return {c.r * k, c.g * k, c.b * k}; }

// Appends nine parts: the body, two segments for each wing and four legs. Their matrices all start
// from the body matrix, so the limbs follow the death roll.
void expandDragon(const MeshInstance& inst, std::vector<PartInstance>& out) {
  const DragonPose& p = inst.dragon;
  Mat4 body = dragonBodyMatrix(inst);
  Rgb tint = p.dead ? scaled(inst.tint, 0.45f) : inst.tint;
  out.push_back({Part::DragonBody, body, tint});

  const dragon_rig::WingAngles wing = dragon_rig::wingAngles(p.wingAmplitude, p.wingPhase, p.dead);
  const float inner = wing.inner, outer = wing.outer, sweepIn = wing.sweepIn, sweepOut = wing.sweepOut;
  for (float side : {1.0f, -1.0f}) {
    // Mirroring across X negates rotations about Y and Z.
    Quat qi = quatAxisAngle({0, 1, 0}, side * sweepIn) * quatAxisAngle({0, 0, 1}, side * inner);
    Quat qo = quatAxisAngle({0, 1, 0}, side * sweepOut) * quatAxisAngle({0, 0, 1}, side * outer);
    Mat4 innerM = body * composeTrs(mirrorX(kShoulder, side), qi, {1, 1, 1});
    // The elbow is given in the inner wing's space, so chaining from innerM carries the outer wing
    // along with the flap.
    Mat4 outerM = innerM * composeTrs(mirrorX(kElbow, side), qo, {1, 1, 1});
    bool right = side > 0;
    // Left and right have their own mirrored meshes. A negative scale here would turn the faces
    // inside out for back-face culling.
    out.push_back({right ? Part::DragonWingInnerRight : Part::DragonWingInnerLeft, innerM, tint});
    out.push_back({right ? Part::DragonWingOuterRight : Part::DragonWingOuterLeft, outerM, tint});
  }

  // Whole cycles become radians, and the sine makes any phase valid, including one that keeps
  // growing.
  float walk = 2 * kPi * p.walkPhase;
  for (int i = 0; i < 4; ++i) {
    float swing;
    // Death is tested first, so a dragon killed in flight gets the limp angle.
    if (p.dead)
      swing = degToRad(-20.0f);
    else if (p.flying)
      swing = degToRad(dragon_rig::kFlyingLegSwingDeg);  // tucked back under the body
    else
      swing = degToRad(28.0f) * std::sin(walk + ((i == 0 || i == 3) ? 0.0f : kPi));
    // Rotation about X by -swing: positive swing moves the foot forward.
    Mat4 leg = body * composeTrs(kHips[i], quatAxisAngle({1, 0, 0}, -swing), {1, 1, 1});
    out.push_back({Part::DragonLeg, leg, tint});
  }
}

}  // namespace

// Appends without clearing, so one list can gather many instances and the caller empties it
// between frames. MeshKind::Count adds nothing.
void expandInstance(const MeshInstance& inst, std::vector<PartInstance>& out) {
  switch (inst.kind) {
    case MeshKind::Dragon:
      expandDragon(inst, out);
      return;
    case MeshKind::Box:
      out.push_back({Part::Box, instanceMatrix(inst), inst.tint});
      return;
    case MeshKind::Fire:
      out.push_back({Part::FireLogs, instanceMatrix(inst), inst.tint});
      return;
    case MeshKind::Gun:
      out.push_back({Part::Gun, instanceMatrix(inst), inst.tint});
      return;
    case MeshKind::Spear:
      out.push_back({Part::Spear, instanceMatrix(inst), inst.tint});
      return;
    case MeshKind::Tree:
      out.push_back({Part::Tree, instanceMatrix(inst), inst.tint});
      return;
    case MeshKind::Rock:
      out.push_back({Part::Rock, instanceMatrix(inst), inst.tint});
      return;
    case MeshKind::Count:
      return;
  }
}

}  // namespace frontend
