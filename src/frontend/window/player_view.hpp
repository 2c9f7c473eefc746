#pragma once
// What the player sees through: the camera of the object tagged "Player" (its child
// camera, else the player itself), the gun under it and the gun's zoom and crosshair.
// Read-only; the sniper kit owns the state, this only looks it up each frame.
#include <string>

#include "engine/engine.hpp"

namespace frontend {

struct PlayerView {
  bool found = false;  // a player (tag "Player") is active in the scene
  engine::GameObject* player = nullptr;
  engine::GameObject* camera = nullptr;  // the object the view is taken from
  engine::GameObject* gun = nullptr;     // null when the scene has none
  engine::Vec3 position;                 // camera world position
  float yaw = 0, pitch = 0;              // degrees; yaw +90 looks along +x, pitch positive up
  float fovY = 60;                       // degrees: "FieldOfView", the scope's when zoomed
  bool gunVisible = false;               // the gun's object is active
  bool spearLoaded = false;              // an active spear sits on the gun
  bool zoomed = false;                   // scope view
  bool crosshair = false;
};

PlayerView readPlayerView(engine::Engine& engine);

// Case-insensitive "contains", for the few lookups by object name.
bool nameHas(const std::string& name, const char* part);

}  // namespace frontend
