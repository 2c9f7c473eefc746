/*
 * Passes the player's gun actions to the gun at index current and does nothing when there is none.
 * awake fills an empty list and shows the starting gun, and switchWeapon moves on through show,
 * which alone assigns current here. The breath state goes to the whole list, hidden guns included.
 */
#include "kit/gun_handler.hpp"

#include "engine/game_object.hpp"

namespace kit {

void GunHandler::awake() {
  if (guns.empty())
    for (Gun* g : gameObject().getComponentsInChildren<Gun>(true)) guns.emplace_back(g);
  if (!guns.empty()) show(current);
}

Gun* GunHandler::currentGun() const {
  if (current < 0 || static_cast<size_t>(current) >= guns.size()) return nullptr;
  return guns[static_cast<size_t>(current)].get();
}

void GunHandler::show(int index) {
  // The double remainder brings an index from either side into the list: with 3 guns, 3 becomes 0,
  // and -1 gives -1, then 2.
  current = guns.empty() ? 0
                         : ((index % static_cast<int>(guns.size())) + static_cast<int>(guns.size())) %
                               static_cast<int>(guns.size());
  for (size_t i = 0; i < guns.size(); ++i) {
    Gun* g = guns[i].get();
    if (!g || &g->gameObject() == &gameObject()) continue;  // never hide the handler itself
    g->gameObject().setActive(static_cast<int>(i) == current);
  }
}

bool GunHandler::fire() {
  Gun* g = currentGun();
  return g && g->fire();
}

bool GunHandler::fireOneShot() {
  Gun* g = currentGun();
  return g && g->fireOneShot();
}

void GunHandler::switchWeapon() {
  if (guns.size() < 2) return;
  // Must come before show, because afterwards currentGun() is already the next gun.
  if (Gun* g = currentGun()) g->leaveZoom();
  show(current + 1);
}

void GunHandler::toggleZoom() {
  if (Gun* g = currentGun()) g->toggleZoom();
}
void GunHandler::scaleZoom(float wheel) {
  if (Gun* g = currentGun()) g->scaleZoom(wheel);
}
void GunHandler::leaveZoom() {
  if (Gun* g = currentGun()) g->leaveZoom();
}
void GunHandler::reload() {
  if (Gun* g = currentGun()) g->reload();
}
void GunHandler::setBreathHeld(bool held) {
  for (auto& g : guns)
    if (g) g->setBreathHeld(held);
}

}  // namespace kit
