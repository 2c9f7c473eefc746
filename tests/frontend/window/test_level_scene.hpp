#pragma once
// A small level for the window's tests: the grassland's terrain, a player on the rim
// looking over the plain, a red flying dragon straight ahead and above the view's centre,
// a ground dragon breathing fire, two fires, the gun and a few display widgets.
#include "engine/animation.hpp"
#include "engine/engine.hpp"
#include "engine/ui.hpp"
#include "engine/world.hpp"
#include "kit/gun.hpp"
#include "kit/gun_handler.hpp"  // PlayerInput holds a Ref to it
#include "kit/player_input.hpp"

namespace frontend::test {

struct TestLevel {
  engine::Vec3 camera;  // the camera's world position
  engine::Vec3 dragon;  // the flying dragon's position
  float pitchDown = 8;  // degrees the camera looks down
};

inline TestLevel buildTestLevel(engine::Engine& e, int landIndex = 0) {
  TestLevel t;
  auto* land = e.createObject("Terrain0");
  auto* world = land->addComponentWith<engine::World>([landIndex](engine::World& w) {
    w.terrainDef = engine::terrainDefForLand(landIndex);
    w.buildNavMesh = false;
  });
  float ground = world->groundHeight(0, -330);
  t.camera = {0, ground + 6, -330};

  auto* player = e.createObject("Player");
  player->tag = "Player";
  player->transform().localPosition = t.camera;
  auto* cam = e.createObject("Main Camera", player);  // the kit's controller turns it
  auto* gun = e.createObject("Gun", cam);
  gun->addComponent<engine::Renderable>()->mesh = "gun";
  gun->addComponent<kit::Gun>();
  player->addComponent<kit::PlayerInput>()->setLook(0, -t.pitchDown);

  auto dragon = [&](const char* name, engine::Vec3 at, const char* clip, engine::Vec3 colour) {
    auto* d = e.createObject(name);
    d->tag = "Enemy";
    d->transform().localPosition = at;
    d->transform().localRotation = engine::Quat::euler(0, 90, 0);
    auto* r = d->addComponent<engine::Renderable>();
    r->mesh = "dragon";
    r->r = colour.x, r->g = colour.y, r->b = colour.z;
    auto* a = d->addComponent<engine::Animation>();
    a->clips = {"fly", "fly breath fire", "fly death", "walk", "breath fire"};
    a->play(clip);
    return d;
  };
  t.dragon = {0, t.camera.y + 4, t.camera.z + 90};
  dragon("FlyingDragon", t.dragon, "fly", {1.0f, 0.15f, 0.1f});
  float gx = 25, gz = t.camera.z + 140;
  dragon("GroundDragon", {gx, world->groundHeight(gx, gz), gz}, "breath fire", {0.5f, 0.6f, 0.3f});
  for (int i = 0; i < 2; ++i) {
    float fx = -30.0f + 15.0f * static_cast<float>(i), fz = t.camera.z + 110;
    auto* fire = e.createObject("Fire" + std::to_string(i));
    fire->tag = "Fire";
    fire->transform().localPosition = {fx, world->groundHeight(fx, fz), fz};
    fire->transform().localScale = {3, 3, 3};
  }

  auto* canvas = e.createObject("Canvas");
  canvas->addComponent<engine::Rect>()->size = {1280, 720};
  auto* panel = e.createObject("TargetUI", canvas);
  auto* pr = panel->addComponent<engine::Rect>();
  pr->anchoredPosition = {0, 320};
  pr->size = {220, 60};
  panel->addComponent<engine::Image>()->color = {0, 0, 0, 0.5f};
  auto* label = e.createObject("TargetText", panel);
  label->addComponent<engine::Rect>()->size = {220, 60};
  label->addComponent<engine::Text>()->text = "0 / 8";
  auto* pause = e.createObject("pauseBtn", canvas);
  auto* br = pause->addComponent<engine::Rect>();
  br->anchoredPosition = {580, 300};
  br->size = {90, 90};
  pause->addComponent<engine::Button>()->label = "II";
  return t;
}

}  // namespace frontend::test
