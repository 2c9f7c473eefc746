// The headless bot: from the start scene through the menus into each level of
// the range, aiming at dragons and firing through the same input a player
// uses, pausing once in a while, and on a lost level restarting once and then
// skipping it through the rewarded ad.
//
// Index:
//   level words            the level's rule and a loss's reason, as the rows print them
//   aiming                 targets (head, body, motion), the best line through them,
//                          the worth a shot must reach, turning the look and firing
//   rows                   a finished level's row, printed when its scene is left
//   playFrame              one frame in a level: tutorial, pause, outcome, aim
//   run                    menus to each level of the range, restarts and skips
//   the table              rowHeader, formatRow, runAutoplay
#include "app/bot.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <iomanip>
#include <optional>
#include <ostream>
#include <random>
#include <set>
#include <sstream>
#include <string_view>
#include <utility>
#include <vector>

#include "app/back_key.hpp"
#include "app/input_script.hpp"
#include "app/level_outcome.hpp"
#include "engine/physics.hpp"
#include "engine/prefs.hpp"
#include "engine/ui.hpp"
#include "game/DragonRandom.hpp"
#include "game/GameController.hpp"
#include "game/Hit_Head.hpp"
#include "kit/gun.hpp"
#include "kit/gun_handler.hpp"
#include "kit/health.hpp"
#include "kit/player_input.hpp"
#include "platform/adnet/simulated_network.hpp"
#include "shared/PrefsKeys.hpp"

namespace app {
namespace {

std::string ruleOf(const GameController& gc) { return levelRuleOf(gc); }
std::string lossReason(const GameController& gc) { return lossCauseOf(gc); }

bool active(const engine::Ref<engine::GameObject>& o) { return o && o->activeInHierarchy(); }

// Where to aim on a dragon: its head zone (three times the damage), else its
// body box's centre, in world space.
std::optional<engine::Vec3> aimPoint(engine::GameObject& dragon) {
  if (auto* head = dragon.findChild("Head"))
    if (auto* box = head->getComponent<engine::BoxCollider>()) return head->transform().transformPoint(box->center);
  if (auto* box = dragon.getComponent<engine::BoxCollider>()) return dragon.transform().transformPoint(box->center);
  return dragon.transform().position();
}

// A dragon still alive among those taking part: where its head and body are and
// how far it moved since the last frame.
struct Target {
  engine::GameObject* dragon;
  engine::Vec3 head, motion;
  std::array<engine::Vec3, 3> body;  // the body box's centre and its two ends (bodyPoints of them)
  size_t bodyPoints = 0;
  float distance;
};

struct Shot {
  // The line through the targets as they stand now: the look delta and the
  // fire button are read in the next step before any dragon moves, so the
  // line judged is the line the spear takes.
  engine::Vec3 aim;
  float value = -1;
  int kills = 0;
};

class Bot {
 public:
  Bot(Runtime& rt, const AutoplayOptions& o, std::ostream& out, std::ostream& err)
      : rt_(rt), e_(rt.engine()), opts_(o), out_(out), err_(err), rng_(static_cast<uint32_t>(rt.options().seed)) {}

  int run();

 private:
  bool click(const std::string& name);
  void closeWhatIsUp();
  void playFrame(GameController& gc);
  void aimAndFire(GameController& gc);
  const std::vector<Target>& sightTargets(const GameController& gc, engine::Vec3 eye, bool withBodies);
  static Shot bestShot(const std::vector<Target>& targets, const kit::Gun& gun, engine::Vec3 eye, bool canFire);
  float wantedWorth(const GameController& gc, int left) const;
  void turnAndFire(kit::PlayerInput& input, const kit::Gun& gun, const Shot& best, bool take);
  void finishLevel(GameController& gc, const std::string& outcome);
  void flushRow();  // prints the finished level's row once its scene is left
  int framesPerSecond() const { return static_cast<int>(std::lround(1.0 / rt_.options().step)); }
  int adsOnScreenTotal() const;

  Runtime& rt_;
  engine::Engine& e_;
  AutoplayOptions opts_;
  std::ostream& out_;
  std::ostream& err_;
  std::mt19937 rng_;
  std::vector<BotRow> rows_;
  int target_ = 0;    // the level being worked on
  int attempts_ = 0;  // losses of the target level
  uint64_t sceneLoadsSeen_ = 0;
  uint64_t sceneFrame_ = 0;  // frames since the current scene loaded
  uint64_t levelStartFrame_ = 0;
  double levelStartTime_ = 0;
  int adsAtLevelStart_ = 0;
  int tutorialStep_ = 0;
  uint64_t nextShotFrame_ = 0;
  double lastShotTime_ = 0;
  uint64_t pauseAtFrame_ = 0;
  uint64_t resumeAtFrame_ = 0;
  bool pausedOnce_ = false;
  bool outcomeHandled_ = false;
  uint64_t outcomeFrame_ = 0;
  bool skipping_ = false;
  // Where each target was in the last frame, by object creation order (addresses are
  // reused across loads); a handful of dragons, so a list. The targets and the list
  // being filled keep their storage from frame to frame.
  std::vector<std::pair<uint64_t, engine::Vec3>> lastSeen_, seen_;
  std::vector<Target> targets_;
  bool done_ = false;
  bool failed_ = false;
  std::string rule_;  // the level's rule as set up (its counts change in play)
  std::optional<BotRow> pending_;
  std::string lastClickError_;
  bool leavingLast_ = false;                     // "Next" pressed after level 30: the list opens, then the run ends
  std::vector<engine::GameObject*> closers_[2];  // closeWhatIsUp's objects of each name
  static constexpr std::pair<size_t, uint64_t> kUnseen{~size_t{0}, 0};
  std::pair<size_t, uint64_t> closersSeen_ = kUnseen;  // the objects' count and newest when they were sought
};

bool Bot::click(const std::string& name) {
  ScriptAction a;
  a.kind = ScriptAction::Kind::Click;
  a.name = name;
  auto why = performAction(e_, a);
  // A refused click is retried later (a loading screen or an ad may be up);
  // say so only when tracing.
  if (why && *why != lastClickError_ && std::getenv("SKYREACH_BOT_TRACE")) {
    lastClickError_ = *why;
    err_ << "bot: frame " << e_.frame() << ": " << *why << "\n";
  }
  return !why.has_value();
}

// A house ad stays up until its close button is pressed, like any screen; the
// after-level dialog is dismissed the same way. Each frame, for each of the two
// names in turn, the first of its buttons that takes a pointer's click is clicked.
// One pass over the objects finds both names' objects, and only when objects came
// or went since the last pass (objects are only ever appended or removed, so their
// count and the newest one's creation order tell); their buttons are looked up as
// they are tried. After a click, which may open or close screens, the second name's
// are sought again.
void Bot::closeWhatIsUp() {
  static constexpr std::string_view kNames[2] = {"onCloseClick", "CloseAfterLevelDialog"};
  const auto& objects = e_.objects();
  auto find = [&](int from) {
    for (int i = from; i < 2; ++i) closers_[i].clear();
    for (auto& o : objects)
      for (int i = from; i < 2; ++i)
        if (o->name == kNames[i]) closers_[i].push_back(o.get());
  };
  const std::pair<size_t, uint64_t> now{objects.size(), objects.empty() ? 0 : objects.back()->order()};
  if (now != closersSeen_) {
    find(0);
    closersSeen_ = now;
  }
  for (int i = 0; i < 2; ++i) {
    bool clicked = false;
    for (engine::GameObject* o : closers_[i]) {
      if (o->isDestroyed()) continue;
      auto* b = o->getComponent<engine::Button>();
      if (b && b->isActiveAndEnabled() && b->interactable && engine::clickAsPointer(*b).clicked) {
        clicked = true;
        break;
      }
    }
    if (clicked && i == 0) {
      find(1);
      closersSeen_ = kUnseen;  // the first name's list is of before the click
    }
  }
}

int Bot::adsOnScreenTotal() const { return rt_.adsPresented(); }

// Each frame of play: the look turns towards the best line through the dragons,
// and the fire button is pressed when that line is worth a spear.
void Bot::aimAndFire(GameController& gc) {
  auto* input = e_.findObjectOfType<kit::PlayerInput>();
  auto* handler = gc.gun.get();
  auto* gun = handler ? handler->currentGun() : nullptr;
  if (!input || !gun || !gun->gameObject().activeInHierarchy()) return;
  engine::GameObject* cam = input->cameraObject.get();
  if (!cam) cam = input->gameObject().findChild("Camera");
  const engine::Vec3 eye = cam ? cam->transform().position() : input->transform().position();

  // Between shots the look follows the nearest head; lines are sought only
  // when a shot can go (they cost a ray query each).
  const bool canFire = e_.frame() >= nextShotFrame_ && gun->ready();
  const std::vector<Target>& targets = sightTargets(gc, eye, canFire);
  if (targets.empty()) return;
  const int left = gc.EnemiesNum - gc.EnemiesDied;
  // Nothing moves while the lines are judged: the colliders are synced once for all of them.
  std::optional<engine::RayQueryBatch> batch;
  if (canFire) batch.emplace(e_);
  const Shot best = bestShot(targets, *gun, eye, canFire);
  const float wanted = wantedWorth(gc, left);
  // With no spear to spare, a shot must kill.
  const bool mustKill = gc.IsSpear && gc.spearCount <= left;
  const bool take = canFire && best.value >= wanted - 1e-3f && best.value > 0 && (!mustKill || best.kills >= 1);
  turnAndFire(*input, *gun, best, take);
}

// The dragons still alive among those taking part, and where each was this frame
// (kept for the next frame's motion); their body points only when lines are judged.
const std::vector<Target>& Bot::sightTargets(const GameController& gc, engine::Vec3 eye, bool withBodies) {
  std::vector<Target>& targets = targets_;
  targets.clear();
  seen_.clear();
  for (int i = 0; i < gc.EnemiesNum && i < static_cast<int>(gc.Enemies.size()); ++i) {
    auto* d = gc.Enemies[static_cast<size_t>(i)].get();
    if (!d || !d->activeInHierarchy()) continue;
    auto* h = d->getComponent<kit::Health>();
    if (h && h->isDead()) continue;
    auto p = aimPoint(*d);
    if (!p) continue;
    auto it = std::find_if(lastSeen_.begin(), lastSeen_.end(), [&](const auto& s) { return s.first == d->order(); });
    const engine::Vec3 motion = it == lastSeen_.end() ? engine::Vec3{} : *p - it->second;
    auto again = std::find_if(seen_.begin(), seen_.end(), [&](const auto& s) { return s.first == d->order(); });
    if (again != seen_.end())
      again->second = *p;  // listed twice: the later place counts, as in a map
    else
      seen_.emplace_back(d->order(), *p);
    Target t{d, *p, motion, {}, 0, engine::distance(*p, eye)};
    if (auto* box = withBodies ? d->getComponent<engine::BoxCollider>() : nullptr) {
      const float half = box->size.z * 0.4f;
      for (float z : {0.0f, -half, half})
        t.body[t.bodyPoints++] = d->transform().transformPoint(box->center + engine::Vec3{0, 0, z});
    }
    targets.push_back(t);
  }
  std::swap(lastSeen_, seen_);
  return targets;
}

// The most worthwhile line when a shot can go: at each head, and between a head and
// another dragon's head or body where the two line up; else the nearest head.
Shot Bot::bestShot(const std::vector<Target>& targets, const kit::Gun& gun, engine::Vec3 eye, bool canFire) {
  // A line's worth: a kill counts 1, a strike that leaves its dragon alive
  // the share of a kill it brings (a third for a body strike on a whole
  // dragon), judged by what the gun says it would strike now.
  auto worth = [&](engine::Vec3 dir, int& kills) {
    float value = 0;
    kills = 0;
    for (const auto& s : gun.wouldStrike(eye, dir, /*strikesOnly=*/true).strikes) {
      auto* h = s.target->getComponent<kit::Health>();
      if (!h || h->isDead()) continue;
      const int damage = gun.damage * (s.head ? Hit_Head::kDamageFactor : 1);
      if (h->hp <= damage) {
        ++kills;
        value += 1;
      } else {
        // Strikes still needed after this one, against those needed now.
        const int before = (h->hp + gun.damage - 1) / gun.damage;
        value += 1.0f / static_cast<float>(before) * 0.6f;
      }
    }
    return value;
  };
  Shot best;
  auto consider = [&](engine::Vec3 dir) {
    Shot s{dir.normalized()};
    s.value = worth(s.aim, s.kills);
    if (s.value > best.value + 1e-4f) best = s;
  };
  auto towards = [&](engine::Vec3 p) { return (p - eye).normalized(); };
  constexpr float kLineUp = 0.9990f;  // cos 2.6 degrees: points this close in angle may share a line
  for (size_t i = 0; canFire && i < targets.size(); ++i) {
    const Target& a = targets[i];
    const engine::Vec3 di = towards(a.head);
    consider(di);
    for (size_t j = 0; j < targets.size(); ++j) {
      if (j == i) continue;
      const Target& b = targets[j];
      // Head on head (once per pair), and head on the other's body.
      const size_t points = b.bodyPoints + (j > i ? 1 : 0);
      for (size_t k = 0; k < points; ++k) {
        const engine::Vec3 dj = towards(k < b.bodyPoints ? b.body[k] : b.head);
        if (dot(di, dj) < kLineUp) continue;
        for (float w : {0.5f, 0.2f, 0.8f, 0.35f, 0.65f}) consider(di * w + dj * (1 - w));
      }
    }
  }
  if (best.value < 0) {
    // No line judged (or none yet): keep the look on the nearest head.
    const Target* near = &targets.front();
    for (const Target& t : targets)
      if (t.distance < near->distance) near = &t;
    best = {towards(near->head + near->motion)};  // where it will be when the look turns
  }
  return best;
}

// What a shot must be worth: the kills still needed per spear left. Where
// a clock or the fire meter ends the level, what is wanted falls as the
// time left shrinks, so the spears are used before it runs out; without
// either, it falls after four minutes of play, so that a level ends within
// ten (the run's frame budget holds half an hour a level).
float Bot::wantedWorth(const GameController& gc, int left) const {
  if (!gc.IsSpear || gc.spearCount <= 0) return 0;
  const float rate = static_cast<float>(left) / static_cast<float>(gc.spearCount);
  float relax = 0;  // 0: the full rate wanted, 1: any kill will do
  const double played = e_.time().time - levelStartTime_;
  if (gc.IsTime) {
    // Keep some seconds per spear for the end.
    const float spare = gc.time - 6.0f * static_cast<float>(gc.spearCount);
    relax = std::clamp(1.0f - spare / 100.0f, 0.0f, 1.0f);
  } else if (gc.IsFireLevel && gc.FirelevelSlider && gc.FireLevelMultiplier > 0) {
    const float spare =
        (1 - gc.FirelevelSlider->fillAmount()) / gc.FireLevelMultiplier - 6.0f * static_cast<float>(gc.spearCount);
    relax = std::clamp(1.0f - spare / 80.0f, 0.0f, 1.0f);
  } else {
    relax = std::clamp(static_cast<float>(played - 240) / 360.0f, 0.0f, 1.0f);
  }
  return rate <= 1 ? 0.0f : rate - (rate - 1) * relax;
}

// Turn the look onto the line as a mouse does (look deltas, applied in the
// next step, before the fire button is read), and press fire when the shot is taken.
void Bot::turnAndFire(kit::PlayerInput& input, const kit::Gun& gun, const Shot& best, bool take) {
  const engine::Vec3 local = input.transform().rotation().inverse().rotate(best.aim);
  const float h = std::atan2(local.x, local.z) * engine::kRad2Deg;
  const float v = std::atan2(local.y, std::sqrt(local.x * local.x + local.z * local.z)) * engine::kRad2Deg;
  float dh = std::fmod(h - input.horizontal() + 540.0f, 360.0f) - 180.0f;
  float dv = v - input.vertical();
  const float scale = input.sensitivity *
                      (gun.zoomed() && gun.normalFieldOfView > 0 ? gun.fieldOfView() / gun.normalFieldOfView : 1.0f);
  if (scale > 0) e_.input().addLook({dh / scale, dv / scale});
  if (take) {
    e_.input().tap("Fire");
    lastShotTime_ = e_.time().time;
    nextShotFrame_ = e_.frame() + static_cast<uint64_t>(framesPerSecond() / 4);
  }
}

void Bot::finishLevel(GameController& gc, const std::string& outcome) {
  BotRow row;
  row.level = gc.CurrentLevel;
  row.rule = rule_.empty() ? ruleOf(gc) : rule_;
  row.outcome = outcome;
  row.kills = gc.EnemiesDied;
  row.seconds = e_.time().time - levelStartTime_;
  row.spearsLeft = gc.IsSpear ? gc.spearCount : -1;
  row.coinsAfter = e_.prefs().getInt(prefs_keys::Reward_Coins, 0);
  pending_ = row;
}

void Bot::flushRow() {
  if (!pending_) return;
  pending_->adsShown = adsOnScreenTotal() - adsAtLevelStart_;
  rows_.push_back(*pending_);
  out_ << formatRow(*pending_) << std::endl;
  pending_.reset();
}

void Bot::playFrame(GameController& gc) {
  if (sceneFrame_ < 2) return;  // set-up runs in the first frame
  if (levelStartFrame_ == 0) {
    levelStartFrame_ = e_.frame();
    levelStartTime_ = e_.time().time;
    lastShotTime_ = levelStartTime_;
    adsAtLevelStart_ = adsOnScreenTotal();
    tutorialStep_ = gc.CurrentLevel == 1 ? 1 : 0;
    rule_ = ruleOf(gc);
    pausedOnce_ = false;
    outcomeHandled_ = false;
    std::uniform_int_distribution<int> pick(3 * framesPerSecond(), 12 * framesPerSecond());
    pauseAtFrame_ = e_.frame() + static_cast<uint64_t>(pick(rng_));
  }
  uint64_t f = e_.frame() - levelStartFrame_;
  // The tutorial: look left, right, up, down, then its own controls.
  if (tutorialStep_ > 0) {
    const engine::Vec2 looks[] = {{-35, 0}, {35, 0}, {0, 25}, {0, -25}};
    if (tutorialStep_ <= 4 && f % 10 == 0) {
      setPlayerLook(e_, looks[tutorialStep_ - 1]);
      ++tutorialStep_;
    } else if (tutorialStep_ == 5 && f % 10 == 0 && click("StartZoomTutorial")) {
      tutorialStep_ = 6;
    } else if (tutorialStep_ == 6 && f % 10 == 5 && click("EndTutorial")) {
      tutorialStep_ = 0;
    }
    return;
  }
  if (gc.isGameOverCalled) {
    if (!outcomeHandled_) {
      outcomeHandled_ = true;
      outcomeFrame_ = e_.frame();
      if (active(gc.GameCompleteUI)) {
        finishLevel(gc, "won");
      } else {
        ++attempts_;
        std::string reason = lossReason(gc);
        if (attempts_ >= 2) {
          finishLevel(gc, "skipped, lost (" + reason + ")");
          skipping_ = true;
        } else {
          finishLevel(gc, "lost (" + reason + ")");
        }
      }
    }
    // Act on the panel a second after it came up, as a player reads it.
    if (e_.frame() < outcomeFrame_ + static_cast<uint64_t>(framesPerSecond())) return;
    if (active(gc.RateusDialog)) {
      click("RateCount 5");
      outcomeFrame_ = e_.frame();
      return;
    }
    if (active(gc.GameCompleteUI)) {
      attempts_ = 0;
      if (gc.CurrentLevel >= opts_.lastLevel) {
        // After the last level the player goes back to the list, as "Next" does there.
        if (gc.CurrentLevel == 30 && !leavingLast_) {
          leavingLast_ = click("Next");
          return;
        }
        if (!leavingLast_) done_ = true;
        return;
      }
      target_ = gc.CurrentLevel + 1;
      click("Next");
      outcomeFrame_ = e_.frame() + static_cast<uint64_t>(10 * framesPerSecond());
      return;
    }
    if (active(gc.GameOverUI)) {
      if (skipping_) {
        // The rewarded ad skips the level; if no ad pays within a while, try again.
        click("OnSkipLevel");
        outcomeFrame_ = e_.frame() + static_cast<uint64_t>(15 * framesPerSecond());
      } else {
        click("Restart");
        outcomeFrame_ = e_.frame() + static_cast<uint64_t>(10 * framesPerSecond());
      }
    }
    return;
  }
  // A pause panel up is closed first, also when the level ended in the frame
  // the pause came in (the outcome waits in scaled time, which stands still).
  if (gc.IsPause) {
    if (e_.frame() >= resumeAtFrame_ && active(gc.PauseUI)) pressBack(e_);  // the back key resumes
    return;
  }
  if (!gc.ISstart || gc.IsEnd) return;
  // Pause once, a few seconds in, and come back.
  if (!pausedOnce_ && e_.frame() == pauseAtFrame_) {
    pressBack(e_);  // as a player's back key pauses
    resumeAtFrame_ = e_.frame() + static_cast<uint64_t>(framesPerSecond() / 2);
    pausedOnce_ = true;
    return;
  }
  aimAndFire(gc);
}

int Bot::run() {
  setDragonRandomSeed(static_cast<uint32_t>(rt_.options().seed));
  target_ = opts_.firstLevel;
  out_ << rowHeader() << std::endl;
  rt_.start();
  const uint64_t budget = static_cast<uint64_t>(framesPerSecond()) * 60 * 30 *
                          static_cast<uint64_t>(opts_.lastLevel - opts_.firstLevel + 1);
  uint64_t menuFrame = 0;
  int lastLevelRow = -1;
  while (!done_ && !e_.quitRequested() && e_.frame() < budget) {
    if (e_.sceneLoads() != sceneLoadsSeen_) {
      sceneLoadsSeen_ = e_.sceneLoads();
      flushRow();
      lastSeen_.clear();
      sceneFrame_ = 0;
      levelStartFrame_ = 0;
      menuFrame = 0;
    }
    ++sceneFrame_;
    closeWhatIsUp();
    const std::string& scene = e_.activeScene();
    if (scene == "MainMenu") {
      if (++menuFrame == static_cast<uint64_t>(framesPerSecond())) click("PlayGame");
    } else if (scene == "levels" || scene == "Levels") {
      // Back on the list after a level of the range (next from 30, a skip past it):
      // its opening has run (the cap), so the run ends here.
      if (lastLevelRow >= opts_.lastLevel && sceneFrame_ > 1) done_ = true;
      if (++menuFrame == static_cast<uint64_t>(framesPerSecond())) {
        int unlocked = e_.prefs().getInt(prefs_keys::Level, 0) + 1;
        if (target_ > opts_.lastLevel) {
          done_ = true;
        } else if (target_ > unlocked) {
          click("SkipLevel");  // a tester unlocks the range's start
          menuFrame = static_cast<uint64_t>(framesPerSecond()) - 5;
        } else if (!click("LevelLoad " + std::to_string(target_))) {
          err_ << "the level list refused level " << target_ << "\n";
          failed_ = true;
          break;
        }
      }
    } else if (scene == "1") {
      if (auto* gc = GameController::Instance.get()) {
        if (sceneFrame_ == 2 && gc->CurrentLevel != lastLevelRow) {
          // A new level (next, or skipped into): its own attempts.
          lastLevelRow = gc->CurrentLevel;
          attempts_ = 0;
          skipping_ = false;
          target_ = gc->CurrentLevel;
        }
        playFrame(*gc);
        if (gc->CurrentLevel > opts_.lastLevel || gc->CurrentLevel < 1) done_ = true;
      }
    }
    rt_.step();
    if (std::getenv("SKYREACH_BOT_TRACE")) {
      err_ << "F" << e_.frame() << " " << e_.activeScene() << " t=" << e_.time().time << " ts=" << e_.timeScale();
      if (auto* gc = GameController::Instance.get())
        for (auto& d : gc->Enemies)
          if (auto* o = d.get()) {
            auto p = o->transform().position();
            err_ << " " << p.x << "," << p.y << "," << p.z;
          }
      err_ << "\n";
    }
  }
  flushRow();
  // Rows for the levels the range holds: played when a row names them.
  int played = 0;
  std::set<int> seen;
  for (auto& r : rows_)
    if (r.level >= opts_.firstLevel && r.level <= opts_.lastLevel) seen.insert(r.level);
  played = static_cast<int>(seen.size());
  int won = 0, lost = 0, skipped = 0;
  for (auto& r : rows_) {
    if (r.outcome == "won")
      ++won;
    else if (r.outcome.rfind("skipped", 0) == 0)
      ++skipped;
    else
      ++lost;
  }
  int wanted = opts_.lastLevel - opts_.firstLevel + 1;
  out_ << "summary: " << played << "/" << wanted << " levels played, " << won << " won, " << lost << " lost, "
       << skipped << " skipped; coins " << e_.prefs().getInt(prefs_keys::Reward_Coins, 0) << "; LevelRequested "
       << e_.prefs().getInt(prefs_keys::LevelRequested, 0) << "; " << e_.frame() << " frames, " << std::fixed
       << std::setprecision(1) << e_.time().realTime << " s simulated" << std::endl;
  // Stopped by a quit signal, the run says so itself; only a run that went on to its
  // last frame ran out of budget.
  if (!done_ && !failed_ && !rt_.quitSignal()) err_ << "the bot ran out of its frame budget\n";
  return played == wanted && !failed_ ? 0 : 1;
}

}  // namespace

std::string rowHeader() {
  return "level  rule                         outcome                   kills  seconds  spears  coins  ads";
}

std::string formatRow(const BotRow& r) {
  std::ostringstream s;
  s << std::left << std::setw(6) << r.level << " " << std::setw(28) << r.rule << " " << std::setw(25) << r.outcome
    << " " << std::right << std::setw(5) << r.kills << " " << std::setw(8) << std::fixed << std::setprecision(1)
    << r.seconds << " " << std::setw(7) << (r.spearsLeft < 0 ? std::string("-") : std::to_string(r.spearsLeft)) << " "
    << std::setw(6) << r.coinsAfter << " " << std::setw(4) << r.adsShown;
  return s.str();
}

int runAutoplay(Runtime& runtime, const AutoplayOptions& options, std::ostream& out, std::ostream& err) {
  Bot bot(runtime, options, out, err);
  return bot.run();
}

}  // namespace app
