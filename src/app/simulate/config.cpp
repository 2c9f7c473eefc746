/*
 * Turns JSON text into a SimConfig and a SimConfig back into JSON text. parseSimConfig parses the
 * text and hands the root to read, which starts from a default SimConfig and walks the object
 * through tables of setters, so that only the keys present change anything. A setter throws on a
 * bad value, and parseSimConfig turns that into an empty result with a reason. The network
 * profiles and the minimum and maximum pairs of the player and offline sections wait until the
 * whole root has been walked. configJson writes the same key names that read accepts, and
 * configHash digests that text, so a new parameter belongs in both directions.
 */
#include "app/simulate/config.hpp"

#include "app/assets_dir.hpp"

#include <cstdio>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace app::sim {

namespace {

using nlohmann::json;

// Marks JSON that parses but holds an unacceptable value. A type of its own lets parseSimConfig
// pass the message on as it is, while errors of the JSON library get a "not valid JSON" prefix.
struct BadKey : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Both ends are inclusive, and JSON integers pass as well as fractions, so 1 and 1.0 read the
// same.
double number(const json& v, const std::string& key, double lo, double hi) {
  if (!v.is_number()) throw BadKey("\"" + key + "\" must be a number, not " + v.type_name());
  const double d = v.get<double>();
  // The negated form also turns away a NaN, for which both comparisons are false. The bounds in
  // the message go through json so that 0.1 prints as 0.1 and not as 0.100000.
  if (!(d >= lo && d <= hi))
    throw BadKey("\"" + key + "\" is " + v.dump() + "; it must lie between " + json(lo).dump() + " and " +
                 json(hi).dump());
  return d;
}

// The test is on how the number is written: the parser stores 5.0 or 5e0 as floating point, so
// both are rejected here although their value is whole.
std::int64_t whole(const json& v, const std::string& key, std::int64_t lo, std::int64_t hi) {
  if (!v.is_number_integer()) throw BadKey("\"" + key + "\" must be a whole number, not " + v.dump());
  // An unsigned number above INT64_MAX turns negative in this conversion. The callers pass a lower
  // bound of 0 or 1, so the range check below still rejects it.
  const auto n = v.get<std::int64_t>();
  if (n < lo || n > hi)
    throw BadKey("\"" + key + "\" is " + v.dump() + "; it must lie between " + std::to_string(lo) + " and " +
                 std::to_string(hi));
  return n;
}

// Reads an object's keys through a table of setters; comments ("//...") are skipped.
using Setter = std::function<void(const json&, const std::string&)>;
// Setters run in the order in which the library iterates, which is sorted by key and not the order
// of the file. A setter must therefore not rely on another one having run before it.
void readObject(const json& v, const std::string& where, const std::vector<std::pair<std::string, Setter>>& keys) {
  if (!v.is_object()) throw BadKey("\"" + where + "\" must be an object, not " + v.type_name());
  for (const auto& [key, value] : v.items()) {
    // rfind with position 0 can only match at the start of the key, so this is a "starts with"
    // test.
    if (key.rfind("//", 0) == 0) continue;
    // The path names the key in error messages, as in "player.skipRate". The root passes an empty
    // `where` so that its keys get no leading dot.
    const std::string path = where.empty() ? key : where + "." + key;
    bool known = false;
    for (const auto& [name, set] : keys)
      if (name == key) {
        set(value, path);
        known = true;
      }
    // Reached only after the whole table was searched, so a misspelt "player.skipRat" stops the
    // run instead of quietly leaving the default in place.
    if (!known) throw BadKey("unknown key \"" + path + "\"");
  }
}

// The setters made here and below keep a reference to the field, so the struct must outlive the
// table. The tables are temporaries used up within one readObject call, which keeps that true.
Setter rate(double& field) {
  return [&field](const json& v, const std::string& k) { field = number(v, k, 0, 1); };
}
// The upper bound is one day in seconds.
Setter seconds(double& field) {
  return [&field](const json& v, const std::string& k) { field = number(v, k, 0, 86400); };
}
// Serves the per-minute rates of the player and the per-hour rate of the offline periods alike,
// with one bound for both.
Setter perTime(double& field) {
  return [&field](const json& v, const std::string& k) { field = number(v, k, 0, 3600); };
}
// The upper bound is one hour in milliseconds.
Setter millis(std::int64_t& field) {
  return [&field](const json& v, const std::string& k) { field = whole(v, k, 0, 3600000); };
}
// The upper bound is a million currency units, at a million micros each.
Setter micros(std::int64_t& field) {
  return [&field](const json& v, const std::string& k) { field = whole(v, k, 0, 1000000000000); };
}

// Equal ends pass, so a range can be narrowed to a single value.
void checkRange(double lo, double hi, const std::string& what) {
  if (lo > hi) throw BadKey(what + ": the minimum is above the maximum");
}

// Overwrites only the fields whose keys are present. That is what lets readNetwork lay two objects
// over the same profile, one after the other.
void readProfile(const json& v, const std::string& where, platform::ads::FormatProfile& p) {
  using platform::ads::PrecisionType;
  readObject(v, where,
             {{"fillRate", rate(p.fillRate)},
              {"latencyMinMs", millis(p.latencyMinMs)},
              {"latencyMaxMs", millis(p.latencyMaxMs)},
              {"latencySigma", [&](const json& x, const std::string& k) { p.latencySigma = number(x, k, 0, 5); }},
              {"latencyMedianMs", millis(p.latencyMedianMs)},
              {"showFailureRate", rate(p.showFailureRate)},
              {"paidMicrosMin", micros(p.paidMicrosMin)},
              {"paidMicrosMax", micros(p.paidMicrosMax)},
              {"paidSigma", [&](const json& x, const std::string& k) { p.paidSigma = number(x, k, 0, 5); }},
              {"paidMedianMicros", micros(p.paidMedianMicros)},
              {"currencyCode",
               [&](const json& x, const std::string& k) {
                 if (!x.is_string()) throw BadKey("\"" + k + "\" must be a text");
                 p.currencyCode = x.get<std::string>();
               }},
              {"precision",
               [&](const json& x, const std::string& k) {
                 // A value that is not text becomes an empty name, so it goes through the same
                 // search and error as an unknown word.
                 const std::string name = x.is_string() ? x.get<std::string>() : "";
                 // The accepted words come from precisionTypeName, which configJson also writes,
                 // so the two directions cannot drift apart. A new precision type has to be added
                 // to this list to be readable.
                 for (auto t : {PrecisionType::Unknown, PrecisionType::Estimated, PrecisionType::PublisherProvided,
                                PrecisionType::Precise})
                   if (name == platform::ads::precisionTypeName(t)) {
                     p.precision = t;
                     // Leaves the setter on a match, so the throw below is reached only when no
                     // name fitted.
                     return;
                   }
                 throw BadKey("\"" + k + "\" must be Unknown, Estimated, PublisherProvided or Precise");
               }},
              {"neverAnswerRate", rate(p.neverAnswerRate)},
              {"duplicateCallbackRate", rate(p.duplicateCallbackRate)}});
  // Checked each time an object is laid over the profile, so "network.every" must leave a valid
  // range in each format by itself, before that format's own keys are applied. The conversion to
  // double is exact because millis and micros cap the values far below 2^53.
  checkRange(static_cast<double>(p.latencyMinMs), static_cast<double>(p.latencyMaxMs), where + " latency");
  checkRange(static_cast<double>(p.paidMicrosMin), static_cast<double>(p.paidMicrosMax), where + " paid value");
}

// Checks each value alone. The minimum and maximum pairs are compared later in checkRanges.
void readPlayer(const json& v, const std::string& k, PlayerModel& pl) {
  // levelSecondsScale is the one number in this table that may not be 0, since it multiplies the
  // length of every level.
  readObject(v, k,
             {{"menuSecondsMin", seconds(pl.menuSecondsMin)},
              {"menuSecondsMax", seconds(pl.menuSecondsMax)},
              {"panelSecondsMin", seconds(pl.panelSecondsMin)},
              {"panelSecondsMax", seconds(pl.panelSecondsMax)},
              {"levelSecondsScale",
               [&](const json& x, const std::string& kk) { pl.levelSecondsScale = number(x, kk, 0.01, 100); }},
              {"skipRate", rate(pl.skipRate)},
              {"retryRate", rate(pl.retryRate)},
              {"menuAfterWinRate", rate(pl.menuAfterWinRate)},
              {"pausesPerMinute", perTime(pl.pausesPerMinute)},
              {"pauseSecondsMin", seconds(pl.pauseSecondsMin)},
              {"pauseSecondsMax", seconds(pl.pauseSecondsMax)},
              {"appSwitchesPerMinute", perTime(pl.appSwitchesPerMinute)},
              {"backgroundSecondsMin", seconds(pl.backgroundSecondsMin)},
              {"backgroundSecondsMax", seconds(pl.backgroundSecondsMax)},
              {"rewardedWatchRate", rate(pl.rewardedWatchRate)},
              {"rewardedSecondsMin", seconds(pl.rewardedSecondsMin)},
              {"rewardedSecondsMax", seconds(pl.rewardedSecondsMax)},
              {"closeSecondsMin", seconds(pl.closeSecondsMin)},
              {"closeSecondsMax", seconds(pl.closeSecondsMax)},
              {"houseCloseSecondsMin", seconds(pl.houseCloseSecondsMin)},
              {"houseCloseSecondsMax", seconds(pl.houseCloseSecondsMax)},
              {"reactionSecondsMin", seconds(pl.reactionSecondsMin)},
              {"reactionSecondsMax", seconds(pl.reactionSecondsMax)},
              {"bannerClickRate", rate(pl.bannerClickRate)},
              {"cardTapRate", rate(pl.cardTapRate)},
              {"skipAtStart", [&](const json& x, const std::string& kk) {
                 // Numbers such as 0 and 1 are not taken for booleans.
                 if (!x.is_boolean()) throw BadKey("\"" + kk + "\" must be true or false");
                 pl.skipAtStart = x.get<bool>();
               }}});
}

void readDays(const json& v, const std::string& k, DaysModel& d) {
  // The mere presence of the object turns the model on, so an empty "days": {} plays days with the
  // default numbers.
  d.on = true;
  auto day = [&](int& field) {
    // The range 1 to 60 makes the narrowing to int lossless.
    return [&field](const json& x, const std::string& kk) { field = static_cast<int>(whole(x, kk, 1, 60)); };
  };
  // "churn" is an object inside this one. Its setter calls readObject again with the longer path,
  // so an error there names "days.churn.quitPerAd".
  readObject(v, k,
             {{"daysMin", day(d.daysMin)},
              {"daysMax", day(d.daysMax)},
              {"sessionsPerDay", [&](const json& x, const std::string& kk) { d.sessionsPerDay = number(x, kk, 0, 16); }},
              {"sessionMinutesMin",
               [&](const json& x, const std::string& kk) { d.sessionMinutesMin = number(x, kk, 0.1, 1440); }},
              {"sessionMinutesMax",
               [&](const json& x, const std::string& kk) { d.sessionMinutesMax = number(x, kk, 0.1, 1440); }},
              {"churn", [&](const json& x, const std::string& kk) {
                 readObject(x, kk, {{"sessionEndPerAd", rate(d.sessionEndPerAd)}, {"quitPerAd", rate(d.quitPerAd)}});
               }}});
  // The defaults take part in the check: "daysMin": 20 alone fails, because daysMax is still 14.
  checkRange(d.daysMin, d.daysMax, k + ".days");
  checkRange(d.sessionMinutesMin, d.sessionMinutesMax, k + ".sessionMinutes");
}

// The plugin's own settings (ad_config.json's keys), comments dropped; "" when none.
std::string readPlugin(const json& v, const std::string& k) {
  // Only the outer shape is checked here. The keys inside are carried along as text without being
  // compared with any list.
  if (!v.is_object()) throw BadKey("\"" + k + "\" must be an object of ad_config.json's keys");
  json clean = v;
  // erase returns the iterator after the removed entry, so the loop advances in its body and has
  // no step of its own. Only top-level "//" keys are dropped; nested ones stay in the text.
  for (auto it = clean.begin(); it != clean.end();)
    it = it.key().rfind("//", 0) == 0 ? clean.erase(it) : std::next(it);
  // An object holding nothing but comments gives the same result as no "plugin" key at all, so
  // both produce the same configJson and the same hash.
  return clean.empty() ? "" : clean.dump();
}

// The list replaces the default thirty rows instead of being merged with them, so its length is
// the number of levels.
std::vector<LevelRow> readLevels(const json& v, const std::string& k) {
  if (!v.is_array() || v.empty()) throw BadKey("\"" + k + "\" must be a list of level rows");
  std::vector<LevelRow> levels;
  for (size_t i = 0; i < v.size(); ++i) {
    // A fresh row for each element: a key missing in one row falls back to 0.7 or 60 and not to
    // the row before.
    LevelRow row;
    // "level" is accepted with any value and ignored, because the position in the list decides
    // which level a row stands for. It is listed only so that it does not count as an unknown key.
    readObject(v[i], k + "[" + std::to_string(i) + "]",
               {{"level", [](const json&, const std::string&) {}},
                {"winRate", rate(row.winRate)},
                {"seconds", [&](const json& x, const std::string& kk) { row.seconds = number(x, kk, 1, 86400); }}});
    levels.push_back(row);
  }
  return levels;
}

// "network" is read after the rest: "every" first, then the formats named, so that a
// format's own value wins whatever the order of the file.
struct NetworkKeys {
  // The library iterates sorted keys, so "banner" would come before "every" and be overwritten by
  // it if the profiles were read on the spot.
  std::optional<json> every;
  std::vector<std::pair<std::string, json>> perFormat;
};

// Only sorts the entries into the two groups. Format names and profile contents are checked in
// readNetwork.
NetworkKeys gatherNetwork(const json& v, const std::string& k) {
  if (!v.is_object()) throw BadKey("\"" + k + "\" must be an object");
  NetworkKeys n;
  for (const auto& [name, profile] : v.items()) {
    if (name.rfind("//", 0) == 0) continue;
    if (name == "every")
      n.every = profile;
    else
      n.perFormat.emplace_back(name, profile);
  }
  return n;
}

void readNetwork(const NetworkKeys& n, SimConfig& c) {
  // With "every" at fillRate 0.5 and "banner" at 0.9, this loop sets all formats to 0.5 and the
  // next one raises the banner to 0.9. Without a "network" key both groups are empty and the
  // defaults stay.
  if (n.every)
    for (auto& p : c.network) readProfile(*n.every, "network.every", p);
  for (const auto& [name, profile] : n.perFormat) {
    bool known = false;
    // The index serves as the AdFormat value and as the position in c.network, so the array must
    // stay in enum order.
    for (int f = 0; f < platform::ads::kAdFormatCount; ++f)
      if (name == platform::ads::adFormatName(static_cast<platform::ads::AdFormat>(f))) {
        readProfile(profile, "network." + name, c.network[f]);
        known = true;
      }
    if (!known)
      throw BadKey("unknown format \"network." + name +
                   "\"; use every, banner, interstitial, rewarded, rewarded_interstitial or app_open");
  }
}

// The player's and the offline periods' ranges, once every key is read.
void checkRanges(const SimConfig& c) {
  const PlayerModel& pl = c.player;
  // Each pair is compared after defaults and file have been combined: "menuSecondsMin": 30 without
  // a maximum fails against the default 20.
  checkRange(pl.menuSecondsMin, pl.menuSecondsMax, "player.menuSeconds");
  checkRange(pl.panelSecondsMin, pl.panelSecondsMax, "player.panelSeconds");
  checkRange(pl.pauseSecondsMin, pl.pauseSecondsMax, "player.pauseSeconds");
  checkRange(pl.backgroundSecondsMin, pl.backgroundSecondsMax, "player.backgroundSeconds");
  checkRange(pl.rewardedSecondsMin, pl.rewardedSecondsMax, "player.rewardedSeconds");
  checkRange(pl.closeSecondsMin, pl.closeSecondsMax, "player.closeSeconds");
  checkRange(pl.houseCloseSecondsMin, pl.houseCloseSecondsMax, "player.houseCloseSeconds");
  checkRange(pl.reactionSecondsMin, pl.reactionSecondsMax, "player.reactionSeconds");
  checkRange(c.offline.secondsMin, c.offline.secondsMax, "offline.seconds");
}

SimConfig read(const json& root) {
  // The setters below write straight into this object. It is returned only after all checks, so a
  // throw on the way discards the half-filled config.
  SimConfig c;
  NetworkKeys network;
  // The seed is limited to INT64_MAX because whole works in signed 64 bits, and the limit on
  // sessions keeps the cast to int lossless.
  readObject(
      root, "",
      {{"sessions",
        [&](const json& v, const std::string& k) { c.sessions = static_cast<int>(whole(v, k, 1, 100000000)); }},
       {"sessionMinutes", [&](const json& v, const std::string& k) { c.sessionMinutes = number(v, k, 0.1, 1440); }},
       {"seed",
        [&](const json& v, const std::string& k) { c.seed = static_cast<std::uint64_t>(whole(v, k, 0, INT64_MAX)); }},
       {"policy",
        [&](const json& v, const std::string& k) {
          // A value that is not text becomes an empty name, which matches no policy and ends in
          // the error below.
          auto p = policyFromName(v.is_string() ? v.get<std::string>() : "");
          if (!p) throw BadKey("\"" + k + "\" must be plugin, baseline or backoff");
          c.policy = *p;
        }},
       {"initLatencyMs", millis(c.initLatencyMs)},
       {"player", [&](const json& v, const std::string& k) { readPlayer(v, k, c.player); }},
       {"offline",
        [&](const json& v, const std::string& k) {
          readObject(v, k,
                     {{"periodsPerHour", perTime(c.offline.periodsPerHour)},
                      {"secondsMin", seconds(c.offline.secondsMin)},
                      {"secondsMax", seconds(c.offline.secondsMax)}});
        }},
       {"faults",
        [&](const json& v, const std::string& k) {
          readObject(v, k,
                     {{"rewardAfterCloseRate", rate(c.faults.rewardAfterCloseRate)},
                      {"duplicateCloseRate", rate(c.faults.duplicateCloseRate)}});
        }},
       {"network", [&](const json& v, const std::string& k) { network = gatherNetwork(v, k); }},
       {"days", [&](const json& v, const std::string& k) { readDays(v, k, c.days); }},
       {"plugin", [&](const json& v, const std::string& k) { c.plugin = readPlugin(v, k); }},
       {"levels", [&](const json& v, const std::string& k) { c.levels = readLevels(v, k); }}});
  // Has to follow readObject, since `network` is filled by one of its setters.
  readNetwork(network, c);
  checkRanges(c);
  return c;
}

}  // namespace

// These words appear in configJson and thereby in configHash, so renaming one changes the hash and
// makes older config files unreadable.
const char* policyName(Policy policy) {
  switch (policy) {
    case Policy::Plugin:
      return "plugin";
    case Policy::Baseline:
      return "baseline";
    case Policy::Backoff:
      return "backoff";
  }
  // Reached only for a value outside the enum.
  return "plugin";
}

// Searches through policyName, so reading and writing share one spelling. The match is exact,
// including case, and a new policy must be added to this list too.
std::optional<Policy> policyFromName(std::string_view name) {
  for (Policy p : {Policy::Plugin, Policy::Baseline, Policy::Backoff})
    if (name == policyName(p)) return p;
  return std::nullopt;
}

// `why` may be null, and it is left untouched on success.
std::optional<SimConfig> parseSimConfig(std::string_view text, std::string* why) {
  try {
    return read(json::parse(text));
  } catch (const json::exception& e) {
    if (why) *why = std::string("not valid JSON (") + e.what() + ")";
  } catch (const BadKey& e) {
    if (why) *why = e.what();
  }
  // Both handlers end here, after the reason has been stored.
  return std::nullopt;
}

std::optional<SimConfig> loadSimConfig(const std::filesystem::path& file, std::string* why) {
  // Binary mode hands the bytes to the parser without newline translation.
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    if (why) *why = file.string() + ": cannot be read";
    return std::nullopt;
  }
  // An empty file leaves an empty text, which the parser rejects, so it is reported as invalid
  // JSON and not as unreadable.
  std::ostringstream text;
  text << in.rdbuf();
  // The reason is collected separately so that the file name can be put in front of it.
  std::string reason;
  auto config = parseSimConfig(text.str(), &reason);
  if (!config && why) *why = file.string() + ": " + reason;
  return config;
}

// Writes values as they stand after defaults and file were combined, so two files that differ only
// in comments or in spelled-out defaults give the same text.
std::string configJson(const SimConfig& c) {
  const PlayerModel& p = c.player;
  json o;
  o["sessions"] = c.sessions;
  o["sessionMinutes"] = c.sessionMinutes;
  o["seed"] = c.seed;
  o["policy"] = policyName(c.policy);
  o["initLatencyMs"] = c.initLatencyMs;
  o["player"] = {{"menuSecondsMin", p.menuSecondsMin},
                 {"menuSecondsMax", p.menuSecondsMax},
                 {"panelSecondsMin", p.panelSecondsMin},
                 {"panelSecondsMax", p.panelSecondsMax},
                 {"levelSecondsScale", p.levelSecondsScale},
                 {"skipRate", p.skipRate},
                 {"retryRate", p.retryRate},
                 {"menuAfterWinRate", p.menuAfterWinRate},
                 {"pausesPerMinute", p.pausesPerMinute},
                 {"pauseSecondsMin", p.pauseSecondsMin},
                 {"pauseSecondsMax", p.pauseSecondsMax},
                 {"appSwitchesPerMinute", p.appSwitchesPerMinute},
                 {"backgroundSecondsMin", p.backgroundSecondsMin},
                 {"backgroundSecondsMax", p.backgroundSecondsMax},
                 {"rewardedWatchRate", p.rewardedWatchRate},
                 {"rewardedSecondsMin", p.rewardedSecondsMin},
                 {"rewardedSecondsMax", p.rewardedSecondsMax},
                 {"closeSecondsMin", p.closeSecondsMin},
                 {"closeSecondsMax", p.closeSecondsMax},
                 {"houseCloseSecondsMin", p.houseCloseSecondsMin},
                 {"houseCloseSecondsMax", p.houseCloseSecondsMax},
                 {"reactionSecondsMin", p.reactionSecondsMin},
                 {"reactionSecondsMax", p.reactionSecondsMax},
                 {"bannerClickRate", p.bannerClickRate},
                 {"cardTapRate", p.cardTapRate},
                 {"skipAtStart", p.skipAtStart}};
  o["offline"] = {{"periodsPerHour", c.offline.periodsPerHour},
                  {"secondsMin", c.offline.secondsMin},
                  {"secondsMax", c.offline.secondsMax}};
  o["faults"] = {{"rewardAfterCloseRate", c.faults.rewardAfterCloseRate},
                 {"duplicateCloseRate", c.faults.duplicateCloseRate}};
  json network = json::object();
  // Each format is written in full. "every" does not appear, because its values are already part
  // of the profiles.
  for (int f = 0; f < platform::ads::kAdFormatCount; ++f) {
    const platform::ads::FormatProfile& n = c.network[f];
    network[platform::ads::adFormatName(static_cast<platform::ads::AdFormat>(f))] = {
        {"fillRate", n.fillRate},
        {"latencyMinMs", n.latencyMinMs},
        {"latencyMaxMs", n.latencyMaxMs},
        {"latencySigma", n.latencySigma},
        {"latencyMedianMs", n.latencyMedianMs},
        {"showFailureRate", n.showFailureRate},
        {"paidMicrosMin", n.paidMicrosMin},
        {"paidMicrosMax", n.paidMicrosMax},
        {"paidSigma", n.paidSigma},
        {"paidMedianMicros", n.paidMedianMicros},
        {"currencyCode", n.currencyCode},
        {"precision", platform::ads::precisionTypeName(n.precision)},
        {"neverAnswerRate", n.neverAnswerRate},
        {"duplicateCallbackRate", n.duplicateCallbackRate}};
  }
  o["network"] = network;
  json levels = json::array();
  // No "level" is written, as the order of the list carries it.
  for (const LevelRow& row : c.levels) levels.push_back({{"winRate", row.winRate}, {"seconds", row.seconds}});
  o["levels"] = levels;
  // Parsed again so that it is nested as an object; readPlugin would refuse a string.
  if (!c.plugin.empty()) o["plugin"] = json::parse(c.plugin);
  // Left out when off, because reading a "days" object back would switch the model on.
  if (c.days.on)
    o["days"] = {{"daysMin", c.days.daysMin},
                 {"daysMax", c.days.daysMax},
                 {"sessionsPerDay", c.days.sessionsPerDay},
                 {"sessionMinutesMin", c.days.sessionMinutesMin},
                 {"sessionMinutesMax", c.days.sessionMinutesMax},
                 {"churn", {{"sessionEndPerAd", c.days.sessionEndPerAd}, {"quitPerAd", c.days.quitPerAd}}}};
  return o.dump();  // keys sorted: the same config always gives the same text
}

std::string configHash(const SimConfig& c) {
  // Goes through the text once more to get a tree from which keys can be removed.
  json o = json::parse(configJson(c));
  o.erase("sessions");                      // how many sessions and from which seed is part of the
  o.erase("seed");                          // provenance of its own: shards of one run share this hash
  std::uint64_t h = 0xcbf29ce484222325ull;  // FNV-1a, 64 bits
  // Unsigned bytes matter: a signed char of 0x80 or above would be sign-extended and flip the
  // upper bits of the hash.
  for (unsigned char ch : o.dump()) {
    h ^= ch;
    // Overflow is intended and well defined for unsigned numbers: the product is taken modulo
    // 2^64.
    h *= 0x100000001b3ull;
  }
  // Sixteen digits and the terminating zero. The format pads with zeros, so small hashes have the
  // same length.
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
  return text;
}

std::filesystem::path defaultSimConfigPath() { return std::filesystem::path(assetsDir()) / "sim" / "defaults.json"; }

}  // namespace app::sim
