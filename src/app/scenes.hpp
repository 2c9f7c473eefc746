#pragma once
// Every scene of the game, by name: "start" (build index 0), "MainMenu",
// "levels" / "Levels" (the level selection), "1" (the game scene).
namespace engine {
class Engine;
class GameObject;
}  // namespace engine

namespace app {
void registerAllScenes(engine::Engine& engine);
// The loading screen's template (the facade copies it before a full-screen ad).
engine::GameObject* buildLoadingScreenTemplate(engine::Engine& engine);
}  // namespace app
