/*
 * Keeps the music object alive across scene loads and starts a chosen track on its source, or logs
 * an error and leaves the source as it was when something needed is absent.
 */
#include "menus/BgMusicManager.hpp"

#include <string>

#include "engine/engine.hpp"
#include "engine/log.hpp"

void BgMusicManager::awake() { engine().dontDestroyOnLoad(&gameObject()); }

void playMusicTrack(engine::AudioSource* source, BgMusicManager* manager, std::size_t index) {
  if (!source || !manager) {
    engine::log().error(
        "BgMusicManager: no music object tagged \"BGMusic\" with an AudioSource and a "
        "BgMusicManager; load the start scene first");
    return;
  }
  // The size test runs first, so an index past the end never reaches the lookup.
  if (index >= manager->Musics.size() || !manager->Musics[index]) {
    engine::log().error("BgMusicManager: no track " + std::to_string(index) + " in Musics (" +
                        std::to_string(manager->Musics.size()) + " set); it needs at least five");
    return;
  }
  source->clip = manager->Musics[index];
  source->play();
}
