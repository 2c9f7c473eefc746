#pragma once
// One font face loaded at a few sizes (smallest first); each text takes the nearest
// size at or above what it needs, so large titles stay sharp.
#include <string>
#include <vector>

#include <imgui.h>

namespace frontend {

// Rasterises the window's fonts into `atlas` (no ImGui context needed): ImGui's default,
// then the scalable face at each size, smallest first, into `fonts`; the text sizes carry
// Latin, Greek and Cyrillic glyphs.
// With `trimIndexes` (the window's way) each font's index ends at its last glyph but the
// stand-in, as trimFontIndexes does.
void buildFonts(ImFontAtlas& atlas, std::vector<ImFont*>& fonts, bool trimIndexes = true);
// ImGui indexes a font up to its highest codepoint: U+FFFD, the stand-in the text sizes
// draw for glyphs they lack, stretches their indexes over 64 K entries (about 1 MiB in
// all) that say "no glyph" but for that one. Past the end of an index ImGui answers with
// the stand-in (FallbackGlyph, FallbackAdvanceX) already, so an index cut after the last
// other glyph answers every codepoint as before.
void trimFontIndexes(ImFontAtlas& atlas);
// The scalable face buildFonts uses (the first installed of its choices), null for none.
const char* windowFontFile();
// Names what buildFonts would build here (ImGui's version, the face, sizes, oversampling,
// glyph ranges): an atlas made under another key is not this one.
std::string fontAtlasKey();

inline ImFont* nearestFont(const std::vector<ImFont*>& fonts, float pixels) {
  if (fonts.empty()) return ImGui::GetFont();
  for (ImFont* f : fonts)
    if (f->FontSize >= pixels * 0.9f) return f;
  return fonts.back();
}

// Text of `pixels` size centred on `centre`, with a soft shadow.
inline void textAt(ImDrawList* dl, const std::vector<ImFont*>& fonts, float pixels, ImVec2 centre, ImU32 colour,
                   const char* text) {
  ImFont* f = nearestFont(fonts, pixels);
  ImVec2 ts = f->CalcTextSizeA(pixels, FLT_MAX, 0, text);
  ImVec2 at{centre.x - ts.x * 0.5f, centre.y - ts.y * 0.5f};
  dl->AddText(f, pixels, {at.x + 1, at.y + 1}, IM_COL32(0, 0, 0, 110), text);
  dl->AddText(f, pixels, at, colour, text);
}

}  // namespace frontend
