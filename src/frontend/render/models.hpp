// The low-poly models made in code, and how a MeshInstance expands into drawn parts.
//
// A dragon is several parts so that its wings and legs can move: one body (with head,
// neck and tail), two wing segments per side and four legs sharing one leg mesh.
// Model space: +Z forward, +Y up, origin on the ground under the body.
#pragma once

#include <array>
#include <vector>

#include "frontend/render/mesh_data.hpp"
#include "frontend/render/render_frame.hpp"

namespace frontend {

enum class Part : uint8_t {
  DragonBody,
  DragonWingInnerRight,
  DragonWingOuterRight,
  DragonWingInnerLeft,
  DragonWingOuterLeft,
  DragonLeg,
  Box,
  FireLogs,
  Gun,
  Spear,
  Tree,
  Rock,
  Count
};
inline constexpr size_t kPartCount = static_cast<size_t>(Part::Count);

MeshData buildPartMesh(Part part);

// One part to draw: which mesh, its model matrix and colour multiplier.
struct PartInstance {
  Part part;
  Mat4 model;
  Rgb tint;
};

// Model matrix of the instance (translation, rotation, scale).
Mat4 instanceMatrix(const MeshInstance& instance);

// Appends the parts of one instance (Fire: only its logs; flames are billboards).
void expandInstance(const MeshInstance& instance, std::vector<PartInstance>& out);

// The dragon's body matrix in world space, including the death roll; the mouth and
// wing joints hang off it.
Mat4 dragonBodyMatrix(const MeshInstance& instance);
// Mouth position and breath direction in dragon model space.
inline constexpr Vec3 kDragonMouth{0, 4.9f, 7.6f};
inline constexpr Vec3 kDragonBreath{0, -0.25f, 1.0f};

}  // namespace frontend
