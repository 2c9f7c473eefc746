#pragma once
// Audio models: sources record what they play; the window sounds them.
// The audio listener's pause and volume live on the Engine.
#include <memory>
#include <string>
#include <vector>

#include "engine/component.hpp"

namespace engine {

struct AudioClip {
  std::string name;  // sound file or generated sound (assets/)
  float length = 1;  // seconds
};
using AudioClipRef = std::shared_ptr<const AudioClip>;
inline AudioClipRef makeClip(std::string name, float length = 1) {
  return std::make_shared<const AudioClip>(AudioClip{std::move(name), length});
}

class AudioSource : public Behaviour<AudioSource> {
 public:
  AudioClipRef clip;
  float volume = 1;
  bool loop = false;
  bool mute = false;
  bool playOnAwake = false;

  void play();  // restarts the clip from its beginning
  void playOneShot(const AudioClipRef& clip, float volumeScale = 1);
  void stop();
  bool isPlaying() const;  // the clip is playing (non-looping clips end after their length)
  double playStartedAt() const { return startedAt_; }
  uint64_t playCount() const { return plays_; }  // play() calls since creation
  // One-shots requested since the last take (the window sounds them).
  struct OneShot {
    AudioClipRef clip;
    float volume;
  };
  std::vector<OneShot> takeOneShots();
  const std::vector<OneShot>& oneShots() const { return oneShots_; }
  uint64_t oneShotCount() const { return oneShotTotal_; }

  void awake() override;

 private:
  bool playing_ = false;
  double startedAt_ = 0;
  uint64_t plays_ = 0;
  uint64_t oneShotTotal_ = 0;
  std::vector<OneShot> oneShots_;
};

}  // namespace engine
