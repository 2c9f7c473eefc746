// Flames as camera-facing billboards: the breath streams of fire-breathing dragons, the
// flickering flames of Fire objects and the frame's explicit particles.
// Stateless: every flame is a function of RenderFrame::time, so nothing is simulated
// between frames and a paused frame draws the same picture.
#pragma once

#include <vector>

#include "frontend/render/render_frame.hpp"

namespace frontend {

struct Billboard {
  Vec3 center;
  float width = 1, height = 1;  // world units
  Rgb color;
  float alpha = 1;
  bool flameShape = false;  // tongue of flame (upright); else a soft round puff
};

inline constexpr int kBreathParticles = 56;  // per breathing dragon
inline constexpr int kFireTongues = 5;       // per Fire object

void appendBreath(const MeshInstance& dragon, float time, std::vector<Billboard>& out);
void appendFire(const MeshInstance& fire, float time, std::vector<Billboard>& out);
void collectBillboards(const RenderFrame& frame, std::vector<Billboard>& out);

}  // namespace frontend
