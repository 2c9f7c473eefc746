/*
 * Flips OpenGL read-backs into opaque top-down images and encodes them as PNG, to a file or to
 * standard output.
 */
#include "frontend/render/image.hpp"

#include <cstdio>
#include <cstring>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb_image_write.h>

namespace frontend {

Image imageFromBottomUp(const uint8_t* rgba, int width, int height) {
  Image img;
  if (width <= 0 || height <= 0 || !rgba) return img;
  img.width = width;
  img.height = height;
  const size_t row = static_cast<size_t>(width) * 4;
  img.rgba.resize(row * static_cast<size_t>(height));
  // With height 3, row 0 copies source row 2 and row 2 copies source row 0.
  for (int y = 0; y < height; ++y)
    std::memcpy(&img.rgba[static_cast<size_t>(y) * row], rgba + static_cast<size_t>(height - 1 - y) * row, row);
  for (size_t i = 3; i < img.rgba.size(); i += 4) img.rgba[i] = 255;
  return img;
}

bool writePng(const Image& image, const std::string& path) {
  if (image.width <= 0 || image.height <= 0) return false;
  if (path == "-") {
    // The callback returns nothing to stb, so a short write is reported through the `ok` pointer.
    auto toStdout = [](void* ok, void* data, int size) {
      if (std::fwrite(data, 1, static_cast<size_t>(size), stdout) != static_cast<size_t>(size))
        *static_cast<bool*>(ok) = false;
    };
    bool ok = true;
    const int wrote =
        stbi_write_png_to_func(toStdout, &ok, image.width, image.height, 4, image.rgba.data(), image.width * 4);
    // Buffered bytes may fail to reach their destination only at the flush, so its result counts
    // too.
    return wrote != 0 && ok && std::fflush(stdout) == 0;
  }
  return stbi_write_png(path.c_str(), image.width, image.height, 4, image.rgba.data(), image.width * 4) != 0;
}

}  // namespace frontend
