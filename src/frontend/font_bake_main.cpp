// skyreach-font-bake OUT: builds the window's font atlas as the window would at start
// (buildFonts) and writes it to OUT, so that the window reads it ready-made.
#include <imgui.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "frontend/window/font_atlas_file.hpp"
#include "frontend/window/fonts.hpp"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: skyreach-font-bake OUT\n");
    return 2;
  }
  ImFontAtlas atlas;
  std::vector<ImFont*> fonts;
  frontend::buildFonts(atlas, fonts);
  if (!atlas.TexPixelsAlpha8) {
    std::fprintf(stderr, "skyreach-font-bake: the atlas did not build\n");
    return 1;
  }
  const std::string bytes = frontend::encodeFontAtlas(atlas, frontend::fontAtlasKey());
  const std::filesystem::path out = argv[1];
  std::error_code ec;
  if (out.has_parent_path()) std::filesystem::create_directories(out.parent_path(), ec);
  // Whole or not at all: written beside, then renamed over.
  const std::filesystem::path tmp = out.string() + ".tmp";
  {
    std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
    if (!f.write(bytes.data(), static_cast<std::streamsize>(bytes.size())) || !f.flush()) {
      std::fprintf(stderr, "skyreach-font-bake: cannot write %s\n", tmp.c_str());
      return 1;
    }
  }
  std::filesystem::rename(tmp, out, ec);
  if (ec) {
    std::fprintf(stderr, "skyreach-font-bake: cannot write %s: %s\n", out.c_str(), ec.message().c_str());
    return 1;
  }
  const char* face = frontend::windowFontFile();
  std::printf("skyreach-font-bake: wrote %s (%d x %d, %zu sizes of %s)\n", out.c_str(), atlas.TexWidth, atlas.TexHeight,
              fonts.size(), face ? face : "no scalable face; ImGui's own font only");
  return 0;
}
