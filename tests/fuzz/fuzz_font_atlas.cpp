// The font atlas file's reader over any bytes: the bytes are taken as the payload and
// given a right header (key, versions, length, checksum), as someone who knows the
// format would, so that every input reaches the table checks. A payload is read or
// refused with a reason; an atlas read answers glyph lookups and text measures for
// every font it holds without reading out of bounds.
#include <imgui.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "frontend/window/font_atlas_file.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  constexpr std::string_view kKey = "fuzz";
  const std::string bytes = frontend::wrapFontAtlasPayload({reinterpret_cast<const char*>(data), size}, kKey);
  ImFontAtlas atlas;
  std::vector<ImFont*> fonts;
  std::string why;
  if (!frontend::decodeFontAtlas(bytes, kKey, atlas, fonts, &why)) {
    if (why.empty()) __builtin_trap();  // a refusal always says why
    return 0;
  }
  // What the window does with an atlas: looks glyphs up and measures text in each font.
  static const char* const kTexts[] = {"Skyreach", "x3.0  196 m", "\xce\xa9\xd0\xb6\xc3\xa9 \xef\xbf\xbd", ""};
  for (ImFont* f : fonts) {
    if (!f) __builtin_trap();
    for (ImWchar c :
         {ImWchar{0}, ImWchar{' '}, ImWchar{'A'}, ImWchar{0x3A9}, ImWchar{0x436}, ImWchar{0xFFFD}, ImWchar{0xFFFF}})
      (void)f->FindGlyph(c), (void)f->FindGlyphNoFallback(c), (void)f->GetCharAdvance(c);
    for (const char* t : kTexts) (void)f->CalcTextSizeA(f->FontSize, 1000.0f, 200.0f, t);
  }
  return 0;
}
