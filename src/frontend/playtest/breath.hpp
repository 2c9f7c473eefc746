#pragma once
// The person's breath, as a player uses it with the breath meter in the lens: held only
// for the steady end of an aim, let go after the shot or when the meter runs out, and
// held again only once the meter has refilled.
//
//   BreathSight   what the person knows this frame: zoomed, a target, how far the
//                 crosshair is from it (in pixels of the picture), the meter, a shot,
//                 the gun ready again (the bolt is heard and seen)
//   BreathHand    the key's state; update() says whether the breath key is down
//
// The meter is the gun's breath() (1 full .. 0 spent): the lens draws exactly that, so
// reading it is reading the screen. Nothing here knows a position in the world.
namespace frontend::person {

// Design choices, not published figures: a player holds breath once the crosshair is on
// or beside the dragon (within its size, at least kBreathNearPixels of the picture), and
// lets go when the aim must travel well beyond that (kBreathLetGoFactor times as far).
inline constexpr double kBreathNearPixels = 60;
inline constexpr double kBreathLetGoFactor = 3;
// Design choice: after a shot the breath is held again once the meter shows at least
// half; after the meter ran out, only once it is full again (the meter's last colour
// change), as a player waits for the bar before the next steady aim.
inline constexpr double kBreathAgainAfterShot = 0.5;
inline constexpr double kBreathAgainAfterEmpty = 1.0;

struct BreathSight {
  bool zoomed = false;
  bool target = false;     // a dragon is being aimed at
  double offPixels = 1e9;  // crosshair to the aim point, picture pixels
  double nearPixels = 0;   // the target's size in the picture (its widest side), pixels
  double meter = 1;        // the breath meter: 1 full .. 0 spent
  bool shot = false;       // a shot went off since the last frame
  bool ready = true;       // the gun can fire (the bolt step after a shot has run)
};

class BreathHand {
 public:
  bool update(const BreathSight& s);
  bool held() const { return held_; }
  bool waitingForFull() const { return waitFull_; }
  void reset() { held_ = waitFull_ = false; }

 private:
  bool held_ = false;
  bool waitFull_ = false;  // the meter ran out: wait for it to fill
};

}  // namespace frontend::person
