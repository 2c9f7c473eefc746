/*
 * Defers a single scene load through the operation name registered in the header.
 */
#include "menus/LoadSceneManager.hpp"

#include "engine/engine.hpp"

void LoadSceneManager::start() { invoke("LoadScene", delay); }

void LoadSceneManager::LoadScene() { engine().loadScene(sceneName); }
