#pragma once
// The plugin's debug log. Every plugin component writes its progress through
// ZelkAdsDebuger::Log; the lines reach the engine log ("ZELK PLUGIN " + text)
// only in debug mode, which is on when the saved player name equals the debug
// code exactly (case-sensitive; see DebugCodeSetting.hpp).
//
// Debug mode is worked out once per run (per engine), at the first Log made on the main
// thread (it reads the saved preferences, which are main-thread only), and
// kept: a player who types the code sees the messages from the next run on.
// Log may be called from any thread; a call from another thread before that
// first evaluation writes nothing and leaves the evaluation to the main thread.
#include <atomic>
#include <string>
#include <string_view>

#include "engine/component.hpp"
#include "engine/engine_slots.hpp"

class ZelkAdsDebuger : public engine::Behaviour<ZelkAdsDebuger> {
 public:
  static void Log(std::string_view target);                                               // any thread
  static std::string Colorize(std::string_view text, std::string_view color, bool bold);  // rich-text colour markup

  static bool isDebugModeEvaluated();  // tests: whether this run has worked debug mode out yet

 private:
  static bool shouldShowDebugs();
  struct State {  // atomics: the network's worker reads them too
    std::atomic<bool> _shouldShowDebugs{true};
    std::atomic<bool> firstEvaluation_{true};  // cleared by the first evaluation
  };
  static inline engine::PerEngine<State> state_;  // each engine's run works it out anew
};
