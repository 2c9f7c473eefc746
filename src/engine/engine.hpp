#pragma once
// The engine runtime: scene objects, scenes, the frame and its schedulers.
//
// One frame (step()), in this order:
//   1. clocks advance (real delta from the clock, scaled = real × time scale);
//      input is sampled; the executor takes what was posted so far
//   2. a scene load requested earlier takes effect (prefs flushed, objects not
//      surviving loads destroyed, the new scene built)
//   3. start hooks of enabled components that have not started
//   4. physics: registered physics steps (triggers, gravity, navigation agents)
//   5. update hooks
//   6. main-thread executor: actions posted before this frame began
//   7. delayed calls whose scaled due time has come, in due order (ties: scheduling order)
//   8. timed routines whose wait is over
//   9. late update hooks
//  10. drawing and immediate GUI (front end only: drawGui())
//  11. routines waiting for the end of the frame
//  12. pending destroys
// Within a step components run in creation order (parents before children).
// Nothing scheduled during a frame runs again in that same step: a delayed
// call or routine wait of any length, zero included, runs no earlier than
// the next frame. Scaled time stands still while the time scale is 0.
//
// Main thread only, except executor().post() and the log.
#include <atomic>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/clock.hpp"
#include "engine/component.hpp"
#include "engine/engine_slots.hpp"
#include "engine/executor.hpp"
#include "engine/game_object.hpp"
#include "engine/input.hpp"
#include "engine/routine.hpp"

namespace engine {

class Prefs;
struct RoutineState;

// What a scene shows around its objects: the sky (one material per land).
struct SkyMaterial {
  std::string name;
  Vec3 zenith{0.3f, 0.5f, 0.9f};
  Vec3 horizon{0.8f, 0.85f, 0.95f};
};

struct AsyncOperation {
  bool isDone = false;
  float progress = 0;
};

// Something that runs in the physics step (step 4), e.g. triggers, gravity,
// navigation agents. Registered per scene or for the run.
using PhysicsStep = std::function<void(float scaledDelta)>;

class Engine {
 public:
  explicit Engine(std::unique_ptr<Clock> clock = std::make_unique<ManualClock>());
  ~Engine();
  Engine(const Engine&) = delete;

  // The calling thread's engine: the last one created or stepped on this thread, until
  // destroyed. Each thread that runs an engine has its own (several engines, one per
  // thread, in one process); a thread that runs none reads null.
  static Engine* current();
  SlotStore& slots() { return *slots_; }  // the state reached by static names (engine_slots.hpp)
  const std::shared_ptr<SlotStore>& sharedSlots() const { return slots_; }
  uint64_t& poseClock() { return poseClock_; }  // stamps Transform changes (see Transform::changedAt)
  uint64_t serial() const { return serial_; }   // 1, 2, ... in creation order over the process
  static uint64_t lastCreatedSerial();          // the serial of the engine created last, on any thread

  // ---- the frame
  void step();  // one whole frame
  void runFrames(int n) {
    for (int i = 0; i < n; ++i) step();
  }
  void runSeconds(double realSeconds);  // frames until that much real time has passed
  void drawGui();                       // step 10: onGUI hooks (the window calls it)
  void setGuiDrawer(std::function<void()> f) { guiDrawer_ = std::move(f); }
  const Time& time() const { return time_; }
  void setTimeScale(float s) { time_.timeScale = s < 0 ? 0 : s; }
  float timeScale() const { return time_.timeScale; }
  Clock& clock() { return *clock_; }
  uint64_t frame() const { return time_.frameCount; }
  int currentStep() const { return step_; }  // 0 outside a frame, else 1..12

  // ---- objects
  GameObject* createObject(std::string name, GameObject* parent = nullptr);
  GameObject* createTemplate(std::string name);  // outside any scene: no hooks, not found
  GameObject* instantiate(const GameObject& original, GameObject* parent = nullptr);
  void destroy(GameObject* object, float delaySeconds = 0);  // effective at the end of the frame
  void destroy(Component* component, float delaySeconds = 0);
  void dontDestroyOnLoad(GameObject* object);

  GameObject* find(std::string_view name) const;        // active objects only
  GameObject* findWithTag(std::string_view tag) const;  // active objects only
  std::vector<GameObject*> findAllWithTag(std::string_view tag) const;
  // By kind, in object creation order (then component order on an object).
  // Live components only (enabled, active in the hierarchy) unless includeInactive.
  // O(1) / O(found) for Behaviour classes: the engine keeps a list per kind.
  template <class T>
  T* findObjectOfType(bool includeInactive = false) const;
  template <class T>
  std::vector<T*> findObjectsOfType(bool includeInactive = false) const;
  const std::vector<std::shared_ptr<GameObject>>& objects() const { return objects_; }  // scene objects, creation order

  // ---- scenes
  void registerScene(std::string name, std::function<void(Engine&)> builder);
  bool hasScene(std::string_view name) const;
  void loadScene(std::string_view name);  // next frame, step 2
  std::shared_ptr<AsyncOperation> loadSceneAsync(std::string_view name);
  void loadSceneNow(std::string_view name);  // outside a frame: start-up, tests
  const std::string& activeScene() const { return activeScene_; }
  int sceneBuildIndex(std::string_view name) const;  // registration order, -1 if unknown
  uint64_t sceneLoads() const { return sceneLoads_; }

  // Scene contents built outside a load (tests): hooks wait until the batch ends.
  void beginBatch();
  void endBatch();

  // ---- services
  MainThreadExecutor& executor() { return executor_; }
  Input& input() { return input_; }
  void setPrefs(Prefs* prefs) { prefs_ = prefs; }  // not owned
  Prefs& prefs();                                  // an in-memory store when none was set
  SkyMaterial sky;                                 // the scene's sky
  Vec2 uiCanvas{1280, 720};                        // the UI canvas as shown (ui.hpp): the window's shape
  bool audioListenerPaused = false;                // the audio listener's global pause
  float audioListenerVolume = 1;
  void addPhysicsStep(PhysicsStep s, bool forTheRun = false);
  void quit();  // flushes prefs; quitRequested() turns true
  bool quitRequested() const { return quitRequested_; }

  // ---- for runners that skip frames in which nothing can happen
  // The earliest moment something scheduled here wants a frame: the next
  // frame (posted actions, a pending load or destroy, components to start,
  // routines waiting a frame, for the end of a frame or on a condition), or
  // a due time in scaled and in real seconds (delayed calls, timed waits;
  // infinity when none). Update hooks are not covered: a runner that skips
  // frames still runs the frame after any frame in which something ran.
  struct Due {
    bool nextFrame = false;
    double scaledTime = std::numeric_limits<double>::infinity();  // compare with time().time
    double realTime = std::numeric_limits<double>::infinity();    // compare with time().realTime
  };
  Due nextDue() const;
  static constexpr double kDueEpsilon = 1e-6;  // a due time this close counts as reached

  // ---- used by Component (delayed calls, routines)
  void scheduleInvoke(Component& c, std::string_view op, float delay, float rate);
  void cancelInvoke(const Component& c, std::string_view op, bool all);
  bool isInvoking(const Component& c, std::string_view op) const;
  size_t pendingInvokes() const { return invokes_.size(); }
  RoutineHandle startRoutine(Component& owner, Routine routine);
  void stopRoutines(const Component& owner);
  size_t runningRoutines() const;
  void registerWait(Routine::Handle h, Wait wait);

  // ---- used by Component and GameObject (the lists by kind and hook)
  void refreshLive(Component& c);       // joins or leaves the live lists as its state says
  void refreshLiveTree(GameObject& o);  // the same for an object's components and its subtree

 private:
  friend class GameObject;
  friend class Component;
  struct Invoke {
    std::weak_ptr<Component> target;
    std::string op;
    double due;
    float rate;  // < 0: once
    uint64_t seq;
    uint64_t frame;      // frame it was scheduled in
    bool destroyObject;  // a delayed destroy rather than an operation
  };

  void attachComponent(GameObject& o, std::shared_ptr<Component> c);
  void awaken(Component& c);
  void activate(GameObject& o, bool wasActive);
  void deactivate(GameObject& o);
  void notifyEnable(Component& c);
  void notifyDisable(Component& c);
  void runStarts();
  template <class F>
  void forEachLive(const std::vector<Component*>& list, F&& f);
  void runInvokes();
  void resumeRoutines(bool endOfFrameStep);
  void destroyPending();
  void destroyNow(GameObject& o);
  void doLoad(const std::string& name);
  std::shared_ptr<GameObject> cloneTree(const GameObject& original, GameObject* parent,
                                        std::vector<Component*>& created);
  void compact();

  std::unique_ptr<Clock> clock_;
  Time time_;
  int step_ = 0;
  MainThreadExecutor executor_;
  Input input_;
  Prefs* prefs_ = nullptr;
  std::unique_ptr<Prefs> ownPrefs_;
  std::vector<std::shared_ptr<GameObject>> objects_;
  std::vector<std::shared_ptr<GameObject>> templates_;
  std::vector<Component*> components_;  // creation order
  // Per kind (ComponentType::index): components attached and not destroyed,
  // and the live ones among them; in object order, then component order.
  std::vector<std::vector<Component*>> kindAll_, kindLive_;
  // Live components per frame pass, in component creation order; the start
  // list holds live components not yet started.
  std::vector<Component*> updateList_, lateList_, guiList_, startList_;
  const std::vector<Component*>& kindList(uint32_t index, bool all) const;
  void addToKinds(Component& c, std::vector<std::vector<Component*>>& lists);
  void removeFromKinds(Component& c, std::vector<std::vector<Component*>>& lists);
  void leaveAll(Component& c);  // destroyed: out of every list
  std::vector<GameObject*> pendingDestroy_;
  std::vector<Component*> pendingComponentDestroy_;
  std::vector<Component*> batch_;
  int batchDepth_ = 0;
  uint64_t nextOrder_ = 1;
  std::vector<Invoke> invokes_;
  struct DelayedObject {
    std::weak_ptr<GameObject> object;
    uint64_t seq;
  };
  std::vector<DelayedObject> delayedObjects_;
  uint64_t invokeSeq_ = 0;
  std::vector<std::shared_ptr<RoutineState>> routines_;
  struct SceneDef {
    std::string name;
    std::function<void(Engine&)> builder;
  };
  std::vector<SceneDef> scenes_;
  std::string activeScene_;
  std::string pendingLoad_;
  std::vector<std::shared_ptr<AsyncOperation>> pendingOps_;
  uint64_t sceneLoads_ = 0;
  std::vector<PhysicsStep> scenePhysics_, runPhysics_;
  std::function<void()> guiDrawer_;
  bool quitRequested_ = false;
  bool structureDirty_ = false;
  // Hook-list changes made while a pass walks the lists wait until it ends
  // (the pass walks the lists themselves, not copies).
  int passDepth_ = 0;
  struct DeferredListChange {
    Component* component;
    bool join;
  };
  std::vector<DeferredListChange> deferredListChanges_;
  void applyListChange(Component& c, bool join);
  std::shared_ptr<SlotStore> slots_;
  uint64_t serial_ = 0;
  uint64_t poseClock_ = 0;
};

template <class T>
T* Engine::findObjectOfType(bool includeInactive) const {
  if constexpr (HasComponentType<T>) {
    const auto& list = kindList(T::staticComponentType().index, includeInactive);
    return list.empty() ? nullptr : static_cast<T*>(list.front());
  } else {
    for (auto& o : objects_) {
      if (o->isDestroyed() || (!includeInactive && !o->activeInHierarchy())) continue;
      for (auto* t : o->getComponents<T>())
        if (includeInactive || static_cast<Component*>(t)->enabled()) return t;
    }
    return nullptr;
  }
}

template <class T>
std::vector<T*> Engine::findObjectsOfType(bool includeInactive) const {
  std::vector<T*> out;
  if constexpr (HasComponentType<T>) {
    const auto& list = kindList(T::staticComponentType().index, includeInactive);
    out.reserve(list.size());
    for (Component* c : list) out.push_back(static_cast<T*>(c));
  } else {
    for (auto& o : objects_) {
      if (o->isDestroyed() || (!includeInactive && !o->activeInHierarchy())) continue;
      for (auto* t : o->getComponents<T>())
        if (includeInactive || static_cast<Component*>(t)->enabled()) out.push_back(t);
    }
  }
  return out;
}

}  // namespace engine
