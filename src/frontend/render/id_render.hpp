// IdRenderer: which instance of a RenderFrame, and which part of a dragon, covers each
// pixel. It draws the frame's instances and terrain with the Renderer's camera, meshes,
// dragon poses and distance cull (a part whose bounding sphere lies wholly past the fog's
// end is not drawn), flat and unlit, into a framebuffer of its own; the sky, the gun and
// the overlays cover nothing. For tests and tools that must aim at what a player sees.
//
// A dragon body's pixel is its head where the model's z is at or past kDragonHeadStartZ
// (skull, snout, jaw, eyes and the horns' roots).
//
// Needs a current OpenGL 3.3 context for its whole life. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "frontend/render/render_frame.hpp"

namespace frontend {

enum class PixelPart : uint8_t { None = 0, Terrain, Body, Head, Wing, Leg, Other };

inline constexpr float kDragonHeadStartZ = 4.8f;

struct IdImage {
  int width = 0, height = 0;       // rows top first
  std::vector<uint32_t> instance;  // index into RenderFrame::instances + 1; 0 none
  std::vector<PixelPart> part;
  size_t at(int x, int y) const { return static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x); }
  int instanceAt(int x, int y) const { return static_cast<int>(instance[at(x, y)]) - 1; }  // -1: none
  PixelPart partAt(int x, int y) const { return part[at(x, y)]; }
};

class IdRenderer {
 public:
  static std::unique_ptr<IdRenderer> create(std::string* error);  // null, with `error`, when a shader fails
  ~IdRenderer();
  IdRenderer(const IdRenderer&) = delete;
  IdRenderer& operator=(const IdRenderer&) = delete;

  IdImage render(const RenderFrame& frame, int width, int height);

 private:
  IdRenderer();
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace frontend
