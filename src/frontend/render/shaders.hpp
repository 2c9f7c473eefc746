// GLSL 330 sources of the renderer's programs. Kept simple on purpose: lighting and fog
// are per vertex (the fog too), so each fragment costs a handful of instructions under llvmpipe.
#pragma once

namespace frontend::shaders {

extern const char* const kLitVertex;  // terrain and models: sun + hemisphere ambient, fog
extern const char* const kLitFragment;
extern const char* const kSkyVertex;      // dome of directions at the far plane: gradient, glow
extern const char* const kSkyFragment;    // interpolated colour
extern const char* const kFlameVertex;    // billboards expanded on the CPU
extern const char* const kFlameFragment;  // procedural flame tongue or soft puff
extern const char* const kOverlayVertex;  // pixels to clip space
extern const char* const kOverlayFragment;

}  // namespace frontend::shaders
