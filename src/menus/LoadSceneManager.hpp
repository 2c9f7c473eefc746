#pragma once
// LoadSceneManager: the start scene's delayed loader.
//
//   start      schedules LoadScene after `delay` seconds of scaled time
//   LoadScene  loads `sceneName` (takes effect at the start of the next frame)
#include <string>

#include "engine/component.hpp"

class LoadSceneManager : public engine::Behaviour<LoadSceneManager> {
 public:
  float delay = 3;                     // seconds, scaled
  std::string sceneName = "MainMenu";  // scene to load

  static void declareOperations(engine::Operations<LoadSceneManager>& ops) {
    ops.add("LoadScene", &LoadSceneManager::LoadScene);
  }

  void start() override;

 private:
  void LoadScene();
};
