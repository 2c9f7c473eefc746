/*
 * Translates the live scene into the plain data the renderer draws. build() fills the terrain,
 * look, camera and overlays first, then walks the scene's objects and turns the drawable ones into
 * mesh instances, posing dragons on the way. The builder keeps the converted terrain between
 * frames, so its grid is rebuilt just when a different Terrain object appears. It also keeps the
 * last player view for player().
 */
#include "frontend/window/scene_frame.hpp"

#include <algorithm>
#include <cmath>

#include "engine/animation.hpp"
#include "engine/world.hpp"
#include "frontend/render/dragon_rig.hpp"
#include "game/DragonLimbs.hpp"
#include "kit/gun.hpp"

namespace frontend {

namespace {

// An object counts as below itself, so the player's own mesh is left out of the frame too. A null
// ancestor matches nothing.
bool isBelow(const engine::GameObject* o, const engine::GameObject* ancestor) {
  for (; o && ancestor; o = o->parent())
    if (o == ancestor) return true;
  return false;
}

// Which land a World shows: the preset its terrain was generated from, else 0.
int engineLandOf(const engine::World& w) {
  for (int land = 0; land < 3; ++land)
    if (engine::terrainDefForLand(land).seed == w.terrainDef.seed) return land;
  return 0;
}

bool anyParticlesPlaying(engine::GameObject& o) {
  for (auto* p : o.getComponentsInChildren<engine::ParticleSystem>())
    if (p->isPlaying()) return true;
  return false;
}

}  // namespace

// Heights sit on cell corners, so 4 cells across need 5 columns. The origin is shifted by half the
// size to centre the grid on zero.
std::shared_ptr<Heightfield> toHeightfield(const engine::Terrain& t) {
  auto hf = std::make_shared<Heightfield>();
  hf->columns = t.columns() + 1;
  hf->rows = t.rows() + 1;
  hf->cellSize = t.cellSize();
  hf->origin = {-t.width() * 0.5f, 0, -t.depth() * 0.5f};
  hf->heights = t.heights();
  return hf;
}

// The two sides number desert and snow in opposite order, so 1 becomes 2 and 2 becomes 1; other
// values get the green look.
int lookForEngineLand(int engineLand) {
  // The renderer's presets are 0 green, 1 snow, 2 desert.
  switch (engineLand) {
    case 1:
      return 2;
    case 2:
      return 1;
    default:
      return 0;
  }
}

// Names must match exactly, including case. An unlisted name also returns Box, so a caller has to
// check known to tell it from a real box; build() skips such objects.
MeshKind meshKindFor(const std::string& mesh, bool* known) {
  static const std::pair<const char*, MeshKind> table[] = {
      {"dragon", MeshKind::Dragon}, {"box", MeshKind::Box},   {"fire", MeshKind::Fire}, {"gun", MeshKind::Gun},
      {"spear", MeshKind::Spear},   {"tree", MeshKind::Tree}, {"rock", MeshKind::Rock},
  };
  for (auto& [name, kind] : table)
    if (mesh == name) {
      if (known) *known = true;
      return kind;
    }
  if (known) *known = false;
  return MeshKind::Box;
}

// Derives the pose from the clip's name and the time. Without an Animation the clip is empty,
// which gives a living, grounded dragon with its legs at rest.
DragonPose dragonPose(engine::GameObject& dragon, double time, float seed) {
  DragonPose p;
  std::string clip;
  double started = 0;
  if (auto* a = dragon.getComponentInChildren<engine::Animation>()) {
    clip = a->currentClip();
    started = a->clipStartedAt();
  }
  const float t = static_cast<float>(time);
  p.flying = nameHas(clip, "fly");
  p.dead = nameHas(clip, "death") || nameHas(clip, "die");
  p.breathingFire = !p.dead && (nameHas(clip, "fire") || anyParticlesPlaying(dragon));
  // A dragon whose wings are hit zones beats them as its zones do.
  if (auto* limbs = dragon.getComponent<DragonLimbs>()) {
    p.wingPhase = limbs->wingPhase(time);
    p.wingAmplitude = limbs->wingAmplitude();
  } else {
    // The seed shifts the phase so that dragons on the same clip do not beat in step.
    p.wingPhase = t * (p.flying ? dragon_rig::kFlyingBeatsPerSecond : dragon_rig::kGroundBeatsPerSecond) + seed;
    p.wingAmplitude = p.flying ? dragon_rig::kFlyingAmplitude : dragon_rig::kGroundAmplitude;
  }
  p.walkPhase = nameHas(clip, "run") ? t * 2.2f + seed : (nameHas(clip, "walk") ? t * 1.2f + seed : 0.0f);
  // Progress runs over 1.2 s from the clip's start: 0.6 s in gives 0.5, and from 1.2 s on it holds
  // at 1.
  p.deathProgress = p.dead ? std::clamp(static_cast<float>(time - started) / 1.2f, 0.0f, 1.0f) : 0.0f;
  return p;
}

const Heightfield* SceneFrameBuilder::heightfieldFor(const std::shared_ptr<const engine::Terrain>& terrain) {
  if (!terrain) return nullptr;
  // Holding the source weakly lets the old terrain be freed. An expired pointer locks to null and
  // so differs from the new terrain, even if that one reuses the same address.
  if (source_.lock() != terrain) {
    source_ = terrain;
    heightfield_ = toHeightfield(*terrain);
    // A new id goes with each new grid, so a consumer of the frame can tell that the terrain
    // changed.
    ++terrainId_;
  }
  return heightfield_.get();
}

RenderFrame SceneFrameBuilder::build(engine::Engine& e) {
  RenderFrame f;
  const double now = e.time().time;
  f.time = static_cast<float>(now);

  // The shown land: the active World (inactive terrains' worlds are skipped by the lookup).
  int land = 0;
  if (auto* world = e.findObjectOfType<engine::World>()) {
    land = engineLandOf(*world);
    if (heightfieldFor(world->terrain)) {
      f.terrain.heightfield = heightfield_;
      f.terrain.id = terrainId_;
    }
  }
  f.look = landLook(lookForEngineLand(land));
  // An unnamed sky leaves the land preset's own colours in place.
  if (!e.sky.name.empty()) {
    f.look.zenith = {e.sky.zenith.x, e.sky.zenith.y, e.sky.zenith.z};
    f.look.horizon = {e.sky.horizon.x, e.sky.horizon.y, e.sky.horizon.z};
  }

  player_ = readPlayerView(e);
  if (player_.found) {
    f.camera.position = player_.position;
    f.camera.yaw = player_.yaw;
    f.camera.pitch = player_.pitch;
    f.camera.fovY = player_.fovY;
    // Through the scope the view wanders with the gun's sway: the picture's centre is
    // where the shot goes, so holding breath visibly steadies it.
    if (player_.zoomed && player_.gun)
      if (auto* gun = player_.gun->getComponent<kit::Gun>()) {
        const engine::Vec3 d = gun->aimDirection().normalized();
        f.camera.yaw = std::atan2(d.x, d.z) * engine::kRad2Deg;
        f.camera.pitch = std::asin(std::clamp(d.y, -1.0f, 1.0f)) * engine::kRad2Deg;
      }
  }
  f.gun.visible = player_.gunVisible;
  f.gun.spearLoaded = player_.spearLoaded;
  f.overlay.crosshair = player_.crosshair;
  f.overlay.scope = player_.zoomed;
  // A zoomed view implies a visible gun in readPlayerView(), so the model has to be hidden here or
  // it would be drawn along with the scope.
  if (f.overlay.scope) f.gun.visible = false;
  f.overlay.blood = e.find("BloodOnScreen") != nullptr;

  float seed = 0;
  for (auto& op : e.objects()) {
    engine::GameObject& o = *op;
    if (o.isDestroyed() || !o.activeInHierarchy()) continue;
    // Advances for each active object before the drawing filters, so hiding a Renderable does not
    // shift the phase of later objects. The third active object gets about 1.11.
    seed += 0.37f;
    auto* r = o.getComponent<engine::Renderable>();
    const bool fireTag = o.tag == "Fire";
    // An object tagged "Fire" is drawn even without a Renderable; anything else needs one.
    if (!r && !fireTag) continue;
    // Terrain is skipped here because it already travels in f.terrain.
    if (r && (!r->visible || !r->isActiveAndEnabled() || r->mesh == "terrain")) continue;
    if (player_.player && isBelow(&o, player_.player)) continue;  // first-person gun and spear
    bool known = false;
    MeshInstance m;
    m.kind = r ? meshKindFor(r->mesh, &known) : MeshKind::Fire;
    if (!r) known = true;
    if (!known) continue;
    auto& tr = o.transform();
    m.position = tr.position();
    m.rotation = tr.rotation();
    engine::Vec3 s = tr.lossyScale();
    // A Renderable's size multiplies the world scale, while a bare "Fire" object uses its scale
    // alone.
    if (r) s = engine::scale(s, r->size);
    m.scale = s;
    if (r) m.tint = {r->r, r->g, r->b};
    m.seed = seed;
    if (m.kind == MeshKind::Dragon) m.dragon = dragonPose(o, now, seed);
    f.instances.push_back(m);
  }
  return f;
}

}  // namespace frontend
