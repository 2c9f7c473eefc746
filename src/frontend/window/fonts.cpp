// The window's fonts: which face, at which sizes, with which glyphs; and the key that
// names those choices, so that an atlas built from other choices is not taken for this one.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "frontend/window/fonts.hpp"

namespace frontend {

namespace {
const char* const kFontFiles[] = {"/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
                                  "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"};
// Rasterised sizes: each text takes the nearest at or above its own, so titles stay sharp.
const float kFontSizes[] = {16, 24, 36, 56, 96};
// Basic Latin to Latin Extended-A, Greek and Coptic, Cyrillic and its supplement.
const ImWchar kTextGlyphs[] = {0x0020, 0x017F, 0x0370, 0x03FF, 0x0400, 0x052F, 0x2010, 0x205E, 0xFFFD, 0xFFFD, 0};

// Horizontal oversampling places small glyphs at fractions of a pixel; large glyphs do
// not need it (ImGui's own advice), and at 3x the title sizes alone made the atlas
// 2048 x 2048, slow to build and 16 MiB as a texture.
int oversampleFor(float size) { return size >= 36 ? 1 : 2; }
// Players' names and typed text may be in any European script: the sizes that show them
// carry Latin, Greek and Cyrillic; the title sizes Latin only.
const ImWchar* glyphsFor(float size) { return size <= 36 ? kTextGlyphs : nullptr; }
}  // namespace

const char* windowFontFile() {
  for (const char* file : kFontFiles)
    if (FILE* f = std::fopen(file, "rb")) {
      std::fclose(f);
      return file;
    }
  return nullptr;
}

std::string fontAtlasKey() {
  const char* file = windowFontFile();
  std::string key = std::string("imgui ") + IMGUI_VERSION + " wchar " + std::to_string(sizeof(ImWchar)) + "; default";
  key += std::string("; face ") + (file ? file : "none") + "; indexes end at the last glyph but the stand-in";
  for (float size : kFontSizes) {
    key += "; " + std::to_string(static_cast<int>(size)) + " px x" + std::to_string(oversampleFor(size));
    if (const ImWchar* g = glyphsFor(size))
      for (; *g; ++g) key += " " + std::to_string(*g);
  }
  return key;
}

void trimFontIndexes(ImFontAtlas& atlas) {
  for (ImFont* font : atlas.Fonts) {
    const int size = std::min(font->IndexLookup.Size, font->IndexAdvanceX.Size);
    int keep = 0;
    for (int c = 0; c < size; ++c) {
      const ImWchar g = font->IndexLookup[c];
      if (g != static_cast<ImWchar>(-1) && &font->Glyphs[g] != font->FallbackGlyph) keep = c + 1;
    }
    if (keep >= font->IndexLookup.Size && keep >= font->IndexAdvanceX.Size) continue;
    // Copied to vectors of the new size: ImVector's resize keeps the old capacity.
    ImVector<ImWchar> lookup;
    ImVector<float> advances;
    lookup.resize(keep);
    advances.resize(keep);
    if (keep > 0) {
      std::memcpy(lookup.Data, font->IndexLookup.Data, static_cast<size_t>(keep) * sizeof(ImWchar));
      std::memcpy(advances.Data, font->IndexAdvanceX.Data, static_cast<size_t>(keep) * sizeof(float));
    }
    font->IndexLookup.swap(lookup);
    font->IndexAdvanceX.swap(advances);
  }
}

void buildFonts(ImFontAtlas& atlas, std::vector<ImFont*>& fonts, bool trimIndexes) {
  atlas.AddFontDefault();
  if (const char* file = windowFontFile()) {
    for (float size : kFontSizes) {
      ImFontConfig config;
      config.OversampleH = oversampleFor(size);
      if (ImFont* font = atlas.AddFontFromFileTTF(file, size, &config, glyphsFor(size))) fonts.push_back(font);
    }
  }
  atlas.Build();
  if (trimIndexes) trimFontIndexes(atlas);
}

}  // namespace frontend
