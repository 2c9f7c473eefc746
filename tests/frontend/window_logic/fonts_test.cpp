// The window's fonts: a player's name in Cyrillic or Greek is drawn, not shown as '?'.
#include <gtest/gtest.h>
#include <imgui.h>

#include <vector>

#include "frontend/window/fonts.hpp"

TEST(WindowFonts, TextSizesCarryLatinGreekAndCyrillic) {
  ImFontAtlas atlas;
  std::vector<ImFont*> fonts;
  frontend::buildFonts(atlas, fonts);
  if (fonts.empty()) GTEST_SKIP() << "no DejaVu font installed (scripts/deps.sh installs fonts-dejavu-core)";
  ImFont* text = frontend::nearestFont(fonts, 24);
  ASSERT_NE(text, nullptr);
  for (ImWchar c : {ImWchar('A'), ImWchar(0x00E9) /* é */, ImWchar(0x0161) /* š */, ImWchar(0x0394) /* Δ */,
                    ImWchar(0x042F) /* Я */, ImWchar(0x0451) /* ё */})
    EXPECT_NE(text->FindGlyphNoFallback(c), nullptr) << "U+" << std::hex << c;
}
