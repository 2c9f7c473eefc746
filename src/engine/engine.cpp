// The engine runtime (engine.hpp has the frame order and the contracts).
//
// Index:
//   the current engine     per thread; slots for state reached by static names
//   objects                create, attach, awaken, enable, activate, batches, clone, find
//   scenes                 register, load (next frame or now), physics steps, quit
//   destruction            pending destroys at the end of the frame, compaction
//   delayed calls          invoke scheduling, due order, nextDue for frame skipping
//   routines               start, wait, stop, resume (timed and end of frame)
//   lists by kind and hook live lists; changes during a pass deferred to its end
//   the frame              the passes, starts, step() in the documented order
#include "engine/engine.hpp"

#include <algorithm>
#include <atomic>

#include "engine/log.hpp"
#include "engine/prefs.hpp"
#include "engine/routine_state.hpp"
#include "engine/thread.hpp"

namespace engine {

// ---- the current engine ------------------------------------------------------------

namespace {
thread_local Engine* currentEngine = nullptr;
// A thread's own slots while no engine is current on it, and a worker's binding.
std::shared_ptr<SlotStore>& threadSlots() {
  thread_local std::shared_ptr<SlotStore> own = std::make_shared<SlotStore>();
  return own;
}
thread_local std::shared_ptr<SlotStore> boundSlots;
// The engines alive on this thread, in creation order: when the current one goes,
// the one created before it is current again.
thread_local std::vector<Engine*> liveHere;
// Atomic because engines on different threads draw from it; the first engine gets serial 1.
std::atomic<uint64_t> lastSerial{0};
constexpr double kTimeEpsilon = 1e-6;  // fixed steps of 1/60 s sum with rounding error
}  // namespace

// The first call has no earlier reading, so it reports one 60 Hz frame. After a long pause the
// result is cut to maxDelta_, and the rest of the pause is dropped, since last_ has already moved
// to now.
double RealClock::nextDelta() {
  auto now = std::chrono::steady_clock::now();
  if (!started_) {
    started_ = true;
    last_ = now;
    return 1.0 / 60.0;
  }
  double d = std::chrono::duration<double>(now - last_).count();
  last_ = now;
  return d > maxDelta_ ? maxDelta_ : d;
}

SlotStore& currentSlots() { return *currentSlotsShared(); }

// The current engine's store wins, then the store bound to this thread, then the thread's own.
std::shared_ptr<SlotStore> currentSlotsShared() {
  if (currentEngine) return currentEngine->sharedSlots();
  if (boundSlots) return boundSlots;
  return threadSlots();
}

void bindThreadSlots(std::shared_ptr<SlotStore> slots) { boundSlots = std::move(slots); }

void SlotStore::clear() {
  // The values are destroyed after the lock is released, so a destructor that comes back to this
  // store does not meet a lock its own thread holds.
  std::unordered_map<const void*, std::shared_ptr<void>> released;
  {
    std::lock_guard hold(lock_);
    released.swap(slots_);
  }
  released.clear();
}

Engine::Engine(std::unique_ptr<Clock> clock) : clock_(std::move(clock)) {
  markMainThread();
  serial_ = ++lastSerial;
  // What the thread set up before its engine existed (installed services, say) is this
  // engine's: it takes the thread's store itself, so workers bound to it see the same.
  if (!currentEngine) {
    // Only the first engine on a thread inherits this store; an engine made while another is
    // current starts with an empty one.
    slots_ = std::move(threadSlots());
    // The move left a null pointer behind; the thread needs a fresh store for when no engine is
    // current.
    threadSlots() = std::make_shared<SlotStore>();
  } else {
    slots_ = std::make_shared<SlotStore>();
  }
  currentEngine = this;
  liveHere.push_back(this);
}

Engine::~Engine() {
  Engine* previous = currentEngine;
  currentEngine = this;  // the hooks below read this engine's slots
  // Tear the scene down with its hooks so components can release what they hold.
  for (auto& o : objects_)
    if (!o->parent() && !o->isDestroyed()) destroyNow(*o);
  // A coroutine frame cannot be destroyed while its body is executing, so a running one is left
  // alone.
  for (auto& r : routines_)
    if (!r->running) r->destroyFrame();
  routines_.clear();
  // Cleared while this engine is still current, so slot destructors that ask for the current
  // engine get this one.
  slots_->clear();
  std::erase(liveHere, this);
  // With A created before B, destroying B makes A current again; destroying A while B is current
  // leaves B current.
  currentEngine = previous != this ? previous : liveHere.empty() ? nullptr : liveHere.back();
}

Engine* Engine::current() { return currentEngine; }
uint64_t Engine::lastCreatedSerial() { return lastSerial.load(); }

// An installed prefs_ takes precedence; otherwise an own Prefs is built on first use and kept.
Prefs& Engine::prefs() {
  if (prefs_) return *prefs_;
  if (!ownPrefs_) ownPrefs_ = std::make_unique<Prefs>();
  return *ownPrefs_;
}

// ---- objects ------------------------------------------------------------------

GameObject* Engine::createObject(std::string name, GameObject* parent) {
  ENGINE_ASSERT_MAIN_THREAD();
  auto o = std::make_shared<GameObject>(*this, std::move(name));
  // Objects and components draw from the same counter, so order numbers are unique and rise with
  // creation.
  o->order_ = nextOrder_++;
  GameObject* raw = o.get();
  if (parent) {
    // A child of a template is a template too, which keeps it out of objects_ and so out of the
    // finds and scene loads.
    o->template_ = parent->template_;
    o->parent_ = parent;
    parent->children_.push_back(raw);
  }
  (raw->template_ ? templates_ : objects_).push_back(std::move(o));
  return raw;
}

GameObject* Engine::createTemplate(std::string name) {
  auto o = std::make_shared<GameObject>(*this, std::move(name));
  o->template_ = true;
  o->order_ = nextOrder_++;
  GameObject* raw = o.get();
  templates_.push_back(std::move(o));
  return raw;
}

void Engine::attachComponent(GameObject& o, std::shared_ptr<Component> c) {
  ENGINE_ASSERT_MAIN_THREAD();
  Component* raw = c.get();
  raw->object_ = &o;
  raw->order_ = nextOrder_++;
  // From step 3 on, this frame's starts have been taken, so the component waits for the next
  // frame. Attached during update of frame 10 it gets 11; attached by a scene load in step 2 of
  // frame 10 it gets 10 and starts in that same frame.
  raw->startFrame_ = step_ >= 3 ? time_.frameCount + 1 : time_.frameCount;
  raw->type_ = raw->componentType();
  raw->hooks_ = raw->hookMask();
  o.components_.push_back(std::move(c));
  // Components of a template get their order, type and hooks but are neither listed nor awoken.
  if (o.template_) return;
  components_.push_back(raw);
  addToKinds(*raw, kindAll_);
  raw->listed_ = true;
  // The component may enter the live and start lists here before awake has run; runStarts checks
  // awoken_ for that reason.
  refreshLive(*raw);
  // Inside a batch, awake waits for endBatch, when the whole tree is in place.
  if (batchDepth_ > 0) {
    batch_.push_back(raw);
  } else if (o.activeInHierarchy()) {
    awaken(*raw);
  }
}

void Engine::awaken(Component& c) {
  if (c.awoken_ || c.destroyed_) return;
  // Set before the hook, so a hook that activates its own object does not run awake a second time.
  c.awoken_ = true;
  c.awake();
  // Tested after awake, because that hook may have disabled or destroyed the component or
  // deactivated its object.
  if (c.enabled_ && !c.destroyed_ && c.object_->activeInHierarchy()) notifyEnable(c);
}

// enableNotified_ pairs the hooks: onEnable and onDisable alternate, and a repeated call does
// nothing.
void Engine::notifyEnable(Component& c) {
  if (c.enableNotified_) return;
  c.enableNotified_ = true;
  c.onEnable();
}

void Engine::notifyDisable(Component& c) {
  if (!c.enableNotified_) return;
  c.enableNotified_ = false;
  c.onDisable();
}

// Handles components first, then children. A child that is itself inactive returns at the first
// test, and its subtree stays asleep.
void Engine::activate(GameObject& o, bool) {
  if (!o.active_ || o.destroyed_) return;
  // Copy: hooks may add components or children.
  auto comps = o.components_;
  for (auto& c : comps) {
    if (c->destroyed_) continue;
    if (!o.activeInHierarchy()) return;  // a hook deactivated it again
    if (!c->awoken_) {
      // Within a batch, a component not yet awoken is left to endBatch.
      if (batchDepth_ == 0) awaken(*c);
    } else if (c->enabled_) {
      notifyEnable(*c);
    }
  }
  auto kids = o.children_;
  for (auto* k : kids) activate(*k, false);
}

// The caller decides that the object goes inactive; this only runs the consequences. Routines stop
// before onDisable runs, and children that were already inactive are skipped since their hooks ran
// earlier.
void Engine::deactivate(GameObject& o) {
  auto comps = o.components_;
  for (auto& c : comps) {
    if (c->destroyed_) continue;
    stopRoutines(*c);
    notifyDisable(*c);
  }
  auto kids = o.children_;
  for (auto* k : kids)
    if (k->active_) deactivate(*k);
}

// Batches nest; only the outermost endBatch awakens anything.
void Engine::beginBatch() { ++batchDepth_; }

void Engine::endBatch() {
  if (--batchDepth_ > 0) return;
  // Taken out first, because awake hooks may open a batch of their own and fill batch_ again.
  auto batch = std::move(batch_);
  batch_.clear();
  for (auto* c : batch)
    if (!c->destroyed_ && c->object_->activeInHierarchy()) awaken(*c);
}

// Needs an active CloneContext, which instantiate provides. Each original is mapped to its copy,
// so the context can resolve references once the whole tree exists.
std::shared_ptr<GameObject> Engine::cloneTree(const GameObject& src, GameObject* parent,
                                              std::vector<Component*>& created) {
  GameObject* copy = createObject(src.name, parent);
  copy->tag = src.tag;
  // Copied before components are attached, since attachComponent looks at whether the object is
  // active.
  copy->active_ = src.active_;
  copy->transform_.localPosition = src.transform_.localPosition;
  copy->transform_.localRotation = src.transform_.localRotation;
  copy->transform_.localScale = src.transform_.localScale;
  auto shared = copy->shared_from_this();
  CloneContext::active()->mapObject(&src, shared);
  for (auto& c : src.components_) {
    if (c->destroyed_) continue;
    auto cc = c->clone();
    // A component whose clone() returns null is left out of the copy.
    if (!cc) continue;
    CloneContext::active()->mapComponent(c.get(), cc);
    created.push_back(cc.get());
    attachComponent(*copy, std::move(cc));
  }
  for (auto* child : src.children_) cloneTree(*child, copy, created);
  return shared;
}

GameObject* Engine::instantiate(const GameObject& original, GameObject* parent) {
  ENGINE_ASSERT_MAIN_THREAD();
  std::vector<Component*> created;
  // The batch holds back awake until the tree is complete and ctx.resolve() has run, so no awake
  // hook sees a half-linked copy. The context is also gone by then, and a hook may instantiate
  // again with its own.
  beginBatch();
  std::shared_ptr<GameObject> root;
  {
    CloneContext ctx;
    root = cloneTree(original, parent, created);
    ctx.resolve();
  }
  endBatch();
  return root.get();
}

void Engine::destroy(GameObject* o, float delay) {
  if (!o || o->destroyed_) return;
  if (delay > 0) {
    // A delayed destroy is a delayed call without an operation.
    invokes_.push_back({{}, "", time_.time + delay, -1, ++invokeSeq_, time_.frameCount, true});
    invokes_.back().target.reset();
    // The call entry can only point at a component, so the object is kept here under the same
    // sequence number; destroyPending joins the two again.
    delayedObjects_.push_back({o->weak_from_this(), invokeSeq_});
    return;
  }
  // Queues the object once, however often destroy is called; the work happens in step 12.
  if (o->destroyPending_) return;
  o->destroyPending_ = true;
  pendingDestroy_.push_back(o);
}

void Engine::destroy(Component* c, float delay) {
  if (!c || c->destroyed_) return;
  if (delay > 0) {
    // Here the entry's target is the component itself, so no side list is needed.
    invokes_.push_back({c->weak_from_this(), "", time_.time + delay, -1, ++invokeSeq_, time_.frameCount, true});
    return;
  }
  if (c->destroyPending_) return;
  c->destroyPending_ = true;
  pendingComponentDestroy_.push_back(c);
}

void Engine::dontDestroyOnLoad(GameObject* o) {
  // The mark goes on the root because doLoad decides by roots, so the whole tree survives.
  if (o) o->root()->dontDestroyOnLoad_ = true;
}

// Compares from the last segment upwards. For "A/B" the object must be named B and its parent A;
// the path need not begin at a root, so B under X/A matches as well.
static bool matchesPath(const GameObject& o, std::string_view path) {
  auto slash = path.rfind('/');
  if (slash == std::string_view::npos) return o.name == path;
  if (o.name != path.substr(slash + 1)) return false;
  return o.parent() && matchesPath(*o.parent(), path.substr(0, slash));
}

// Returns the earliest created match; inactive objects and templates are not found.
GameObject* Engine::find(std::string_view name) const {
  // The name first: it rejects nearly every object at the cost of a compare,
  // before the walk up the parents that activeInHierarchy takes.
  for (auto& o : objects_)
    if (!o->destroyed_ && matchesPath(*o, name) && o->activeInHierarchy()) return o.get();
  return nullptr;
}

GameObject* Engine::findWithTag(std::string_view tag) const {
  for (auto& o : objects_)
    if (!o->destroyed_ && o->activeInHierarchy() && o->tag == tag) return o.get();
  return nullptr;
}

std::vector<GameObject*> Engine::findAllWithTag(std::string_view tag) const {
  std::vector<GameObject*> out;
  for (auto& o : objects_)
    if (!o->destroyed_ && o->activeInHierarchy() && o->tag == tag) out.push_back(o.get());
  return out;
}

// ---- scenes -------------------------------------------------------------------

void Engine::registerScene(std::string name, std::function<void(Engine&)> builder) {
  scenes_.push_back({std::move(name), std::move(builder)});
}

bool Engine::hasScene(std::string_view name) const { return sceneBuildIndex(name) >= 0; }

// The index is the position in registration order, or -1 when unknown. With a name registered
// twice, the first registration is the one found.
int Engine::sceneBuildIndex(std::string_view name) const {
  for (size_t i = 0; i < scenes_.size(); ++i)
    if (scenes_[i].name == name) return static_cast<int>(i);
  return -1;
}

void Engine::loadScene(std::string_view name) {
  if (!hasScene(name)) {
    log().error("Scene '" + std::string(name) + "' couldn't be loaded because it has not been registered");
    return;
  }
  // Only remembers the name; step 2 does the load. A later request before then replaces this one.
  pendingLoad_ = std::string(name);
}

std::shared_ptr<AsyncOperation> Engine::loadSceneAsync(std::string_view name) {
  auto op = std::make_shared<AsyncOperation>();
  if (!hasScene(name)) {
    log().error("Scene '" + std::string(name) + "' couldn't be loaded because it has not been registered");
    // Already done, so a caller waiting on isDone does not wait for a load that will not come.
    op->isDone = true;
    return op;
  }
  pendingLoad_ = std::string(name);
  // The next load to run completes every operation waiting here.
  pendingOps_.push_back(op);
  return op;
}

// Loads inside this call, so by its return the engine has dropped the old scene's objects. Callers
// must not keep using raw pointers to them.
void Engine::loadSceneNow(std::string_view name) {
  if (!hasScene(name)) {
    log().error("Scene '" + std::string(name) + "' couldn't be loaded because it has not been registered");
    return;
  }
  doLoad(std::string(name));
}

// The name must be registered: its index is used below without a test, and the callers check
// first.
void Engine::doLoad(const std::string& name) {
  prefs().flush();
  // Roots first, in creation order; survivors (and their children) stay.
  std::vector<GameObject*> roots;
  for (auto& o : objects_)
    if (!o->parent_ && !o->destroyed_ && !o->survivesLoads()) roots.push_back(o.get());
  // A hook of one root may have destroyed a later one; destroyNow returns at once for that.
  for (auto* r : roots) destroyNow(*r);
  // Both pending lists hold raw pointers. Destroyed entries must leave them before compact()
  // releases the objects, or step 12 would follow dangling pointers. Entries of surviving objects
  // stay queued.
  pendingDestroy_.erase(
      std::remove_if(pendingDestroy_.begin(), pendingDestroy_.end(), [](GameObject* o) { return o->destroyed_; }),
      pendingDestroy_.end());
  pendingComponentDestroy_.erase(std::remove_if(pendingComponentDestroy_.begin(), pendingComponentDestroy_.end(),
                                                [](Component* c) { return c->destroyed_; }),
                                 pendingComponentDestroy_.end());
  // Only the scene's own steps go; those added for the run stay in runPhysics_.
  scenePhysics_.clear();
  compact();
  sky = SkyMaterial{};
  auto idx = sceneBuildIndex(name);
  activeScene_ = name;
  ++sceneLoads_;
  // Awake hooks run after the builder has finished, so they can find any object of the new scene.
  beginBatch();
  scenes_[static_cast<size_t>(idx)].builder(*this);
  endBatch();
  // Marked done after the awake hooks, so whoever waited sees a scene that is ready.
  for (auto& op : pendingOps_) {
    op->isDone = true;
    op->progress = 1;
  }
  pendingOps_.clear();
}

// Steps added for the run outlast scene loads and run before the scene's steps; within each list
// the order is that of adding.
void Engine::addPhysicsStep(PhysicsStep s, bool forTheRun) {
  (forTheRun ? runPhysics_ : scenePhysics_).push_back(std::move(s));
}

void Engine::quit() {
  prefs().flush();
  quitRequested_ = true;
}

// ---- destruction ----------------------------------------------------------------

void Engine::destroyNow(GameObject& o) {
  if (o.destroyed_) return;
  // Disable hooks parents first, destroy hooks children first.
  std::vector<GameObject*> tree;
  // Lists each parent before its children, and the destroy pass walks the list backwards. For A
  // with child B, the disable hooks run A, B and the destroy hooks B, A.
  std::function<void(GameObject&)> collect = [&](GameObject& g) {
    tree.push_back(&g);
    for (auto* k : g.children_) collect(*k);
  };
  collect(o);
  for (auto* g : tree)
    for (auto& c : std::vector(g->components_))
      if (!c->destroyed_) {
        stopRoutines(*c);
        notifyDisable(*c);
      }
  for (auto it = tree.rbegin(); it != tree.rend(); ++it) {
    for (auto& c : std::vector((*it)->components_)) {
      if (c->destroyed_) continue;
      // Must precede leaveAll, which takes the component off the live lists because refreshLive
      // finds it destroyed.
      c->destroyed_ = true;
      leaveAll(*c);
      // A component that never awoke gets no onDestroy either.
      if (c->awoken_) c->onDestroy();
      // A disable hook that ran after the first stop may have started another routine.
      stopRoutines(*c);
    }
    (*it)->destroyed_ = true;
  }
  // Only the top of the tree is unlinked, since its parent lives on; links inside the tree go with
  // it.
  if (o.parent_) {
    auto& sib = o.parent_->children_;
    sib.erase(std::remove(sib.begin(), sib.end(), &o), sib.end());
    o.parent_ = nullptr;
  }
  // Nothing is freed here. Raw pointers stay valid until compact() runs.
  structureDirty_ = true;
}

void Engine::destroyPending() {
  // Delayed destroys that came due.
  for (size_t i = 0; i < invokes_.size();) {
    auto& inv = invokes_[i];
    // The frame test keeps a delayed destroy from firing in the frame that requested it, however
    // short the delay.
    if (inv.destroyObject && inv.frame < time_.frameCount && inv.due <= time_.time + kTimeEpsilon) {
      if (auto c = inv.target.lock()) {
        // Without a delay this only queues, and the loop below carries it out in the same step.
        destroy(c.get());
      } else {
        // No component to lock: either this is an object's entry, found by its number, or the
        // component is already gone and nothing matches.
        for (auto& d : delayedObjects_)
          if (d.seq == inv.seq)
            if (auto o = d.object.lock()) destroy(o.get());
      }
      delayedObjects_.erase(std::remove_if(delayedObjects_.begin(), delayedObjects_.end(),
                                           [&](const DelayedObject& d) { return d.seq == inv.seq; }),
                            delayedObjects_.end());
      invokes_.erase(invokes_.begin() + static_cast<long>(i));
    } else {
      ++i;
    }
  }
  // Destroy hooks may queue further destroys, so this repeats until both lists are empty. Each
  // list is moved out first because hooks can append to it while it is walked.
  while (!pendingDestroy_.empty() || !pendingComponentDestroy_.empty()) {
    auto comps = std::move(pendingComponentDestroy_);
    pendingComponentDestroy_.clear();
    for (auto* c : comps) {
      if (c->destroyed_) continue;
      stopRoutines(*c);
      notifyDisable(*c);
      c->destroyed_ = true;
      leaveAll(*c);
      if (c->awoken_) c->onDestroy();
      structureDirty_ = true;
    }
    auto objs = std::move(pendingDestroy_);
    pendingDestroy_.clear();
    for (auto* o : objs) destroyNow(*o);
  }
  // Runs once after all the hooks, since the loops above still use raw pointers to destroyed
  // components and objects.
  compact();
}

void Engine::compact() {
  if (!structureDirty_) return;
  structureDirty_ = false;
  // The raw list is cleared before the shared pointers in the next loop are dropped, as they may
  // be the last to keep a component alive.
  components_.erase(std::remove_if(components_.begin(), components_.end(), [](Component* c) { return c->destroyed_; }),
                    components_.end());
  for (auto& o : objects_) {
    if (o->destroyed_) continue;
    auto& cs = o->components_;
    cs.erase(std::remove_if(cs.begin(), cs.end(), [](auto& c) { return c->destroyed_; }), cs.end());
  }
  // Objects go last: their components' raw pointers were dropped above.
  objects_.erase(std::remove_if(objects_.begin(), objects_.end(), [](auto& o) { return o->destroyed_; }),
                 objects_.end());
  routines_.erase(std::remove_if(routines_.begin(), routines_.end(), [](auto& r) { return r->finished; }),
                  routines_.end());
}

// ---- delayed calls ----------------------------------------------------------------

void Engine::scheduleInvoke(Component& c, std::string_view op, float delay, float rate) {
  ENGINE_ASSERT_MAIN_THREAD();
  // An unknown operation is reported when scheduled, not when it would come due.
  if (!c.hasOperation(op)) {
    log().error("Trying to Invoke method: " + c.className() + "." + std::string(op) +
                " couldn't be called; register it in declareOperations");
    return;
  }
  // A negative delay counts as zero. A negative rate means a single call; zero or more repeats.
  invokes_.push_back({c.weak_from_this(), std::string(op), time_.time + (delay < 0 ? 0 : delay), rate, ++invokeSeq_,
                      time_.frameCount, false});
}

void Engine::cancelInvoke(const Component& c, std::string_view op, bool all) {
  invokes_.erase(std::remove_if(invokes_.begin(), invokes_.end(),
                                [&](const Invoke& inv) {
                                  // Delayed destroys share this list but are not calls, so
                                  // cancelling leaves them in place.
                                  if (inv.destroyObject) return false;
                                  auto t = inv.target.lock();
                                  return t.get() == &c && (all || inv.op == op);
                                }),
                 invokes_.end());
}

bool Engine::isInvoking(const Component& c, std::string_view op) const {
  for (auto& inv : invokes_) {
    if (inv.destroyObject) continue;
    auto t = inv.target.lock();
    if (t.get() == &c && inv.op == op) return true;
  }
  return false;
}

// Collects the due calls by number first, because an operation may schedule or cancel calls and so
// move the entries.
void Engine::runInvokes() {
  struct Due {
    double due;
    uint64_t seq;
  };
  std::vector<Due> due;
  for (auto& inv : invokes_)
    if (!inv.destroyObject && inv.frame < time_.frameCount && inv.due <= time_.time + kTimeEpsilon)
      due.push_back({inv.due, inv.seq});
  if (due.empty()) return;
  // Earliest due first; calls due at the same time run in the order they were scheduled.
  std::sort(due.begin(), due.end(),
            [](const Due& a, const Due& b) { return a.due != b.due ? a.due < b.due : a.seq < b.seq; });
  for (auto& d : due) {
    auto it = std::find_if(invokes_.begin(), invokes_.end(), [&](const Invoke& i) { return i.seq == d.seq; });
    if (it == invokes_.end()) continue;  // cancelled by an earlier call
    auto target = it->target.lock();
    // Copied because the entry may be erased before the call is made.
    std::string op = it->op;
    if (!target || target->destroyed_) {
      invokes_.erase(it);
      continue;
    }
    // Rescheduled before the call, so the operation can cancel its own repeat.
    if (it->rate >= 0) {
      // Steps from the due time, not from now, so the rhythm does not drift. Due at 1.0 with rate
      // 0.5 and the time at 2.2, it runs once and is next due at 1.5, catching up one call per
      // frame. A rate of zero repeats every frame.
      it->due += it->rate > 0 ? it->rate : time_.deltaTime;
      it->frame = time_.frameCount;
    } else {
      invokes_.erase(it);
    }
    target->callOperation(op);
  }
}

// Finds the earliest moment at which queued work needs a frame. Update hooks are not weighed here.
Engine::Due Engine::nextDue() const {
  Due due;
  if (executor_.pending() > 0 || !pendingLoad_.empty() || !pendingOps_.empty() || !pendingDestroy_.empty() ||
      !pendingComponentDestroy_.empty()) {
    due.nextFrame = true;
    return due;
  }
  // A component still waiting for start() needs the very next frame.
  for (auto* c : components_)
    if (!c->started_ && !c->destroyed_ && c->awoken_ && c->enabled_ && c->object_->activeInHierarchy()) {
      due.nextFrame = true;
      return due;
    }
  for (auto& inv : invokes_) {
    // A call whose component is gone would do nothing. An object's delayed destroy never has a
    // target, so it must still count.
    if (inv.target.expired() && !inv.destroyObject) continue;
    due.scaledTime = std::min(due.scaledTime, inv.due);
  }
  for (auto& r : routines_) {
    if (r->finished || r->stopped || !r->handle) continue;
    const Wait& w = r->handle.promise().wait;
    switch (w.kind) {
      case WaitKind::Seconds:
        due.scaledTime = std::min(due.scaledTime, w.until);
        break;
      case WaitKind::RealSeconds:
        due.realTime = std::min(due.realTime, w.until);
        break;
      // Waits without a fixed time, such as a predicate or the next frame, have to be looked at
      // each frame.
      default:
        due.nextFrame = true;
        return due;
    }
  }
  return due;
}

// ---- routines -------------------------------------------------------------------------

RoutineHandle Engine::startRoutine(Component& owner, Routine routine) {
  ENGINE_ASSERT_MAIN_THREAD();
  if (!owner.object_ || !owner.object_->activeInHierarchy() || owner.destroyed_) {
    log().error("Coroutine couldn't be started because the game object '" +
                (owner.object_ ? owner.object_->name : "?") + "' is inactive");
    return {};
  }
  auto state = std::make_shared<RoutineState>();
  // The state takes over the coroutine frame and destroys it through destroyFrame().
  state->handle = routine.release();
  state->owner = &owner;
  state->ownerRef = owner.weak_from_this();
  // Listed before the first resume, so a stopRoutines call from inside the body finds it.
  routines_.push_back(state);
  // While this is set, a stop only marks the routine; its frame is destroyed after control has
  // come back.
  state->running = true;
  // The body runs at once, inside the caller, up to its first wait.
  state->handle.resume();
  state->running = false;
  if (state->stopped || state->handle.done()) state->destroyFrame();
  return RoutineHandle(state);
}

// Stores the wait with the frame and step it was made in; resumeRoutines uses both to keep a
// routine from resuming too early.
void Engine::registerWait(Routine::Handle h, Wait wait) {
  auto& p = h.promise();
  p.wait = std::move(wait);
  p.registeredFrame = time_.frameCount;
  p.registeredStep = step_;
}

void Engine::stopRoutines(const Component& owner) {
  for (auto& r : routines_) {
    if (r->owner != &owner || r->finished) continue;
    r->stopped = true;
    if (!r->running) r->destroyFrame();
  }
}

size_t Engine::runningRoutines() const {
  size_t n = 0;
  for (auto& r : routines_)
    if (!r->finished && !r->stopped) ++n;
  return n;
}

// Called twice a frame: in step 8 for the ordinary waits and in step 11, with true, for end of
// frame waits.
void Engine::resumeRoutines(bool endOfFrameStep) {
  // A copy, since resumed routines may start others and grow the list.
  auto snapshot = routines_;
  for (auto& r : snapshot) {
    if (r->finished || r->stopped || !r->handle) continue;
    auto& p = r->handle.promise();
    bool ready = false;
    bool earlier = p.registeredFrame < time_.frameCount;
    switch (p.wait.kind) {
      case WaitKind::EndOfFrame:
        // A wait made in step 5 of frame 8 resumes in step 11 of frame 8; one made during step 11
        // itself waits for frame 9, so a loop of such waits runs once per frame.
        ready = endOfFrameStep && (earlier || p.registeredStep < 11);
        break;
      case WaitKind::NextFrame:
        ready = !endOfFrameStep && earlier;
        break;
      case WaitKind::Seconds:
        ready = !endOfFrameStep && earlier && time_.time + kTimeEpsilon >= p.wait.until;
        break;
      case WaitKind::RealSeconds:
        ready = !endOfFrameStep && earlier && time_.realTime + kTimeEpsilon >= p.wait.until;
        break;
      case WaitKind::Until:
        // The predicate is asked at most once per frame, and not in the frame that registered it.
        ready = !endOfFrameStep && earlier && p.wait.predicate && p.wait.predicate();
        break;
      case WaitKind::None:
        ready = !endOfFrameStep && earlier;
        break;
    }
    if (!ready) continue;
    // The owner is gone, so the body must not run again; its frame is released instead.
    if (r->ownerRef.expired()) {
      r->destroyFrame();
      continue;
    }
    p.wait = {};
    r->running = true;
    r->handle.resume();
    r->running = false;
    if (r->stopped || r->handle.done()) r->destroyFrame();
  }
}

// ---- lists by kind and by hook ---------------------------------------------------------

namespace {
// Groups components by object: one with order 9 on object 3 comes before one with order 6 on
// object 5.
bool byObjectOrder(const Component* a, const Component* b) {
  const uint64_t oa = a->gameObject().order(), ob = b->gameObject().order();
  return oa != ob ? oa < ob : a->order() < b->order();
}
bool byComponentOrder(const Component* a, const Component* b) { return a->order() < b->order(); }

template <class Less>
void insertSorted(std::vector<Component*>& list, Component* c, Less less) {
  list.insert(std::upper_bound(list.begin(), list.end(), c, less), c);
}
template <class Less>
void eraseSorted(std::vector<Component*>& list, Component* c, Less less) {
  // The binary search works because order numbers are unique and do not change while a component
  // is listed.
  auto it = std::lower_bound(list.begin(), list.end(), c, less);
  if (it != list.end() && *it == c) list.erase(it);
}
}  // namespace

// An index beyond the lists means no component of that kind has been added yet, which reads as an
// empty list. The reference shows later joins and leaves too, so copy it before running code that
// may change them.
const std::vector<Component*>& Engine::kindList(uint32_t index, bool all) const {
  static const std::vector<Component*> none;
  const auto& lists = all ? kindAll_ : kindLive_;
  return index < lists.size() ? lists[index] : none;
}

void Engine::addToKinds(Component& c, std::vector<std::vector<Component*>>& lists) {
  // Walks up the base types, so a component is also found when asked for by any of its bases.
  for (const ComponentType* k = c.type_; k; k = k->base) {
    // Index 7 needs eight lists; those between stay empty.
    if (k->index >= lists.size()) lists.resize(k->index + 1);
    insertSorted(lists[k->index], &c, byObjectOrder);
  }
}

void Engine::removeFromKinds(Component& c, std::vector<std::vector<Component*>>& lists) {
  for (const ComponentType* k = c.type_; k; k = k->base)
    if (k->index < lists.size()) eraseSorted(lists[k->index], &c, byObjectOrder);
}

// Recomputes from the flags whether the component is live and moves it between lists only on a
// change, so repeated calls are harmless. Call it after changing a flag that it reads.
void Engine::refreshLive(Component& c) {
  const bool live = c.listed_ && !c.destroyed_ && c.enabled_ && c.object_->activeInHierarchy();
  if (live == c.live_) return;
  c.live_ = live;
  if (live) {
    addToKinds(c, kindLive_);
    // A component that has started does not go back on this list when it is enabled again.
    if (!c.started_) insertSorted(startList_, &c, byComponentOrder);
  } else {
    removeFromKinds(c, kindLive_);
    if (!c.started_) eraseSorted(startList_, &c, byComponentOrder);
  }
  if (!(c.hooks_ & (kHookUpdate | kHookLateUpdate | kHookGui))) return;
  // A pass walks these lists by index; inserting or erasing now would make it skip or repeat a
  // component.
  if (passDepth_ > 0)
    deferredListChanges_.push_back({&c, live});
  else
    applyListChange(c, live);
}

void Engine::applyListChange(Component& c, bool join) {
  const auto each = [&](auto&& apply) {
    if (c.hooks_ & kHookUpdate) apply(updateList_);
    if (c.hooks_ & kHookLateUpdate) apply(lateList_);
    if (c.hooks_ & kHookGui) apply(guiList_);
  };
  // Insertion by component order puts a re-enabled component back in its old place, not at the
  // end.
  if (join)
    each([&](std::vector<Component*>& l) { insertSorted(l, &c, byComponentOrder); });
  else
    each([&](std::vector<Component*>& l) { eraseSorted(l, &c, byComponentOrder); });
}

// Covers the whole subtree, because activity in the hierarchy depends on every ancestor.
void Engine::refreshLiveTree(GameObject& o) {
  for (auto& c : o.components_) refreshLive(*c);
  for (auto* k : o.children_) refreshLiveTree(*k);
}

void Engine::leaveAll(Component& c) {
  // With destroyed_ already set, this drops the component from the live, start and hook lists; the
  // list of all of its kind follows below.
  refreshLive(c);
  if (!c.listed_) return;
  c.listed_ = false;
  removeFromKinds(c, kindAll_);
}

// ---- the frame ----------------------------------------------------------------------

template <class F>
void Engine::forEachLive(const std::vector<Component*>& list, F&& f) {
  // Components that join or leave during the pass change the lists only after it
  // (refreshLive defers them), so the list can be walked in place; one that left
  // is skipped by the checks below, one that joined waits for the next pass.
  ++passDepth_;
  for (size_t i = 0; i < list.size(); ++i) {
    Component* c = list[i];
    // Tested right before each call, since an earlier hook in this pass may have changed any of
    // these.
    if (c->destroyed_ || !c->started_ || !c->enabled_ || !c->object_->activeInHierarchy()) continue;
    f(*c);
  }
  // Only the outermost pass applies the changes, as a nested one may have an outer pass still
  // walking a list. They are applied in the order they happened, so the last one decides.
  if (--passDepth_ == 0 && !deferredListChanges_.empty()) {
    auto changes = std::move(deferredListChanges_);
    deferredListChanges_.clear();
    for (auto& d : changes) applyListChange(*d.component, d.join);
  }
}

void Engine::runStarts() {
  // Start hooks may attach or disable components, which changes startList_ itself.
  auto snapshot = startList_;
  bool started = false;
  for (auto* c : snapshot) {
    if (c->started_ || c->destroyed_ || !c->awoken_ || !c->enabled_ || c->startFrame_ > time_.frameCount) continue;
    if (!c->object_->activeInHierarchy()) continue;
    // Set before the hook, so start() runs once even if the hook causes another round.
    c->started_ = true;
    started = true;
    c->start();
  }
  // refreshLive leaves started components on this list, so they are removed here together.
  if (started) std::erase_if(startList_, [](Component* c) { return c->started_; });
}

void Engine::step() {
  ENGINE_ASSERT_MAIN_THREAD();
  // Hooks that ask for the current engine must get the one being stepped, also when several live
  // on this thread.
  currentEngine = this;
  // 1. clocks and input
  step_ = 1;
  double real = clock_->nextDelta();
  time_.frameCount++;
  time_.unscaledDeltaTime = static_cast<float>(real);
  time_.deltaTime = static_cast<float>(real * time_.timeScale);
  // With 0.02 s real and a time scale of 0.5, deltaTime is 0.01 and time grows by 0.01, while
  // realTime grows by 0.02.
  time_.time += real * time_.timeScale;
  time_.realTime += real;
  input_.beginFrame();
  executor_.beginFrame();
  // 2. scene load
  step_ = 2;
  if (!pendingLoad_.empty()) {
    // Taken out before loading, so a loadScene call made by the builder or an awake hook is kept
    // for the next frame.
    std::string name = std::move(pendingLoad_);
    pendingLoad_.clear();
    doLoad(name);
  }
  // 3. starts
  step_ = 3;
  runStarts();
  // 4. physics
  step_ = 4;
  // Walked as copies, because a step may add others; those first run in the next frame.
  for (auto& s : std::vector(runPhysics_)) s(time_.deltaTime);
  for (auto& s : std::vector(scenePhysics_)) s(time_.deltaTime);
  // 5. update
  step_ = 5;
  forEachLive(updateList_, [](Component& c) { c.update(); });
  // 6. executor
  step_ = 6;
  executor_.runReady();
  // 7. delayed calls
  step_ = 7;
  runInvokes();
  // 8. routines
  step_ = 8;
  resumeRoutines(false);
  // 9. late update
  step_ = 9;
  forEachLive(lateList_, [](Component& c) { c.lateUpdate(); });
  // 10. drawing (front end)
  step_ = 10;
  if (guiDrawer_) guiDrawer_();
  // 11. end of frame routines
  step_ = 11;
  resumeRoutines(true);
  // 12. destroys
  step_ = 12;
  destroyPending();
  // Zero means between frames: a component attached now may start in the next frame.
  step_ = 0;
}

void Engine::drawGui() {
  forEachLive(guiList_, [](Component& c) { c.onGUI(); });
}

void Engine::runSeconds(double s) {  // real seconds
  // The small margin absorbs rounding: 60 steps of 1/60 s may sum to just under 1, and without it
  // a 61st step would run. The clock must advance, or the loop does not end.
  double end = time_.realTime + s - kTimeEpsilon;
  while (time_.realTime < end) step();
}

}  // namespace engine
