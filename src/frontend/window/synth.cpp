/*
 * Computes sound samples from formulas. recipeFor() reduces a clip's name, length and looping flag
 * to a recipe, where the first matching group of words decides the voice, and sampleAt() evaluates
 * that recipe at one moment. No state is kept between calls, so samples can be asked for in any
 * order.
 */
#include "frontend/window/synth.hpp"

#include <algorithm>
#include <cmath>

#include "frontend/window/player_view.hpp"

namespace frontend {

namespace {

constexpr double kTau = 6.283185307179586;

// 32-bit FNV-1a, whose unsigned overflow wraps by design. Changing it changes the tune or pitch
// that names get.
uint32_t hashName(const std::string& s) {
  uint32_t h = 2166136261u;
  for (unsigned char c : s) h = (h ^ c) * 16777619u;
  return h;
}

// Deterministic white noise from a sample index.
float noise(uint64_t i) {
  uint64_t x = i * 0x9E3779B97F4A7C15ull;
  x ^= x >> 29;
  x *= 0xBF58476D1CE4E5B9ull;
  x ^= x >> 32;
  // The low 16 bits, 0 to 65535, map to -1 up to just under 1.
  return static_cast<float>(x & 0xFFFF) / 32768.0f - 1.0f;
}

// One cycle per unit of phase: 1 at phase 0, 0 at 0.25 and -1 at 0.5.
double triangle(double phase) {
  double f = phase - std::floor(phase);
  return 4.0 * std::fabs(f - 0.5) - 1.0;
}

double noteHz(int semitonesFromA3) { return 220.0 * std::pow(2.0, semitonesFromA3 / 12.0); }

}  // namespace

SoundRecipe recipeFor(const std::string& name, float clipLength, bool looping) {
  SoundRecipe r;
  r.seed = hashName(name);
  auto has = [&](const char* p) { return nameHas(name, p); };
  // The window's own cues first: "hit" alone would make them gunshots.
  if (has("marker")) {
    r.kind = VoiceKind::Tick;
    // Here the seed is a flag, not a hash: sampleAt() compares it with 1 to choose the pitch.
    r.seed = has("head") ? 1 : 0;
    r.length = 0.09f;
  } else if (has("kill_confirm")) {
    r.kind = VoiceKind::Chime;
    r.length = 0.42f;
  } else if (looping || has("music") || has("track") || has("bg") || has("theme")) {
    r.kind = VoiceKind::Music;
    // Music does not stop at this length in sampleAt(), unlike the other voices.
    r.length = std::max(clipLength, 8.0f);
  } else if (has("roar") || has("dragon") || has("death") || has("breath") || has("flame")) {
    // Tested before the gun words, so a name with both "dragon" and "hit" growls.
    r.kind = VoiceKind::Roar;
    r.length = std::clamp(clipLength, 0.4f, 1.5f);
  } else if (has("shot") || has("gun") || has("spear") || has("hit") || has("explo") || has("fire") || has("blood")) {
    r.kind = VoiceKind::Shot;
    r.length = std::clamp(clipLength, 0.15f, 0.6f);
  } else {
    r.kind = VoiceKind::Blip;
    r.length = std::clamp(clipLength, 0.06f, 0.25f);
  }
  return r;
}

float sampleAt(const SoundRecipe& r, double t) {
  // Also keeps negative times from the unsigned casts below.
  if (t < 0) return 0;
  switch (r.kind) {
    case VoiceKind::Music: {
      // Eight-step phrases in a minor pentatonic scale; the seed picks the notes.
      static const int scale[] = {0, 3, 5, 7, 10, 12, 15, 17};
      // Half a beat at 96 to 128 beats a minute; a seed divisible by 5 gives 0.3125 s a step.
      const double beat = 60.0 / (96.0 + static_cast<double>(r.seed % 5) * 8.0) / 2.0;
      auto step = static_cast<uint64_t>(t / beat);
      double inNote = t - static_cast<double>(step) * beat;
      // Three seed bits choose each step's note, 0 to 7, so the scale must keep eight entries.
      // Eight steps use the low 24 bits, then the melody repeats.
      uint32_t pick = (r.seed >> ((step % 8) * 3)) & 7u;
      int root = static_cast<int>(r.seed % 7) - 3;
      double melodyHz = noteHz(root + scale[pick] + 12);
      // The bass moves up five semitones on every other phrase, so the whole pattern spans 16
      // steps.
      double bassHz = noteHz(root + ((step / 8) % 2 ? 5 : 0) - 12);
      double env = std::exp(-inNote * 5.0);
      double melody = triangle(melodyHz * t) * env * 0.22;
      double bass = std::sin(kTau * bassHz * t) * 0.16;
      return static_cast<float>(melody + bass);
    }
    case VoiceKind::Shot: {
      if (t > r.length) return 0;
      double env = std::exp(-t * 18.0);
      // As t is also inside the bracket, the pitch heard falls as 90 - 80t: 42 Hz at 0.6 s.
      double thump = std::sin(kTau * (90.0 - 40.0 * t) * t) * std::exp(-t * 10.0);
      return static_cast<float>((noise(static_cast<uint64_t>(t * 44100.0) + r.seed) * 0.7 + thump * 0.5) * env);
    }
    case VoiceKind::Roar: {
      if (t > r.length) return 0;
      double hz = 140.0 - 70.0 * (t / r.length);
      double saw = 2.0 * (hz * t - std::floor(hz * t)) - 1.0;
      // Half a sine wave: silent at both ends and loudest midway, so the growl starts and stops
      // without a click.
      double env = std::sin(kTau * 0.5 * t / r.length);
      // The noise changes 8000 times a second, coarser than the shot's 44100.
      double grit = noise(static_cast<uint64_t>(t * 8000.0) + r.seed) * 0.25;
      return static_cast<float>((saw * 0.45 + grit) * env);
    }
    case VoiceKind::Blip: {
      if (t > r.length) return 0;
      // Eight pitches, from 520 to 1010 Hz.
      double hz = 520.0 + static_cast<double>(r.seed % 8) * 70.0;
      double env = 1.0 - t / r.length;
      return static_cast<float>(std::sin(kTau * hz * t) * env * 0.35);
    }
    case VoiceKind::Tick: {
      if (t > r.length) return 0;
      // A high, hard-edged click: a square-ish tone under a fast decay.
      const double hz = r.seed == 1 ? 2350.0 : 1650.0;
      const double tone = std::sin(kTau * hz * t) + 0.3 * std::sin(kTau * hz * 2.0 * t);
      return static_cast<float>(tone * std::exp(-t * 45.0) * 0.45);
    }
    case VoiceKind::Chime: {
      if (t > r.length) return 0;
      // Two notes a fifth apart, the second entering at 0.11 s.
      const double first = std::sin(kTau * 880.0 * t) * std::exp(-t * 9.0);
      // The second note runs on its own clock, so it enters at zero phase without a jump.
      const double t2 = t - 0.11;
      const double second = t2 > 0 ? std::sin(kTau * 1318.5 * t2) * std::exp(-t2 * 7.0) : 0.0;
      return static_cast<float>((first + second) * 0.3);
    }
  }
  return 0;
}

}  // namespace frontend
