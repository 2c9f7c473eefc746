// Renderer: draws a RenderFrame into the current OpenGL 3.3 core context.
//
// Order inside draw(), opaque front to back: the first-person gun (its own slice at the
// front of the depth range), models and terrain tiles nearest first (culled on the CPU),
// the sky where nothing was drawn (only the dome's parts above the terrain's
// silhouette); then flame billboards and the overlays. ImGui, if any, comes after draw()
// (Window::renderUi).
//
// Needs a current context for its whole life; create it after the Window, destroy it
// before. Not thread-safe: main thread only.
#pragma once

#include <memory>
#include <string>

#include "frontend/render/image.hpp"
#include "frontend/render/render_frame.hpp"

namespace frontend {

// The most of the distance haze a dragon takes (scenery takes it all): far off it keeps
// 45 % of its own colour, so that it stands out of a hazy sky instead of melting into it.
inline constexpr float kDragonHazeMax = 0.55f;

struct RenderStats {
  size_t triangles = 0;  // submitted this frame (after culling)
  size_t drawCalls = 0;
  size_t terrainTiles = 0;   // visible tiles
  size_t partInstances = 0;  // model parts drawn
  size_t billboards = 0;
  size_t skyQuads = 0;       // sky dome quads drawn (of kSkyDomeSegments * rings)
  size_t terrainBuilds = 0;  // total GPU terrain (re)builds so far
};

struct RendererOptions {
  int terrainMaxCellsPerSide = 160;  // triangle budget: at most 2 * n^2 terrain triangles
  // Terrain tiles further than these (units, at a 60-degree field of view; scaled with
  // the zoom) drop to every 2nd and every 4th vertex.
  float terrainLod1Distance = 200.0f;
  float terrainLod2Distance = 420.0f;
  float gunFovY = 50.0f;  // the gun's own projection, independent of zoom
  // Leave out the sky dome's quads under the terrain's silhouette (terrain_horizon.hpp).
  // Off: the whole dome, behind the depth test.
  bool cutSkyUnderTerrain = true;
  // ... and cut the quads that cross the silhouette at it (a clip distance), rather than
  // drawing them whole.
  bool clipSkyAtFloor = true;
  // Build the shaders at prepare() or the first draw() rather than in create(): for a
  // window whose first frames show no world (its splash screen), which then starts the
  // sooner by their compile time.
  bool deferPrograms = false;
};

class Renderer {
 public:
  // Null with a message in `error` when a shader fails to build (unless deferred).
  static std::unique_ptr<Renderer> create(const RendererOptions& options, std::string* error);
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  // Builds the shaders now if they are deferred and not built yet; false with the
  // compiler's message in `error` when they do not build (draw() then only clears).
  bool prepare(std::string* error);
  // Draws the frame into the default framebuffer's back buffer, viewport width x height.
  void draw(const RenderFrame& frame, int width, int height);
  // For a frame whose UI paints over every pixel: the buffers cleared, nothing drawn
  // (stats all zero but terrainBuilds).
  void clearOnly(const RenderFrame& frame, int width, int height);
  // The back buffer's pixels, top row first, alpha 255. Call before Window::swap().
  Image readPixels(int width, int height) const;
  const RenderStats& stats() const;

 private:
  Renderer();
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace frontend
