/*
 * Compares two runs figure by figure and shows the outcome as a text table or an HTML page. Both
 * outputs start from abFigures, which applies each entry of metrics() to the session rows of A and
 * B, pairs the rows by seed, and reduces three lists of values (A, B, B - A) through meanInterval.
 * The rows of both results must be in ascending seed order, or twins are missed. Nothing is kept
 * between calls, so each output computes its figures afresh from the two results.
 */
#include "app/simulate/ab.hpp"

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <limits>
#include <ostream>
#include <sstream>

namespace app::sim {

namespace {

double nan() { return std::numeric_limits<double>::quiet_NaN(); }
// A zero whole gives NaN, not 0: a session without a single skip has no skip show rate, and
// counting it as 0 would pull the mean down. Dividing anyway could give infinity, which the isnan
// checks in abFigures would let through.
double ratio(std::int64_t part, std::int64_t whole) {
  return whole ? static_cast<double>(part) / static_cast<double>(whole) : nan();
}

struct Metric {
  std::string name;
  std::function<double(const SessionRow&)> of;  // NaN: the session does not count for it
};

// The order here is the order of the rows in the text table, the chart and the HTML table. A new
// figure needs only an entry here; it should return NaN for sessions it does not apply to.
std::vector<Metric> metrics() {
  std::vector<Metric> m = {
      {"revenue per session (USD)", [](const SessionRow& r) { return static_cast<double>(r.revenueMicros) / 1e6; }},
      {"full-screen ads per session", [](const SessionRow& r) { return static_cast<double>(r.fullScreenShows); }},
      {"skip show rate", [](const SessionRow& r) { return ratio(r.skipsShown, r.skips); }},
      {"skip rewards paid per skip", [](const SessionRow& r) { return ratio(r.rewardsPaid, r.skips); }},
      {"level-end show rate", [](const SessionRow& r) { return ratio(r.levelEndsShown, r.levelEnds); }},
      {"app-open show rate", [](const SessionRow& r) { return ratio(r.appOpensShown, r.appOpens); }},
      {"levels per session", [](const SessionRow& r) { return static_cast<double>(r.levels); }},
      {"banner seconds per session", [](const SessionRow& r) { return static_cast<double>(r.bannerMs) / 1000.0; }},
      {"violations per session", [](const SessionRow& r) { return static_cast<double>(r.violations); }},
  };
  for (int i = 0; i < kAdKeys; ++i) {
    const std::string key = adKeyName(static_cast<AdKey>(i));
    // i is captured by value because the function is called after this loop has ended.
    m.push_back({key + " revenue (USD)",
                 [i](const SessionRow& r) { return static_cast<double>(r.formats[i].paidMicros) / 1e6; }});
    m.push_back({key + " shows", [i](const SessionRow& r) { return static_cast<double>(r.formats[i].shows); }});
  }
  return m;
}

// Formats in a stream of its own, so the fixed notation and precision do not stick to the stream
// the caller is writing to.
std::string fixed(double v, int digits) {
  std::ostringstream o;
  o << std::fixed << std::setprecision(digits) << v;
  return o.str();
}

std::string interval(const MeanInterval& m) { return fixed(m.mean, 4) + " ± " + fixed(m.half, 4); }

}  // namespace

// Half-width is 1.96 standard errors. For {1, 3}: mean 2, squared deviations sum to 2, sample
// deviation sqrt(2 / 1), divided by sqrt(2) gives 1, so half is 1.96.
MeanInterval meanInterval(const std::vector<double>& xs) {
  MeanInterval m;
  m.n = static_cast<std::int64_t>(xs.size());
  // No values leaves mean and half at 0; n is what tells this apart from a true zero.
  if (m.n == 0) return m;
  for (double x : xs) m.mean += x;
  m.mean /= static_cast<double>(m.n);
  double ss = 0;
  for (double x : xs) ss += (x - m.mean) * (x - m.mean);
  // With one value the n - 1 divisor would be 0, so half stays 0. That means "spread unknown",
  // which is why callers test n > 1 before trusting the interval.
  if (m.n > 1) m.half = 1.96 * std::sqrt(ss / static_cast<double>(m.n - 1)) / std::sqrt(static_cast<double>(m.n));
  return m;
}

std::vector<AbFigure> abFigures(const Result& a, const Result& b) {
  std::vector<AbFigure> figures;
  for (const Metric& metric : metrics()) {
    // xa and xb take every session that counts on its own side, while d takes only pairs where
    // both twins count. For the rates, the mean of d can therefore differ from B's mean minus A's.
    std::vector<double> xa, xb, d;
    for (auto& row : a.rows)
      if (double x = metric.of(row); !std::isnan(x)) xa.push_back(x);
    for (auto& row : b.rows)
      if (double x = metric.of(row); !std::isnan(x)) xb.push_back(x);
    // Rows are in seed order: walk both to pair the twins.
    for (size_t i = 0, j = 0; i < a.rows.size() && j < b.rows.size();) {
      // The side with the smaller seed steps on, so a session without a twin is passed over. Seeds
      // 1, 2, 4 in A and 2, 3, 4 in B pair up at 2 and 4.
      if (a.rows[i].seed < b.rows[j].seed)
        ++i;
      else if (b.rows[j].seed < a.rows[i].seed)
        ++j;
      else {
        const double x = metric.of(a.rows[i]), y = metric.of(b.rows[j]);
        // B minus A, so a positive difference means B is higher.
        if (!std::isnan(x) && !std::isnan(y)) d.push_back(y - x);
        ++i, ++j;
      }
    }
    figures.push_back({metric.name, meanInterval(xa), meanInterval(xb), meanInterval(d)});
  }
  return figures;
}

// The session count, first seed, version and session model are printed from A alone, so both
// results must come from the same range of seeds, as runAb arranges.
void printAb(const Result& a, const Result& b, const std::string& nameA, const std::string& nameB, std::ostream& out) {
  out << "A/B: A " << nameA << " (config " << a.provenance.configHash << "), B " << nameB << " (config "
      << b.provenance.configHash << "); " << a.sessions() << " sessions each, seeds from " << a.provenance.firstSeed
      << ", paired by seed; means per session with 95 % intervals; skyreach " << a.provenance.version << ", "
      << a.provenance.sessionModel << "\n\n";
  out << std::left << std::setw(38) << "figure" << std::setw(24) << "A" << std::setw(24) << "B" << std::setw(26)
      << "B - A"
      << "\n";
  for (const AbFigure& f : abFigures(a, b)) {
    // The interval leaves out 0 when the mean lies further from 0 than half. A mean of 0.05 with
    // half 0.03 spans 0.02 to 0.08 and is starred; 0.02 with the same half reaches -0.01 and is
    // not. Without n > 1, a single pair with half 0 would be starred for any change.
    const bool clear = f.difference.n > 1 && std::abs(f.difference.mean) > f.difference.half;
    out << std::left << std::setw(38) << f.name << std::setw(24) << interval(f.a) << std::setw(24) << interval(f.b)
        << std::setw(26) << interval(f.difference) << (clear ? " *" : "") << "\n";
  }
  out << "(* the interval of the difference leaves out 0)\n";
  out << "A: " << a.total.violations.size() << " invariant violations; B: " << b.total.violations.size() << "\n";
}

std::string htmlAbReport(const Result& a, const Result& b, const std::string& nameA, const std::string& nameB) {
  // Computed once, so the chart and the table below it show the same numbers.
  const std::vector<AbFigure> figures = abFigures(a, b);
  std::ostringstream o;
  o << "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"><title>Skyreach ad mediation A/B</title>\n"
       "<style>body{font-family:sans-serif;margin:24px;max-width:1000px}table{border-collapse:collapse}"
       "td,th{border:1px solid #bbb;padding:3px 8px;text-align:right}td:first-child{text-align:left}"
       "tr.clear td{background:#eef6ee}</style></head><body>\n";
  o << "<h1>A/B: " << htmlEscape(nameA) << " against " << htmlEscape(nameB) << "</h1>\n<p>" << a.sessions()
    << " simulated sessions each, the same seeds, paired by seed. Each bar is B's change against A in per cent of "
       "A's mean, with its 95 % interval; green rows are changes whose interval leaves out 0.</p>\n";
  // The differences relative to A, as a forest chart.
  const double rowH = 22, left = 260, width = 460, top = 30;
  // Half the chart's width in per cent. Starting at 1 keeps it above zero when nothing differs,
  // since px divides by it.
  double span = 1;
  // Per cent of A's mean, which puts dollars, counts and rates on one axis. The absolute value
  // keeps the sign of the change even if A's mean is negative. With a mean of 0 there is no
  // percentage, so the chart shows 0 and only the table carries the difference.
  auto rel = [](const AbFigure& f, double v) { return f.a.mean != 0 ? 100.0 * v / std::abs(f.a.mean) : 0.0; };
  for (const AbFigure& f : figures)
    span = std::max(span, std::abs(rel(f, f.difference.mean)) + rel(f, f.difference.half));
  // Rounded up to a multiple of 5: a furthest interval end of 12.3 gives 15. As span covers mean
  // plus half for each figure, no interval line leaves the plot.
  span = std::ceil(span / 5) * 5;
  const double h = top + rowH * static_cast<double>(figures.size()) + 40;
  // Maps per cent to an x position with 0 in the middle: -span lands on 260, 0 on 490 and +span on
  // 720.
  auto px = [&](double pct) { return left + width / 2 + pct / span * (width / 2); };
  o << "<figure id=\"ab-chart\"><svg width=\"" << left + width + 120 << "\" height=\"" << h
    << "\" xmlns=\"http://www.w3.org/2000/svg\" font-family=\"sans-serif\" font-size=\"12\">\n";
  o << "<line x1=\"" << px(0) << "\" y1=\"" << top - 10 << "\" x2=\"" << px(0) << "\" y2=\"" << h - 30
    << "\" stroke=\"#444\"/>\n";
  // Grid lines at half and full span on both sides; 0 is left out because it has its own darker
  // axis line and label.
  for (int t : {-1, -2, 1, 2}) {
    const double pct = span * t / 2;
    o << "<line x1=\"" << px(pct) << "\" y1=\"" << top - 10 << "\" x2=\"" << px(pct) << "\" y2=\"" << h - 30
      << "\" stroke=\"#ddd\"/><text x=\"" << px(pct) << "\" y=\"" << h - 14 << "\" text-anchor=\"middle\">"
      << fixed(pct, 0) << " %</text>\n";
  }
  o << "<text x=\"" << px(0) << "\" y=\"" << h - 14 << "\" text-anchor=\"middle\">0</text>\n";
  for (size_t i = 0; i < figures.size(); ++i) {
    const AbFigure& f = figures[i];
    const double y = top + rowH * static_cast<double>(i) + rowH / 2;
    const double m = rel(f, f.difference.mean), half = rel(f, f.difference.half);
    const bool clear = f.difference.n > 1 && std::abs(f.difference.mean) > f.difference.half;
    // Green and red give only the direction of a clear change, up or down, not whether it is
    // welcome: more violations would also be green.
    const char* color = clear ? (m > 0 ? "#2ca02c" : "#d62728") : "#888";
    o << "<text x=\"" << left - 8 << "\" y=\"" << y + 4 << "\" text-anchor=\"end\">" << htmlEscape(f.name)
      << "</text>\n";
    o << "<line x1=\"" << px(m - half) << "\" y1=\"" << y << "\" x2=\"" << px(m + half) << "\" y2=\"" << y
      << "\" stroke=\"" << color << "\" stroke-width=\"2\"/>\n";
    // An SVG rectangle cannot have a negative width, so a bar for a decrease starts at its own end
    // and runs right to the zero line.
    o << "<rect x=\"" << std::min(px(0), px(m)) << "\" y=\"" << y - 5 << "\" width=\"" << std::abs(px(m) - px(0))
      << "\" height=\"10\" fill=\"" << color << "\" fill-opacity=\"0.35\"><title>" << htmlEscape(f.name) << ": "
      << fixed(m, 2) << " % ± " << fixed(half, 2) << " %</title></rect>\n";
    // Negative numbers bring their own sign; only the plus has to be added.
    o << "<text x=\"" << left + width + 8 << "\" y=\"" << y + 4 << "\">" << (m >= 0 ? "+" : "") << fixed(m, 1)
      << " %</text>\n";
  }
  o << "</svg></figure>\n";
  o << "<table id=\"ab-figures\"><tr><th>figure</th><th>A</th><th>B</th><th>B − A (95 %)</th></tr>\n";
  for (const AbFigure& f : figures) {
    // The same test as for the chart, but a clear row is green whichever way the change goes.
    const bool clear = f.difference.n > 1 && std::abs(f.difference.mean) > f.difference.half;
    o << "<tr" << (clear ? " class=\"clear\"" : "") << "><td>" << htmlEscape(f.name) << "</td><td>" << interval(f.a)
      << "</td><td>" << interval(f.b) << "</td><td>" << interval(f.difference) << "</td></tr>\n";
  }
  o << "</table>\n<p>A " << htmlEscape(nameA) << ": " << a.total.violations.size() << " invariant violations; B "
    << htmlEscape(nameB) << ": " << b.total.violations.size() << ".</p>\n";
  o << provenanceHtml(a.provenance) << provenanceHtml(b.provenance);
  o << "</body></html>\n";
  return o.str();
}

}  // namespace app::sim
