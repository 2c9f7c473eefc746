#pragma once
// Every scene of the game, by name: "start" (build index 0), "MainMenu",
// "levels" / "Levels" (the level selection), "1" (the game scene).
namespace engine { class Engine; }

namespace app {
void registerAllScenes(engine::Engine& engine);
}
