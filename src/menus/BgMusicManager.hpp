#pragma once
// BgMusicManager: the track list of the music object, the one scene object
// tagged "BGMusic" (with the music AudioSource) that lives for the whole run.
//
//   awake    marks its object to survive scene loads
// It plays nothing itself: each scene's start finds the object by its tag and
// puts one of the tracks into the source (playMusicTrack below).
//
// Track indices, as the scenes use them:
//   0 main menu, 1 level selection, 2 level, 3 level complete, 4 game over
#include <cstddef>
#include <string_view>
#include <vector>

#include "engine/audio.hpp"
#include "engine/component.hpp"

namespace engine {
class Engine;
class GameObject;
}  // namespace engine

class BgMusicManager : public engine::Behaviour<BgMusicManager> {
 public:
  std::vector<engine::AudioClipRef> Musics;  // at least five tracks, by the indices above

  void awake() override;
};

// The tag the music object carries; the game scene also uses it to tell the
// music apart from the sound effects.
inline constexpr std::string_view kMusicTag = "BGMusic";
enum MusicTrack : std::size_t {
  kMainMenuTrack = 0,
  kLevelSelectionTrack = 1,
  kLevelTrack = 2,
  kLevelCompleteTrack = 3,
  kGameOverTrack = 4,
};

// Sets `source`'s clip to manager.Musics[index] and plays it. A missing source
// or manager, or an index past the list, is logged and plays nothing.
void playMusicTrack(engine::AudioSource* source, BgMusicManager* manager, std::size_t index);
