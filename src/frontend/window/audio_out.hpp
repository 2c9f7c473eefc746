#pragma once
// SDL2 audio: sounds what the scene's AudioSources play, with synthesised voices.
//
//   open()            false (and the game stays silent) when no audio device opens;
//                     SDL_AUDIODRIVER=dummy opens one that plays nothing
//   update(engine)    once per drawn frame on the main thread: a voice per playing
//                     source (restarted when play() is called again), the one-shots
//                     taken from each source, volumes from the source, its enabled
//                     flag and mute, the listener volume, and the player's music and
//                     effects volumes ("MusicVolume" for the music object's source,
//                     "EffectsVolume" for every other source and the window's cues);
//                     the listener pause holds every voice where it is and sounds nothing
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "engine/engine.hpp"
#include "frontend/window/synth.hpp"

namespace frontend {

class AudioOut {
 public:
  AudioOut() = default;
  ~AudioOut();
  AudioOut(const AudioOut&) = delete;
  AudioOut& operator=(const AudioOut&) = delete;

  bool open();
  bool isOpen() const { return device_ != 0; }
  void update(engine::Engine& engine);
  void playCue(const std::string& name);  // a one-shot of the window's own (hit marker, kill)
  size_t voices() const;                  // sounding now (tests, stats)

 private:
  struct Voice {
    SoundRecipe recipe;
    double t = 0;  // seconds into the voice
    float volume = 1;
    bool loop = false;
    bool oneShot = false;
    bool done = false;
  };
  static void callback(void* self, uint8_t* stream, int bytes);
  void mix(float* out, int frames);

  uint32_t device_ = 0;
  int rate_ = 44100;
  mutable std::mutex mutex_;                                   // guards the fields below (audio thread)
  std::map<std::pair<const void*, uint64_t>, Voice> sources_;  // (source, play count)
  std::vector<Voice> oneShots_;
  bool paused_ = false;
  float master_ = 1;
  float effects_ = 1;  // the effects volume, for the window's cues
};

}  // namespace frontend
