#pragma once
// The integrations --compare holds against the plugin as it is.
//
// BaselineIntegration: what a game without the plugin would do: one rewarded
// ad for the skip and one interstitial at a level's end, each loaded at the
// start and again after it was shown; a failed load is not retried until the
// next request finds nothing to show (which loads again). No fallback, no
// house ads, no banners, no app-open ads. Network events are posted to the
// main thread, as the plugin does.
//
// BackoffPolicy: the plugin's chain, with its re-requests spaced 2^min(6,n)
// seconds after the n-th failure in a row of a format (instead of a flat 2 s),
// and no failure limit: where the plugin stops re-requesting after five
// failures, this keeps going at the backed-off pace.
//
// Main thread, except the network callbacks (which only post).
#include <array>
#include <functional>
#include <memory>
#include <string>

#include "ads/AdController.hpp"
#include "engine/engine.hpp"
#include "platform/adnet/fullscreen_ad.hpp"
#include "platform/adnet/network.hpp"

namespace app::sim {

class BaselineIntegration {
 public:
  BaselineIntegration(engine::Engine& engine, platform::ads::Network& network, std::string rewardedUnit,
                      std::string interstitialUnit);
  ~BaselineIntegration();  // destroys its ad objects

  void showRewarded(std::function<void()> reward, std::function<void()> cancel);  // the skip
  void showInterstitial();                                                        // a level's end
  void onForeground() {}                                                          // no app-open ads

 private:
  struct Slot;
  void load(Slot& slot);
  void show(Slot& slot);
  std::shared_ptr<Slot> rewarded_, interstitial_;
  engine::Engine& engine_;
  platform::ads::Network& network_;
};

class BackoffPolicy {
 public:
  explicit BackoffPolicy(ZelkPlugin::AdController& facade);
  void beforeFrame();           // sets each format's re-request delay from its failures in a row
  bool act(double nowSeconds);  // re-requests a format the plugin stopped retrying, when its time came
  double nextDue() const;       // when act has something to do (infinity: nothing)

 private:
  struct Format {
    ZelkPlugin::ZelkAd* controller = nullptr;
    int lastCount = 0;
    int inARow = 0;
    double retryAt = 0;  // infinity when none planned
  };
  std::array<Format, 5> formats_{};
  double now_ = 0;
};

}  // namespace app::sim
