#pragma once
// The game scene "1": what a level designer lays out for GameController.
//
//   buildGameScene(e)     the content (call inside a scene build or a batch)
//   registerGameScene(e)  registers it under the name "1"
//
// Content, by object name:
//   "Terrain0".."Terrain2"   the lands (grass, desert, snow), each with a World;
//                            created hidden, so only the one the level shows
//                            builds its navigation mesh (when shown)
//   "PlayerPosition0".."5"   vantage points on the rim hills, facing the plain
//   "Player" (tag "Player")  PlayerInput, "Camera", "Gun" (GunHandler) > "Rifle"
//                            (Gun, spear gun on spear levels) > "Spear";
//                            "AR" (tag "AR", what chasing dragons head for) and
//                            "AttackRegion" (trigger box at the feet); "HitAudio"
//   "Enemies"                eight dragons: 0-2 ground, then flying, ground,
//                            flying, ground, flying; laid out for the level saved
//                            under "CLevel": on a level with fewer spears than
//                            dragons some fly as pairs, or each beside a chaser
//                            (Flights.hpp, Escort.hpp)
//   "Fire0".."Fire13"        tagged "Fire", hidden at start
//   "Canvas"                 every panel and label, named after the field that
//                            references it, buttons named after their operation
//   "GameController"         the level controller with every reference set
// The music object (tag "BGMusic") comes from the start scene and is not built here.
namespace engine {
class Engine;
}

void buildGameScene(engine::Engine& engine);
void registerGameScene(engine::Engine& engine);
