/*
 * Gathers one frame's snapshot of the player's viewpoint and gun from the scene. readPlayerView()
 * tries the kit's components first and falls back to searching the player's children by name or
 * mesh. The result holds raw pointers to scene objects, so it should be read again each frame and
 * not kept across a scene change.
 */
#include "frontend/window/player_view.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "engine/animation.hpp"
#include "kit/gun.hpp"
#include "kit/gun_handler.hpp"
#include "kit/player_input.hpp"
#include "menus/DesktopSettings.hpp"

namespace frontend {

bool nameHas(const std::string& name, const char* part) {
  std::string a = name, b = part;
  auto lower = [](std::string& s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  };
  lower(a);
  lower(b);
  return a.find(b) != std::string::npos;
}

namespace {

// Depth-first search in child order that tests a child before going below it. The root itself is
// not tested, and null means nothing matched.
engine::GameObject* findBelow(engine::GameObject* root, bool (*match)(engine::GameObject&)) {
  for (auto* c : root->children()) {
    if (match(*c)) return c;
    if (auto* d = findBelow(c, match)) return d;
  }
  return nullptr;
}

bool isCamera(engine::GameObject& o) { return nameHas(o.name, "camera"); }
bool isGun(engine::GameObject& o) {
  auto* r = o.getComponent<engine::Renderable>();
  return (r && r->mesh == "gun") || nameHas(o.name, "gun") || nameHas(o.name, "rifle");
}
bool isActiveSpear(engine::GameObject& o) {
  auto* r = o.getComponent<engine::Renderable>();
  return o.activeInHierarchy() && ((r && r->mesh == "spear") || nameHas(o.name, "spear"));
}

}  // namespace

PlayerView readPlayerView(engine::Engine& e) {
  PlayerView v;
  v.player = e.findWithTag("Player");
  if (!v.player) return v;
  v.found = true;
  // The kit's controller names the camera; without one, a child called "...camera...".
  auto* input = v.player->getComponentInChildren<kit::PlayerInput>();
  if (input && input->cameraObject) v.camera = input->cameraObject.get();
  if (!v.camera) v.camera = findBelow(v.player, isCamera);
  // From here the camera is non-null, which the transform reads below depend on.
  if (!v.camera) v.camera = v.player;
  v.position = v.camera->transform().position();
  engine::Vec3 f = v.camera->transform().forward();
  // A forward of (1, 0, 0) gives atan2(1, 0), a yaw of 90. The clamp on f.y keeps a rounding
  // overshoot such as 1.0000001 from turning asin into NaN.
  v.yaw = std::atan2(f.x, f.z) * engine::kRad2Deg;
  v.pitch = std::asin(std::clamp(f.y, -1.0f, 1.0f)) * engine::kRad2Deg;
  // With a controller present its own look angles replace the ones derived from the transform.
  if (input) {
    v.yaw = input->horizontal();
    v.pitch = input->vertical();
  }

  // The gun: the handler's current one, else any kit gun below the player, else by name.
  kit::Gun* gun = nullptr;
  if (auto* handler = v.player->getComponentInChildren<kit::GunHandler>(true)) gun = handler->currentGun();
  if (!gun) gun = v.player->getComponentInChildren<kit::Gun>();
  if (gun) {
    v.gun = &gun->gameObject();
    v.gunVisible = v.gun->activeInHierarchy() && gun->enabled();
    v.zoomed = v.gunVisible && gun->zoomed();
    // Unzoomed the view is as wide as the player chose; the scope keeps its own.
    v.fovY = gun->zoomed() ? gun->fieldOfView() : static_cast<float>(fieldOfView(e.prefs()));
    v.crosshair = v.gunVisible && gun->crosshairVisible() && !v.zoomed;
    // For a kit gun the spear is looked up by the gun's spearName, and outside spear mode
    // spearLoaded stays false.
    if (gun->spearMode) {
      engine::GameObject* spear = v.gun->findChild(gun->spearName);
      v.spearLoaded = v.gunVisible && spear && spear->activeInHierarchy();
    }
    return v;
  }
  // Without a kit gun there is no zoom state to read, so zoomed stays false, fovY keeps the
  // struct's default and the crosshair simply follows the gun's visibility.
  v.gun = findBelow(v.player, isGun);
  if (v.gun) {
    v.gunVisible = v.gun->activeInHierarchy();
    v.spearLoaded = v.gunVisible && findBelow(v.gun, isActiveSpear) != nullptr;
  }
  v.crosshair = v.gunVisible;
  return v;
}

}  // namespace frontend
