#pragma once
// What a sniper reads off the screen while a level is played, from the gun's state:
//
//   zoom       the lens's magnification ("x3.0": the normal field of view over the
//              scope's), inside the lens at its upper right
//   distance   to what lies under the crosshair ("238 m", a world unit being a metre;
//              gold when it is a dragon, "-" past the gun's range), under the crosshair
//   breath     a meter at the lens's foot while the breath is held or refilling: it
//              drains as the breath is held (the reticle is steadied meanwhile), shows
//              "Breath spent" once empty and refills when let go
//
// sniperReadout() is the state, sniperHudDraw() paints it; nothing without a player gun.
#include <optional>
#include <string>
#include <vector>

#include "engine/engine.hpp"
#include "frontend/window/canvas.hpp"

struct ImDrawList;
struct ImFont;

namespace frontend {

struct SniperReadout {
  bool zoomed = false;
  float magnification = 1;        // normal field of view / current
  std::optional<float> distance;  // to what the crosshair is on, world units
  bool onDragon = false;
  float breath = 1;  // 1 full .. 0 spent
  bool breathHeld = false;
  bool steadied = false;  // held and some breath left
};

std::optional<SniperReadout> sniperReadout(engine::Engine& engine);
std::string magnificationText(float magnification);       // "x3.0"
std::string distanceText(std::optional<float> distance);  // "238 m", "-"
void sniperHudDraw(const SniperReadout& readout, ImDrawList* list, const Canvas& canvas,
                   const std::vector<ImFont*>& fonts);

}  // namespace frontend
