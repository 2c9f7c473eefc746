/*
 * Keeps one non-owning pointer to the current level's hooks and routes the kit's questions through
 * it, answering with a default whenever the pointer is null.
 */
#include "kit/level_hooks.hpp"

namespace kit {

namespace {
LevelHooks* registered = nullptr;
}

void LevelHooks::set(LevelHooks* hooks) { registered = hooks; }
void LevelHooks::clear(const LevelHooks* hooks) {
  if (registered == hooks) registered = nullptr;
}
LevelHooks* LevelHooks::current() { return registered; }

bool playLive() { return !registered || registered->playLive(); }
bool levelEnded() { return registered && registered->levelEnded(); }
bool countsSpears() { return registered && registered->countsSpears(); }
// countsSpears() is true only with hooks registered, so the right-hand side never dereferences
// null.
bool hasSpear() { return !countsSpears() || registered->spearsLeft() > 0; }
void useSpear() {
  if (countsSpears()) registered->useSpear();
}

}  // namespace kit
