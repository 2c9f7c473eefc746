#pragma once
// The ground's ray test: a terrain's triangles walked cell by cell along a ray.
//
//   GroundWalk(terrain)     per-cell height ranges of a terrain (built once, O(cells))
//   cast(from, to)          nearest triangle the segment crosses: its fraction and normal
//
// The triangles are those of Bullet's btHeightfieldTerrainShape over the same heights
// (each cell split along its (column + 1, row) - (column, row + 1) diagonal, corners in
// the shape's order, centred as the shape centres itself), and each is tested by
// Bullet's own triangle ray test, so a hit is the one Bullet's terrain ray reports to
// the last bit. What differs is the walk: a 2D DDA over the cells the segment crosses,
// in order, which skips a cell whose height range the segment passes clear above or
// below, and stops once no later cell can hold a nearer hit. Bullet walks the whole
// segment in chunks of cells whatever it met.
//
// Cost: O(cells crossed up to the first hit), two triangle tests per cell the segment
// passes within reach of. Thread-compatible (const after construction).
#include <memory>
#include <optional>
#include <vector>

#include <LinearMath/btTransform.h>

#include "engine/math.hpp"

namespace engine {

class Terrain;

class GroundWalk {
 public:
  explicit GroundWalk(std::shared_ptr<const Terrain> terrain);

  const std::shared_ptr<const Terrain>& terrain() const { return terrain_; }

  struct Hit {
    float fraction;  // along from -> to, as Bullet's ray reports it
    Vec3 normal;     // the triangle's unit normal, facing the segment's start (not renormalised)
  };
  // Nearest hit of the segment from -> to (world space) with the terrain's triangles.
  // The segment should lie within the terrain's x/z extent (a caller clips it there;
  // cells outside are never tested).
  std::optional<Hit> cast(Vec3 from, Vec3 to) const;

 private:
  std::shared_ptr<const Terrain> terrain_;
  int columns_ = 0, rows_ = 0;
  float cell_ = 1;
  btTransform toField_;  // world to the shape's frame: the field's box centre at the origin
  float halfW_ = 0, halfL_ = 0, midY_ = 0;
  std::vector<float> cellLow_, cellHigh_;  // per cell, lowest and highest corner, relative to midY_
};

}  // namespace engine
