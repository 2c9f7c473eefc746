#pragma once
// A built font atlas as a file: the glyph tables and the one-channel coverage pixels that
// ImFontAtlas::Build makes, so that the window takes them ready-made instead of
// rasterising the fonts at each start. Made at build time (skyreach-font-bake) and
// installed beside the assets; read as untrusted input.
//
//   encodeFontAtlas(atlas, key)      the file's bytes for a built atlas (alpha pixels)
//   decodeFontAtlas(bytes, key, ...) the atlas back, as Build left it (texture data in
//                                    TexPixelsAlpha8, ready for upload); false with the
//                                    reason, `atlas` left untouched, when the bytes are
//                                    not a whole, intact file of this format, this
//                                    ImGui and this key
//   readFontAtlasFile(path, ...)     the same from a file
//   wrapFontAtlasPayload(payload, key) the header (magic, versions, key, length,
//                                    checksum) put before a payload: what encode does
//                                    last, and what the fuzz target does to any bytes
//
// Layout: "SKYFONTS", the format version, ImGui's version number, the key, the payload's
// length and its checksum, then the payload (atlas fields, fonts with their glyph tables
// and indexes, the pixels). The fonts vector gets every font but ImGui's default (the
// first), as buildFonts gives them.
#include <string>
#include <string_view>
#include <vector>

struct ImFont;
struct ImFontAtlas;

namespace frontend {

inline constexpr const char* kFontAtlasFileName = "ui-font-atlas.bin";

std::string encodeFontAtlas(const ImFontAtlas& atlas, std::string_view key);
std::string wrapFontAtlasPayload(std::string_view payload, std::string_view key);
bool decodeFontAtlas(std::string_view bytes, std::string_view key, ImFontAtlas& atlas, std::vector<ImFont*>& fonts,
                     std::string* why);
bool readFontAtlasFile(const std::string& path, std::string_view key, ImFontAtlas& atlas, std::vector<ImFont*>& fonts,
                       std::string* why);

}  // namespace frontend
