#pragma once
// Pictures of UI widgets: an Image's `sprite` names either a PNG under the assets
// folder ("house/pictures/sky_archer_icon.png", loaded once into a GL texture) or one
// of the game's built-in pictures, drawn as vector art (icons.cpp): "button", "coin",
// "lock", "fire_button", "zoom_button", "hand", "finger_swipe", "finger_tap",
// "star_filled", "tutorial_shoot", "tutorial_zoom", "menu_background".
// Video stand-ins are a clip.json with PNG frames and a frame rate.
//
//   draw(list, sprite, min, max, tint, seconds)   false when the sprite is unknown
//   drawVideo(list, clip, min, max, seconds)      false without a readable clip
#include <string>
#include <unordered_map>
#include <vector>

#include <imgui.h>

namespace frontend {

class SpriteBook {
 public:
  explicit SpriteBook(std::string assetsDir) : assetsDir_(std::move(assetsDir)) {}
  ~SpriteBook();
  SpriteBook(const SpriteBook&) = delete;
  SpriteBook& operator=(const SpriteBook&) = delete;

  bool draw(ImDrawList* list, const std::string& sprite, ImVec2 min, ImVec2 max, ImU32 tint, double seconds);
  bool drawVideo(ImDrawList* list, const std::string& clip, ImVec2 min, ImVec2 max, double seconds);

  struct Clip {
    std::vector<std::string> frames;  // asset-relative paths
    double framesPerSecond = 8;
  };
  // A clip.json under the assets folder; no frames when it is missing, not a
  // regular file (a folder of that name) or malformed. No GL needed.
  static Clip readClip(const std::string& assetsDir, const std::string& relativePath);

 private:
  struct Texture {
    unsigned id = 0;  // 0: could not be read (remembered, so it is tried once)
    int width = 0, height = 0;
  };
  const Texture& texture(const std::string& relativePath);
  const Clip& clip(const std::string& relativePath);
  void drawTexture(ImDrawList* list, const Texture& t, ImVec2 min, ImVec2 max, ImU32 tint);

  std::string assetsDir_;
  std::unordered_map<std::string, Texture> textures_;
  std::unordered_map<std::string, Clip> clips_;
};

// The built-in pictures; false for a name that is not one of them.
bool drawIcon(ImDrawList* list, const std::string& name, ImVec2 min, ImVec2 max, ImU32 tint, double seconds);
// A five-pointed star, filled or as an outline.
void drawStar(ImDrawList* list, ImVec2 centre, float radius, ImU32 colour, bool filled);

}  // namespace frontend
