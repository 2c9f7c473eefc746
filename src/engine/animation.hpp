#pragma once
// Animation models: the legacy clip player and animator parameters. They
// record state; the window animates what they say.
#include <map>
#include <string>
#include <vector>

#include "engine/component.hpp"
#include "engine/math.hpp"

namespace engine {

// Plays one named clip at a time.
class Animation : public Behaviour<Animation> {
 public:
  std::vector<std::string> clips;  // clip names this component has
  bool hasClip(std::string_view name) const;
  bool play(std::string_view name);  // false (nothing changes) when it has no such clip
  const std::string& currentClip() const { return current_; }
  double clipStartedAt() const { return startedAt_; }
  uint64_t playCount() const { return plays_; }
  bool isPlaying() const { return !current_.empty(); }
  void stop() { current_.clear(); }

 private:
  std::string current_;
  double startedAt_ = 0;
  uint64_t plays_ = 0;
};

class Animator : public Behaviour<Animator> {
 public:
  void setBool(const std::string& name, bool v) { bools_[name] = v; }
  bool getBool(const std::string& name) const {
    auto it = bools_.find(name);
    return it != bools_.end() && it->second;
  }
  void setTrigger(const std::string& name) { triggers_[name]++; }
  int triggerCount(const std::string& name) const {
    auto it = triggers_.find(name);
    return it == triggers_.end() ? 0 : it->second;
  }
  const std::map<std::string, bool>& bools() const { return bools_; }

 private:
  std::map<std::string, bool> bools_;
  std::map<std::string, int> triggers_;
};

class ParticleSystem : public Behaviour<ParticleSystem> {
 public:
  float rate = 30;  // particles per second, for the window
  void play() { playing_ = true; }
  void stop() { playing_ = false; }
  bool isPlaying() const { return playing_; }

 private:
  bool playing_ = false;
};

// What the window draws for an object: a mesh kind and a colour.
class Renderable : public Behaviour<Renderable> {
 public:
  std::string mesh = "box";  // "dragon", "box", "fire", "terrain", "rock", "tree", "gun", "spear", ...
  float r = 1, g = 1, b = 1;
  Vec3 size = Vec3::one();  // mesh scale on top of the transform
  bool visible = true;
};

}  // namespace engine
