#pragma once
// The playtest's HTML page: the difficulty curve (first-try win rate and the winning
// try's time per level, as an inline SVG chart) and the per-level table. Given a run
// to compare against (`--before`), each figure has a before and an after column and
// the chart draws both runs. Self-contained: no scripts, no outside files.
#include <string>

#include "app/playtest/results.hpp"

namespace app::playtest {

std::string htmlReport(const Playtest& after, const Playtest* before);

}  // namespace app::playtest
