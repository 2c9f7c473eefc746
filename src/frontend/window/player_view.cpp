#include "frontend/window/player_view.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "engine/animation.hpp"

namespace frontend {

bool nameHas(const std::string& name, const char* part) {
    std::string a = name, b = part;
    auto lower = [](std::string& s) {
        std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    };
    lower(a);
    lower(b);
    return a.find(b) != std::string::npos;
}

namespace {

engine::GameObject* findBelow(engine::GameObject* root, bool (*match)(engine::GameObject&)) {
    for (auto* c : root->children()) {
        if (match(*c)) return c;
        if (auto* d = findBelow(c, match)) return d;
    }
    return nullptr;
}

bool isCamera(engine::GameObject& o) { return nameHas(o.name, "camera"); }
bool isGun(engine::GameObject& o) {
    auto* r = o.getComponent<engine::Renderable>();
    return (r && r->mesh == "gun") || nameHas(o.name, "gun") || nameHas(o.name, "rifle");
}
bool isActiveSpear(engine::GameObject& o) {
    auto* r = o.getComponent<engine::Renderable>();
    return o.activeInHierarchy() && ((r && r->mesh == "spear") || nameHas(o.name, "spear"));
}

}  // namespace

PlayerView readPlayerView(engine::Engine& e) {
    PlayerView v;
    v.player = e.findWithTag("Player");
    if (!v.player) return v;
    v.found = true;
    v.camera = findBelow(v.player, isCamera);
    if (!v.camera) v.camera = v.player;
    v.gun = findBelow(v.player, isGun);
    v.position = v.camera->transform().position();
    engine::Vec3 f = v.camera->transform().forward();
    v.yaw = std::atan2(f.x, f.z) * engine::kRad2Deg;
    v.pitch = std::asin(std::clamp(f.y, -1.0f, 1.0f)) * engine::kRad2Deg;
    if (v.gun) {
        v.gunVisible = v.gun->activeInHierarchy();
        v.spearLoaded = v.gunVisible && findBelow(v.gun, isActiveSpear) != nullptr;
    }
    v.crosshair = v.gunVisible && !v.zoomed;
    return v;
}

}  // namespace frontend
