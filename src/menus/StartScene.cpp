#include "menus/StartScene.hpp"

void StartScene::start() {}  // nothing to do: the loader and the music object carry the scene
