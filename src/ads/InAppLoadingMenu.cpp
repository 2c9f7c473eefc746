#include "ads/InAppLoadingMenu.hpp"

#include "engine/engine.hpp"
#include "engine/game_object.hpp"

void InAppLoadingMenu::start() {
  if (destroyAfterSeconds > 0) startRoutine(destroyLater());
}

engine::Routine InAppLoadingMenu::destroyLater() {
  co_await engine::realSeconds(destroyAfterSeconds);  // real time: full-screen house ads hold the time scale at 0
  destroyMe();
}

void InAppLoadingMenu::destroyMe() {
  engine::GameObject* top = &gameObject();
  while (top->parent()) top = top->parent();
  engine().destroy(top);
}
