// CPU-side triangle meshes and a builder for low-poly, flat-shaded models made in code.
// Pure data: no OpenGL here, so the geometry is testable without a context.
#pragma once

#include <cstdint>
#include <vector>

#include "frontend/render/math.hpp"
#include "frontend/render/render_frame.hpp"

namespace frontend {

// The lit shader reads a normal of this length as a thin membrane lit from both sides
// (wings glow through when back-lit); solid surfaces have unit normals.
inline constexpr float kThinNormalLength = 0.5f;

struct Vertex {
  Vec3 position;
  Vec3 normal;  // unit, or kThinNormalLength for membranes
  Rgb color;
};

// Triangles, indexed. Winding: cross(b - a, c - a) points along the outward normal.
struct MeshData {
  std::vector<Vertex> vertices;
  std::vector<uint32_t> indices;
  size_t triangleCount() const { return indices.size() / 3; }
};

// A sphere round every vertex, centred on the box that holds them: what the renderers
// cull a model's instances by (the picture's and the id render's alike).
struct BoundingSphere {
  Vec3 center;
  float radius = 0;
};
BoundingSphere boundingSphere(const MeshData& mesh);

// Appends flat-shaded triangles (each with its own three vertices and face normal).
class MeshBuilder {
 public:
  // A triangle whose outward side faces away from `inside` (a point within the part).
  void tri(Vec3 a, Vec3 b, Vec3 c, Rgb color, Vec3 inside);
  // Both sides of a thin membrane (wings, fins): two triangles, opposite windings,
  // normals of kThinNormalLength.
  void twoSided(Vec3 a, Vec3 b, Vec3 c, Rgb color);
  void quad(Vec3 a, Vec3 b, Vec3 c, Vec3 d, Rgb color, Vec3 inside);
  // A closed box from its centre, half extents and rotation.
  void box(Vec3 center, Vec3 halfExtents, Quat rotation, Rgb color);
  // A closed tapered prism from a to b with `sides` faces (radii at each end; 0 = cone).
  void prism(Vec3 a, Vec3 b, float radiusA, float radiusB, int sides, Rgb color, Rgb capColor);
  // A lofted tube through rings: centres, horizontal and vertical radii; colours by
  // height around the ring (back vs belly). Ends are capped.
  struct Ring {
    Vec3 center;
    float rx, ry;
  };
  void loft(const std::vector<Ring>& rings, int sides, Rgb back, Rgb belly);

  MeshData take() { return std::move(mesh_); }
  const MeshData& mesh() const { return mesh_; }

 private:
  void emit(Vec3 a, Vec3 b, Vec3 c, Vec3 n, Rgb color);
  MeshData mesh_;
};

}  // namespace frontend
