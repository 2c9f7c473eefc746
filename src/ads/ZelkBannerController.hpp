#pragma once
// ZelkBannerController: the standard banner. Nothing is posted: every
// operation and handler acts at once, on the main thread (the adapter
// delivers banner events there). No automatic retry: after a failure the
// house banner stands in until the banner is asked for again.
//
// View states: none; loading (in progress, no view yet); up
// (isBannerShowing); hidden-and-held (a non-forced destroy under the
// adapter's HIDEBANNER setting); re-shown (a held view made visible again:
// in progress stays set, showing stays clear until the next destroy).
#include "ads/ZelkAd.hpp"
#include "platform/adnet/types.hpp"

namespace ZelkPlugin {

class ZelkBannerController : public engine::Behaviour<ZelkBannerController, ZelkAd> {
 public:
  ZelkBannerController() { delayBetweenRequestingAd = 2.0f; }
  ZelkBannerController(const ZelkBannerController& other) = default;

  bool isBannerShowing = false;        // a loaded banner view is up (the house banner leaves when this turns true)
  bool shuoldSkipDestroyCall = false;  // set by the facade before it hides the banner for a full-screen ad
  platform::ads::AdPosition bannerPosition = platform::ads::AdPosition::Top;  // editor

  void requestAd() override;
  void showAd() override;
  void destoryAd() override;   // an ordinary hide also cancels a pending revival
  bool isAdLoaded() override;  // the adapter holds a banner view
  void OnAdLoadedEvent(AdSender sender, const AdEventArgs& args) override;
  void OnAdFailedToLoadEvent(AdSender sender, const AdEventArgs& args) override;
  void OnAdOpeningEvent(AdSender sender, const AdEventArgs& args) override;
  void OnAdClosedEvent(AdSender sender, const AdEventArgs& args) override;
  void OnAdFailedToShowEvent(AdSender sender, const AdEventArgs& args) override;
  void OnAdDestroyEvent(AdSender sender, const AdEventArgs& args) override;
  void OnUserEarnedReward(AdSender sender, const AdEventArgs& args) override;

 private:
  // True while the adapter is asked for a new view: its forced destroy of the
  // old view answers with OnAdDestroyEvent, which must not end the request
  // that is starting.
  bool requestingView_ = false;
};

}  // namespace ZelkPlugin
