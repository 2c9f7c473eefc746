/*
 * Starts a clip by recording its name, the engine time and a play count; playing the current clip
 * again restarts it.
 */
#include "engine/animation.hpp"

#include <algorithm>

#include "engine/engine.hpp"

namespace engine {

bool Animation::hasClip(std::string_view name) const {
  return std::find(clips.begin(), clips.end(), name) != clips.end();
}

bool Animation::play(std::string_view name) {
  if (!hasClip(name)) return false;
  current_ = std::string(name);
  startedAt_ = engine().time().time;
  ++plays_;
  return true;
}

}  // namespace engine
