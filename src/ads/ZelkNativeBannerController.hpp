#pragma once
// ZelkNativeBannerController: the medium-rectangle ("native") banner. As
// ZelkBannerController, with these differences: every request tests the
// internet (online: the failure count goes back to 0; offline: cancelled as a
// load failure, whatever the count); a request while the native banner shows
// is refused without asking the adapter; failures destroy the view for good, as
// the banner's do (a failed view kept for re-showing would never load again); its closed event leaves the
// showing flag alone. Main thread, nothing posted.
#include "ads/ZelkAd.hpp"
#include "platform/adnet/types.hpp"

namespace ZelkPlugin {

class ZelkNativeBannerController : public engine::Behaviour<ZelkNativeBannerController, ZelkAd> {
 public:
  ZelkNativeBannerController() { delayBetweenRequestingAd = 2.0f; }
  ZelkNativeBannerController(const ZelkNativeBannerController& other) = default;

  bool isNativeBannerShowing = false;  // a loaded native banner view is up
  bool shuoldSkipDestroyCall = false;  // as for the banner
  platform::ads::AdPosition nativeBannerPosition = platform::ads::AdPosition::BottomLeft;  // editor

  void requestAd() override;
  void showAd() override;
  void destoryAd() override;
  bool isAdLoaded() override;  // the adapter holds a native banner view
  void OnAdLoadedEvent(AdSender sender, const AdEventArgs& args) override;
  void OnAdFailedToLoadEvent(AdSender sender, const AdEventArgs& args) override;
  void OnAdOpeningEvent(AdSender sender, const AdEventArgs& args) override;
  void OnAdClosedEvent(AdSender sender, const AdEventArgs& args) override;
  void OnAdFailedToShowEvent(AdSender sender, const AdEventArgs& args) override;
  void OnAdDestroyEvent(AdSender sender, const AdEventArgs& args) override;
  void OnUserEarnedReward(AdSender sender, const AdEventArgs& args) override;
};

}  // namespace ZelkPlugin
