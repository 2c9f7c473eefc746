/*
 * Mixes voices into one mono float stream on SDL's audio thread, while the main thread decides
 * which voices there are. update() turns the scene's playing sources into voices and playCue()
 * adds single cues; mix() adds up their samples, moves their clocks on and drops finished
 * one-shots. The two threads share the voice lists, the pause flag and the volumes under mutex_.
 * open() comes first, since mixing needs a device.
 */
#include "frontend/window/audio_out.hpp"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "engine/audio.hpp"
#include "menus/BgMusicManager.hpp"
#include "menus/DesktopSettings.hpp"

namespace frontend {

// Closing the device first stops the callback, which would otherwise run on an object being torn
// down.
AudioOut::~AudioOut() {
  if (device_) SDL_CloseAudioDevice(device_);
  if (SDL_WasInit(SDL_INIT_AUDIO)) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool AudioOut::open() {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
  SDL_AudioSpec want{}, have{};
  want.freq = 44100;
  want.format = AUDIO_F32SYS;
  want.channels = 1;
  want.samples = 1024;
  want.callback = &AudioOut::callback;
  want.userdata = this;
  // The last 0 allows no change of format, so SDL converts for the hardware and mix() can count on
  // mono floats.
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (!device_) return false;
  // Set before the device is unpaused, as the callback divides by it.
  rate_ = have.freq;
  SDL_PauseAudioDevice(device_, 0);
  return true;
}

void AudioOut::callback(void* self, uint8_t* stream, int bytes) {
  static_cast<AudioOut*>(self)->mix(reinterpret_cast<float*>(stream), bytes / static_cast<int>(sizeof(float)));
}

void AudioOut::mix(float* out, int frames) {
  std::fill(out, out + frames, 0.0f);
  std::lock_guard lock(mutex_);
  // Returns before any v.t moves, so after the pause a voice goes on from the same spot.
  if (paused_) return;
  const double dt = 1.0 / rate_;
  auto render = [&](Voice& v) {
    if (v.done) return;
    for (int i = 0; i < frames; ++i) {
      double t = v.t + i * dt;
      if (!v.loop && t > v.recipe.length) {
        v.done = true;
        break;
      }
      // Music recipes get the unwrapped time; a looping 2 s effect at 2.5 s is sampled at 0.5 s.
      if (v.loop && v.recipe.kind != VoiceKind::Music) t = std::fmod(t, static_cast<double>(v.recipe.length));
      out[i] += sampleAt(v.recipe, t) * v.volume * master_;
    }
    v.t += frames * dt;
  };
  for (auto& [key, v] : sources_) render(v);
  for (auto& v : oneShots_) render(v);
  std::erase_if(oneShots_, [](const Voice& v) { return v.done; });
  for (int i = 0; i < frames; ++i) out[i] = std::clamp(out[i], -1.0f, 1.0f);
}

void AudioOut::update(engine::Engine& e) {
  std::set<std::pair<const void*, uint64_t>> wanted;
  struct Want {
    std::pair<const void*, uint64_t> key;
    Voice v;
  };
  std::vector<Want> live;
  std::vector<Voice> shots;
  // The player's volumes under the switches: a source switched off stays silent.
  const float music = static_cast<float>(musicVolume(e.prefs())) / 100.0f;
  const float effects = static_cast<float>(effectsVolume(e.prefs())) / 100.0f;
  for (auto* src : e.findObjectsOfType<engine::AudioSource>()) {
    auto taken = src->takeOneShots();  // always drained, so a muted source does not pile them up
    const bool audible = !src->mute && src->isActiveAndEnabled();
    const float volume = src->volume * (src->gameObject().tag == kMusicTag ? music : effects);
    if (audible)
      for (auto& s : taken) {
        if (!s.clip) continue;
        Voice v;
        v.recipe = recipeFor(s.clip->name, s.clip->length, false);
        v.volume = volume * s.volume;
        v.oneShot = true;
        shots.push_back(v);
      }
    if (!src->isPlaying() || !src->clip) continue;
    Voice v;
    v.recipe = recipeFor(src->clip->name, src->clip->length, src->loop);
    v.loop = src->loop;
    // A muted source keeps its voice at volume 0, so its clock runs on and unmuting picks it up in
    // mid-sound.
    v.volume = audible ? volume : 0.0f;
    live.push_back({{src, src->playCount()}, v});
  }
  std::lock_guard lock(mutex_);
  paused_ = e.audioListenerPaused;
  master_ = std::clamp(e.audioListenerVolume, 0.0f, 1.0f);
  effects_ = effects;
  std::map<std::pair<const void*, uint64_t>, Voice> next;
  for (auto& w : live) {
    // With the same source and play count the old voice keeps its time, even when done, so a
    // finished sound is not restarted; a new play count starts a voice at 0.
    auto it = sources_.find(w.key);
    if (it != sources_.end()) {
      it->second.volume = w.v.volume;
      next.emplace(w.key, it->second);
    } else {
      next.emplace(w.key, w.v);
    }
  }
  sources_.swap(next);
  if (!paused_) oneShots_.insert(oneShots_.end(), shots.begin(), shots.end());
}

void AudioOut::playCue(const std::string& name) {
  if (!device_) return;  // nothing would ever mix it away
  Voice v;
  v.recipe = recipeFor(name, 0, false);
  v.oneShot = true;
  std::lock_guard lock(mutex_);
  if (paused_) return;
  v.volume = effects_;
  oneShots_.push_back(v);
}

// Voices held at volume 0 are counted too.
size_t AudioOut::voices() const {
  std::lock_guard lock(mutex_);
  size_t n = oneShots_.size();
  for (auto& [k, v] : sources_)
    if (!v.done) ++n;
  return n;
}

}  // namespace frontend
