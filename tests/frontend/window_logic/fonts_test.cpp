// The window's fonts: a player's name in Cyrillic or Greek is drawn, not shown as '?';
// the atlas made at build time is the one the window would rasterise, and a damaged or
// foreign atlas file is refused whole.
#include <gtest/gtest.h>
#include <imgui.h>

#include <cstring>
#include <string>
#include <vector>

#include "frontend/window/font_atlas_file.hpp"
#include "frontend/window/fonts.hpp"

namespace {

// The fonts, their glyphs, indexes and metrics, and the pixels: all the window draws from.
void expectSameAtlas(const ImFontAtlas& a, const ImFontAtlas& b) {
  ASSERT_EQ(a.Fonts.Size, b.Fonts.Size);
  ASSERT_EQ(a.TexWidth, b.TexWidth);
  ASSERT_EQ(a.TexHeight, b.TexHeight);
  EXPECT_EQ(a.TexUvWhitePixel.x, b.TexUvWhitePixel.x);
  EXPECT_EQ(a.TexUvWhitePixel.y, b.TexUvWhitePixel.y);
  EXPECT_EQ(0, std::memcmp(a.TexUvLines, b.TexUvLines, sizeof a.TexUvLines));
  ASSERT_TRUE(a.TexPixelsAlpha8 && b.TexPixelsAlpha8);
  EXPECT_EQ(0, std::memcmp(a.TexPixelsAlpha8, b.TexPixelsAlpha8, static_cast<size_t>(a.TexWidth) * a.TexHeight))
      << "the pixels differ";
  for (int i = 0; i < a.Fonts.Size; ++i) {
    const ImFont& x = *a.Fonts[i];
    const ImFont& y = *b.Fonts[i];
    SCOPED_TRACE("font " + std::to_string(i));
    EXPECT_EQ(x.FontSize, y.FontSize);
    EXPECT_EQ(x.Ascent, y.Ascent);
    EXPECT_EQ(x.Descent, y.Descent);
    EXPECT_EQ(x.FallbackAdvanceX, y.FallbackAdvanceX);
    EXPECT_EQ(x.FallbackChar, y.FallbackChar);
    EXPECT_EQ(x.EllipsisChar, y.EllipsisChar);
    EXPECT_EQ(x.FallbackGlyph - x.Glyphs.Data, y.FallbackGlyph - y.Glyphs.Data);
    EXPECT_EQ(0, std::memcmp(x.Used4kPagesMap, y.Used4kPagesMap, sizeof x.Used4kPagesMap));
    ASSERT_EQ(x.Glyphs.Size, y.Glyphs.Size);
    for (int g = 0; g < x.Glyphs.Size; ++g) {
      const ImFontGlyph &p = x.Glyphs[g], &q = y.Glyphs[g];
      ASSERT_EQ(p.Codepoint, q.Codepoint);
      EXPECT_EQ(p.Visible, q.Visible);
      EXPECT_EQ(p.AdvanceX, q.AdvanceX);
      EXPECT_TRUE(p.X0 == q.X0 && p.Y0 == q.Y0 && p.X1 == q.X1 && p.Y1 == q.Y1) << "U+" << std::hex << p.Codepoint;
      EXPECT_TRUE(p.U0 == q.U0 && p.V0 == q.V0 && p.U1 == q.U1 && p.V1 == q.V1) << "U+" << std::hex << p.Codepoint;
    }
    ASSERT_EQ(x.IndexLookup.Size, y.IndexLookup.Size);
    ASSERT_EQ(x.IndexAdvanceX.Size, y.IndexAdvanceX.Size);
    EXPECT_EQ(0, std::memcmp(x.IndexLookup.Data, y.IndexLookup.Data, x.IndexLookup.size_in_bytes()));
    EXPECT_EQ(0, std::memcmp(x.IndexAdvanceX.Data, y.IndexAdvanceX.Data, x.IndexAdvanceX.size_in_bytes()));
  }
}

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

// The cut indexes answer every codepoint as ImGui's whole ones do: the same glyph and the
// same advance, the stand-in included.
TEST(WindowFonts, CutIndexesAnswerEveryCodepointAsWholeOnes) {
  ImFontAtlas whole, cut;
  std::vector<ImFont*> wholeFonts, cutFonts;
  frontend::buildFonts(whole, wholeFonts, false);
  frontend::buildFonts(cut, cutFonts);
  if (wholeFonts.empty()) GTEST_SKIP() << "no DejaVu font installed";
  ASSERT_EQ(whole.Fonts.Size, cut.Fonts.Size);
  size_t saved = 0;
  for (int i = 0; i < whole.Fonts.Size; ++i) {
    const ImFont& w = *whole.Fonts[i];
    const ImFont& c = *cut.Fonts[i];
    saved += w.IndexLookup.size_in_bytes() + w.IndexAdvanceX.size_in_bytes() - c.IndexLookup.size_in_bytes() -
             c.IndexAdvanceX.size_in_bytes();
    for (unsigned code = 0; code <= 0xFFFF; ++code) {
      const auto ch = static_cast<ImWchar>(code);
      const ImFontGlyph* a = w.FindGlyph(ch);
      const ImFontGlyph* b = c.FindGlyph(ch);
      ASSERT_EQ(a ? a - w.Glyphs.Data : -1, b ? b - c.Glyphs.Data : -1) << "font " << i << " U+" << std::hex << code;
      ASSERT_EQ(w.GetCharAdvance(ch), c.GetCharAdvance(ch)) << "font " << i << " U+" << std::hex << code;
    }
  }
  EXPECT_GT(saved, 512u * 1024) << "the stand-in's stretch of the text sizes' indexes is gone";
}

// What the build ships is what the window would rasterise here, glyph for glyph and pixel
// for pixel; a stale or misread file fails this.
TEST(WindowFonts, ShippedAtlasIsTheOneTheWindowWouldBuild) {
  ImFontAtlas built, shipped;
  std::vector<ImFont*> builtFonts, shippedFonts;
  frontend::buildFonts(built, builtFonts);
  std::string why;
  ASSERT_TRUE(frontend::readFontAtlasFile(SKYREACH_FONT_ATLAS, frontend::fontAtlasKey(), shipped, shippedFonts, &why))
      << why;
  expectSameAtlas(built, shipped);
  ASSERT_EQ(builtFonts.size(), shippedFonts.size());
  for (size_t i = 0; i < builtFonts.size(); ++i) EXPECT_EQ(builtFonts[i]->FontSize, shippedFonts[i]->FontSize);
  EXPECT_TRUE(shipped.IsBuilt());
}

// Each damage is refused with a reason, and the atlas and font list it was to fill are
// left as they were (the window then rasterises its own).
TEST(WindowFonts, DamagedOrForeignAtlasFilesAreRefusedWhole) {
  ImFontAtlas source;
  std::vector<ImFont*> sourceFonts;
  frontend::buildFonts(source, sourceFonts);
  const std::string key = frontend::fontAtlasKey();
  const std::string good = frontend::encodeFontAtlas(source, key);
  {
    ImFontAtlas back;
    std::vector<ImFont*> fonts;
    std::string why;
    ASSERT_TRUE(frontend::decodeFontAtlas(good, key, back, fonts, &why)) << why;
    expectSameAtlas(source, back);
  }
  auto flipped = [&](size_t at) {
    std::string b = good;
    b[at] = static_cast<char>(b[at] ^ 0x5a);
    return b;
  };
  // A font whose index names a glyph it lacks, written with a valid checksum: ImGui would
  // follow that index out of bounds.
  ImWchar& entry = source.Fonts[0]->IndexLookup['A'];
  const ImWchar saved = entry;
  entry = static_cast<ImWchar>(source.Fonts[0]->Glyphs.Size + 5);
  const std::string badIndex = frontend::encodeFontAtlas(source, key);
  entry = saved;
  const struct {
    const char* what;
    std::string bytes;
    std::string key;
  } cases[] = {
      {"empty", "", key},
      {"magic only", good.substr(0, 8), key},
      {"cut in the header", good.substr(0, 30), key},
      {"cut in the tables", good.substr(0, good.size() / 3), key},
      {"cut in the pixels", good.substr(0, good.size() - 1), key},
      {"a byte more", good + "x", key},
      {"another magic", flipped(0), key},
      {"another format version", flipped(8), key},
      {"another ImGui", flipped(12), key},
      {"a flipped byte in the tables", flipped(good.size() / 4), key},
      {"a flipped byte in the pixels", flipped(good.size() - 100), key},
      {"made from other fonts", good, key + " (other)"},
      {"an index past the glyphs", badIndex, key},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ImFontAtlas target;
    ImFont* kept = nullptr;
    std::vector<ImFont*> fonts{kept};
    std::string why;
    EXPECT_FALSE(frontend::decodeFontAtlas(c.bytes, c.key, target, fonts, &why));
    EXPECT_FALSE(why.empty());
    EXPECT_EQ(target.Fonts.Size, 0);
    EXPECT_EQ(fonts.size(), 1u);
  }
  std::string why;
  ImFontAtlas target;
  std::vector<ImFont*> fonts;
  EXPECT_FALSE(frontend::readFontAtlasFile("/nonexistent/atlas.bin", key, target, fonts, &why));
  EXPECT_NE(why.find("/nonexistent/atlas.bin"), std::string::npos) << why;
}

}  // namespace
