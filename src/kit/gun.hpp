#pragma once
// Gun: a sniper rifle (or spear gun) with a scope. It fires from its aim
// object (the player's camera) along the look direction, a ray through the
// physics layer that the ground stops (a hill hides what is behind it):
// - a rifle's bullet goes to the nearest solid collider it meets;
// - a spear flies on through every body on its line (raycastAll) and stops
//   at the ground or at scenery (a collider with no hit handler and no
//   Health): lined-up dragons all take it. Each body takes it once, through
//   its head zone when the line crosses one, else where it first struck.
// Struck colliders get the bullet through deliverHit (hit_handler.hpp).
// Every shot appends one ShotEvent to Feedback::of(engine) (feedback.hpp).
//
//   fire()            the player's shot: only while play is live and the level not
//                     ended, once the gun is ready; false when nothing was fired
//   fireOneShot()     a scripted shot (the tutorial): ignores the play gate and the
//                     bolt wait; like every shot it needs a spear on spear guns
//   ready()           the bolt step after the last shot has run (and no reload)
//   zoomIn/zoomOut/toggleZoom/leaveZoom, zoomed(), fieldOfView(), scaleZoom(wheel)
//   crosshairVisible() only while play is live (and the gun is shown)
//   setBreathHeld(b)  holding breath steadies the scope's sway (swayDegrees × breathSteadiness)
//                     for up to breathSeconds of scaled time; then the sway comes back until
//                     the breath is let go and has recovered (breathRecoverySeconds from
//                     empty to full). breath(): 1 full .. 0 spent; steadied(): held and left
//   reload()          refills the magazine after reloadTime (guns with a magazine)
//
// The bolt step, "Bolt" by name, runs boltTime seconds (scaled) after each
// shot: the gun is ready again, and a spear gun loads its next spear: the
// level's count falls by one (kit::useSpear) and the child named spearName
// is shown again if a spear is left (it is hidden while the spear flies).
// In the first frame in which the level has ended (checked in update and in
// late update, so an end set during the frame is seen in that frame) the gun
// leaves zoom and hides its own object.
#include <optional>
#include <string>
#include <vector>

#include "engine/audio.hpp"
#include "engine/component.hpp"
#include "engine/game_object.hpp"
#include "engine/physics.hpp"
#include "engine/ref.hpp"
#include "kit/bullet.hpp"

namespace kit {

class Gun : public engine::Behaviour<Gun> {
 public:
  // The bullet.
  int damage = 10;        // hit points per body hit
  float hitForce = 100;   // push along the shot
  float range = 3000;     // units
  float boltTime = 0.9f;  // seconds (scaled) from a shot to the next round
  // The scope.
  float normalFieldOfView = 60;     // degrees
  float zoomFieldOfView = 20;       // degrees when zooming in
  float minZoomFieldOfView = 5;     // degrees: the wheel zooms no further in
  float maxZoomFieldOfView = 40;    // degrees: ... nor further out
  float wheelDegrees = 5;           // field of view change per wheel unit (up narrows)
  float swayDegrees = 0.5f;         // aim wander while zoomed
  float breathSteadiness = 0.1f;    // sway factor while holding breath
  float breathSeconds = 6;          // seconds a held breath lasts
  float breathRecoverySeconds = 3;  // seconds from spent to full, breathing
  // Spears and magazine.
  bool spearMode = false;           // throws spears, counted on spear levels
  std::string spearName = "Spear";  // the child shown while a spear is loaded
  int magazine = 0;                 // rounds per magazine; 0: no magazine
  float reloadTime = 1.5f;          // seconds
  engine::AudioClipRef shotSound;   // played once per shot on this object's AudioSource
  engine::AudioClipRef reloadSound;
  // Scene references; empty: found at awake.
  engine::Ref<engine::GameObject> aim;      // shots leave from here along its forward: the camera
  engine::Ref<engine::GameObject> shooter;  // told to bullets: the topmost ancestor

  static void declareOperations(engine::Operations<Gun>& ops) {
    ops.add("Bolt", &Gun::Bolt);
    ops.add("FinishReload", &Gun::FinishReload);
    ops.add("fireOneShot", &Gun::FireOneShotOp);
  }

  bool fire();
  bool fireOneShot();
  bool ready() const { return !bolting_ && !reloading_; }

  void zoomIn();
  void zoomOut();
  void toggleZoom() { zoomed_ ? zoomOut() : zoomIn(); }
  void leaveZoom() { zoomOut(); }
  void scaleZoom(float wheel);
  bool zoomed() const { return zoomed_; }
  float fieldOfView() const { return zoomed_ ? zoomFov_ : normalFieldOfView; }
  bool crosshairVisible() const;

  void setBreathHeld(bool held) { breathHeld_ = held; }
  bool breathHeld() const { return breathHeld_; }
  float breath() const { return breath_; }
  bool steadied() const { return breathHeld_ && breath_ > 0 && !spent_; }
  engine::Vec3 aimDirection() const;  // the look direction with the scope's sway

  void reload();
  bool reloading() const { return reloading_; }
  int rounds() const { return rounds_; }

  // What a shot from `origin` along `direction` would strike, without
  // firing: the bodies in the order struck (each once, head zone if crossed)
  // and where the shot would stop. The shot itself goes the same way.
  struct Strike {
    engine::GameObject* target;  // the body (hit handler's root, or the Health's object)
    engine::RaycastHit hit;      // the collider struck on it
    bool head;                   // through its head zone
  };
  struct Strikes {
    std::vector<Strike> strikes;
    engine::Vec3 end;     // where it stops: scenery, the ground, or at range
    bool landed = false;  // stopped on scenery or the ground
  };
  // strikesOnly: only the strikes are wanted (a line judged, not fired); the ground
  // is then looked for only as far as the bodies on the line, so `end` and `landed`
  // are left unsettled when it stops on the ground or at range.
  Strikes wouldStrike(engine::Vec3 origin, engine::Vec3 direction, bool strikesOnly = false) const;

  int shotsFired() const { return shots_; }
  const std::optional<BulletHit>& lastHit() const { return lastHit_; }  // collider pointer valid in its frame only

  void Bolt();
  void FinishReload();

  void awake() override;
  void update() override;
  void lateUpdate() override;

 private:
  bool shoot();
  void FireOneShotOp() { fireOneShot(); }
  void strike(engine::Vec3 origin, const Bullet& bullet);  // the ray, the hits, the journal entry
  void checkEnded();
  void showSpear(bool shown);

  bool zoomed_ = false;
  float zoomFov_ = 20;
  bool breathHeld_ = false;
  float breath_ = 1;    // 1 full .. 0 spent
  bool spent_ = false;  // ran out while held: steady again only after letting go
  bool bolting_ = false;
  bool reloading_ = false;
  bool endSeen_ = false;
  int rounds_ = 0;
  int shots_ = 0;
  std::optional<BulletHit> lastHit_;
};

}  // namespace kit
