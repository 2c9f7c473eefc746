// The ground walk against Bullet's own terrain ray: over hilly lands and many rays
// (sight lines, steep and vertical ones, rays along the cells' lines and through their
// corners, rays from under the hills), the same hits to the last bit.
#include "engine/physics_ground.hpp"

#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>
#include <btBulletCollisionCommon.h>
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <memory>
#include <optional>
#include <random>
#include <sstream>

#include "engine/terrain.hpp"

namespace engine {
namespace {

// Bullet's terrain ray as the physics used it: the height field over the terrain's
// corners, scaled to its cells, centred on its box, with the chunk accelerator.
class BulletGround {
 public:
  explicit BulletGround(const Terrain& t) {
    const TerrainBounds b = t.bounds();
    shape_ = std::make_unique<btHeightfieldTerrainShape>(t.columns() + 1, t.rows() + 1, t.heights().data(), b.minY,
                                                         b.maxY, 1, false);
    shape_->setLocalScaling(btVector3(t.cellSize(), 1, t.cellSize()));
    shape_->buildAccelerator(4);
    object_.setCollisionShape(shape_.get());
    object_.setWorldTransform(
        btTransform(btQuaternion::getIdentity(),
                    btVector3(0.5f * (b.minX + b.maxX), 0.5f * (b.minY + b.maxY), 0.5f * (b.minZ + b.maxZ))));
  }
  std::optional<GroundWalk::Hit> cast(Vec3 from, Vec3 to) const {
    struct Nearest : btCollisionWorld::RayResultCallback {
      btVector3 normal;
      btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool) override {
        m_closestHitFraction = r.m_hitFraction;
        m_collisionObject = r.m_collisionObject;
        normal = r.m_hitNormalLocal;
        return r.m_hitFraction;
      }
    } cb;
    const btTransform f(btQuaternion::getIdentity(), btVector3(from.x, from.y, from.z));
    const btTransform t(btQuaternion::getIdentity(), btVector3(to.x, to.y, to.z));
    btCollisionWorld::rayTestSingle(f, t, &object_, shape_.get(), object_.getWorldTransform(), cb);
    if (!cb.hasHit()) return std::nullopt;
    return GroundWalk::Hit{cb.m_closestHitFraction, {cb.normal.x(), cb.normal.y(), cb.normal.z()}};
  }

 private:
  std::unique_ptr<btHeightfieldTerrainShape> shape_;
  mutable btCollisionObject object_;
};

uint32_t bits(float v) { return std::bit_cast<uint32_t>(v); }

std::string describe(const std::optional<GroundWalk::Hit>& h) {
  if (!h) return "no hit";
  std::ostringstream s;
  s.precision(9);
  s << "fraction " << h->fraction << " normal " << h->normal.x << "," << h->normal.y << "," << h->normal.z;
  return s.str();
}

bool same(const std::optional<GroundWalk::Hit>& a, const std::optional<GroundWalk::Hit>& b) {
  if (a.has_value() != b.has_value()) return false;
  if (!a) return true;
  return bits(a->fraction) == bits(b->fraction) && bits(a->normal.x) == bits(b->normal.x) &&
         bits(a->normal.y) == bits(b->normal.y) && bits(a->normal.z) == bits(b->normal.z);
}

TEST(GroundWalk, HitsWhatBulletsTerrainRayHitsToTheLastBit) {
  TerrainDef hilly;  // rough all over: no plain
  hilly.seed = 7;
  hilly.columns = 60;
  hilly.rows = 45;
  hilly.cellSize = 4;
  hilly.heightScale = 60;
  hilly.featureSize = 40;
  hilly.plainRadius = 0.1f;
  hilly.plainFlatness = 0;
  for (const TerrainDef& def : {hilly, terrainDefForLand(0), terrainDefForLand(2)}) {
    auto terrain = std::make_shared<const Terrain>(Terrain::generate(def));
    const GroundWalk walk(terrain);
    const BulletGround bullet(*terrain);
    const TerrainBounds b = terrain->bounds();
    std::mt19937 rng(def.seed);
    std::uniform_real_distribution<float> x(b.minX, b.maxX), z(b.minZ, b.maxZ), y(b.minY - 1, b.maxY + 1), u(0, 1);
    std::uniform_int_distribution<int> column(0, terrain->columns()), row(0, terrain->rows());
    auto line = [&](int c, int r) {  // a corner of the cells, in the world
      return Vec3{b.minX + static_cast<float>(c) * def.cellSize, 0, b.minZ + static_cast<float>(r) * def.cellSize};
    };
    int hits = 0, tested = 0;
    for (int i = 0; i < 20000; ++i) {
      Vec3 from{x(rng), y(rng), z(rng)}, to{x(rng), y(rng), z(rng)};
      switch (i % 6) {
        case 0:  // a sight line from high over the rim, down across the land
          from.y = b.maxY + 1;
          to.y = b.minY + u(rng) * (b.maxY - b.minY) * 0.3f;
          break;
        case 1:  // vertical, as a body looks for the ground under it; on a corner every fourth
          to = {from.x, b.minY - 1, from.z};
          from.y = b.maxY + 1;
          if (i % 4 == 1) {
            const Vec3 c = line(column(rng), row(rng));
            from.x = to.x = c.x;
            from.z = to.z = c.z;
          }
          break;
        case 2: {  // along a line of cells, or through their corners diagonally
          const Vec3 c = line(column(rng), row(rng)), d = line(column(rng), row(rng));
          from.x = c.x;
          to.x = i % 12 == 2 ? c.x : d.x;
          from.z = c.z;
          to.z = i % 12 == 2 ? d.z : c.z + (d.x - c.x);
          if (!terrain->contains(to.x, to.z)) to = {c.x, to.y, d.z};
          break;
        }
        case 3:  // nearly level, skimming the hills
          to.y = from.y + (u(rng) - 0.5f) * 2;
          break;
        default:  // anywhere to anywhere within the land's box, from above or below
          break;
      }
      const auto mine = walk.cast(from, to), theirs = bullet.cast(from, to);
      ++tested;
      hits += theirs.has_value();
      ASSERT_TRUE(same(mine, theirs)) << "land seed " << def.seed << " ray " << i << " from " << from.x << "," << from.y
                                      << "," << from.z << " to " << to.x << "," << to.y << "," << to.z << ": walk "
                                      << describe(mine) << ", Bullet " << describe(theirs);
    }
    EXPECT_GT(hits, tested / 4) << "the rays should meet the land often";
    EXPECT_LT(hits, tested) << "and miss it sometimes";
  }
}

}  // namespace
}  // namespace engine
