#pragma once
// GoogleAdMobController: the one component that talks to the ad network.
//
// It owns the network's ad objects, one slot per format, performs the network
// calls the format controllers ask for (create, load, show, hide, destroy)
// and routes each network event of an ad object to the handler of the
// format's controller. It takes no policy decision: limits, retries, delays
// and fall-backs belong to the controllers (ZelkAd). It keeps no counters.
//
// Index
//   [start-up]      start(): app-pause switch, test devices ("SIMULATOR", app
//                   id), request configuration, initialise, subscribe the
//                   app-open controller on this object to app-state changes
//   [banners]       RequestBannerAd / DestroyBannerAd, RequestNativeBannerAd / DestroyNativeBannerAd
//   [full screen]   static, interstitial, rewarded, rewarded interstitial, app-open
//   [slots]         the objects held now (any thread)
//
// Routing of network events (handlers of the format's own controller):
//   format            loaded  failed   opening   closed    failed-show  reward  paid report
//   banner            Loaded  Failed   Opening   Closed    -            -       "BANNER"
//   native banner     Loaded  Failed   Opening   Closed    -            -       "NATIVE"
//   static            Loaded  Failed   Opening   Closed    FailedToShow -       "STATIC"
//   interstitial      Loaded  Failed   Opening   Closed    FailedToShow -       "INTERSTITIAL"
//   rewarded          Loaded  Failed   Opening   Closed    FailedToShow Earned  "REWARDED"
//   rewarded inter.   load callback    presented dismissed failed-pres. show cb "REWARDED_INTERSTITIAL"
//   app-open          load callback    presented dismissed: clean-up, Closed,   "APP_OPEN"
//                                                 FailedToShow; failed-present: clean-up only
//
// Threads. All operations are main-thread calls. Network events may arrive on
// the network's thread:
//   - banner and native-banner events are delivered to their controllers on
//     the main thread (posted through the engine's executor when raised
//     elsewhere), because those handlers act on flags and scene objects at once;
//   - full-screen and app-open handlers are called where the network raises
//     them; the controllers post their own work;
//   - the paid report takes the response information of the object that
//     paid (not of whatever its slot holds by then) and calls
//     ZelkAnalyticsManager::PaidAdAnalytics, which posts its work.
// The slots are guarded by one lock that is never held across a network call
// (a destroy waits for the object's in-flight events, which may read a slot).
//
// Ownership. Every object the adapter drops is destroyed through the network
// (a dropped object that is not destroyed keeps its native ad alive). An
// object still on screen when it is replaced is kept until it has closed, so
// its close and reward still reach the controller, and kLateRewardSeconds
// beyond the close, for a reward that arrives after it.
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "ads/ZelkAd.hpp"
#include "ads/network/ZelkAdsIdsManager.hpp"
#include "engine/component.hpp"
#include "engine/executor.hpp"
#include "engine/local_clock.hpp"
#include "engine/routine.hpp"
#include "engine/ui.hpp"
#include "platform/adnet/banner_view.hpp"
#include "platform/adnet/fullscreen_ad.hpp"
#include "platform/adnet/network.hpp"
#include "platform/adnet/presented_ad.hpp"

namespace ZelkPlugin {

enum class BannerDisposeType : int32_t {
  DESTROYBANNER = 0,  // a non-forced destroy destroys the banner object
  HIDEBANNER = 1,     // a non-forced destroy hides it and leaves it in its slot for reuse
};

class GoogleAdMobController : public engine::Behaviour<GoogleAdMobController> {
 public:
  using AdPosition = platform::ads::AdPosition;

  GoogleAdMobController() = default;
  GoogleAdMobController(const GoogleAdMobController& other);  // editor fields only; no network objects
  ~GoogleAdMobController() override;

  // ---- editor-set fields (declared order)
  engine::UiEvent OnInitializationComplete;  // raised on the main thread once the network has initialised
  BannerDisposeType bannerDispose = BannerDisposeType::HIDEBANNER;
  BannerDisposeType nativeBannerDispose = BannerDisposeType::HIDEBANNER;
  engine::Ref<ZelkAd> bannerController;
  engine::Ref<ZelkAd> nativeBannerController;
  engine::Ref<ZelkAd> staticController;
  engine::Ref<ZelkAd> intersitialController;
  engine::Ref<ZelkAd> rewardController;
  engine::Ref<ZelkAd> rewardIntersitialController;
  engine::Ref<ZelkAd> openController;
  engine::Ref<ZelkAdsIdsManager> IDManager;
  // The network to use; empty: the run's (platform::services().adNetwork), taken at start-up.
  std::shared_ptr<platform::ads::Network> network;

  static constexpr int64_t APPOPEN_TIMEOUT = int64_t{4} * 60 * 60;  // seconds a loaded app-open ad may be shown
  static constexpr const char* kRequestKeyword = "game";            // the one keyword of every request
  static constexpr const char* kSimulatorTestDevice = "SIMULATOR";
  // Real seconds a replaced ad is kept after its close, for a reward the network sends late.
  static constexpr double kLateRewardSeconds = 5.0;

  // ---- [start-up]
  void start() override;      // before the first frame: configuration, initialisation, app-state subscription
  void update() override;     // destroys replaced objects once off screen and kLateRewardSeconds past their close
  void onDestroy() override;  // unsubscribes and destroys every object it holds
  void HandleInitCompleteAction(const platform::ads::InitializationStatus& status);  // any thread
  platform::ads::AdRequest CreateAdRequest() const;  // a new request with the fixed keyword only

  // ---- [banners] (main thread)
  void RequestBannerAd(
      AdPosition bannerPosition);  // forced destroy of the old one first (handler runs), then create + load
  void DestroyBannerAd(
      bool forceDestory);  // forced or DESTROYBANNER: destroy and empty; HIDEBANNER: hide; then OnAdDestroyEvent
  void RequestNativeBannerAd(AdPosition nativeBannerPosition);  // old object destroyed silently, then create + load
  void DestroyNativeBannerAd(bool forceDestory);                // as DestroyBannerAd, with nativeBannerDispose
  void OpenAdInspector();

  // ---- [full screen] (main thread)
  void RequestAndLoadStaticAd();        // DestroyStaticAd (handler runs), create, attach, load
  bool isStaticAdReady() const;         // an object is held and reports itself loaded
  void ShowStaticAd();                  // returns at once; shows the object held 1000 ms later (real time),
                                        // or once an ad of ours that came up meanwhile has gone
  void DestroyStaticAd();               // destroys the held object (slot kept), then OnAdDestroyEvent
  void RequestAndLoadInterstitialAd();  // the old object is destroyed without a handler call
  bool isIntersitialAdReady() const;
  void ShowInterstitialAd();
  void DestroyInterstitialAd();
  void RequestAndLoadRewardedAd();  // replaces the held object
  bool isRewardedAdReady() const;
  void ShowRewardedAd();                        // at once, when an object is held
  void desroyRewardAd();                        // empties the slot, then OnAdDestroyEvent
  void RequestAndLoadRewardedInterstitialAd();  // the slot changes only in the load callback
  bool isRewardedIntersitialAdReady() const;    // an object is held that has not been put on screen yet
  void ShowRewardedInterstitialAd();            // reward through the show callback: OnUserEarnedReward
  void desroyRewardIntersitialAd();             // empties the slot, then OnAdDestroyEvent
  void RequestAndLoadAppOpenAd();               // portrait; OnAppOpenAdLoad answers
  bool IsAppOpenAdAvailable() const;            // not showing, held, local clock before the expiry
  void ShowAppOpenAd();                         // when available: attach, mark showing, show
  void desroyOpenAd();                          // empties the slot; no handler

  // ---- [slots] (any thread: copies of what is held now)
  std::shared_ptr<platform::ads::BannerView> bannerView() const;
  std::shared_ptr<platform::ads::BannerView> nativeBannerView() const;
  std::shared_ptr<platform::ads::InterstitialAd> staticAd() const;
  std::shared_ptr<platform::ads::InterstitialAd> interstitialAd() const;
  std::shared_ptr<platform::ads::RewardedAd> rewardedAd() const;
  std::shared_ptr<platform::ads::RewardedInterstitialAd> rewardedInterstitialAd() const;
  std::shared_ptr<platform::ads::AppOpenAd> appOpenAd() const;
  bool isShowingAppOpenAd() const;
  std::optional<engine::DateTime> appOpenExpireTime() const;  // unset until a successful app-open load
  size_t retiredAdCount() const;  // replaced objects still on screen, waiting to be destroyed
  // Main thread: a full-screen or app-open object is on screen, or a static or
  // interstitial show is in its 1000 ms wait. The controllers show nothing then.
  bool isFullScreenAdOnScreen() const;
  // Main thread: a full-screen or app-open object is on screen (the wait left out).
  bool isFullScreenAdPresenting() const;

 private:
  // A copy of a slot field, taken under the slots' lock (slots are read from network threads).
  template <class T>
  T readLocked(const T& field) const {
    std::lock_guard lock(slots_);
    return field;
  }
  enum class Slot { Banner, NativeBanner, Static, Interstitial, Rewarded, RewardedInterstitial, AppOpen };
  using Handler = void (ZelkAd::*)(AdSender, const AdEventArgs&);
  struct InterstitialFamily;  // static and interstitial differ only as this table says
  static const InterstitialFamily& family(Slot slot);

  platform::ads::Network* net() const;
  std::shared_ptr<platform::ads::AdObject> slotObject(Slot slot) const;
  std::shared_ptr<platform::ads::InterstitialAd>& interstitialSlot(Slot slot);

  // Handler factories: direct calls where the network raises, or delivered on the main thread.
  std::function<void()> direct(const engine::Ref<ZelkAd>& controller, Handler handler, AdSender sender) const;
  std::function<void(const platform::ads::AdError&)> directWithError(const engine::Ref<ZelkAd>& controller,
                                                                     Handler handler, AdSender sender) const;
  std::function<void()> onMain(const engine::Ref<ZelkAd>& controller, Handler handler, AdSender sender) const;
  std::function<void(const platform::ads::AdError&)> onMainWithError(const engine::Ref<ZelkAd>& controller,
                                                                     Handler handler, AdSender sender) const;
  // The paid report of one ad object: carries that object's response information.
  std::function<void(const platform::ads::AdValue&)> paidReport(const std::shared_ptr<platform::ads::AdObject>& ad,
                                                                const std::string& adString) const;
  void attachBanner(platform::ads::BannerView& banner, const engine::Ref<ZelkAd>& controller,
                    const std::string& adString);
  void destroyBannerSlot(Slot slot, BannerDisposeType dispose, bool forceDestory,
                         const engine::Ref<ZelkAd>& controller);

  void requestAndLoadFamily(Slot slot);
  bool isFamilyReady(Slot slot) const;
  void showFamily(Slot slot);
  void destroyFamily(Slot slot, bool callHandler);
  engine::Routine showAfterWait(Slot slot);

  void OnAppOpenAdLoad(const std::shared_ptr<platform::ads::AppOpenAd>& ad,
                       const std::optional<platform::ads::AdError>& error);
  void onRewardedInterstitialLoad(const std::shared_ptr<platform::ads::RewardedInterstitialAd>& ad,
                                  const std::optional<platform::ads::AdError>& error);
  void appOpenCleanUp();  // any thread: showing off, slot emptied and its object destroyed

  static void callHandler(const engine::Ref<ZelkAd>& controller, Handler handler);  // main thread, no sender/args
  void dispose(std::shared_ptr<platform::ads::AdObject> ad);  // destroy now, or once it is off screen
  void destroyEverything();

  std::weak_ptr<engine::Component> self() const { return const_cast<GoogleAdMobController*>(this)->weak_from_this(); }

  mutable std::mutex slots_;  // guards everything below except retired_ and pendingShows_ (main thread)
  std::shared_ptr<platform::ads::BannerView> bannerView_;
  std::shared_ptr<platform::ads::BannerView> nativeBannerView_;
  std::shared_ptr<platform::ads::InterstitialAd> staticAd_;
  std::shared_ptr<platform::ads::InterstitialAd> interstitialAd_;
  std::shared_ptr<platform::ads::RewardedAd> rewardedAd_;
  std::shared_ptr<platform::ads::RewardedInterstitialAd> rewardedInterstitialAd_;
  std::shared_ptr<platform::ads::AppOpenAd> appOpenAd_;
  std::optional<engine::DateTime> appOpenExpireTime_;
  bool isShowingAppOpenAd_ = false;

  struct Retired {
    std::shared_ptr<platform::ads::AdObject> ad;
    std::optional<double> offScreenSince;  // real seconds; none while on screen
  };
  std::vector<Retired> retired_;
  int pendingShows_ = 0;                                    // static / interstitial shows in their wait (main thread)
  std::shared_ptr<platform::ads::Network> startedNetwork_;  // the network start-up used (kept alive)
  std::optional<platform::ads::Network::AppStateSubscription> appStateSubscription_;
  engine::MainThreadExecutor* executor_ = nullptr;  // set at start-up, for posting from other threads
};

}  // namespace ZelkPlugin
