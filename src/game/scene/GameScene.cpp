// The level scene "1": what a level designer lays out, built in creation order.
//
// Index:
//   widgets                 small builders (panels, labels, buttons, anchors)
//   buildLands              the three terrains and their navigation
//   buildVantagePoints      where the player may stand
//   buildPlayer             camera, guns, input, the player's region
//   buildDragons            the level's dragons, flights on the spear levels
//   buildFires              fire pits
//   buildCanvas             the HUD, header, level failed/complete (with the rating
//                           dialog), pause and the tutorial's panels
//   buildGameScene          the whole scene, in that order
#include "game/scene/GameScene.hpp"
#include "game/CollisionLayers.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/animation.hpp"
#include "engine/audio.hpp"
#include "engine/engine.hpp"
#include "engine/physics.hpp"
#include "engine/prefs.hpp"
#include "engine/terrain.hpp"
#include "engine/ui.hpp"
#include "engine/world.hpp"
#include "game/ControlHint.hpp"
#include "game/DragonFactory.hpp"
#include "game/Escort.hpp"
#include "game/GameController.hpp"
#include "game/LevelTable.hpp"
#include "game/ShotTally.hpp"
#include "game/ShownWith.hpp"
#include "game/SwipeMarks.hpp"
#include "game/scene/Flights.hpp"
#include "kit/gun.hpp"
#include "kit/gun_handler.hpp"
#include "kit/player_input.hpp"
#include "menus/BgMusicManager.hpp"
#include "menus/ModalPanel.hpp"
#include "menus/Typer.hpp"
#include "menus/headerPanel.hpp"
#include "shared/PrefsKeys.hpp"

using engine::GameObject;
using engine::Vec2;
using engine::Vec3;

namespace {

constexpr int kLands = 3;
constexpr int kVantagePoints = 6;
constexpr float kRimRadius = 430;  // units from the middle: on the hills past the plain (350)
constexpr int kFires = 14;
constexpr float kFireRingRadius = 220;  // units: fires spread over the plain

// ---- UI helpers: a Rect in the 1280 × 720 canvas, relative to the parent's centre.

GameObject* uiObject(engine::Engine& e, const std::string& name, GameObject* parent, Vec2 pos, Vec2 size,
                     bool shown = true) {
  auto* o = e.createObject(name, parent);
  o->addComponentWith<engine::Rect>([&](engine::Rect& r) {
    r.anchoredPosition = pos;
    r.size = size;
  });
  o->setActive(shown);
  return o;
}

GameObject* panel(engine::Engine& e, const std::string& name, GameObject* parent, Vec2 pos, Vec2 size, bool shown,
                  engine::Color color = {0, 0, 0, 0.6f}) {
  auto* o = uiObject(e, name, parent, pos, size, shown);
  o->addComponentWith<engine::Image>([&](engine::Image& i) { i.color = color; });
  return o;
}

GameObject* picture(engine::Engine& e, const std::string& name, GameObject* parent, Vec2 pos, Vec2 size,
                    const std::string& sprite, bool shown = true) {
  auto* o = uiObject(e, name, parent, pos, size, shown);
  o->addComponentWith<engine::Image>([&](engine::Image& i) {
    i.sprite = sprite;
    i.raycastTarget = false;
  });
  return o;
}

engine::Text* label(engine::Engine& e, const std::string& name, GameObject* parent, Vec2 pos, Vec2 size,
                    const std::string& text, float fontSize = 28) {
  auto* o = uiObject(e, name, parent, pos, size);
  return o->addComponentWith<engine::Text>([&](engine::Text& t) {
    t.text = text;
    t.fontSize = fontSize;
  });
}

GameObject* button(engine::Engine& e, const std::string& name, GameObject* parent, Vec2 pos, Vec2 size,
                   GameController* target, const std::string& operation, engine::InvokeArg arg = {},
                   const std::string& caption = {}) {
  auto* o = uiObject(e, name, parent, pos, size);
  o->addComponentWith<engine::Image>([&](engine::Image& i) { i.color = {0.95f, 0.75f, 0.2f, 1}; });
  o->addComponentWith<engine::Button>([&](engine::Button& b) {
    b.label = caption.empty() ? name : caption;
    b.onClick.bind(target, operation, arg);
  });
  return o;
}

engine::Image* bar(engine::Engine& e, const std::string& name, GameObject* parent, Vec2 pos, Vec2 size, float fill,
                   engine::Color color) {
  auto* o = uiObject(e, name, parent, pos, size);
  return o->addComponentWith<engine::Image>([&](engine::Image& i) {
    i.color = color;
    i.raycastTarget = false;
    i.setFillAmount(fill);
  });
}

// Keeps `o` at a place in its parent's free room whatever the window's shape (ui.hpp):
// -0.5 left / bottom, 0 centre, 0.5 right / top.
GameObject* anchored(GameObject* o, Vec2 place) {
  o->getComponent<engine::Rect>()->anchor = place;
  return o;
}

engine::AudioSource* sound(GameObject* o, const std::string& clip, float length) {
  return o->addComponentWith<engine::AudioSource>(
      [&](engine::AudioSource& s) { s.clip = engine::makeClip(clip, length); });
}

// ---- The world.

struct Lands {
  std::shared_ptr<const engine::Terrain> terrain[kLands];
  float highest(float x, float z) const {
    float y = terrain[0]->heightAt(x, z);
    for (int i = 1; i < kLands; ++i) y = std::max(y, terrain[i]->heightAt(x, z));
    return y;
  }
  float lowest(float x, float z) const {
    float y = terrain[0]->heightAt(x, z);
    for (int i = 1; i < kLands; ++i) y = std::min(y, terrain[i]->heightAt(x, z));
    return y;
  }
};

const engine::SkyMaterial kSkies[kLands] = {
    {"GrassSky", {0.25f, 0.45f, 0.85f}, {0.75f, 0.85f, 0.95f}},
    {"DesertSky", {0.45f, 0.55f, 0.80f}, {0.95f, 0.80f, 0.60f}},
    {"SnowSky", {0.55f, 0.62f, 0.72f}, {0.90f, 0.92f, 0.96f}},
};

Vec3 onPlain(const Lands& lands, float angleDeg, float radius, float above = 0) {
  float a = angleDeg * engine::kDeg2Rad;
  float x = radius * std::cos(a), z = radius * std::sin(a);
  return {x, lands.lowest(x, z) + above, z};
}

}  // namespace

// ---- The scene's parts, each built in the order buildGameScene calls them: the
// creation order is the order objects wake and update in, so it stays as it is.

namespace {

// Terrains and skies. Hidden: a World builds its mesh when its terrain is shown.
Lands buildLands(engine::Engine& e, GameController* gc) {
  Lands lands;
  for (int land = 0; land < kLands; ++land) {
    lands.terrain[land] = engine::Terrain::shared(engine::terrainDefForLand(land));
    auto* t = e.createObject("Terrain" + std::to_string(land));
    t->setActive(false);
    t->addComponentWith<engine::World>([&](engine::World& w) {
      w.terrain = lands.terrain[land];
      w.terrainDef = engine::terrainDefForLand(land);
    });
    t->addComponentWith<engine::Renderable>([](engine::Renderable& r) { r.mesh = "terrain"; });
    gc->Terrains.emplace_back(t);
    gc->Skies.push_back(kSkies[land]);
  }
  return lands;
}

// Vantage points on the rim, every 60 degrees, on the highest of the three lands there.
void buildVantagePoints(engine::Engine& e, GameController* gc, const Lands& lands) {
  auto* vantage = e.createObject("PlayerPositions");
  for (int i = 0; i < kVantagePoints; ++i) {
    float a = (90.0f + 60.0f * static_cast<float>(i)) * engine::kDeg2Rad;
    float x = kRimRadius * std::cos(a), z = kRimRadius * std::sin(a);
    auto* p = e.createObject("PlayerPosition" + std::to_string(i), vantage);
    p->transform().setPosition({x, lands.highest(x, z), z});
    // Facing the middle of the plain.
    p->transform().setRotation(engine::Quat::euler(0, std::atan2(-x, -z) * engine::kRad2Deg, 0));
    gc->PlayerPosition.emplace_back(p);
  }
}

// The player: input controller, camera, gun; what dragons head for and reach.
void buildPlayer(engine::Engine& e, GameController* gc) {
  auto* player = e.createObject("Player");
  player->tag = "Player";
  auto* camera = e.createObject("Camera", player);
  auto* gunObject = e.createObject("Gun", camera);
  auto* rifle = e.createObject("Rifle", gunObject);
  rifle->addComponentWith<kit::Gun>([&](kit::Gun& g) {
    g.damage = 40;       // three body shots or one head shot per dragon
    g.spearMode = true;  // counted only where the level limits spears
    g.aim = camera;
    g.shooter = player;
    g.shotSound = engine::makeClip("rifle_shot", 0.6f);
  });
  sound(rifle, "rifle_shot", 0.6f);
  rifle->addComponentWith<engine::Renderable>([](engine::Renderable& r) { r.mesh = "gun"; });
  auto* spear = e.createObject("Spear", rifle);
  spear->addComponentWith<engine::Renderable>([](engine::Renderable& r) { r.mesh = "spear"; });
  gunObject->addComponent<kit::GunHandler>();
  auto* input = player->addComponentWith<kit::PlayerInput>([&](kit::PlayerInput& p) { p.cameraObject = camera; });
  input->setEnabled(false);  // play enables it
  auto* ar = e.createObject("AR", player);
  ar->tag = "AR";
  ar->transform().localPosition = {0, -5, 0};
  // Where a dragon's breath reaches the player: down the slope below the
  // vantage point too, since several stand on hill tops the walkable ground
  // reaches only 20-30 units lower and up to ~40 units out (land 2, point 0).
  auto* attackRegion = e.createObject("AttackRegion", player);
  attackRegion->transform().localPosition = {0, -20, 0};
  attackRegion->addComponentWith<engine::BoxCollider>([](engine::BoxCollider& b) {
    b.isTrigger = true;
    b.size = {80, 42, 80};
    collision_layers::makePlayerRegion(b);
  });
  auto* hitAudio = e.createObject("HitAudio", player);
  gc->HitAudioSource = sound(hitAudio, "player_hit", 0.5f);
  gc->HitClip = engine::makeClip("player_hit", 0.5f);
  auto* aimPoint = e.createObject("playerAimPosition", camera);
  gc->playerAimPosition = aimPoint;
}

// Eight dragons: the first three walk (the attacking ones), then a mix. On a
// level with no more spears than dragons some fly as pairs, or beside a chaser
// (Flights.hpp): the scene is laid out for the level the controller will set up.
void buildDragons(engine::Engine& e, GameController* gc, const Lands& lands) {
  std::vector<flights::Flight> pairs;
  std::vector<flights::EscortPlan> escorts;
  flights::Ground ground;
  int chasers = 0;
  Vec3 eye;
  if (const LevelRow* row = levelRow(e.prefs().getInt(prefs_keys::CLevel, prefs_keys::kCLevelDefaultForLevelSetup))) {
    const auto land = lands.terrain[row->land];
    eye = gc->PlayerPosition[static_cast<size_t>(row->position)]->transform().position() +
          Vec3{0, GameController::kStandHeight, 0};
    ground = [land](float x, float z) { return land->heightAt(x, z); };
    pairs = flights::flightsFor(*row, eye, ground);
    escorts = flights::escortsFor(*row);
    chasers = row->attackingEnemies.value_or(0);
  }
  auto* enemies = e.createObject("Enemies");
  for (int i = 0; i < 8; ++i) {
    bool walks = i < 3 || i % 2 == 0;
    const flights::Flight* flight = nullptr;
    for (const auto& f : pairs)
      if (f.leader == i || f.follower == i || f.third == i) flight = &f;
    const flights::EscortPlan* escort = nullptr;
    for (const auto& p : escorts)
      if (p.escort == i) escort = &p;
    GameObject* dragon;
    if (flight) {
      FlyingDragonDef def;
      def.name = "FlyingDragon" + std::to_string(i);
      def.waypoints = flight->leader == i     ? flight->route.points
                      : flight->follower == i ? flight->followerPoints
                                              : flight->thirdPoints;
      def.percentsPerSecond = flight->lapsPerSecond;
      def.startFraction = flight->leader == i ? flight->leaderStart : flight->followerStart;
      dragon = makeFlyingDragon(e, def);
    } else if (escort) {
      FlyingDragonDef def;
      def.name = "FlyingDragon" + std::to_string(i);
      def.useRoute = false;
      const Vec3 chaserAt = gc->Enemies[static_cast<size_t>(escort->chaser)]->transform().position();
      def.position = chaserAt + Vec3{0, flights::kHeadUp, 0};  // beside its chaser until its first frame
      dragon = makeFlyingDragon(e, def);
      dragon->addComponentWith<Escort>([&](Escort& x) {
        // Its own chaser first, then any other, should its own fall first.
        x.chasers.emplace_back(gc->Enemies[static_cast<size_t>(escort->chaser)].get());
        for (int c = 0; c < chasers; ++c)
          if (c != escort->chaser) x.chasers.emplace_back(gc->Enemies[static_cast<size_t>(c)].get());
        if (auto* player = e.findWithTag("Player")) x.eye = player->findChild("Camera");
        x.gap = -flights::kEscortGap;
        x.rise = -flights::kEscortDrop;
        x.reach = flights::kEscortReach;
        x.ground = ground;
      });
    } else if (walks) {
      GroundDragonDef def;
      def.name = "GroundDragon" + std::to_string(i);
      def.position = onPlain(lands, 40.0f * static_cast<float>(i), 120.0f + 15.0f * static_cast<float>(i));
      const bool kept = std::any_of(escorts.begin(), escorts.end(), [&](const auto& p) { return p.chaser == i; });
      if (i < chasers && !escorts.empty() && !kept) {  // a chaser no flyer keeps
        const Vec3 at = flights::loneChaserStart(eye);
        def.position = {at.x, lands.lowest(at.x, at.z), at.z};
      }
      def.IsAttacking = i % 3 == 1;
      dragon = makeGroundDragon(e, def);
    } else {
      FlyingDragonDef def;
      def.name = "FlyingDragon" + std::to_string(i);
      def.waypoints = skyRoute(i, lands.lowest(0, 0));
      dragon = makeFlyingDragon(e, def);
    }
    dragon->setParent(enemies, true);
    gc->Enemies.emplace_back(dragon);
  }
}

// Fires over the plain, tagged "Fire" (the controller hides them at set-up).
void buildFires(engine::Engine& e, const Lands& lands) {
  auto* fires = e.createObject("Fires");
  for (int i = 0; i < kFires; ++i) {
    auto* f = e.createObject("Fire" + std::to_string(i), fires);
    f->tag = "Fire";
    f->transform().setPosition(onPlain(lands, 360.0f / kFires * static_cast<float>(i), kFireRingRadius));
    f->addComponent<engine::ParticleSystem>()->play();
    f->addComponentWith<engine::Renderable>([](engine::Renderable& r) { r.mesh = "fire"; });
    sound(f, "fire_crackle", 3.0f)->loop = true;
  }
}

// Display panels at the top of the screen, then the on-screen controls.
void buildHud(engine::Engine& e, GameController* gc, GameObject* canvas) {
  gc->TargetUI = anchored(panel(e, "TargetUI", canvas, {-520, 320}, {200, 60}, true), {-0.5f, 0.5f});
  gc->TargetText = label(e, "TargetText", gc->TargetUI.get(), {-45, 0}, {70, 50}, "0");
  gc->targettotal = label(e, "targettotal", gc->TargetUI.get(), {35, 0}, {90, 50}, " / 0");
  gc->TimePanel = anchored(panel(e, "TimePanel", canvas, {0, 320}, {180, 60}, false), {0, 0.5f});
  gc->timerLabel = label(e, "timerLabel", gc->TimePanel.get(), {0, 0}, {160, 50}, "0:00");
  gc->SpearPanel = anchored(panel(e, "SpearPanel", canvas, {300, 320}, {180, 60}, false), {0, 0.5f});
  label(e, "SpearLabel", gc->SpearPanel.get(), {-40, 0}, {90, 50}, "Spears", 20);  // what the count counts
  gc->SpearText = label(e, "SpearText", gc->SpearPanel.get(), {45, 0}, {70, 50}, "0");
  gc->FireLevelPanel = anchored(panel(e, "FireLevelPanel", canvas, {0, 250}, {420, 50}, false), {0, 0.5f});
  gc->FirelevelSlider = bar(e, "FirelevelSlider", gc->FireLevelPanel.get(), {0, 0}, {400, 30}, 0, {1, 0.4f, 0, 1});
  // The health bar sits two levels below its panel.
  auto* healthPanel = anchored(panel(e, "HealthPanel", canvas, {-440, 250}, {380, 50}, false), {-0.5f, 0.5f});
  auto* healthFrame = uiObject(e, "HealthFrame", healthPanel, {0, 0}, {360, 30});
  gc->HealthSLider = bar(e, "HealthSLider", healthFrame, {0, 0}, {360, 30}, 1, {0.8f, 0.1f, 0.1f, 1});

  // On-screen controls: fire and zoom in the bottom-right corner, pause in the top-right.
  gc->COntrols = uiObject(e, "COntrols", canvas, {0, 0}, {1280, 720}, false);
  auto* fireBtn = anchored(uiObject(e, "fireBtn", gc->COntrols.get(), {540, -240}, {140, 140}), {0.5f, -0.5f});
  fireBtn->addComponentWith<engine::Image>([](engine::Image& i) { i.sprite = "fire_button"; });
  gc->fireBtn = fireBtn;
  auto* zoomBtn = anchored(uiObject(e, "zoomBtn", gc->COntrols.get(), {380, -260}, {110, 110}), {0.5f, -0.5f});
  zoomBtn->addComponentWith<engine::Image>([](engine::Image& i) { i.sprite = "zoom_button"; });
  gc->zoomBtn = zoomBtn;
  gc->pauseBtn = anchored(button(e, "PauseMenu", gc->COntrols.get(), {580, 300}, {80, 80}, gc, "PauseMenu", {}, "II"),
                          {0.5f, 0.5f});
}

// The player header (menus): coins and name.
// A compact box at the top centre: clear of the help text (top left) and the medium
// rectangle (top right) while paused; the display's panels step aside under it.
void buildHeader(engine::Engine& e, GameController* gc, GameObject* canvas) {
  auto* header =
      anchored(panel(e, "headerPanel", canvas, {30, 268}, {250, 170}, false, {0.1f, 0.1f, 0.2f, 0.95f}), {0, 0.5f});
  header->addComponentWith<ModalPanel>([](ModalPanel& m) {
    m.hides = {"TargetUI", "TimePanel", "SpearPanel", "FireLevelPanel", "HealthPanel"};
  });
  auto* coins = label(e, "headerCoinText", header, {0, 45}, {200, 50}, "0");
  auto* nameObject = uiObject(e, "nameInputs", header, {0, -35}, {230, 50});
  auto* nameField = nameObject->addComponent<engine::InputField>();
  auto* headerScript = header->addComponentWith<::headerPanel>([&](::headerPanel& h) {
    h.headerCoinText = coins;
    h.nameInputs = nameField;
  });
  gc->headerPanel = header;
  gc->HeaderPanelScript = headerScript;
}

void buildLevelFailed(engine::Engine& e, GameController* gc, GameObject* canvas) {
  gc->GameOverUI = panel(e, "GameOverUI", canvas, {0, -55}, {700, 420}, false);
  label(e, "GameOverTitle", gc->GameOverUI.get(), {0, 150}, {600, 80}, "Level Failed", 48);
  gc->GameOverReason = label(e, "GameOverReason", gc->GameOverUI.get(), {0, 80}, {600, 50}, "", 30);
  button(e, "Restart", gc->GameOverUI.get(), {-220, -130}, {200, 80}, gc, "Restart");
  button(e, "OnSkipLevel", gc->GameOverUI.get(), {0, -130}, {200, 80}, gc, "OnSkipLevel", {}, "Skip Level");
  button(e, "MainMenu", gc->GameOverUI.get(), {220, -130}, {200, 80}, gc, "MainMenu", {}, "Main Menu");
}

// Over the whole level-complete panel, so that none of the content's buttons shows
// beside it; a dialog: while it is up nothing else takes a press and the back key is
// its "Later".
void buildRateDialog(engine::Engine& e, GameController* gc) {
  gc->RateusDialog =
      panel(e, "RateusDialog", gc->GameCompleteUI.get(), {0, 0}, {700, 420}, true, {0.1f, 0.1f, 0.1f, 0.97f});
  gc->RateusDialog->addComponentWith<ModalPanel>([](ModalPanel& m) {
    m.dialog = true;
    m.alongside = {"headerPanel"};
  });
  label(e, "RateTitle", gc->RateusDialog.get(), {0, 120}, {500, 60}, "Rate Us");
  for (int i = 1; i <= 5; ++i) {
    Vec2 at{-200.0f + 100.0f * static_cast<float>(i - 1), 10};
    button(e, "RateCount " + std::to_string(i), gc->RateusDialog.get(), at, {80, 80}, gc, "RateCount", i, "*");
    gc->Starsfilled.emplace_back(
        picture(e, "StarFilled" + std::to_string(i), gc->RateusDialog.get(), at, {80, 80}, "star_filled", false));
  }
  // "Later" puts the dialog away, then the controller shows the panel's content.
  auto* later = button(e, "afterRateUsDialog", gc->RateusDialog.get(), {0, -120}, {200, 70}, gc, "afterRateUsDialog",
                       {}, "Later");
  engine::Ref<GameObject> rateDialog(gc->RateusDialog.get());
  later->getComponent<engine::Button>()->onClick.addListener([rateDialog](const engine::InvokeArg&) {
    if (auto* d = rateDialog.get()) d->setActive(false);
  });
}

// Level complete: its first child holds the content; the rating dialog beside it.
void buildLevelComplete(engine::Engine& e, GameController* gc, GameObject* canvas) {
  gc->GameCompleteUI = panel(e, "GameCompleteUI", canvas, {0, -55}, {700, 420}, false);
  auto* content = uiObject(e, "GameCompleteContent", gc->GameCompleteUI.get(), {0, 0}, {700, 420}, false);
  label(e, "GameCompleteTitle", content, {0, 150}, {600, 80}, "Level Complete", 48);
  label(e, "RewardText", content, {0, 75}, {600, 60}, "+50 Coins");
  // The level's shots, under the reward.
  auto* resultLine = label(e, "ResultLine", content, {0, 22}, {660, 34}, "", 20);
  gc->gameObject().addComponentWith<ShotTally>([&](ShotTally& t) { t.line = resultLine; });
  button(e, "Next", content, {-220, -130}, {200, 80}, gc, "Next");
  button(e, "Restart", content, {0, -130}, {200, 80}, gc, "Restart");
  button(e, "MainMenu", content, {220, -130}, {200, 80}, gc, "MainMenu", {}, "Main Menu");
  button(e, "promo1BtnClick", content, {-120, -40}, {200, 70}, gc, "promo1BtnClick", {}, "Dragon Sniper");
  button(e, "promo2BtnClick", content, {120, -40}, {200, 70}, gc, "promo2BtnClick", {}, "Sky Archer");
  buildRateDialog(e, gc);
}

// Pause: a column in the middle, clear of the help text (top left), the medium
// rectangle (top right) and the banner (bottom); the tutorial is not drawn under it
// (its typing, tweens and dragon run on).
void buildPause(engine::Engine& e, GameController* gc, GameObject* canvas) {
  gc->PauseUI = panel(e, "PauseUI", canvas, {16, -50}, {280, 440}, false);
  gc->PauseUI->addComponentWith<ModalPanel>([](ModalPanel& m) {
    m.mutes = {"Tutorial"};
    m.dialog = true;
    m.alongside = {"headerPanel"};
  });
  label(e, "PauseTitle", gc->PauseUI.get(), {0, 180}, {260, 60}, "Paused", 40);
  button(e, "Resume", gc->PauseUI.get(), {0, 95}, {220, 70}, gc, "Resume");
  button(e, "Restart", gc->PauseUI.get(), {0, 10}, {220, 70}, gc, "Restart");
  button(e, "MainMenu", gc->PauseUI.get(), {0, -75}, {220, 70}, gc, "MainMenu", {}, "Main Menu");
  label(e, "PauseKeys", gc->PauseUI.get(), {0, -170}, {260, 80},
        "Esc or P: resume\nTab: free the mouse\nF11: full screen", 17);
}

// The tutorial's dragon flies in front of the first vantage point; the scripted shot drops it.
void buildTutorialDragon(engine::Engine& e, GameController* gc, GameObject* tut) {
  auto* tutorialDragon = e.createObject("TutorialDragon", tut);
  tutorialDragon->tag = "EnemyTag";
  tutorialDragon->transform().setPosition(gc->PlayerPosition[0]->transform().position() + Vec3{0, 40, -200});
  tutorialDragon->addComponentWith<engine::Animation>([](engine::Animation& a) {
                  a.clips = {"fly", "fly death 2"};
                })
      ->play("fly");
  tutorialDragon->addComponentWith<engine::Renderable>([](engine::Renderable& r) {
    r.mesh = "dragon";
    r.r = 0.4f;
    r.g = 0.3f;
    r.b = 0.6f;
  });
  // Solid and no target (no hit handler, no health): the scripted shot, aimed at its
  // origin between the feet, stops in it and cannot go on into a level dragon behind.
  tutorialDragon->addComponentWith<engine::BoxCollider>([](engine::BoxCollider& b) {
    b.center = {0, 3.4f, -1.1f};
    b.size = {3.2f, 7.2f, 17.6f};  // feet to horns, snout to tail tip
  });
}

// The tutorial overlay: step panels with their control hints, the swipe marks, the
// caption, pictures, fingers, hand and its dragon.
void buildTutorial(engine::Engine& e, GameController* gc, GameObject* canvas) {
  gc->Tutorial = uiObject(e, "Tutorial", canvas, {0, 0}, {1280, 720}, false);
  GameObject* tut = gc->Tutorial.get();
  // The step panels sit above the bottom banner's strip (75 units), which
  // would cover their buttons whenever a banner is up.
  // Each panel: the step's words, below them the control on this device, then its
  // button (the swipe step: the four looks still to do).
  auto hint = [&](GameObject* parent, const char* name, const char* mouse, const char* pad) {
    engine::Text* t = label(e, name, parent, {0, 4}, {560, 24}, mouse, 20);
    t->gameObject().addComponentWith<ControlHint>([&](ControlHint& h) {
      h.label = t;
      h.mouseAndKeys = mouse;
      h.gamepad = pad;
    });
  };
  gc->NextTut1 = panel(e, "NextTut1", tut, {0, -200}, {800, 120}, true);
  label(e, "NextTut1Text", gc->NextTut1.get(), {0, 36}, {560, 40}, "Swipe To Look Around");
  hint(gc->NextTut1.get(), "NextTut1Keys", "Move the mouse", "Right stick");
  auto* marks = gc->NextTut1->addComponent<SwipeMarks>();
  const char* const looks[] = {"Left", "Right", "Up", "Down"};
  for (int i = 0; i < 4; ++i) {
    auto* mark = panel(e, std::string("SwipeMark") + looks[i], gc->NextTut1.get(),
                       {-195.0f + 130.0f * static_cast<float>(i), -36}, {120, 32}, true, SwipeMarks::kToDo);
    mark->getComponent<engine::Image>()->raycastTarget = false;
    label(e, std::string("SwipeMark") + looks[i] + "Text", mark, {0, 0}, {110, 28}, looks[i], 18);
    marks->marks[i] = mark->getComponent<engine::Image>();
  }
  gc->NextTut2 = panel(e, "NextTut2", tut, {0, -200}, {800, 120}, false);
  label(e, "NextTut2Text", gc->NextTut2.get(), {0, 36}, {760, 40}, "Touch The Fire Button To Shoot");
  hint(gc->NextTut2.get(), "NextTut2Keys", "Left click", "Right trigger");
  button(e, "StartZoomTutorial", gc->NextTut2.get(), {0, -35}, {200, 50}, gc, "StartZoomTutorial", {}, "Next");
  gc->NextTut3 = panel(e, "NextTut3", tut, {0, -200}, {800, 120}, false);
  // The zoom step's caption is typed into its own panel, above the button: laid over
  // the panel and drawn only with it, its object left to the typewriter.
  gc->TutorialText = label(e, "TutorialText", tut, {0, -164}, {560, 40}, "", 26);
  gc->TutorialText->gameObject().addComponent<Typer>();
  gc->TutorialText->gameObject().addComponentWith<ShownWith>([&](ShownWith& w) {
    w.panel = gc->NextTut3.get();
    w.text = gc->TutorialText.get();
  });
  hint(gc->NextTut3.get(), "NextTut3Keys", "Right click", "Left trigger");
  button(e, "EndTutorial", gc->NextTut3.get(), {0, -35}, {200, 50}, gc, "EndTutorial", {}, "Shoot");
  gc->NextTut4 = panel(e, "NextTut4", tut, {0, -200}, {800, 120}, false);
  gc->shootimage = picture(e, "shootimage", tut, {300, 0}, {300, 200}, "tutorial_shoot", false);
  gc->zoomimage = picture(e, "zoomimage", tut, {300, 0}, {300, 200}, "tutorial_zoom", false);
  // The swipe finger at the step panel's left end, the hand to the left of the view:
  // both clear of the crosshair and of the tutorial's dragon above it.
  gc->SwipeFinger = picture(e, "SwipeFinger", tut, {-335, -200}, {96, 96}, "finger_swipe");
  gc->ShootFinger = picture(e, "ShootFinger", tut, {480, -170}, {120, 120}, "finger_tap", false);
  gc->ZoomFinger = picture(e, "ZoomFinger", tut, {330, -30}, {100, 100}, "finger_tap", false);  // on the zoom picture
  auto* hand = picture(e, "animatedHand", tut, {-440, 70}, {150, 150}, "hand", false);
  auto* handAnimator = hand->addComponent<engine::Animator>();
  for (const char* parameter : {"drag_right", "drag_up", "drag_down"}) handAnimator->setBool(parameter, false);
  gc->animatedHand = hand;
  marks->hand = handAnimator;
  buildTutorialDragon(e, gc, tut);
}

// The canvas: every panel of the play screen, in drawing order (later is on top).
void buildCanvas(engine::Engine& e, GameController* gc) {
  auto* canvas = uiObject(e, "Canvas", nullptr, {0, 0}, {1280, 720});
  gc->BloodOnScreen = picture(e, "BloodOnScreen", canvas, {0, 0}, {1280, 720}, "blood_overlay", false);
  buildHud(e, gc, canvas);
  buildHeader(e, gc, canvas);
  buildLevelFailed(e, gc, canvas);
  buildLevelComplete(e, gc, canvas);
  buildPause(e, gc, canvas);
  buildTutorial(e, gc, canvas);
  gc->LoadingUI = panel(e, "LoadingUI", canvas, {0, 0}, {1280, 720}, false, {0, 0, 0, 1});
  label(e, "LoadingText", gc->LoadingUI.get(), {0, 0}, {400, 80}, "Loading...", 40);
}

}  // namespace

void buildGameScene(engine::Engine& e) {
  // The controller first, so buttons can bind to it; its awake waits for the
  // end of the build, when every reference below is set.
  auto* controllerObject = e.createObject("GameController");
  auto* gc = controllerObject->addComponent<GameController>();
  const Lands lands = buildLands(e, gc);
  buildVantagePoints(e, gc, lands);
  buildPlayer(e, gc);
  buildDragons(e, gc, lands);
  buildFires(e, lands);
  buildCanvas(e, gc);
}

void registerGameScene(engine::Engine& engine) { engine.registerScene("1", buildGameScene); }
