#pragma once
// GunHandler: the player's guns, one shown at a time, and what the input
// controller and scripts ask of "the gun".
//
//   guns            empty at awake: every Gun below this object (inactive ones too)
//   currentGun()    the shown gun, nullptr without guns
//   fire()          the current gun's player shot (gated, see gun.hpp)
//   fireOneShot()   the current gun's scripted shot, regardless of the play gate;
//                   also callable by name ("fireOneShot")
//   switchWeapon()  next gun: the current one leaves zoom and hides, the next shows
//   toggleZoom(), scaleZoom(wheel), leaveZoom(), reload(), setBreathHeld(b)
#include <vector>

#include "engine/component.hpp"
#include "engine/ref.hpp"
#include "kit/gun.hpp"

namespace kit {

class GunHandler : public engine::Behaviour<GunHandler> {
 public:
  std::vector<engine::Ref<Gun>> guns;
  int current = 0;

  static void declareOperations(engine::Operations<GunHandler>& ops) {
    ops.add("fireOneShot", &GunHandler::FireOneShotOp);
    ops.add("switchWeapon", &GunHandler::switchWeapon);
  }

  Gun* currentGun() const;
  bool fire();
  bool fireOneShot();
  void switchWeapon();
  void toggleZoom();
  void scaleZoom(float wheel);
  void leaveZoom();
  void reload();
  void setBreathHeld(bool held);

  void awake() override;

 private:
  void FireOneShotOp() { fireOneShot(); }
  void show(int index);
};

}  // namespace kit
