#pragma once
// GameConstants: the build index of the scene opened last, kept in the saved
// preferences of the running engine (Engine::current()). No state of its own.
// No scene calls these yet; they are kept for scene wiring and tools.
class GameConstants {
 public:
  // "LastOpenedScene", 0 when missing (or when no engine runs).
  static int GetLastOpenedScene();
  // Stores buildIndexNo and flushes the store, only when it differs from the stored value.
  static void SetLastOpenedScene(int buildIndexNo);
};
