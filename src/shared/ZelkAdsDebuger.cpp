/*
 * Gates the plugin's log lines behind a flag that the first main-thread call with an engine works
 * out from the saved player name, after which calls from any thread only read atomics.
 */
#include "shared/ZelkAdsDebuger.hpp"

#include "engine/engine.hpp"
#include "engine/log.hpp"
#include "engine/prefs.hpp"
#include "engine/thread.hpp"
#include "shared/DebugCodeSetting.hpp"
#include "shared/PrefsKeys.hpp"

bool ZelkAdsDebuger::shouldShowDebugs() {
  State& st = *state_;
  if (st.firstEvaluation_.load()) {
    // The saved preferences may only be read on the main thread; until the
    // main thread has looked, stay quiet rather than guess.
    engine::Engine* engine = engine::Engine::current();
    if (!engine::isMainThread() || !engine) return false;
    const std::string name = engine->prefs().getString(prefs_keys::player_name, prefs_keys::kPlayerNameDefault);
    st._shouldShowDebugs.store(name == ZelkPlugin::debugCodeSetting());
    // Cleared only after the result is stored: _shouldShowDebugs starts true, so a worker that saw
    // this flag cleared earlier could log with debug mode off.
    st.firstEvaluation_.store(false);
  }
  return st._shouldShowDebugs.load();
}

void ZelkAdsDebuger::Log(std::string_view target) {
  if (!shouldShowDebugs()) return;
  std::string line = "ZELK PLUGIN ";
  line += target;
  engine::log().info(line);
}

// The bold tags nest inside the colour tags, and the text goes in unescaped.
std::string ZelkAdsDebuger::Colorize(std::string_view text, std::string_view color, bool bold) {
  std::string out = "<color=";
  out += color;
  out += ">";
  if (bold) out += "<b>";
  out += text;
  if (bold) out += "</b>";
  out += "</color>";
  return out;
}

bool ZelkAdsDebuger::isDebugModeEvaluated() { return !state_->firstEvaluation_.load(); }
