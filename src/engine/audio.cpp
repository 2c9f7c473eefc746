/*
 * Tracks playback as state: play() stamps a real-time start from which isPlaying() derives the
 * end, while one-shots queue until taken.
 */
#include "engine/audio.hpp"

#include "engine/engine.hpp"

namespace engine {

void AudioSource::awake() {
  if (playOnAwake && clip) play();
}

void AudioSource::play() {
  if (!isActiveAndEnabled() && gameObject().activeInHierarchy() == false) return;
  playing_ = true;
  startedAt_ = engine().time().realTime;
  ++plays_;
}

void AudioSource::playOneShot(const AudioClipRef& c, float volumeScale) {
  if (!c || !isActiveAndEnabled()) return;
  ++oneShotTotal_;
  oneShots_.push_back({c, volumeScale});
  if (oneShots_.size() > 64) oneShots_.erase(oneShots_.begin());  // nobody is draining: keep it bounded
}

std::vector<AudioSource::OneShot> AudioSource::takeOneShots() {
  auto out = std::move(oneShots_);
  // A moved-from vector has unspecified contents, so it is emptied explicitly.
  oneShots_.clear();
  return out;
}

void AudioSource::stop() { playing_ = false; }

bool AudioSource::isPlaying() const {
  if (!playing_ || !clip) return false;
  if (loop) return true;
  // playing_ stays set after the end: a 2 s clip started at 10 reads false from 12 on.
  return engine().time().realTime - startedAt_ < clip->length;
}

}  // namespace engine
