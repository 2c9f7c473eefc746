#pragma once
// Scene state -> RenderFrame, once per drawn frame. Reads only:
//   terrain   the active World's Terrain (the shown land), converted once per terrain
//   look      the land's colours (matched from the World's terrain preset), sky from engine.sky
//   camera    readPlayerView(): the player's camera, look angles and zoom; through the
//             scope the gun's swaying aim, so the picture's centre is where a shot goes
//   meshes    every active object with a visible Renderable (the player's own gun and
//             spear excepted: they are the first-person view), objects tagged "Fire"
//   dragons   pose from the Animation clip: "fly*" wings beating, "*fire*" (or a playing
//             ParticleSystem below it) breathing flames, "*death*"/"*die*" falling limp
//   overlays  crosshair and scope from the gun, blood while "BloodOnScreen" is active
#include <cstdint>
#include <memory>

#include "engine/engine.hpp"
#include "engine/terrain.hpp"
#include "frontend/render/render_frame.hpp"
#include "frontend/window/player_view.hpp"

namespace frontend {

class SceneFrameBuilder {
 public:
  RenderFrame build(engine::Engine& engine);
  const PlayerView& player() const { return player_; }

 private:
  const Heightfield* heightfieldFor(const std::shared_ptr<const engine::Terrain>& terrain);
  std::weak_ptr<const engine::Terrain> source_;
  std::shared_ptr<Heightfield> heightfield_;
  uint64_t terrainId_ = 0;
  PlayerView player_;
};

// Converts the engine's (centred, corner-height) terrain into the renderer's grid.
std::shared_ptr<Heightfield> toHeightfield(const engine::Terrain& terrain);
// The renderer's look preset for the engine's land index (0 grassland, 1 desert, 2 snow).
int lookForEngineLand(int engineLand);
MeshKind meshKindFor(const std::string& mesh, bool* known);
DragonPose dragonPose(engine::GameObject& dragon, double time, float seed);

}  // namespace frontend
