#pragma once
// A component that writes "name:hook" to a shared list for every hook it
// receives, so a test can compare the whole sequence.
#include <memory>
#include <string>
#include <vector>

#include "engine/engine.hpp"

struct ProbeLog {
  std::vector<std::string> lines;
  void add(std::string s) { lines.push_back(std::move(s)); }
  std::vector<std::string> take() {
    auto l = std::move(lines);
    lines.clear();
    return l;
  }
};

class Probe : public engine::Behaviour<Probe> {
 public:
  std::shared_ptr<ProbeLog> out;
  std::string id;
  bool logUpdates = false;
  int updates = 0;
  int value = 0;                           // a field for copy tests
  engine::Ref<engine::GameObject> target;  // a ref for remap tests

  static void declareOperations(engine::Operations<Probe>& ops) {
    ops.add("Ping", &Probe::Ping);
    ops.add("Say", &Probe::Say);
  }
  void Ping() { out->add(id + ":Ping"); }
  void Say(const std::string& s) { out->add(id + ":Say " + s); }

  void awake() override { out->add(id + ":awake"); }
  void onEnable() override { out->add(id + ":enable"); }
  void start() override { out->add(id + ":start"); }
  void update() override {
    ++updates;
    if (logUpdates) out->add(id + ":update");
  }
  void lateUpdate() override {
    if (logUpdates) out->add(id + ":late");
  }
  void onDisable() override { out->add(id + ":disable"); }
  void onDestroy() override { out->add(id + ":destroy"); }
};

inline Probe* addProbe(engine::GameObject* o, std::shared_ptr<ProbeLog> log, std::string id) {
  return o->addComponentWith<Probe>([&](Probe& p) {
    p.out = std::move(log);
    p.id = std::move(id);
  });
}
