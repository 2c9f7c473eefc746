/*
 * Follows one simulated session and checks what the network did against what the game showed, paid
 * out and accounted. note receives the network's calls and signals, observeScene looks for house
 * ads and the loading screen, and openRequest records each moment at which the game wants an ad.
 * attribute ties a shown ad to a waiting request, and the tie decides whose reward counts as
 * earned. endSession closes the banner times still running. account then settles requests, rewards
 * and revenue; it adds to the figures, so it belongs after the last event and runs once.
 */
#include "app/simulate/invariants.hpp"

#include <algorithm>

#include "ads/house/ZelkLocalBannerController.hpp"
#include "ads/house/ZelkLocalFullScreenAdController.hpp"
#include "ads/house/ZelkLocalNativeBannerController.hpp"
#include "analytics/RevenueDecimal.hpp"
#include "engine/prefs.hpp"
#include "shared/PrefsKeys.hpp"
#include "shared/StoredText.hpp"

namespace app::sim {

using platform::ads::AdEvent;
using platform::ads::AdFormat;
using platform::ads::NetworkNote;

namespace {

// The chain each kind of request falls down, first format first.
const std::vector<ShownBy>& chainOf(RequestKind kind) {
  // The position in a chain is the fallback depth added up in attribute: for a skip, Rewarded is 0
  // and House is 4.
  static const std::vector<ShownBy> skip = {ShownBy::Rewarded, ShownBy::RewardedInterstitial, ShownBy::Interstitial,
                                            ShownBy::Static, ShownBy::House};
  static const std::vector<ShownBy> levelEnd = {ShownBy::Interstitial, ShownBy::Static, ShownBy::House};
  static const std::vector<ShownBy> appOpen = {ShownBy::AppOpen};
  switch (kind) {
    case RequestKind::Skip:
      return skip;
    case RequestKind::LevelEnd:
      return levelEnd;
    case RequestKind::AppOpen:
      return appOpen;
  }
  return skip;
}

// Keys that answer no request, such as Native, give none, and callers then skip the attribution.
std::optional<ShownBy> shownByOf(AdKey key) {
  switch (key) {
    case AdKey::Rewarded:
      return ShownBy::Rewarded;
    case AdKey::RewardedInterstitial:
      return ShownBy::RewardedInterstitial;
    case AdKey::Interstitial:
      return ShownBy::Interstitial;
    case AdKey::Static:
      return ShownBy::Static;
    case AdKey::AppOpen:
      return ShownBy::AppOpen;
    default:
      return std::nullopt;
  }
}

}  // namespace

std::optional<AdKey> keyOfUnit(const std::string& unit) {
  // The index doubles as the AdKey value, so kUnits must be in the order of that enum.
  for (int i = 0; i < kAdKeys; ++i)
    if (kUnits[i] == unit) return static_cast<AdKey>(i);
  return std::nullopt;
}

// ---- what the network did -------------------------------------------------------

void Invariants::note(const NetworkNote& n) {
  // Creates the entry on the first note about an ad; later notes with the same id find its state
  // again.
  AdInfo& ad = ads_[n.adId];
  if (!ad.key) {
    ad.key = keyOfUnit(n.unitId);
    ad.format = n.format;
  }
  const double at = static_cast<double>(n.atMs) / 1000.0;
  // Stays null for a unit that belongs to no key. Such an ad still counts among the live objects
  // but has no figures of its own.
  FormatFigures* f = ad.key ? &s_.figures.formats[static_cast<int>(*ad.key)] : nullptr;
  const bool fullScreen = n.format != AdFormat::Banner;
  if (n.kind == NetworkNote::Kind::Call) {
    // A refused call changed nothing in the network, so it must not move the counters either.
    if (!n.accepted) return;
    switch (n.call) {
      case platform::ads::AdCallKind::Create:
        ++live_;
        s_.figures.maxLiveAds = std::max<std::int64_t>(s_.figures.maxLiveAds, live_);
        if (live_ > kMaxLiveAds)
          s_.violation("live ad objects grew to " + std::to_string(live_) + " (the adapter holds at most " +
                       std::to_string(kMaxLiveAds) + ")");
        break;
      case platform::ads::AdCallKind::Destroy:
        --live_;
        ad.destroyed = true;
        break;
      case platform::ads::AdCallKind::Load:
        if (f) ++f->requests;
        // Kept until the answer arrives, to measure how long the load took.
        ad.loadAtMs = n.atMs;
        break;
      default:
        break;
    }
    return;
  }
  if (n.kind == NetworkNote::Kind::Withdrawn) {
    bannerOff(ad, at);
    return;
  }
  if (!n.accepted) return;  // the object refused it (destroyed, stale): nothing reached the plugin
  // Signals of a destroyed object are a violation only if they got past the object, which is why
  // refused ones have already returned.
  if (n.destroyedBefore)
    s_.violation(std::string(adEventName(n.signal.event)) + " raised by " + adFormatName(n.format) + "#" +
                 std::to_string(n.adId) + " after its destroy");
  if (!f) return;
  // Only the first answer to a load is timed. Resetting the start to -1 keeps a repeated callback
  // out of the latency figures.
  if ((n.signal.event == AdEvent::Loaded || n.signal.event == AdEvent::FailedToLoad) && ad.loadAtMs >= 0) {
    f->loadMs.add(std::max<std::int64_t>(0, n.atMs - ad.loadAtMs));
    ad.loadAtMs = -1;
  }
  switch (n.signal.event) {
    case AdEvent::Loaded:
      ++f->fills;
      break;
    case AdEvent::FailedToLoad:
      ++f->noFills;
      // A callback-loaded format hands out no object on a failure: the network drops it.
      if (n.format == AdFormat::RewardedInterstitial || n.format == AdFormat::AppOpen) --live_;
      break;
    case AdEvent::FailedToShow:
      ++f->showFailures;
      // The key is known here, because a null `f` has already returned.
      if (auto by = shownByOf(*ad.key)) markShowFailed(*by);
      break;
    case AdEvent::Paid:
      f->paidMicros += n.signal.value.valueMicros;
      ++f->impressions;
      // The request is set when the ad opens, so the payment is credited to the request that the
      // ad answered.
      if (fullScreen && ad.request >= 0) {
        RequestFigures& rf = s_.figures.requests[static_cast<int>(requests_[ad.request].kind)];
        ++rf.impressions;
        rf.paidMicros += n.signal.value.valueMicros;
      }
      if (!fullScreen) {
        // The pause panel wins when both it and the menu are active. With neither active, the
        // impression counts for the format but for no placement.
        const bool paused = s_.pause && s_.pause->activeSelf();
        if (paused || (s_.menu && s_.menu->activeSelf())) {
          PlacementFigures& p =
              s_.figures.placements[static_cast<int>(paused ? BannerPlacement::Pause : BannerPlacement::Menus)];
          ++p.impressions;
          p.paidMicros += n.signal.value.valueMicros;
        }
        ++f->shows;  // a banner pays once per time on screen
        // Time on screen starts at the payment, and only if no start is running. bannerOff ends
        // it.
        if (ad.bannerSince < 0 && s_.now() < s_.sessionEnd) ad.bannerSince = at;
      }
      break;
    case AdEvent::Opening:
      if (!fullScreen) break;  // a tapped banner
      ++f->shows;
      fullScreenOn(ad, at);
      break;
    case AdEvent::Closed:
      if (!fullScreen) break;
      // The flag makes a close delivered twice lower the counter only once.
      if (ad.fullScreenUp) {
        ad.fullScreenUp = false;
        --fullScreenUp_;
      }
      if (ad.request >= 0 && requests_[ad.request].kind == RequestKind::Skip &&
          (*ad.key == AdKey::Interstitial || *ad.key == AdKey::Static))
        requests_[ad.request].earned = true;  // a fallback watched for a reward pays on its close
      break;
    case AdEvent::Reward:
      // For the rewarded formats it is the reward signal that earns the skip, whether it comes
      // before or after the close.
      if (ad.request >= 0 && requests_[ad.request].kind == RequestKind::Skip) requests_[ad.request].earned = true;
      break;
    default:
      break;
  }
}

void Invariants::bannerOff(AdInfo& ad, double at) {
  // A banner without a running start is ignored, so this may be called again for the same one.
  if (ad.bannerSince < 0 || !ad.key) return;
  // Time after the session's end does not count: on screen from 50 s, withdrawn at 70 s, with the
  // end at 60 s, gives 10 s.
  const auto ms = toMs(std::min(at, s_.sessionEnd) - ad.bannerSince);
  (*ad.key == AdKey::Native ? s_.figures.nativeBannerMs : s_.figures.bannerMs) += std::max<std::int64_t>(ms, 0);
  ad.bannerSince = -1;
}

// Lists what already covers the screen, for the text of a violation.
std::string Invariants::whatIsUp() const {
  std::string up;
  for (auto& [id, a] : ads_)
    if (a.fullScreenUp && a.key) up += std::string(up.empty() ? "" : ", ") + adKeyName(*a.key);
  for (auto& h : houses_)
    if (!h.screen.expired()) up += std::string(up.empty() ? "" : ", ") + "house ad";
  return up;
}

void Invariants::fullScreenOn(AdInfo& ad, double at) {
  // Tested before this ad is marked as up, otherwise it would be found to overlap itself.
  if (fullScreenUp_ > 0 || liveHouses() > 0)
    s_.violation(std::string(adKeyName(*ad.key)) + " shown over " + whatIsUp());
  ad.fullScreenUp = true;
  ++fullScreenUp_;
  ++s_.figures.fullScreenShows;
  if (auto by = shownByOf(*ad.key)) ad.request = attribute(*by, at);
}

// The newest request still waiting whose chain holds `by`. An answer more
// than kAttributionSeconds late counts as none in the figures, but stays
// tied to its request: a reward its close pays is still an earned one.
int Invariants::attribute(ShownBy by, double at) {
  for (int i = static_cast<int>(requests_.size()) - 1; i >= 0; --i) {
    Request& r = requests_[i];
    // Skips requests already answered and those made after the ad came up.
    if (r.shown || at < r.atSeconds) continue;
    const auto& chain = chainOf(r.kind);
    auto it = std::find(chain.begin(), chain.end(), by);
    if (it == chain.end()) continue;
    // Set even for a late answer, so that no second ad can be tied to the same request.
    r.shown = true;
    if (at - r.atSeconds > kAttributionSeconds) {
      r.late = true;
      s_.trace(std::string("late answer to the ") + requestKindName(r.kind) + " at " + secondsText(r.atSeconds));
      return i;
    }
    RequestFigures& rf = s_.figures.requests[static_cast<int>(r.kind)];
    ++rf.shownBy[static_cast<int>(by)];
    // The distance from the front of the chain: a Static ad adds 3 for a skip but 1 for a level
    // end.
    rf.depthSum += it - chain.begin();
    rf.toShowMs.add(std::max<std::int64_t>(0, toMs(at - r.atSeconds)));
    return i;
  }
  return -1;
}

// A show that failed stands in the way of the newest request still waiting for its format.
void Invariants::markShowFailed(ShownBy by) {
  // Leaves `shown` alone: a later format in the chain may still answer, and the failure matters
  // only if none does.
  for (int i = static_cast<int>(requests_.size()) - 1; i >= 0; --i) {
    Request& r = requests_[i];
    const auto& chain = chainOf(r.kind);
    if (r.shown || std::find(chain.begin(), chain.end(), by) == chain.end()) continue;
    r.showFailed = true;
    return;
  }
}

int Invariants::openRequest(RequestKind kind) {
  // The circumstances are stored now, because by the time account looks for a reason they may have
  // changed.
  Request r{kind, s_.clockSeconds()};
  r.offline = s_.sim->offline();
  r.gate = busy();
  r.skipFlag = kind == RequestKind::AppOpen && s_.facade && s_.facade->shouldSkipOpenAd;
  requests_.push_back(r);
  ++s_.figures.requests[static_cast<int>(kind)].count;
  s_.trace(std::string("request: ") + requestKindName(kind));
  // Returns an index and not a reference, since requests_ may move its elements as it grows.
  return static_cast<int>(requests_.size()) - 1;
}

// ---- what is on the screen ------------------------------------------------------

int Invariants::liveHouses() const {
  int n = 0;
  // Counts by whether the object still exists. One that is destroyed but still held elsewhere
  // counts until observeScene removes it.
  for (auto& h : houses_) n += !h.screen.expired();
  return n;
}

// loadingUp_ is as recent as the last observeScene, so the answer depends on that being called
// regularly.
bool Invariants::busy() const { return fullScreenUp_ > 0 || liveHouses() > 0 || loadingUp_; }

// House ads live under the ad root (the format controllers put them there)
// and the facade holds the loading screen: looking there alone keeps the
// check per frame cheap.
void Invariants::observeScene() {
  // The facade creates the one loading screen (a new one replaces the last).
  engine::GameObject* loading = s_.facade ? s_.facade->loadingUiHolder() : nullptr;
  loadingUp_ = loading && !loading->isDestroyed() && loading->activeInHierarchy();
  size_t banners = 0;
  std::vector<ZelkPlugin::ZelkLocalFullScreenAdController*> screens;
  if (s_.facade)
    for (engine::GameObject* child : s_.facade->gameObject().children()) {
      if (child->isDestroyed() || !child->activeInHierarchy()) continue;
      if (auto* screen = child->getComponent<ZelkPlugin::ZelkLocalFullScreenAdController>())
        screens.push_back(screen);
      else if (child->getComponent<ZelkPlugin::ZelkLocalBannerController>() ||
               child->getComponent<ZelkPlugin::ZelkLocalNativeBannerController>())
        ++banners;
    }
  // A screen is counted once, in the first look that finds it; later looks recognise it by its
  // pointer.
  for (auto* screen : screens) {
    auto self = screen->weak_from_this();
    bool known = false;
    for (auto& h : houses_) known = known || h.screen.lock().get() == screen;
    if (known) continue;
    // Comes before the new screen joins houses_, so that it is not reported as lying over itself.
    if (fullScreenUp_ > 0 || liveHouses() > 0) s_.violation("house ad shown over " + whatIsUp());
    HouseSeen seen{self, attribute(ShownBy::House, s_.clockSeconds())};
    houses_.push_back(seen);
    ++s_.figures.fullScreenShows;
    s_.trace("house ad on screen");
  }
  // Runs over the known screens and not the children, because a closed house ad may no longer be
  // among them.
  for (auto it = houses_.begin(); it != houses_.end();) {
    auto screen = it->screen.lock();
    if (!screen || screen->isDestroyed()) {
      // The disappearance of a house ad stands for its close, which earns the skip it answered.
      if (it->request >= 0 && requests_[it->request].kind == RequestKind::Skip) requests_[it->request].earned = true;
      s_.trace("house ad gone");
      it = houses_.erase(it);
      continue;
    }
    ++it;
  }
  // Only a rise counts as new shows: going from 1 to 2 adds one, going back to 1 adds none.
  if (banners > houseBanners_) s_.figures.houseBannerShows += static_cast<std::int64_t>(banners - houseBanners_);
  houseBanners_ = banners;
}

void Invariants::endSession() {
  // Banners still on screen get their time up to the end. Their start is cleared, so a later
  // withdrawal adds nothing.
  for (auto& [id, ad] : ads_) bannerOff(ad, s_.sessionEnd);
}

// ---- at the end: rewards and revenue, checked ------------------------------------

void Invariants::account() {
  SessionFigures& fig = s_.figures;
  // The figures are running totals, so the values from before are kept and only this call's share
  // is compared below.
  struct {
    std::int64_t paid, earned;
  } before{fig.rewardsPaid, fig.rewardsEarned};
  std::string unearned;
  for (auto& r : requests_) {
    if (!r.shown || r.late) {
      RequestFigures& rf = fig.requests[static_cast<int>(r.kind)];
      ++rf.shownBy[static_cast<int>(ShownBy::Nothing)];
      // The first reason that applies wins: a request made offline while another ad was up counts
      // as OneAtATime, not Offline.
      const Nothing why = r.late         ? Nothing::TimedOut
                          : r.skipFlag   ? Nothing::SkipFlag
                          : r.gate       ? Nothing::OneAtATime
                          : r.offline    ? Nothing::Offline
                          : r.showFailed ? Nothing::ShowFailed
                                         : Nothing::NotLoaded;
      ++rf.nothingWhy[static_cast<int>(why)];
    }
    // Only skips carry a reward; the other kinds are finished here.
    if (r.kind != RequestKind::Skip) continue;
    fig.rewardsEarned += r.earned;
    // Capped at 1, so a double payment is reported below without inflating the number of rewards
    // paid.
    fig.rewardsPaid += std::min(*r.paid, 1);
    fig.cancels += *r.cancels;
    const std::string when = " for the rewarded skip at " + secondsText(r.atSeconds);
    if (*r.paid > 1) {
      ++fig.rewardsPaidTwice;
      s_.violation("reward paid " + std::to_string(*r.paid) + " times" + when);
    }
    if (r.earned && *r.paid == 0) {
      ++fig.rewardsLost;
      s_.violation("reward earned and never paid" + when);
    }
    if (*r.paid > 0 && !r.earned) unearned += (unearned.empty() ? "" : ", ") + secondsText(r.atSeconds);
  }
  // Every paid skip was earned: watched to its reward, or a fallback or house ad closed.
  const std::int64_t paid = fig.rewardsPaid - before.paid, earned = fig.rewardsEarned - before.earned;
  // `unearned` lists the skips that were paid without being earned, so the message points at the
  // moments to replay.
  if (paid > earned)
    s_.violation("rewards paid " + std::to_string(paid) + " > earned " + std::to_string(earned) +
                 " (paid, never earned: the rewarded skips at " + unearned + ")");
  if (s_.config.policy == Policy::Baseline) {
    for (auto& f : fig.formats) f.accountedMicros = f.paidMicros;  // no revenue accounting to check
  } else {
    accountRevenue();
  }
  if (s_.network->leakedAdCount() > 0)
    s_.violation(std::to_string(s_.network->leakedAdCount()) + " ad objects dropped without destroy");
}

// Revenue can be in two places at the end: already sent in logged events, or still stored in the
// prefs. The two together must equal what the network paid.
void Invariants::accountRevenue() {
  for (const auto& e : s_.eventLog->events()) {
    if (e.name != "paid_ad_impressions_new") continue;
    double value = 0;
    std::string adapter;
    for (const auto& p : e.parameters) {
      // The type is tested before the value is taken, as std::get throws on a variant holding
      // another type.
      if (p.name == "value" && std::holds_alternative<double>(p.value)) value = std::get<double>(p.value);
      if (p.name == "network" && std::holds_alternative<std::string>(p.value)) adapter = std::get<std::string>(p.value);
    }
    for (int i = 0; i < kAdKeys; ++i)
      if (adapter == adapterNameOf(static_cast<AdKey>(i)))
        s_.figures.formats[i].accountedMicros += std::llround(value * 1e6);
  }
  for (int i = 0; i < kAdKeys; ++i) {
    const std::string key = prefs_keys::revenueKey(adKeyName(static_cast<AdKey>(i)));
    // A key never written gives the default text, which is then parsed like a stored amount.
    const std::string text = s_.engine->prefs().getString(key, std::string(prefs_keys::kRevenueDefault));
    if (auto stored = StoredText::read<ZelkPlugin::RevenueDecimal>(
            s_.engine->prefs(), key, text,
            [](const engine::Culture& c, std::string_view t) { return ZelkPlugin::RevenueDecimal::parse(t, c); }))
      s_.figures.formats[i].accountedMicros += std::llround(stored->toDouble() * 1e6);
    else
      s_.violation("stored revenue \"" + text + "\" under " + key + " is not a number");
    const FormatFigures& f = s_.figures.formats[i];
    // Both sides are whole micros, so the comparison is exact and needs no tolerance.
    if (f.paidMicros != f.accountedMicros)
      s_.violation(std::string("revenue of ") + adKeyName(static_cast<AdKey>(i)) + ": the network paid " +
                   std::to_string(f.paidMicros) + " micros, the plugin accounted " + std::to_string(f.accountedMicros));
  }
}

}  // namespace app::sim
