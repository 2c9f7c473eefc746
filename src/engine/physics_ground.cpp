// The ground's ray test (physics_ground.hpp has the contract).
//
// Bullet's terrain ray works in the shape's frame: the segment is moved by the
// inverse of the field's placement, the cells are walked in units of cells from the
// field's corner, and each cell's two triangles go to btTriangleRaycastCallback,
// whose nearest hit so far (m_hitFraction) only a strictly nearer one replaces. The
// walk here keeps all of that, and visits the cells in the segment's order, so the
// same triangle wins; it only leaves out cells that cannot hold a hit.
#include "engine/physics_ground.hpp"

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <LinearMath/btTransform.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/terrain.hpp"

namespace engine {

namespace {

// A triangle's reported hit may lie a hair outside it (Bullet's edge tolerance is a
// ten-thousandth of its size): the walk keeps this much room, in cells, around
// each cell before it rules the cell out or stops.
constexpr float kCellRoom = 0.01f;

struct Nearest : btTriangleRaycastCallback {
  using btTriangleRaycastCallback::btTriangleRaycastCallback;
  btVector3 normal;
  bool hit = false;
  btScalar reportHit(const btVector3& hitNormalLocal, btScalar hitFraction, int, int) override {
    // As Bullet's collision world hands it on: turned by the (unturned) field's basis.
    normal = btMatrix3x3::getIdentity() * hitNormalLocal;
    hit = true;
    return hitFraction;
  }
};

}  // namespace

GroundWalk::GroundWalk(std::shared_ptr<const Terrain> terrain) : terrain_(std::move(terrain)) {
  const TerrainBounds b = terrain_->bounds();
  columns_ = terrain_->columns();
  rows_ = terrain_->rows();
  cell_ = terrain_->cellSize();
  const Vec3 centre{0.5f * (b.minX + b.maxX), 0.5f * (b.minY + b.maxY), 0.5f * (b.minZ + b.maxZ)};
  toField_ = btTransform(btQuaternion::getIdentity(), btVector3(centre.x, centre.y, centre.z)).inverse();
  // The shape's own centring: its box runs from (0, min, 0) to (columns, max, rows).
  halfW_ = -static_cast<float>(columns_) / 2.0f;
  halfL_ = -static_cast<float>(rows_) / 2.0f;
  midY_ = (b.minY + b.maxY) * 0.5f;
  const std::vector<float>& h = terrain_->heights();
  const size_t stride = static_cast<size_t>(columns_) + 1;
  cellLow_.resize(static_cast<size_t>(columns_) * static_cast<size_t>(rows_));
  cellHigh_.resize(cellLow_.size());
  for (int z = 0; z < rows_; ++z)
    for (int x = 0; x < columns_; ++x) {
      const size_t i = static_cast<size_t>(z) * stride + static_cast<size_t>(x);
      const float c[4] = {h[i] - midY_, h[i + 1] - midY_, h[i + stride] - midY_, h[i + stride + 1] - midY_};
      const size_t k = static_cast<size_t>(z) * static_cast<size_t>(columns_) + static_cast<size_t>(x);
      cellLow_[k] = std::min({c[0], c[1], c[2], c[3]});
      cellHigh_[k] = std::max({c[0], c[1], c[2], c[3]});
    }
}

std::optional<GroundWalk::Hit> GroundWalk::cast(Vec3 from, Vec3 to) const {
  // Into the shape's frame, with Bullet's own arithmetic.
  const btVector3 f = toField_ * btVector3(from.x, from.y, from.z);
  const btVector3 t = toField_ * btVector3(to.x, to.y, to.z);
  Nearest cb(f, t);
  const std::vector<float>& h = terrain_->heights();
  const size_t stride = static_cast<size_t>(columns_) + 1;
  auto vertex = [&](int x, int z) {
    const float y = h[static_cast<size_t>(z) * stride + static_cast<size_t>(x)] - midY_;
    return btVector3((halfW_ + static_cast<float>(x)) * cell_, y * 1.0f, (halfL_ + static_cast<float>(z)) * cell_);
  };
  auto testCell = [&](int x, int z) {
    btVector3 v[3] = {vertex(x, z), vertex(x, z + 1), vertex(x + 1, z)};
    cb.processTriangle(v, x, z);
    v[0] = vertex(x + 1, z);
    v[1] = vertex(x, z + 1);
    v[2] = vertex(x + 1, z + 1);
    cb.processTriangle(v, x, z);
  };
  auto result = [&]() -> std::optional<Hit> {
    if (!cb.hit) return std::nullopt;
    return Hit{cb.m_hitFraction, {cb.normal.x(), cb.normal.y(), cb.normal.z()}};
  };

  // Cells: units of cells from the field's corner.
  const float bx = f.x() / cell_ + 0.5f * static_cast<float>(columns_);
  const float bz = f.z() / cell_ + 0.5f * static_cast<float>(rows_);
  const float ex = t.x() / cell_ + 0.5f * static_cast<float>(columns_);
  const float ez = t.z() / cell_ + 0.5f * static_cast<float>(rows_);
  const float dx = ex - bx, dz = ez - bz, dy = t.y() - f.y();
  if (!std::isfinite(bx) || !std::isfinite(bz) || !std::isfinite(ex) || !std::isfinite(ez)) return std::nullopt;
  if (dx == 0 && dz == 0) {  // straight up or down (a body looking for the ground under it): one cell
    const int x = static_cast<int>(std::floor(bx)), z = static_cast<int>(std::floor(bz));
    if (x >= 0 && z >= 0 && x < columns_ && z < rows_) testCell(x, z);
    return result();
  }
  constexpr float inf = std::numeric_limits<float>::infinity();
  const float across = std::max(std::abs(dx), std::abs(dz));
  const float room = across > 0 ? kCellRoom / across : inf;  // kCellRoom as a share of the segment
  const float yRoom = across > 0 ? std::abs(dy) * room : inf;

  int cx = static_cast<int>(std::floor(bx)), cz = static_cast<int>(std::floor(bz));
  const int stepX = dx > 0 ? 1 : dx < 0 ? -1 : 0, stepZ = dz > 0 ? 1 : dz < 0 ? -1 : 0;
  float nextX = stepX > 0   ? (static_cast<float>(cx + 1) - bx) / dx
                : stepX < 0 ? (static_cast<float>(cx) - bx) / dx
                            : inf;
  float nextZ = stepZ > 0   ? (static_cast<float>(cz + 1) - bz) / dz
                : stepZ < 0 ? (static_cast<float>(cz) - bz) / dz
                            : inf;
  const float deltaX = stepX != 0 ? 1.0f / std::abs(dx) : inf, deltaZ = stepZ != 0 ? 1.0f / std::abs(dz) : inf;

  float in = 0;
  const int most = columns_ + rows_ + 4;  // a segment inside the field crosses no more cells
  for (int n = 0; n < most; ++n) {
    if (cb.hit && in - room > cb.m_hitFraction) break;  // later cells lie beyond the hit
    const float out = std::min({nextX, nextZ, 1.0f});
    if (cx >= 0 && cz >= 0 && cx < columns_ && cz < rows_) {
      const size_t k = static_cast<size_t>(cz) * static_cast<size_t>(columns_) + static_cast<size_t>(cx);
      const float low = cellLow_[k], high = cellHigh_[k];
      const float yIn = f.y() + dy * in, yOut = f.y() + dy * out;
      const float margin = 0.01f + 0.01f * (high - low) + 1e-4f * std::max(std::abs(high), std::abs(low));
      const bool above = std::min(yIn, yOut) - yRoom > high + margin;
      const bool below = std::max(yIn, yOut) + yRoom < low - margin;
      if (!above && !below) testCell(cx, cz);
    }
    if (out >= 1.0f) break;
    // At a corner the row steps first, as Bullet's walk does.
    if (nextZ <= nextX) {
      cz += stepZ;
      in = nextZ;
      nextZ += deltaZ;
    } else {
      cx += stepX;
      in = nextX;
      nextX += deltaX;
    }
  }
  return result();
}

}  // namespace engine
