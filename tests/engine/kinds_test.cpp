// Finding components by kind: the engine's lists of live components follow
// every enable, disable, (de)activation, re-parenting and destroy, keep
// creation order, and the frame's passes still reach every hook.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/engine.hpp"
#include "engine/physics.hpp"
#include "probe.hpp"

using engine::Engine;
using engine::GameObject;
using V = std::vector<std::string>;

namespace {

// Overrides no hook, so the frame's passes have no reason to visit it; tests tell instances apart
// by label.
class Marker : public engine::Behaviour<Marker> {
 public:
  std::string label;
};

// Derived without a Behaviour<> of its own: it is a Marker, and its update must still run.
class LooseMarker : public Marker {
 public:
  int updates = 0;
  void update() override { ++updates; }
  // Copies the full LooseMarker. A clone inherited from Marker could not know the derived type and
  // would lose its counter and its update.
  std::shared_ptr<engine::Component> clone() const override { return std::make_shared<LooseMarker>(*this); }
};

// What a full scan finds: the meaning the lists must keep.
template <class T>
std::vector<T*> scan(const Engine& e, bool includeInactive) {
  // Walks objects in the engine's order, then the components of each object in theirs. This gives
  // the order the lists are compared with, so a2 comes right after a.
  std::vector<T*> out;
  for (auto& o : e.objects()) {
    // Destroyed objects are left out in both modes; includeInactive only lifts the tests for
    // activity and enabling.
    if (o->isDestroyed() || (!includeInactive && !o->activeInHierarchy())) continue;
    for (auto* t : o->getComponents<T>())
      if (includeInactive || t->enabled()) out.push_back(t);
  }
  return out;
}

V labels(const std::vector<Marker*>& ms) {
  V out;
  for (auto* m : ms) out.push_back(m->label);
  return out;
}

// Four objects with five markers. Labels match the object names, except "a2", the second marker on
// a.
struct Scene {
  Engine e;
  GameObject *a, *b, *c, *child;
  Marker *ma, *mb, *mc, *mChild, *ma2;
  Scene() {
    a = e.createObject("a");
    b = e.createObject("b");
    c = e.createObject("c");
    // Created after c although its parent is b. The expected lists end with "child", which shows
    // that creation order counts and not the place in the hierarchy.
    child = e.createObject("child", b);
    ma = mark(a, "a");
    mb = mark(b, "b");
    mc = mark(c, "c");
    mChild = mark(child, "child");
    ma2 = mark(a, "a2");  // added last, yet listed with its object
  }
  // Static, so tests that build their own Engine can use it without a Scene.
  static Marker* mark(GameObject* o, std::string label) {
    return o->addComponentWith<Marker>([&](Marker& m) { m.label = std::move(label); });
  }
};

TEST(Kinds, ListsFollowEveryStateChangeInCreationOrder) {
  struct Case {
    const char* what;
    std::function<void(Scene&)> change;
    // live holds what a plain search returns: enabled markers on objects active in the hierarchy.
    // all is the search with includeInactive set.
    V live, all;
  };
  const Case cases[] = {
      {"as built", [](Scene&) {}, {"a", "a2", "b", "c", "child"}, {"a", "a2", "b", "c", "child"}},
      {"disabled",
       [](Scene& s) { s.mb->setEnabled(false); },
       {"a", "a2", "c", "child"},
       {"a", "a2", "b", "c", "child"}},
      {"parent deactivated", [](Scene& s) { s.b->setActive(false); }, {"a", "a2", "c"}, {"a", "a2", "b", "c", "child"}},
      {"deactivated and back",
       [](Scene& s) {
         s.b->setActive(false);
         s.b->setActive(true);
       },
       {"a", "a2", "b", "c", "child"},
       {"a", "a2", "b", "c", "child"}},
      {"re-parented under an inactive object",
       [](Scene& s) {
         // Takes mc out of the live list at once; the child follows on the next line, only because
         // its new parent is inactive.
         s.c->setActive(false);
         s.child->setParent(s.c);
       },
       {"a", "a2", "b"},
       {"a", "a2", "b", "c", "child"}},
      {"disabled while inactive, then activated",
       [](Scene& s) {
         s.a->setActive(false);
         // The marker's own flag changes while its object is inactive, so activating the object
         // must bring back a2 but not a.
         s.ma->setEnabled(false);
         s.a->setActive(true);
       },
       {"a2", "b", "c", "child"},
       {"a", "a2", "b", "c", "child"}},
      {"component destroyed",
       [](Scene& s) {
         s.e.destroy(s.ma2);
         // The destroy takes effect at the end of a frame, so the lists shrink only after this
         // step.
         s.e.step();
       },
       {"a", "b", "c", "child"},
       {"a", "b", "c", "child"}},
      {"object destroyed with its child",
       [](Scene& s) {
         s.e.destroy(s.b);
         s.e.step();
       },
       {"a", "a2", "c"},
       {"a", "a2", "c"}},
      {"re-enabled keeps its place",
       [](Scene& s) {
         // Off and on again without a frame between; the marker must return to the front and not
         // be appended at the end.
         s.ma->setEnabled(false);
         s.ma->setEnabled(true);
       },
       {"a", "a2", "b", "c", "child"},
       {"a", "a2", "b", "c", "child"}},
  };
  for (const Case& c : cases) {
    // A fresh scene for each case, so no change leaks into the next one.
    Scene s;
    s.e.step();
    c.change(s);
    EXPECT_EQ(labels(s.e.findObjectsOfType<Marker>()), c.live) << c.what;
    EXPECT_EQ(labels(s.e.findObjectsOfType<Marker>(true)), c.all) << c.what;
    // Compares pointers and not just labels, against a walk over all objects that does not use the
    // type search.
    EXPECT_EQ(s.e.findObjectsOfType<Marker>(), scan<Marker>(s.e, false)) << c.what << ": as a scan finds them";
    EXPECT_EQ(s.e.findObjectsOfType<Marker>(true), scan<Marker>(s.e, true)) << c.what;
    // The single search must agree with the head of the live list; null is mapped to an empty
    // label for the comparison.
    auto* first = s.e.findObjectOfType<Marker>();
    EXPECT_EQ(first ? first->label : "", c.live.empty() ? "" : c.live.front()) << c.what;
  }
}

TEST(Kinds, ADestroyedComponentIsFoundUntilTheEndOfTheFrame) {
  Scene s;
  s.e.step();
  s.e.destroy(s.c);
  EXPECT_EQ(s.e.findObjectsOfType<Marker>().size(), 5u) << "destroys take effect at the end of the frame";
  s.e.step();
  EXPECT_EQ(s.e.findObjectsOfType<Marker>().size(), 4u);
}

TEST(Kinds, ComponentsBuiltInABatchAreFoundBeforeTheirAwake) {
  Engine e;
  e.beginBatch();
  // Inside the batch the hooks are still held back, yet the marker is already listed.
  Scene::mark(e.createObject("x"), "x");
  EXPECT_EQ(labels(e.findObjectsOfType<Marker>()), V{"x"});
  e.endBatch();
  // Even a search that includes inactive objects must pass over templates, so "x" stays the only
  // result.
  auto* t = e.createTemplate("template");
  Scene::mark(t, "in a template");
  EXPECT_EQ(labels(e.findObjectsOfType<Marker>(true)), V{"x"}) << "templates are never found";
}

TEST(Kinds, BaseKindsFindDerivedOnesAndLooseSubclassesKeepTheirHooks) {
  Engine e;
  auto* o = e.createObject("o");
  auto* box = o->addComponent<engine::BoxCollider>();
  auto* loose = o->addComponentWith<LooseMarker>([](LooseMarker& m) { m.label = "loose"; });
  e.runFrames(3);
  EXPECT_EQ(e.findObjectsOfType<engine::Collider>(), std::vector<engine::Collider*>{box});
  EXPECT_EQ(e.findObjectOfType<engine::BoxCollider>(), box);
  EXPECT_EQ(labels(e.findObjectsOfType<Marker>()), V{"loose"}) << "a LooseMarker is a Marker";
  EXPECT_EQ(e.findObjectsOfType<LooseMarker>(), std::vector<LooseMarker*>{loose}) << "found by its own name too";
  EXPECT_EQ(o->getComponent<Marker>(), loose);
  EXPECT_EQ(o->getComponent<Probe>(), nullptr);
  EXPECT_EQ(loose->updates, 3) << "its update override runs though Marker has none";
}

TEST(Kinds, HookMasksSayWhichPassesAClassNeeds) {
  EXPECT_EQ(engine::overriddenHooks<Marker>(), 0);
  EXPECT_EQ(engine::overriddenHooks<engine::BoxCollider>(), 0);
  EXPECT_EQ(engine::overriddenHooks<Probe>(), engine::kHookUpdate | engine::kHookLateUpdate);
  Engine e;
  auto* o = e.createObject("o");
  EXPECT_EQ(o->addComponent<Marker>()->hookMask(), 0);
  // The mask worked out for Marker is 0 and says nothing of overrides further down. A subclass
  // without its own Behaviour<> therefore gets all hooks, or its update would never be called.
  EXPECT_EQ(o->addComponent<LooseMarker>()->hookMask(), engine::kAllHooks);
}

// The passes visit only the classes that have the hook, in creation order,
// and components enabled mid-run join them at once.
TEST(Kinds, UpdatePassesRunInCreationOrderAndFollowEnabling) {
  Engine e;
  auto log = std::make_shared<ProbeLog>();
  std::vector<Probe*> probes;
  for (const char* id : {"p1", "p2", "p3"}) {
    auto* o = e.createObject(id);
    Scene::mark(o, id);  // no hooks of its own: never visited
    probes.push_back(addProbe(o, log, id));
    probes.back()->logUpdates = true;
  }
  e.step();
  // Drops the creation and first-frame lines, so the next checks see only what follows.
  log->take();
  probes[1]->setEnabled(false);
  e.step();
  // The disable line comes first because setEnabled runs the hook at once, before the step. All
  // updates run before the first late update.
  EXPECT_EQ(log->take(), (V{"p2:disable", "p1:update", "p3:update", "p1:late", "p3:late"}));
  probes[1]->setEnabled(true);
  probes[0]->gameObject().setActive(false);
  e.step();
  // p2 is back ahead of p3: enabling puts it in its creation place, not at the end of the pass.
  EXPECT_EQ(log->take(), (V{"p2:enable", "p1:disable", "p2:update", "p3:update", "p2:late", "p3:late"}));
}

}  // namespace
