/*
 * Paints widget pictures and clip frames into an ImGui draw list, reading them from the assets
 * folder on first use. A sprite ending in .png becomes a GL texture and other names go to
 * drawIcon(), while a .json clip lists frames that pass through the same texture cache. Both
 * caches keep failures too, so a bad file is not read again on the next frame. Loading happens
 * inside the draw calls, so they need a current GL context.
 */
#include "frontend/window/sprites.hpp"

#include <stb_image.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "frontend/render/gl.hpp"
#include "platform/file_io.hpp"

namespace frontend {

namespace {

bool endsWith(const std::string& s, const char* suffix) {
  const size_t n = std::strlen(suffix);
  return s.size() >= n && s.compare(s.size() - n, n, suffix) == 0;
}

// Asset names come from data files: only relative names inside the assets folder.
bool safeRelative(const std::string& name) {
  if (name.empty() || name.front() == '/') return false;
  // Two dots in a row are refused anywhere, so "a..b.png" fails as "../b.png" does.
  return name.find("..") == std::string::npos;
}

}  // namespace

// The GL context must still be current here, so destroy the book before the context.
SpriteBook::~SpriteBook() {
  for (auto& [name, t] : textures_)
    if (t.id) glDeleteTextures(1, &t.id);
}

const SpriteBook::Texture& SpriteBook::texture(const std::string& path) {
  auto it = textures_.find(path);
  if (it != textures_.end()) return it->second;
  Texture t;
  int channels = 0;
  if (safeRelative(path)) {
    const std::string file = (std::filesystem::path(assetsDir_) / path).string();
    // The 4 forces RGBA whatever the file holds, to match the upload format below.
    if (unsigned char* pixels = stbi_load(file.c_str(), &t.width, &t.height, &channels, 4)) {
      glGenTextures(1, &t.id);
      glBindTexture(GL_TEXTURE_2D, t.id);
      // Only level 0 is uploaded; GL's default mipmapped minifying filter would leave the texture
      // incomplete.
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
      glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t.width, t.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
      stbi_image_free(pixels);
    }
  }
  return textures_.emplace(path, t).first->second;
}

const SpriteBook::Clip& SpriteBook::clip(const std::string& path) {
  auto it = clips_.find(path);
  if (it != clips_.end()) return it->second;
  return clips_.emplace(path, readClip(assetsDir_, path)).first->second;
}

SpriteBook::Clip SpriteBook::readClip(const std::string& assetsDir, const std::string& path) {
  Clip c;
  if (!safeRelative(path)) return c;
  // Read whole and checked: a stream read of a folder throws from inside the JSON parser.
  const auto text = platform::readTextFile(std::filesystem::path(assetsDir) / path, nullptr, 1u << 20);
  if (!text) return c;
  // With exceptions off, malformed text gives a discarded value that fails is_object(), so the
  // clip stays empty.
  auto j = nlohmann::json::parse(*text, nullptr, false);
  if (j.is_object() && j.contains("frames") && j["frames"].is_array()) {
    const std::string folder = std::filesystem::path(path).parent_path().string();
    // Frames are named relative to the clip's folder: "01.png" in "video/clip.json" becomes
    // "video/01.png". Unusable entries are dropped and later frames move up.
    for (auto& f : j["frames"])
      if (f.is_string() && safeRelative(f.get<std::string>())) c.frames.push_back(folder + "/" + f.get<std::string>());
    if (j.contains("framesPerSecond") && j["framesPerSecond"].is_number())
      c.framesPerSecond = std::clamp(j["framesPerSecond"].get<double>(), 1.0, 240.0);
  }
  return c;
}

void SpriteBook::drawTexture(ImDrawList* dl, const Texture& t, ImVec2 min, ImVec2 max, ImU32 tint) {
  // Fit inside the rectangle keeping the picture's proportions, as a preserve-aspect image does.
  const float w = max.x - min.x, h = max.y - min.y;
  // The smaller ratio wins: a 200x100 picture in a 100x100 box gets 0.5, is drawn 100x50 and
  // starts 25 pixels down. Callers check the id first, as an unread texture may have zero size.
  const float s = std::min(w / static_cast<float>(t.width), h / static_cast<float>(t.height));
  const float pw = static_cast<float>(t.width) * s, ph = static_cast<float>(t.height) * s;
  const ImVec2 a{min.x + (w - pw) * 0.5f, min.y + (h - ph) * 0.5f};
  dl->AddImage(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(t.id)), a, {a.x + pw, a.y + ph}, {0, 0}, {1, 1},
               tint);
}

bool SpriteBook::draw(ImDrawList* dl, const std::string& sprite, ImVec2 min, ImVec2 max, ImU32 tint, double seconds) {
  if (sprite.empty()) return false;
  if (endsWith(sprite, ".png")) {
    const Texture& t = texture(sprite);
    if (!t.id) return false;
    drawTexture(dl, t, min, max, tint);
    return true;
  }
  return drawIcon(dl, sprite, min, max, tint, seconds);
}

bool SpriteBook::drawVideo(ImDrawList* dl, const std::string& path, ImVec2 min, ImVec2 max, double seconds) {
  if (!endsWith(path, ".json")) return false;
  const Clip& c = clip(path);
  if (c.frames.empty()) return false;
  // Loops on the caller's clock, not from the clip's start: at 8 frames a second, 3.1 s gives 24,
  // which is frame 4 of 20. Seconds must not be negative.
  const size_t frame = static_cast<size_t>(std::floor(seconds * c.framesPerSecond)) % c.frames.size();
  // Adding a texture leaves the clip reference valid, since the two caches are separate maps.
  const Texture& t = texture(c.frames[frame]);
  if (!t.id) return false;
  drawTexture(dl, t, min, max, IM_COL32_WHITE);
  return true;
}

}  // namespace frontend
