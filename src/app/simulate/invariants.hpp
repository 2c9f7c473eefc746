#pragma once
// The invariants of one simulated session, checked as it runs, and the
// figures they are counted from (internal to the simulator).
//
// From the network's notes (what it was asked and what it delivered) and
// from what is on the screen, it keeps each ad object's story and each game
// request's answer, and reports as violations:
//   - a reward paid twice, or earned and never paid (lost); more rewards paid
//     in a session than earned;
//   - a full-screen ad (network or house) shown while another is on screen;
//   - network-paid revenue per format not equal, to the micro, to what the
//     plugin accounted (its "paid_ad_impressions_new" events plus the stored
//     "tROAS" totals);
//   - an ad object raising an event after it was destroyed;
//   - live ad objects growing (more than the adapter's slots can hold), or
//     ad objects dropped without destroy.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/simulate/session_state.hpp"
#include "engine/component.hpp"

namespace app::sim {

class Invariants {
 public:
  struct Request {
    RequestKind kind;
    double atSeconds;
    bool shown = false;
    bool late = false;  // answered after kAttributionSeconds: counted as answered by nothing
    bool earned = false;
    // What stood in the way at the request, for the ones nothing answered.
    bool offline = false, gate = false, skipFlag = false, showFailed = false;
    std::shared_ptr<int> paid = std::make_shared<int>(0);
    std::shared_ptr<int> cancels = std::make_shared<int>(0);
  };
  // A full-screen house ad seen on the screen, and when the player closes it.
  struct HouseSeen {
    std::weak_ptr<engine::Component> screen;
    int request = -1;
    double clickAt = kNever;
  };

  explicit Invariants(SessionState& s) : s_(s) {}

  void note(const platform::ads::NetworkNote& n);  // one note of the network, as it happened
  void observeScene();                             // after each frame: house ads, banners, the loading screen
  int openRequest(RequestKind kind);               // the game asks for a full-screen ad; its index
  Request& request(int i) { return requests_[static_cast<size_t>(i)]; }
  std::vector<HouseSeen>& houses() { return houses_; }
  bool busy() const;  // a full-screen ad of ours, or the loading screen, is up
  void endSession();  // banners' time on screen ends with the session
  void account();     // rewards and revenue, checked at the end

 private:
  struct AdInfo {
    std::optional<AdKey> key;
    platform::ads::AdFormat format = platform::ads::AdFormat::Banner;
    bool destroyed = false;
    bool fullScreenUp = false;
    double bannerSince = -1;
    std::int64_t loadAtMs = -1;  // the load in progress, on the network's clock
    int request = -1;            // the request its show answered
  };

  void bannerOff(AdInfo& ad, double at);
  std::string whatIsUp() const;
  void fullScreenOn(AdInfo& ad, double at);
  int attribute(ShownBy by, double at);
  void markShowFailed(ShownBy by);
  int liveHouses() const;
  void accountRevenue();

  static constexpr int kMaxLiveAds = 9;  // seven slots, a replaced object still on screen, one being replaced

  SessionState& s_;
  std::map<platform::ads::AdId, AdInfo> ads_;
  std::vector<Request> requests_;
  std::vector<HouseSeen> houses_;
  size_t houseBanners_ = 0;
  bool loadingUp_ = false;
  int fullScreenUp_ = 0;
  int live_ = 0;
};

}  // namespace app::sim
