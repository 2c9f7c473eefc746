#pragma once
// Lines on the spear levels, through the real game scene with its dragons moving
// as they do in play (ground dragons wandering or chasing, flyers on their routes):
//
//   measureLines(level, seed, seconds)   two-kill lines seen from the vantage point: two
//                                        living dragons' heads on one line, by the gun's own
//                                        Gun::wouldStrike, for at least kLineSeconds; a line
//                                        is counted once per pair of dragons per time it opens;
//                                        and the time in which as many such lines are open at
//                                        once, through different dragons, as the level needs
//                                        and the longest wait for any line (both from
//                                        kSettleSeconds on: lines gone before a player has
//                                        found the dragons help no one)
//   instantAimer(level, seed)            a player who knows every position and turns at once:
//                                        through the mouse's path (look deltas) and the fire
//                                        button, it throws a spear only where the line fells
//                                        as many as the spears left need (kills left / spears
//                                        left, rounded up); the level's own end decides
#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "GameSceneFixture.hpp"
#include "engine/physics.hpp"
#include "game/DragonRandom.hpp"
#include "game/Hit_Head.hpp"
#include "kit/gun.hpp"
#include "kit/gun_handler.hpp"
#include "kit/health.hpp"
#include "kit/player_input.hpp"

class SpearLinesProbe : public GameSceneTest {
 protected:
  static constexpr double kLineSeconds = 0.5;
  static constexpr double kSettleSeconds = 10;

  struct Lines {
    int count = 0;            // lines open for kLineSeconds or more
    double seconds = 0;       // time watched
    double allOpenSeconds = 0;  // ... from kSettleSeconds on, in which the lines the level needs were open at once
    double perMinute() const { return seconds > 0 ? count * 60.0 / seconds : 0; }
    double longestWait = 0;     // ... the longest time with no such line open
    double allOpenShare() const { return seconds > 0 ? allOpenSeconds / seconds : 0; }
  };
  struct AimerRun {
    bool won = false;
    double seconds = 0;  // from the start of play to the win (or the end)
    int spearsThrown = 0;
    std::vector<int> killsPerSpear;
  };

  engine::Vec3 eye() { return gc().Player->findChild("Camera")->transform().position(); }
  kit::Gun* gun() { return gc().gun ? gc().gun->currentGun() : nullptr; }

  static engine::Vec3 headOf(engine::GameObject& dragon) {
    auto* head = dragon.findChild("Head");
    auto* box = head ? head->getComponent<engine::BoxCollider>() : nullptr;
    return box ? head->transform().transformPoint(box->center) : dragon.transform().position();
  }

  std::vector<engine::GameObject*> living() {
    std::vector<engine::GameObject*> out;
    auto& c = gc();
    for (int i = 0; i < c.EnemiesNum && i < static_cast<int>(c.Enemies.size()); ++i) {
      auto* d = c.Enemies[static_cast<size_t>(i)].get();
      if (!d || !d->activeInHierarchy()) continue;
      auto* h = d->getComponent<kit::Health>();
      if (h && !h->isDead()) out.push_back(d);
    }
    return out;
  }

  // What a spear along `dir` fells now.
  int killsAlong(engine::Vec3 dir) {
    kit::Gun* g = gun();
    int kills = 0;
    for (const auto& s : g->wouldStrike(eye(), dir).strikes) {
      auto* h = s.target->getComponent<kit::Health>();
      if (!h || h->isDead()) continue;
      if (h->hp <= g->damage * (s.head ? Hit_Head::kDamageFactor : 1)) ++kills;
    }
    return kills;
  }

  // The best line through a pair of heads close in angle (head on head), or a single head.
  struct Line {
    engine::Vec3 dir;
    int kills = 0;
  };
  std::optional<Line> bestLine(const std::vector<engine::GameObject*>& dragons, bool pairsOnly,
                               std::map<std::pair<uint64_t, uint64_t>, bool>* openPairs = nullptr) {
    const engine::Vec3 from = eye();
    std::optional<Line> best;
    auto consider = [&](engine::Vec3 dir) {
      const int k = killsAlong(dir);
      if (!best || k > best->kills) best = Line{dir, k};
      return k;
    };
    for (size_t i = 0; i < dragons.size(); ++i) {
      const engine::Vec3 di = (headOf(*dragons[i]) - from).normalized();
      if (!pairsOnly) consider(di);
      for (size_t j = i + 1; j < dragons.size(); ++j) {
        const engine::Vec3 dj = (headOf(*dragons[j]) - from).normalized();
        if (dot(di, dj) < 0.9994f) continue;  // more than 2 degrees apart: no head zone spans that
        bool open = false;
        for (float w : {0.5f, 0.0f, 1.0f, 0.25f, 0.75f})
          if (consider((di * w + dj * (1 - w)).normalized()) >= 2) {
            open = true;
            break;
          }
        if (openPairs && open) (*openPairs)[{dragons[i]->order(), dragons[j]->order()}] = true;
      }
    }
    return best;
  }

  // The most open lines that share no dragon.
  static int disjoint(const std::vector<std::pair<uint64_t, uint64_t>>& pairs, size_t from = 0,
                      std::vector<uint64_t> used = {}) {
    int best = 0;
    for (size_t k = from; k < pairs.size(); ++k) {
      const auto [a, b] = pairs[k];
      if (std::count(used.begin(), used.end(), a) || std::count(used.begin(), used.end(), b)) continue;
      auto more = used;
      more.push_back(a);
      more.push_back(b);
      best = std::max(best, 1 + disjoint(pairs, k + 1, more));
    }
    return best;
  }

  Lines measureLines(int level, uint32_t seed, double seconds) {
    setDragonRandomSeed(seed);
    play(level);
    Lines out;
    std::map<std::pair<uint64_t, uint64_t>, int> runFrames;  // frames each pair's line has been open
    const double frame = 1.0 / 60;
    const int frames = static_cast<int>(seconds * 60);
    const int needed = static_cast<int>(std::ceil(kLineSeconds / frame));
    double waiting = 0;
    for (int f = 0; f < frames && !gc().IsEnd; ++f) {
      e.step();
      std::map<std::pair<uint64_t, uint64_t>, bool> open;
      bestLine(living(), true, &open);
      for (auto it = runFrames.begin(); it != runFrames.end();) {
        if (!open.count(it->first)) {
          if (it->second >= needed) ++out.count;
          it = runFrames.erase(it);
        } else {
          ++it;
        }
      }
      for (auto& [key, _] : open) ++runFrames[key];
      std::vector<std::pair<uint64_t, uint64_t>> pairs;
      for (auto& [key, _] : open) pairs.push_back(key);
      if (out.seconds >= kSettleSeconds) {
        if (disjoint(pairs) >= gc().EnemiesNum - gc().spearCount) out.allOpenSeconds += frame;
        waiting = pairs.empty() ? waiting + frame : 0;
        out.longestWait = std::max(out.longestWait, waiting);
      }
      out.seconds += frame;
    }
    for (auto& [_, n] : runFrames)
      if (n >= needed) ++out.count;
    return out;
  }

  AimerRun instantAimer(int level, uint32_t seed, double limitSeconds = 600) {
    setDragonRandomSeed(seed);
    auto& c = play(level);
    AimerRun run;
    auto* input = e.findObjectOfType<kit::PlayerInput>();
    const double start = e.time().time;
    while (!c.isGameOverCalled && e.time().time - start < limitSeconds) {
      kit::Gun* g = gun();
      const auto dragons = living();
      if (g && !c.IsEnd && g->ready() && c.spearCount > 0 && !dragons.empty()) {
        const int left = static_cast<int>(dragons.size());
        const int wanted = (left + c.spearCount - 1) / c.spearCount;
        if (auto line = bestLine(dragons, false); line && line->kills >= wanted) {
          const engine::Vec3 local = input->transform().rotation().inverse().rotate(line->dir);
          const float h = std::atan2(local.x, local.z) * engine::kRad2Deg;
          const float v = std::atan2(local.y, std::hypot(local.x, local.z)) * engine::kRad2Deg;
          e.input().addLook({(std::fmod(h - input->horizontal() + 540.0f, 360.0f) - 180.0f) / input->sensitivity,
                             (v - input->vertical()) / input->sensitivity});
          e.input().tap("Fire");
          const int before = c.EnemiesDied;
          e.step();
          ++run.spearsThrown;
          run.killsPerSpear.push_back(engine().prefs().getInt(prefs_keys::Enemies, 0) - before);
          continue;
        }
      }
      e.step();
      if (c.IsEnd && !run.won && c.EnemiesDied == c.EnemiesNum) {
        run.won = true;
        run.seconds = e.time().time - start;
      }
    }
    // Play ends 2 s after the last kill (0.9 s after the last spear): the outcome shown decides.
    run.won = shown(c.GameCompleteUI);
    if (!run.won) run.seconds = e.time().time - start;
    return run;
  }

  engine::Engine& engine() { return e; }
};
