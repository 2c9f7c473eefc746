/*
 * Builds the results page as one string: heading, legend, SVG chart, a table of levels and a table
 * of contrast by distance. Both runs are first reduced to one summary per level by byLevel, and
 * the chart and the level table draw on those maps, while the contrast table reads the bands of
 * the runs directly. A null earlier run drops the comparison curves and columns throughout. Text
 * taken from a run, such as labels, rules and loss reasons, is escaped where it enters the page.
 */
#include "app/playtest/report.hpp"

#include <algorithm>
#include <cstdio>
#include <map>
#include <sstream>
#include <vector>

#include "app/html_escape.hpp"

namespace app::playtest {
namespace {

// Fixes the decimals of both SVG coordinates and table figures. The buffer holds 31 characters,
// and snprintf cuts anything longer.
std::string num(double v, int decimals) {
  char b[32];
  std::snprintf(b, sizeof b, "%.*f", decimals, v);
  return b;
}

// summarise returns one row per level, so no assignment here overwrites another.
std::map<int, LevelSummary> byLevel(const Playtest& p) {
  std::map<int, LevelSummary> m;
  for (const LevelSummary& s : summarise(p)) m[s.level] = s;
  return m;
}

// The margins hold the axis labels and leave a plot area of 900 - 50 - 50 = 800 by 320 - 20 - 40 =
// 260.
constexpr int kChartW = 900, kChartH = 320, kLeft = 50, kRight = 50, kTop = 20, kBottom = 40;

// One run's two curves: the first-try win rate (solid, left axis) and the winning
// try's mean time (dashed, right axis).
void curves(std::ostringstream& s, const std::map<int, LevelSummary>& run, const std::string& colour, double maxTime,
            const std::string& name) {
  const double plotW = kChartW - kLeft - kRight, plotH = kChartH - kTop - kBottom;
  // Centres each level in one of 30 equal slots: level 1 lies at 50 + 0.5 / 30 * 800 = 63.3 and
  // level 30 at 836.7.
  auto x = [&](int level) { return kLeft + (level - 0.5) / 30.0 * plotW; };
  std::string rate, time;
  for (const auto& [level, r] : run) {
    // SVG's y grows downwards, hence 1 - share below: a share of 0.75 is drawn at 20 + 0.25 * 260
    // = 85. A level without seeds counts as 0 instead of dividing by zero.
    const double share = r.seeds ? static_cast<double>(r.wonFirst) / r.seeds : 0;
    rate += num(x(level), 1) + "," + num(kTop + (1 - share) * plotH, 1) + " ";
    // A level that was never won has no winning time, so it gets no point and the dashed line runs
    // straight between its neighbours.
    if (r.wonWithin && maxTime > 0)
      time += num(x(level), 1) + "," + num(kTop + (1 - r.meanWinSeconds / maxTime) * plotH, 1) + " ";
  }
  s << "<polyline class=\"rate\" data-run=\"" << name << "\" fill=\"none\" stroke=\"" << colour
    << "\" stroke-width=\"2.5\" points=\"" << rate << "\"/>\n";
  s << "<polyline class=\"time\" data-run=\"" << name << "\" fill=\"none\" stroke=\"" << colour
    << "\" stroke-width=\"1.5\" stroke-dasharray=\"6 4\" points=\"" << time << "\"/>\n";
  // The dots come after the lines, so they are painted on top; each title shows the exact count as
  // a tooltip.
  for (const auto& [level, r] : run) {
    const double share = r.seeds ? static_cast<double>(r.wonFirst) / r.seeds : 0;
    s << "<circle cx=\"" << num(x(level), 1) << "\" cy=\"" << num(kTop + (1 - share) * plotH, 1)
      << "\" r=\"3.5\" fill=\"" << colour << "\"><title>" << name << " level " << level << ": " << r.wonFirst << "/"
      << r.seeds << " at the first try</title></circle>\n";
  }
}

// Draws the frame, grid and axis labels, then the curves over them. Both runs share one time
// scale, so their dashed lines can be compared directly.
std::string chart(const std::map<int, LevelSummary>& after, const std::map<int, LevelSummary>* before) {
  double maxTime = 0;
  for (const auto* run : {&after, before})
    if (run)
      for (const auto& [l, r] : *run) maxTime = std::max(maxTime, r.wonWithin ? r.meanWinSeconds : 0.0);
  // Moves up to the next whole minute above the longest mean: 130 s gives (2 + 1) * 60 = 180, and
  // exactly 120 s gives 180 too. Without any win it is 60, so the scale is never zero.
  maxTime = std::max(60.0, (static_cast<int>(maxTime / 60.0) + 1) * 60.0);
  const double plotW = kChartW - kLeft - kRight, plotH = kChartH - kTop - kBottom;
  std::ostringstream s;
  s << "<svg id=\"curve\" xmlns=\"http://www.w3.org/2000/svg\" width=\"" << kChartW << "\" height=\"" << kChartH
    << "\" viewBox=\"0 0 " << kChartW << " " << kChartH << "\">\n";
  s << "<rect x=\"" << kLeft << "\" y=\"" << kTop << "\" width=\"" << plotW << "\" height=\"" << plotH
    << "\" fill=\"#fbfbfd\" stroke=\"#ccc\"/>\n";
  // Five lines serve both axes, from the top down: with a maximum of 180 s they read 100% and 180
  // s, 75% and 135 s, and so on to 0% and 0 s.
  for (int i = 0; i <= 4; ++i) {
    const double y = kTop + plotH * i / 4.0;
    s << "<line x1=\"" << kLeft << "\" x2=\"" << kLeft + plotW << "\" y1=\"" << num(y, 1) << "\" y2=\"" << num(y, 1)
      << "\" stroke=\"#e4e4ea\"/>\n";
    s << "<text x=\"" << kLeft - 6 << "\" y=\"" << num(y + 4, 1) << "\" text-anchor=\"end\" font-size=\"11\">"
      << (100 - 25 * i) << "%</text>\n";
    s << "<text x=\"" << kLeft + plotW + 6 << "\" y=\"" << num(y + 4, 1) << "\" font-size=\"11\">"
      << num(maxTime * (4 - i) / 4.0, 0) << " s</text>\n";
  }
  // Repeats the x formula of curves; the two must change together or the labels drift away from
  // the points.
  for (int level = 1; level <= 30; ++level)
    s << "<text x=\"" << num(kLeft + (level - 0.5) / 30.0 * plotW, 1) << "\" y=\"" << kTop + plotH + 16
      << "\" text-anchor=\"middle\" font-size=\"11\">" << level << "</text>\n";
  s << "<text x=\"" << kLeft + plotW / 2 << "\" y=\"" << kChartH - 6
    << "\" text-anchor=\"middle\" font-size=\"12\">level</text>\n";
  // The earlier run goes first, so the current one is painted over it.
  if (before) curves(s, *before, "#9a9aa6", maxTime, "before");
  curves(s, after, "#1f6fd1", maxTime, before ? "after" : "run");
  s << "</svg>\n";
  return s.str();
}

// The result already holds HTML entities and escaped reasons, so it goes into the page as it is;
// escaping it again would show the entities as text.
std::string lossText(const LevelSummary& r) {
  std::string out;
  for (const auto& [why, n] : r.losses)
    out += (out.empty() ? "" : ", ") + std::to_string(n) + "&times; " + htmlEscape(why);
  return out.empty() ? "&ndash;" : out;
}

}  // namespace

// The earlier run may be null; it is only read, and the returned page keeps no reference to either
// run.
std::string htmlReport(const Playtest& after, const Playtest* before) {
  const auto a = byLevel(after);
  std::map<int, LevelSummary> b;
  if (before) b = byLevel(*before);
  // Levels can have different numbers of seeds, for example after merging runs over different
  // ranges, so the heading gives the largest.
  int seeds = 0;
  for (const auto& [l, r] : a) seeds = std::max(seeds, r.seeds);
  std::ostringstream s;
  s << "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"><title>Skyreach playtest</title>\n<style>\n"
       "body{font-family:DejaVu Sans,sans-serif;margin:24px;color:#222}h1{font-size:22px;margin:0 0 4px}"
       "p.sub{color:#555;margin:0 0 16px}table{border-collapse:collapse;font-size:12px;margin-top:16px}"
       "th,td{border:1px solid #ddd;padding:3px 7px;text-align:right}th{background:#f0f0f5}"
       "td.rule,td.loss{text-align:left}tr.miss td.first{background:#fde2e2}tr.full td.first{background:#e2f5e6}"
       ".legend span{display:inline-block;margin-right:18px;font-size:12px}"
       ".sw{display:inline-block;width:22px;height:3px;vertical-align:middle;margin-right:5px}\n"
       "</style></head><body>\n";
  s << "<h1>Skyreach playtest: the person model, level by level</h1>\n";
  s << "<p class=\"sub\">" << seeds << " seeds, up to " << after.maxTries << " tries a level, window " << after.width
    << "&times;" << after.height;
  if (!after.label.empty()) s << "; " << htmlEscape(after.label);
  if (before)
    s << "; compared with " << (before->label.empty() ? std::string("the earlier run") : htmlEscape(before->label));
  s << "</p>\n<div class=\"legend\">";
  if (before) s << "<span><i class=\"sw\" style=\"background:#9a9aa6\"></i>before</span>";
  s << "<span><i class=\"sw\" style=\"background:#1f6fd1\"></i>" << (before ? "after" : "this run")
    << "</span><span>solid: won at the first try (left axis)</span><span>dashed: time of the winning try (right "
       "axis)</span></div>\n";
  s << chart(a, before ? &b : nullptr);
  s << "<table id=\"levels\"><thead><tr><th>level</th><th>rule</th>";
  // The order is tied to the case numbers in cells and to the bound of 7 in the row loop: a new
  // column needs all three changed.
  const char* cols[] = {"1st try", "within tries", "tries", "win time s", "shots", "hits", "head hits"};
  for (const char* c : cols) {
    if (before)
      s << "<th>" << c << " before</th><th>" << c << " after</th>";
    else
      s << "<th>" << c << "</th>";
  }
  s << "<th>losses" << (before ? " after" : "") << "</th></tr></thead><tbody>\n";
  // A null summary means the earlier run lacks this level, and gives a dash. The mean tries and
  // win time are dashes as well when no seed won, since a 0 would read as a measurement.
  auto cells = [&](const LevelSummary* r, int which) -> std::string {
    if (!r) return "&ndash;";
    switch (which) {
      case 0:
        return std::to_string(r->wonFirst) + "/" + std::to_string(r->seeds);
      case 1:
        return std::to_string(r->wonWithin) + "/" + std::to_string(r->seeds);
      case 2:
        return r->wonWithin ? num(r->meanTries, 2) : "&ndash;";
      case 3:
        return r->wonWithin ? num(r->meanWinSeconds, 1) : "&ndash;";
      case 4:
        return num(r->shots, 1);
      case 5:
        return num(r->hits, 1);
      default:
        return num(r->headHits, 1);
    }
  };
  // Rows follow the levels of the current run. A level found only in the earlier run appears in
  // the chart but gets no row.
  for (const auto& [level, r] : a) {
    const LevelSummary* old = nullptr;
    if (auto it = b.find(level); it != b.end()) old = &it->second;
    // Full means every seed won at the first try, and miss means under 70 percent: 6 of 10
    // compares 60 with 70 and is a miss, while 7 of 10 is not and stays uncoloured.
    const char* cls = r.wonFirst == r.seeds ? "full" : (r.wonFirst * 10 < 7 * r.seeds ? "miss" : "");
    s << "<tr class=\"" << cls << "\"><td>" << level << "</td><td class=\"rule\">" << htmlEscape(r.rule) << "</td>";
    for (int c = 0; c < 7; ++c) {
      // Only the cell of the current run takes the class, so the colour never marks the earlier
      // figure.
      const char* tdClass = c == 0 ? " class=\"first\"" : "";
      if (before) s << "<td>" << cells(old, c) << "</td>";
      s << "<td" << tdClass << ">" << cells(&r, c) << "</td>";
    }
    s << "<td class=\"loss\">" << lossText(r) << "</td></tr>\n";
  }
  s << "</tbody></table>\n";
  // How the dragons stood out, by distance, in the naked-eye view.
  auto band = [](const Playtest* run, int from) -> const ContrastBand* {
    // Null stands for a missing run, a missing band or a band without samples, which keeps the
    // division in cell away from zero.
    if (!run) return nullptr;
    for (const ContrastBand& b : run->contrast)
      if (b.from == from && b.samples) return &b;
    return nullptr;
  };
  // Collects the distances sampled in either run, so a band known to just one of them still gets a
  // row, with dashes on the other side.
  std::vector<int> froms;
  for (const Playtest* run : {&after, before})
    if (run)
      for (const ContrastBand& b : run->contrast)
        if (b.samples && std::find(froms.begin(), froms.end(), b.from) == froms.end()) froms.push_back(b.from);
  std::sort(froms.begin(), froms.end());
  if (!froms.empty()) {
    s << "<h2 style=\"font-size:16px;margin-top:22px\">Dragons against their surround, by distance (naked eye)</h2>\n";
    s << "<table id=\"contrast\"><thead><tr><th>distance</th>";
    for (const char* c : {"mean contrast", "mean pixels", "noticed"}) {
      if (before)
        s << "<th>" << c << " before</th><th>" << c << " after</th>";
      else
        s << "<th>" << c << "</th>";
    }
    s << "</tr></thead><tbody>\n";
    auto cell = [](const ContrastBand* b, int which) -> std::string {
      if (!b) return "&ndash;";
      // The bands store sums, so the means are formed here; noticed is a share of the samples, 3
      // of 8 giving 37.5 %.
      const double n = static_cast<double>(b->samples);
      if (which == 0) return num(b->contrastSum / n, 3);
      if (which == 1) return num(b->pixelSum / n, 1);
      return num(100.0 * static_cast<double>(b->noticed) / n, 1) + " %";
    };
    for (int from : froms) {
      s << "<tr><td>" << from << "&ndash;" << from + kBandWidth << "</td>";
      for (int c = 0; c < 3; ++c) {
        if (before) s << "<td>" << cell(band(before, from), c) << "</td>";
        s << "<td>" << cell(band(&after, from), c) << "</td>";
      }
      s << "</tr>\n";
    }
    s << "</tbody></table>\n";
  }
  s << "</body></html>\n";
  return s.str();
}

}  // namespace app::playtest
