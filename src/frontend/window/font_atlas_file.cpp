// The font atlas file: writer, checked reader, and the step that hands a read atlas to
// ImGui in the state its Build leaves.
#include "frontend/window/font_atlas_file.hpp"

#include <imgui.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

namespace frontend {

namespace {
constexpr char kMagic[8] = {'S', 'K', 'Y', 'F', 'O', 'N', 'T', 'S'};
constexpr uint32_t kFormatVersion = 1;
constexpr uint64_t kMaxFileBytes = 64ull << 20;  // a 4096 x 4096 atlas and its tables fit well within
// A square of this side is 64 MiB at one byte per pixel, the same as kMaxFileBytes, so width times
// height stays far from overflowing.
constexpr int kMaxTextureSide = 8192;
constexpr uint32_t kMaxFonts = 64;
constexpr uint32_t kMaxGlyphs = 0x110000;
constexpr uint32_t kMaxIndex = IM_UNICODE_CODEPOINT_MAX + 1;
// One entry per line width from 0 up to and including the maximum, as in ImFontAtlas::TexUvLines.
constexpr uint32_t kLineUvs = IM_DRAWLIST_TEX_LINES_WIDTH_MAX + 1;

// 64-bit FNV-1a over 8-byte words (the tail bytes one at a time): cheap over megabytes
// of pixels, and any changed byte changes it.
uint64_t checksum(std::string_view bytes) {
  uint64_t h = 14695981039346656037ull;
  size_t i = 0;
  for (; i + 8 <= bytes.size(); i += 8) {
    uint64_t word = 0;
    // Copied out because the data need not be aligned for a 64-bit read. A payload of 20 bytes
    // takes two rounds here and four in the tail loop.
    std::memcpy(&word, bytes.data() + i, 8);
    h = (h ^ word) * 1099511628211ull;
  }
  for (; i < bytes.size(); ++i) h = (h ^ static_cast<unsigned char>(bytes[i])) * 1099511628211ull;
  return h;
}

// Appends values as raw bytes in the machine's own byte order, with no padding between them and no
// type marks. Reader has to ask for the same types in the same order, which is why most calls to
// put() name a fixed width.
class Writer {
 public:
  template <typename T>
  void put(const T& v) {
    out_.append(reinterpret_cast<const char*>(&v), sizeof(T));
  }
  void bytes(const void* p, size_t n) { out_.append(static_cast<const char*>(p), n); }
  std::string& str() { return out_; }

 private:
  std::string out_;
};

// Reads fixed-size values off the front of `in_`; once a read runs past the end every
// later read fails too, so a caller checks ok() once at the end of a group.
class Reader {
 public:
  explicit Reader(std::string_view in) : in_(in) {}
  template <typename T>
  T get() {
    T v{};
    if (!take(&v, sizeof(T))) ok_ = false;
    return v;
  }
  bool take(void* p, size_t n) {
    // Compared by subtraction, as pos_ + n could wrap for a huge n from the file. pos_ never
    // passes the size: with 10 bytes and pos_ at 6, a request for 5 fails and one for 4 ends
    // exactly at the end.
    if (!ok_ || in_.size() - pos_ < n) return ok_ = false;
    if (n) std::memcpy(p, in_.data() + pos_, n);  // an empty table's data() may be null
    pos_ += n;
    return true;
  }
  std::string_view view(size_t n) {
    if (!ok_ || in_.size() - pos_ < n) {
      ok_ = false;
      return {};
    }
    auto v = in_.substr(pos_, n);
    pos_ += n;
    return v;
  }
  bool ok() const { return ok_; }
  bool atEnd() const { return pos_ == in_.size(); }

 private:
  std::string_view in_;
  size_t pos_ = 0;
  bool ok_ = true;
};

struct GlyphRecord {
  uint32_t codepoint, flags;  // flags: bit 0 coloured, bit 1 visible
  float advance, x0, y0, x1, y1, u0, v0, u1, v1;
};

// One font as the file holds it, read and checked before any ImGui object is made. fallbackGlyph
// is an index into glyphs, since a pointer means nothing in another run.
struct FontRecord {
  char name[40];
  float configSize, fontSize, scale, ascent, descent, fallbackAdvance;
  int32_t oversampleH, oversampleV, metricsSurface, fallbackGlyph;  // -1: none
  uint32_t fallbackChar, ellipsisChar, dotChar;
  uint8_t pixelSnapH;
  std::vector<unsigned char> pagesMap;
  std::vector<GlyphRecord> glyphs;
  std::vector<float> advances;
  std::vector<ImWchar> lookup;
};

struct RectRecord {
  uint16_t width, height, x, y;
  uint32_t glyphId;
  float advance, offsetX, offsetY;
  int32_t font;  // index into the fonts, -1: none
};

// pixels points into the payload, so those bytes must stay in place until apply() has copied them.
struct AtlasRecord {
  int32_t flags, width, height, packCursors, packLines;
  float uvScale[2], whitePixel[2];
  float lines[kLineUvs][4];
  std::vector<RectRecord> rects;
  std::vector<FontRecord> fonts;
  std::string_view pixels;
};

// The result is always false, so a check can report and leave in one statement; why may be null.
bool fail(std::string* why, const std::string& what) {
  if (why) *why = what;
  return false;
}

// Reads the fields in the order encodeFontAtlas() writes them, so a change in one needs the same
// change in the other. Each count is checked before its table is sized, so a damaged number cannot
// ask for gigabytes. On false the record is only partly filled and must not reach apply().
bool readFont(Reader& r, FontRecord& f, std::string* why) {
  r.take(f.name, sizeof f.name);
  // The name goes to ImGui as a C string, so an end is forced even if the file has none.
  f.name[sizeof f.name - 1] = '\0';
  f.configSize = r.get<float>();
  f.oversampleH = r.get<int32_t>();
  f.oversampleV = r.get<int32_t>();
  f.pixelSnapH = r.get<uint8_t>();
  f.fontSize = r.get<float>();
  f.scale = r.get<float>();
  f.ascent = r.get<float>();
  f.descent = r.get<float>();
  f.fallbackAdvance = r.get<float>();
  f.fallbackChar = r.get<uint32_t>();
  f.ellipsisChar = r.get<uint32_t>();
  f.dotChar = r.get<uint32_t>();
  f.metricsSurface = r.get<int32_t>();
  f.fallbackGlyph = r.get<int32_t>();
  const auto pages = r.get<uint32_t>();
  // The page map's size follows from ImGui's code point range, so a file made with another ImWchar
  // width fails here; apply() copies exactly this many bytes.
  if (!r.ok() || pages != sizeof(ImFont::Used4kPagesMap)) return fail(why, "a font's header is cut short or not ours");
  f.pagesMap.resize(pages);
  r.take(f.pagesMap.data(), pages);
  const auto glyphs = r.get<uint32_t>();
  if (!r.ok() || glyphs > kMaxGlyphs) return fail(why, "a font's glyph count is out of range");
  f.glyphs.resize(glyphs);
  for (auto& g : f.glyphs) {
    g.codepoint = r.get<uint32_t>();
    g.flags = r.get<uint32_t>();
    for (float* v : {&g.advance, &g.x0, &g.y0, &g.x1, &g.y1, &g.u0, &g.v0, &g.u1, &g.v1}) *v = r.get<float>();
    if (g.codepoint > IM_UNICODE_CODEPOINT_MAX || g.flags > 3) return fail(why, "a glyph is out of range");
  }
  const auto index = r.get<uint32_t>();
  // One count serves both tables, which run in parallel by code point: advances[c] is the width of
  // c and lookup[c] the place of its glyph.
  if (!r.ok() || index > kMaxIndex) return fail(why, "a font's index is out of range");
  f.advances.resize(index);
  f.lookup.resize(index);
  r.take(f.advances.data(), index * sizeof(float));
  r.take(f.lookup.data(), index * sizeof(ImWchar));
  if (!r.ok()) return fail(why, "a font's tables are cut short");
  // Every index entry names a glyph of this font or none: ImGui follows them unchecked.
  for (ImWchar i : f.lookup)
    if (i != static_cast<ImWchar>(-1) && i >= glyphs) return fail(why, "a font's index names a glyph it lacks");
  if (f.fallbackGlyph < -1 || f.fallbackGlyph >= static_cast<int32_t>(glyphs))
    return fail(why, "a font's fallback glyph is out of range");
  return true;
}

// Takes the payload apart in the order it was written. apply() follows the counts and indexes
// without checking them again, so a new field that is used as an index needs its check here or in
// readFont().
bool readAtlas(std::string_view payload, AtlasRecord& a, std::string* why) {
  Reader r(payload);
  a.flags = r.get<int32_t>();
  a.width = r.get<int32_t>();
  a.height = r.get<int32_t>();
  for (float& v : a.uvScale) v = r.get<float>();
  for (float& v : a.whitePixel) v = r.get<float>();
  if (r.get<uint32_t>() != kLineUvs) return fail(why, "the line table is not this ImGui's");
  for (auto& line : a.lines)
    for (float& v : line) v = r.get<float>();
  a.packCursors = r.get<int32_t>();
  a.packLines = r.get<int32_t>();
  const auto fonts = r.get<uint32_t>();
  if (!r.ok() || fonts == 0 || fonts > kMaxFonts) return fail(why, "the font count is out of range");
  a.fonts.resize(fonts);
  for (auto& f : a.fonts)
    if (!readFont(r, f, why)) return false;
  const auto rects = r.get<uint32_t>();
  if (!r.ok() || rects > 4096) return fail(why, "the custom rectangle count is out of range");
  a.rects.resize(rects);
  for (auto& c : a.rects) {
    c.width = r.get<uint16_t>();
    c.height = r.get<uint16_t>();
    c.x = r.get<uint16_t>();
    c.y = r.get<uint16_t>();
    c.glyphId = r.get<uint32_t>();
    c.advance = r.get<float>();
    c.offsetX = r.get<float>();
    c.offsetY = r.get<float>();
    c.font = r.get<int32_t>();
    if (c.font < -1 || c.font >= static_cast<int32_t>(fonts)) return fail(why, "a custom rectangle names no font");
  }
  // Both pack ids are places in the custom rectangles, so they can be checked only once that count
  // is read; an atlas with no rectangles is refused.
  const auto in = [&](int32_t id) { return id >= 0 && id < static_cast<int32_t>(rects); };
  if (!r.ok() || !in(a.packCursors) || !in(a.packLines)) return fail(why, "the custom rectangles are cut short");
  if (a.width <= 0 || a.height <= 0 || a.width > kMaxTextureSide || a.height > kMaxTextureSide)
    return fail(why, "the texture size is out of range");
  a.pixels = r.view(static_cast<size_t>(a.width) * static_cast<size_t>(a.height));
  if (!r.ok()) return fail(why, "the pixels are cut short");
  if (!r.atEnd()) return fail(why, "bytes follow the pixels");
  return true;
}

// Hands the record to `atlas` as ImFontAtlas::Build leaves one: fonts with their glyphs
// and indexes, the texture's coverage in TexPixelsAlpha8, TexReady set.
void apply(const AtlasRecord& a, ImFontAtlas& atlas, std::vector<ImFont*>& fonts) {
  // Frees what the atlas held, so ImFont pointers taken from it earlier are dead after this.
  atlas.Clear();
  atlas.Flags = a.flags;
  // Sized once before the loop because each font keeps a pointer to its config, and a later growth
  // would move them all.
  atlas.ConfigData.resize(static_cast<int>(a.fonts.size()));
  for (size_t i = 0; i < a.fonts.size(); ++i) {
    const FontRecord& f = a.fonts[i];
    ImFontConfig& cfg = atlas.ConfigData[static_cast<int>(i)];
    cfg = ImFontConfig();
    cfg.FontDataOwnedByAtlas = false;  // there is no font file data: the glyphs are made
    cfg.SizePixels = f.configSize;
    cfg.OversampleH = f.oversampleH;
    cfg.OversampleV = f.oversampleV;
    cfg.PixelSnapH = f.pixelSnapH != 0;
    std::memcpy(cfg.Name, f.name, sizeof cfg.Name);
    ImFont* font = IM_NEW(ImFont)();
    atlas.Fonts.push_back(font);
    cfg.DstFont = font;
    font->ContainerAtlas = &atlas;
    font->ConfigData = &cfg;
    font->ConfigDataCount = 1;
    font->FontSize = f.fontSize;
    font->Scale = f.scale;
    font->Ascent = f.ascent;
    font->Descent = f.descent;
    font->FallbackAdvanceX = f.fallbackAdvance;
    font->FallbackChar = static_cast<ImWchar>(f.fallbackChar);
    font->EllipsisChar = static_cast<ImWchar>(f.ellipsisChar);
    font->DotChar = static_cast<ImWchar>(f.dotChar);
    font->MetricsTotalSurface = f.metricsSurface;
    std::memcpy(font->Used4kPagesMap, f.pagesMap.data(), sizeof font->Used4kPagesMap);
    font->Glyphs.resize(static_cast<int>(f.glyphs.size()));
    for (size_t g = 0; g < f.glyphs.size(); ++g) {
      const GlyphRecord& src = f.glyphs[g];
      ImFontGlyph& dst = font->Glyphs[static_cast<int>(g)];
      dst.Colored = src.flags & 1u;
      dst.Visible = (src.flags >> 1) & 1u;
      dst.Codepoint = src.codepoint;
      dst.AdvanceX = src.advance;
      dst.X0 = src.x0, dst.Y0 = src.y0, dst.X1 = src.x1, dst.Y1 = src.y1;
      dst.U0 = src.u0, dst.V0 = src.v0, dst.U1 = src.u1, dst.V1 = src.v1;
    }
    font->IndexAdvanceX.resize(static_cast<int>(f.advances.size()));
    if (!f.advances.empty())
      std::memcpy(font->IndexAdvanceX.Data, f.advances.data(), f.advances.size() * sizeof(float));
    font->IndexLookup.resize(static_cast<int>(f.lookup.size()));
    if (!f.lookup.empty()) std::memcpy(font->IndexLookup.Data, f.lookup.data(), f.lookup.size() * sizeof(ImWchar));
    font->FallbackGlyph = f.fallbackGlyph < 0 ? nullptr : &font->Glyphs[f.fallbackGlyph];
    // Marks the lookup tables as up to date, since they were filled from the file and not worked
    // out from the glyphs.
    font->DirtyLookupTables = false;
    // The caller's list leaves out the atlas's first font: five fonts give four entries, beginning
    // with atlas.Fonts[1].
    if (i > 0) fonts.push_back(font);
  }
  // Comes after the fonts, because a rectangle's font index is turned into a pointer here.
  for (const RectRecord& c : a.rects) {
    ImFontAtlasCustomRect rect;
    rect.Width = c.width, rect.Height = c.height, rect.X = c.x, rect.Y = c.y;
    rect.GlyphID = c.glyphId;
    rect.GlyphAdvanceX = c.advance;
    rect.GlyphOffset = ImVec2(c.offsetX, c.offsetY);
    rect.Font = c.font < 0 ? nullptr : atlas.Fonts[c.font];
    atlas.CustomRects.push_back(rect);
  }
  atlas.PackIdMouseCursors = a.packCursors;
  atlas.PackIdLines = a.packLines;
  atlas.TexWidth = a.width;
  atlas.TexHeight = a.height;
  atlas.TexUvScale = ImVec2(a.uvScale[0], a.uvScale[1]);
  atlas.TexUvWhitePixel = ImVec2(a.whitePixel[0], a.whitePixel[1]);
  for (uint32_t i = 0; i < kLineUvs; ++i)
    atlas.TexUvLines[i] = ImVec4(a.lines[i][0], a.lines[i][1], a.lines[i][2], a.lines[i][3]);
  // Taken from ImGui's allocator because the atlas releases it with the matching free.
  atlas.TexPixelsAlpha8 = static_cast<unsigned char*>(IM_ALLOC(a.pixels.size()));
  std::memcpy(atlas.TexPixelsAlpha8, a.pixels.data(), a.pixels.size());
  atlas.TexPixelsUseColors = false;
  atlas.TexReady = true;
}
}  // namespace

// Writes out an atlas that is already built: TexPixelsAlpha8 is read for width times height bytes,
// so those pixels have to be there. Pointers are stored as indexes, and a table of varying length
// follows its count. The order is the one readAtlas() and readFont() expect.
std::string encodeFontAtlas(const ImFontAtlas& atlas, std::string_view key) {
  Writer p;
  p.put<int32_t>(atlas.Flags);
  p.put<int32_t>(atlas.TexWidth);
  p.put<int32_t>(atlas.TexHeight);
  p.put(atlas.TexUvScale.x), p.put(atlas.TexUvScale.y);
  p.put(atlas.TexUvWhitePixel.x), p.put(atlas.TexUvWhitePixel.y);
  p.put<uint32_t>(kLineUvs);
  for (const ImVec4& v : atlas.TexUvLines) p.put(v.x), p.put(v.y), p.put(v.z), p.put(v.w);
  p.put<int32_t>(atlas.PackIdMouseCursors);
  p.put<int32_t>(atlas.PackIdLines);
  p.put<uint32_t>(static_cast<uint32_t>(atlas.Fonts.Size));
  for (const ImFont* font : atlas.Fonts) {
    char name[40] = {};
    ImFontConfig none;
    const ImFontConfig& cfg = font->ConfigData ? *font->ConfigData : none;
    std::memcpy(name, cfg.Name, sizeof name);
    p.bytes(name, sizeof name);
    p.put(cfg.SizePixels);
    p.put<int32_t>(cfg.OversampleH);
    p.put<int32_t>(cfg.OversampleV);
    p.put<uint8_t>(cfg.PixelSnapH ? 1 : 0);
    p.put(font->FontSize), p.put(font->Scale), p.put(font->Ascent), p.put(font->Descent);
    p.put(font->FallbackAdvanceX);
    p.put<uint32_t>(font->FallbackChar), p.put<uint32_t>(font->EllipsisChar), p.put<uint32_t>(font->DotChar);
    p.put<int32_t>(font->MetricsTotalSurface);
    // Stored as the distance from the first glyph, so a fallback at the fourth glyph becomes 3.
    p.put<int32_t>(font->FallbackGlyph ? static_cast<int32_t>(font->FallbackGlyph - font->Glyphs.Data) : -1);
    p.put<uint32_t>(sizeof font->Used4kPagesMap);
    p.bytes(font->Used4kPagesMap, sizeof font->Used4kPagesMap);
    p.put<uint32_t>(static_cast<uint32_t>(font->Glyphs.Size));
    for (const ImFontGlyph& g : font->Glyphs) {
      p.put<uint32_t>(g.Codepoint);
      p.put<uint32_t>((g.Colored ? 1u : 0u) | (g.Visible ? 2u : 0u));
      for (float v : {g.AdvanceX, g.X0, g.Y0, g.X1, g.Y1, g.U0, g.V0, g.U1, g.V1}) p.put(v);
    }
    // Only this count is stored, so the lookup table has to be as long as the advances.
    p.put<uint32_t>(static_cast<uint32_t>(font->IndexAdvanceX.Size));
    p.bytes(font->IndexAdvanceX.Data, static_cast<size_t>(font->IndexAdvanceX.Size) * sizeof(float));
    p.bytes(font->IndexLookup.Data, static_cast<size_t>(font->IndexLookup.Size) * sizeof(ImWchar));
  }
  p.put<uint32_t>(static_cast<uint32_t>(atlas.CustomRects.Size));
  for (const ImFontAtlasCustomRect& c : atlas.CustomRects) {
    p.put<uint16_t>(c.Width), p.put<uint16_t>(c.Height), p.put<uint16_t>(c.X), p.put<uint16_t>(c.Y);
    p.put<uint32_t>(c.GlyphID);
    p.put(c.GlyphAdvanceX), p.put(c.GlyphOffset.x), p.put(c.GlyphOffset.y);
    // A rectangle with no font, or with one not in this atlas, keeps -1, which apply() turns into
    // null.
    int32_t font = -1;
    for (int i = 0; i < atlas.Fonts.Size; ++i)
      if (atlas.Fonts[i] == c.Font) font = i;
    p.put<int32_t>(font);
  }
  p.bytes(atlas.TexPixelsAlpha8, static_cast<size_t>(atlas.TexWidth) * static_cast<size_t>(atlas.TexHeight));

  return wrapFontAtlasPayload(p.str(), key);
}

// Puts the header before the payload: magic, format version, ImGui version, key length and key,
// payload length, checksum. That is 36 bytes plus the key, so with a key of 20 bytes the payload
// starts at byte 56. The length lets the reader spot a cut file, and the checksum covers only the
// payload.
std::string wrapFontAtlasPayload(std::string_view payload, std::string_view key) {
  Writer file;
  file.bytes(kMagic, sizeof kMagic);
  file.put<uint32_t>(kFormatVersion);
  file.put<uint32_t>(IMGUI_VERSION_NUM);
  file.put<uint32_t>(static_cast<uint32_t>(key.size()));
  file.bytes(key.data(), key.size());
  file.put<uint64_t>(payload.size());
  file.put<uint64_t>(checksum(payload));
  file.str() += payload;
  return std::move(file.str());
}

// Checks run from the outside in: kind of file, versions, key, length, checksum, then the
// contents. atlas and fonts stay untouched until all of them pass, so after a false return the
// caller still has what it passed in.
bool decodeFontAtlas(std::string_view bytes, std::string_view key, ImFontAtlas& atlas, std::vector<ImFont*>& fonts,
                     std::string* why) {
  Reader r(bytes);
  char magic[sizeof kMagic] = {};
  r.take(magic, sizeof magic);
  if (!r.ok() || std::memcmp(magic, kMagic, sizeof magic) != 0) return fail(why, "not a font atlas file");
  const auto version = r.get<uint32_t>();
  const auto imgui = r.get<uint32_t>();
  if (!r.ok() || version != kFormatVersion) return fail(why, "another version of the font atlas format");
  if (imgui != IMGUI_VERSION_NUM) return fail(why, "made for another version of Dear ImGui");
  const auto keyLength = r.get<uint32_t>();
  const std::string_view fileKey = r.view(keyLength);
  if (!r.ok() || fileKey != key) return fail(why, "made from other fonts or sizes");
  const auto length = r.get<uint64_t>();
  const auto sum = r.get<uint64_t>();
  // A length over the limit, or one that could not be read, becomes SIZE_MAX, which view() cannot
  // satisfy, so the check below covers both.
  const std::string_view payload = r.view(r.ok() && length <= kMaxFileBytes ? static_cast<size_t>(length) : SIZE_MAX);
  if (!r.ok() || !r.atEnd()) return fail(why, "cut short or longer than it says");
  if (checksum(payload) != sum) return fail(why, "its checksum does not match (damaged)");
  AtlasRecord record;
  if (!readAtlas(payload, record, why)) return false;
  fonts.clear();
  apply(record, atlas, fonts);
  return true;
}

// Leaves atlas and fonts alone on failure, as decodeFontAtlas() does, and puts the path in front
// of the reason.
bool readFontAtlasFile(const std::string& path, std::string_view key, ImFontAtlas& atlas, std::vector<ImFont*>& fonts,
                       std::string* why) {
  // Mapped rather than read: the pixels are copied once, straight into the atlas.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fail(why, path + ": " + std::strerror(errno));
  struct stat st {};
  // An empty file is turned down here because mmap fails on a length of 0.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0 ||
      static_cast<uint64_t>(st.st_size) > kMaxFileBytes) {
    ::close(fd);
    return fail(why, path + ": not a font atlas file (empty, too large or not a file)");
  }
  const auto size = static_cast<size_t>(st.st_size);
  // The mapping stays valid after the descriptor is closed, so from here on only the map is left
  // to release.
  void* map = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
  ::close(fd);
  if (map == MAP_FAILED) return fail(why, path + ": " + std::strerror(errno));
  std::string reason;
  // Tables and pixels are copied into the atlas during this call, so nothing points into the map
  // once it is unmapped.
  const bool ok = decodeFontAtlas({static_cast<const char*>(map), size}, key, atlas, fonts, &reason);
  ::munmap(map, size);
  return ok || fail(why, path + ": " + reason);
}

}  // namespace frontend
