#pragma once
// LevelHooks: what the sniper kit asks of the level it is played in. The
// game's level controller implements it and registers itself (set() in its
// awake, clear() in its onDestroy). With none registered the kit plays as if
// the level were live and never ending, with unlimited spears, and a death
// counts nothing.
//
//   playLive()      the player may act: input is read, the crosshair shows
//   levelEnded()    the level is over: the gun leaves zoom and hides
//   countsSpears()  a spear level: each loaded spear lowers the count
//   spearsLeft()    spears the player still has (read on spear levels only)
//   useSpear()      one spear fewer (the gun's bolt step, after each shot)
//   onDeath(h, i)   a body died without a dead body to swap in: the level's
//                   part of the death (kill count, stopping its behaviour);
//                   runs before the kit drops the body and plays its death clip
//
// Main thread only. The free functions below answer with the defaults above
// when nothing is registered.
namespace kit {

class Health;

class LevelHooks {
 public:
  virtual ~LevelHooks() = default;
  virtual bool playLive() const = 0;
  virtual bool levelEnded() const = 0;
  virtual bool countsSpears() const = 0;
  virtual int spearsLeft() const = 0;
  virtual void useSpear() = 0;
  virtual void onDeath(Health& body, int deadIndex) = 0;

  static void set(LevelHooks* hooks);          // replaces any earlier one
  static void clear(const LevelHooks* hooks);  // only if `hooks` is the registered one
  static LevelHooks* current();                // nullptr when none
};

bool playLive();      // true without hooks
bool levelEnded();    // false without hooks
bool countsSpears();  // false without hooks
bool hasSpear();      // a shot may be fired: not a spear level, or a spear is left
void useSpear();      // lowers the count on spear levels; nothing otherwise

}  // namespace kit
