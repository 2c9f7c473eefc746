#pragma once
// ZelkOpenController: the app-open ad, shown when the player comes back to
// the game, with one ad kept loaded for that moment. It sits on the
// adapter's own scene object, which subscribes OnAppStateChanged to the
// network's foreground/background notifications at start-up.
//
// No failure limit, no internet test, no house ad: failures are never
// counted, so the delayed re-request is always allowed. The facade's
// shouldSkipOpenAd suppresses exactly one return (or one showAd), whichever
// comes first, and is cleared by it. A show (a return or the facade's call)
// while a full-screen ad of ours is up or about to be shows nothing and logs
// "Open AD SHOW CALL IGNORED: A FULL SCREEN AD IS ALREADY ON SCREEN"; the held
// ad stays for the next return.
//
// Posting: all operations but isAdLoaded and OnUserEarnedReward post their
// work (next frame's executor step). A foreground return reaches showAd's
// work after two posts. OnAppStateChanged may run on any thread: it only
// posts; the display switch and canShowAdOnApplicationPause are read on the
// main thread, in the posted work (the saved preferences are main-thread only).
#include "ads/AppStateReceiver.hpp"
#include "ads/ZelkAd.hpp"
#include "engine/executor.hpp"

namespace ZelkPlugin {

class ZelkOpenController : public engine::Behaviour<ZelkOpenController, ZelkAd>, public AppStateReceiver {
 public:
  ZelkOpenController() { delayBetweenRequestingAd = 2.0f; }
  ZelkOpenController(const ZelkOpenController& other) = default;

  bool canShowAdOnApplicationPause = true;  // editor: a return to the foreground shows an app-open ad

  void awake() override;  // keeps the executor for posts from other threads

  void OnAppStateChanged(platform::ads::AppState state) override;  // any thread

  void requestAd() override;
  void showAd() override;
  void destoryAd() override;   // the adapter forgets the held ad; no callback follows
  bool isAdLoaded() override;  // at once: the adapter's IsAppOpenAdAvailable
  void OnAdLoadedEvent(AdSender sender, const AdEventArgs& args) override;
  void OnAdFailedToLoadEvent(AdSender sender, const AdEventArgs& args) override;
  void OnAdOpeningEvent(AdSender sender, const AdEventArgs& args) override;
  void OnAdClosedEvent(AdSender sender, const AdEventArgs& args) override;
  void OnAdFailedToShowEvent(AdSender sender,
                             const AdEventArgs& args) override;  // after every dismissal: the next load
  void OnAdDestroyEvent(AdSender sender, const AdEventArgs& args) override;
  void OnUserEarnedReward(AdSender sender, const AdEventArgs& args) override;

 private:
  void post(std::function<void(ZelkOpenController&)> work);  // any thread
  static bool consumeSkip();  // the facade's one-shot flag: true (and cleared) when it was set
  // A full-screen or app-open ad is on screen, an interstitial or static show
  // is in its wait, or a full-screen house ad is up.
  bool isFullScreenAdOfOursUp();

  engine::MainThreadExecutor* executor_ = nullptr;
};

}  // namespace ZelkPlugin
