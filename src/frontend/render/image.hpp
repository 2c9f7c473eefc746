// RGBA8 images read back from the window, and PNG output (stb_image_write).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace frontend {

struct Image {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;  // top row first, 4 bytes per pixel
  const uint8_t* pixel(int x, int y) const { return &rgba[(static_cast<size_t>(y) * width + x) * 4]; }
};

// From OpenGL's bottom-up rows to top-down rows, with alpha forced to 255 (the window's
// alpha holds blending leftovers, not coverage).
Image imageFromBottomUp(const uint8_t* rgba, int width, int height);

// False when the file cannot be written; errors go nowhere else. "-": standard output.
bool writePng(const Image& image, const std::string& path);

}  // namespace frontend
