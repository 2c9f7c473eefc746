/*
 * Keeps at most one pending reminder in memory and mirrors it to a JSON file. The constructor
 * reads the file back, schedule() replaces the reminder and writes it out, and takeDue() hands it
 * over and clears both copies through cancelAll(). File failures are logged rather than returned,
 * and an empty path skips the file steps.
 */
#include "platform/local_notifications.hpp"

#include <algorithm>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <system_error>

#include "engine/log.hpp"
#include "platform/file_io.hpp"

namespace platform {

namespace {

using Json = nlohmann::ordered_json;

constexpr size_t kMaxFileBytes = 1u << 20;  // a reminder is a few hundred bytes

std::optional<engine::DateTime> parseIso(const std::string& s) {
  engine::DateTime t;
  char extra = 0;
  // The trailing %c catches leftover text: "2024-05-01T10:00:00" converts six fields and passes,
  // while the same text with a "Z" after it converts seven and is refused. sscanf checks no
  // calendar ranges, so isValid() has to.
  if (std::sscanf(s.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%c", &t.year, &t.month, &t.day, &t.hour, &t.minute, &t.second,
                  &extra) != 6 ||
      !t.isValid())
    return std::nullopt;
  return t;
}

}  // namespace

LocalNotifications::LocalNotifications(std::filesystem::path file) : path_(std::move(file)) { load(); }

void LocalNotifications::cancelAll() {
  pending_.reset();
  if (path_.empty()) return;
  // With an error_code the removal reports failure without throwing, and a file that is already
  // gone is no error, so cancelling twice stays silent.
  std::error_code ec;
  std::filesystem::remove(path_, ec);
  if (ec) engine::log().warning("Notifications: cannot remove '" + path_.string() + "': " + ec.message());
}

void LocalNotifications::schedule(int64_t timeSpanSeconds, std::string title, std::string text, std::string largeIcon,
                                  std::string smallIcon, Colour smallIconColour) {
  const engine::DateTime now = engine::LocalClock::now();
  // One clock reading serves both times, so they differ by exactly the span. A span of -5 is
  // clamped to 0, which makes fireAt equal to scheduledAt.
  pending_ = Notification{std::move(title),
                          std::move(text),
                          std::move(largeIcon),
                          std::move(smallIcon),
                          smallIconColour,
                          now,
                          now.addSeconds(std::max<int64_t>(timeSpanSeconds, 0))};
  save();
}

std::optional<Notification> LocalNotifications::takeDue(const engine::DateTime& now) {
  if (!due(now)) return std::nullopt;
  // A moved-from optional still holds a value, so it is the reset in cancelAll() that empties
  // pending_.
  auto delivered = std::move(pending_);
  cancelAll();
  return delivered;
}

void LocalNotifications::save() const {
  if (path_.empty() || !pending_) return;
  const Notification& n = *pending_;
  Json j;
  j["title"] = n.title;
  j["text"] = n.text;
  j["largeIcon"] = n.largeIcon;
  j["smallIcon"] = n.smallIcon;
  j["smallIconColour"] = {n.smallIconColour.r, n.smallIconColour.g, n.smallIconColour.b, n.smallIconColour.a};
  j["scheduledAt"] = n.scheduledAt.toIsoString();
  j["fireAt"] = n.fireAt.toIsoString();

  std::string why;
  // The replace handler turns invalid UTF-8 into the replacement character; the default one would
  // throw out of dump().
  if (!replaceFileAtomically(path_, j.dump(2, ' ', false, Json::error_handler_t::replace) + "\n", &why))
    engine::log().error("Notifications: " + why +
                        "; the reminder is kept in memory only. Check that the data folder is writable.");
}

void LocalNotifications::load() {
  if (path_.empty()) return;
  std::error_code ec;
  // symlink_status examines the entry itself, so a dangling link counts as present and reaches the
  // refusal below instead of passing for no reminder.
  if (!std::filesystem::exists(std::filesystem::symlink_status(path_, ec))) return;  // nothing pending
  std::string why;
  const auto source = readTextFile(path_, &why, kMaxFileBytes, engine::Links::Refuse);  // ours: no link followed
  if (!source) {
    engine::log().warning("Notifications: " + why + "; no reminder is pending (the next schedule replaces it).");
    return;
  }
  // With exceptions off, malformed text yields a discarded value. It is not an object, so each
  // lookup below comes back empty and the check further down rejects the file.
  const Json j = Json::parse(*source, nullptr, false);
  const auto text = [&](const char* key) -> std::optional<std::string> {
    auto it = j.is_object() ? j.find(key) : j.end();
    if (it == j.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
  };
  const auto title = text("title"), body = text("text"), large = text("largeIcon"), small = text("smallIcon");
  const auto scheduled = text("scheduledAt"), fire = text("fireAt");
  const auto scheduledAt = scheduled ? parseIso(*scheduled) : std::nullopt;
  const auto fireAt = fire ? parseIso(*fire) : std::nullopt;
  // contains() has to come first, because operator[] on a const object requires the key to exist.
  const Json* colour = j.is_object() && j.contains("smallIconColour") ? &j["smallIconColour"] : nullptr;
  const bool colourOk = colour && colour->is_array() && colour->size() == 4 &&
                        std::all_of(colour->begin(), colour->end(), [](const Json& c) { return c.is_number(); });
  // All or nothing: one missing or mistyped field drops the whole reminder, so pending_ is never
  // partly filled.
  if (!title || !body || !large || !small || !scheduledAt || !fireAt || !colourOk) {
    engine::log().warning("Notifications: '" + path_.string() +
                          "' is not a reminder this game wrote; ignoring it (the next schedule replaces it).");
    return;
  }
  pending_ = Notification{*title,
                          *body,
                          *large,
                          *small,
                          Colour{(*colour)[0].get<float>(), (*colour)[1].get<float>(), (*colour)[2].get<float>(),
                                 (*colour)[3].get<float>()},
                          *scheduledAt,
                          *fireAt};
}

}  // namespace platform
