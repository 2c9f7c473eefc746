// The ad network's controller: requests, shows and destroys every ad format through
// the network's SDK and passes its events on to the plugin.
//
// Index:
//   helpers                destroying any ad object, event arguments for an error
//   interstitial family    the static and interstitial slots, one table
//   construction, start-up start, init complete, the inspector, update, teardown
//   handler factories      callbacks bound weakly to a controller: called at once,
//                          delivered on the main thread, the paid-event report
//   slots                  the ad object in a slot, app-open expiry, presenting
//   banners                request, native banner, destroy
//   full screen            static and interstitial (request, ready, show after a
//                          wait, destroy), rewarded, rewarded interstitial, app-open
#include "ads/network/GoogleAdMobController.hpp"

#include "ads/AppStateReceiver.hpp"
#include "analytics/ZelkAnalyticsManager.hpp"
#include "engine/culture.hpp"
#include "engine/engine.hpp"
#include "engine/log.hpp"
#include "engine/thread.hpp"
#include "platform/services.hpp"
#include "shared/ZelkAdsDebuger.hpp"

namespace ZelkPlugin {

using namespace platform::ads;

namespace {

// Destroys any kind of ad object through its own destroy().
void destroyAdObject(const std::shared_ptr<AdObject>& ad) {
  if (!ad) return;
  // destroy() is called on the concrete kinds, so the base pointer is tried against BannerView,
  // LoadableFullScreenAd and PresentedAd in turn, and an object of another kind is left alone. A
  // new ad class outside these three branches needs its own case here.
  if (auto banner = std::dynamic_pointer_cast<BannerView>(ad))
    banner->destroy();
  else if (auto loadable = std::dynamic_pointer_cast<LoadableFullScreenAd>(ad))
    loadable->destroy();
  else if (auto presented = std::dynamic_pointer_cast<PresentedAd>(ad))
    presented->destroy();
}

AdEventArgs withError(const AdError& error) {
  AdEventArgs args;
  args.error = error;
  return args;
}

}  // namespace

// ---- the static / interstitial family -------------------------------------

struct GoogleAdMobController::InterstitialFamily {
  Slot slot;
  // Pointers to members rather than values, so one shared row works with whichever controller
  // object applies it, as in this->*f.controller, and sees the field's value at the time of the
  // call.
  engine::Ref<ZelkAd> GoogleAdMobController::*controller;
  std::string ZelkAdsIdsManager::*unitId;
  const char* paidText;        // upper-cased at run time
  bool destroyThroughOwnCall;  // static: the destroy operation (with its handler call) runs before a new load
  const char* showWaits;       // debug line: the show after the wait is held back by an ad on screen
};

// Both rows are built on the first call and shared between controllers. A slot other than Static
// gets the interstitial row, so pass just Slot::Static or Slot::Interstitial, as the callers below
// do.
const GoogleAdMobController::InterstitialFamily& GoogleAdMobController::family(Slot slot) {
  static const InterstitialFamily kStatic{Slot::Static,
                                          &GoogleAdMobController::staticController,
                                          &ZelkAdsIdsManager::ANDROID_Static,
                                          "STATIC",
                                          true,
                                          "STATIC AD SHOW WAITS: A FULL SCREEN AD IS ALREADY ON SCREEN"};
  static const InterstitialFamily kInterstitial{Slot::Interstitial,
                                                &GoogleAdMobController::intersitialController,
                                                &ZelkAdsIdsManager::ANDROID_Interstitial,
                                                "Interstitial",
                                                false,
                                                "INTERSITIAL AD SHOW WAITS: A FULL SCREEN AD IS ALREADY ON SCREEN"};
  return slot == Slot::Static ? kStatic : kInterstitial;
}

// Returns a reference to the member itself, not a copy: hold slots_ for as long as the result is
// read or assigned.
std::shared_ptr<InterstitialAd>& GoogleAdMobController::interstitialSlot(Slot slot) {
  return slot == Slot::Static ? staticAd_ : interstitialAd_;
}

// ---- construction ----------------------------------------------------------

GoogleAdMobController::GoogleAdMobController(const GoogleAdMobController& other)
    : engine::Behaviour<GoogleAdMobController>(other),
      OnInitializationComplete(other.OnInitializationComplete),
      bannerDispose(other.bannerDispose),
      nativeBannerDispose(other.nativeBannerDispose),
      bannerController(other.bannerController),
      nativeBannerController(other.nativeBannerController),
      staticController(other.staticController),
      intersitialController(other.intersitialController),
      rewardController(other.rewardController),
      rewardIntersitialController(other.rewardIntersitialController),
      openController(other.openController),
      IDManager(other.IDManager),
      network(other.network) {}

// onDestroy() runs the same teardown. Whichever comes second finds the subscription, the slots and
// the retired list already empty, so running both does no extra work.
GoogleAdMobController::~GoogleAdMobController() { destroyEverything(); }

// Answers with the network that start() settled on, not with the current network field. Before
// start(), or when start() found none, it logs the error and returns null, so callers test the
// result before creating or loading an ad. The pointer is borrowed; startedNetwork_ keeps the
// object alive.
Network* GoogleAdMobController::net() const {
  if (startedNetwork_) return startedNetwork_.get();
  engine::log().error(
      "GoogleAdMobController: no ad network; install one (platform::installServices) before the ad root starts");
  return nullptr;
}

// ---- [start-up] --------------------------------------------------------------

void GoogleAdMobController::start() {
  // A network set on this component goes before the one in platform::services(). The choice is
  // made here once, so changing either later does not affect a started controller.
  startedNetwork_ = network ? network : platform::services().adNetwork;
  Network* n = net();
  if (!n) return;
  // Must be set before a banner is requested: onMain() and onMainWithError() copy this pointer
  // into the handlers they build, and a handler built with a null executor runs on the thread that
  // calls it.
  executor_ = &engine().executor();

  n->setIosAppPauseOnBackground(true);
  RequestConfiguration configuration;
  configuration.tagForChildDirectedTreatment = TagForChildDirectedTreatment::Unspecified;
  configuration.testDeviceIds = {kSimulatorTestDevice, IDManager ? IDManager->ANDROID_AppID : std::string()};
  n->setRequestConfiguration(configuration);

  std::weak_ptr<engine::Component> weakSelf = self();
  // The callback holds a weak reference, so a completion that arrives after the component is gone
  // does nothing, and the pending initialization does not keep the component alive.
  n->initialize([weakSelf](const InitializationStatus& status) {
    if (auto alive = weakSelf.lock()) static_cast<GoogleAdMobController&>(*alive).HandleInitCompleteAction(status);
  });

  // The app-open controller sits on this very object.
  if (auto* receiver = gameObject().getComponent<AppStateReceiver>()) {
    // The receiver is reached through its own interface, so its component side is looked up to get
    // a weak reference. The result is dereferenced at once: whatever getComponent finds here has
    // to be an engine::Component too.
    std::weak_ptr<engine::Component> receiverRef = dynamic_cast<engine::Component*>(receiver)->weak_from_this();
    // The raw receiver pointer is used only after receiverRef.lock() succeeds, and the locked
    // reference keeps the component alive during the call. The returned subscription is kept for
    // destroyEverything() to cancel.
    appStateSubscription_ = n->subscribeAppState([receiverRef, receiver](AppState state) {
      if (auto alive = receiverRef.lock()) receiver->OnAppStateChanged(state);
    });
  }
}

void GoogleAdMobController::HandleInitCompleteAction(const InitializationStatus& /*status ignored*/) {
  engine::log().info("Initialization complete.");
  if (!executor_) return;
  std::weak_ptr<engine::Component> weakSelf = self();
  executor_->post([weakSelf] {
    auto alive = weakSelf.lock();
    // Checked again when the posted call runs, because the component can be destroyed between the
    // post and its turn on the main thread. The weak reference alone is not enough: an object
    // marked destroyed may still be held by somebody.
    if (!alive || alive->isDestroyed()) return;
    static_cast<GoogleAdMobController&>(*alive).OnInitializationComplete.raise();
  });
}

AdRequest GoogleAdMobController::CreateAdRequest() const { return AdRequest{}.addKeyword(kRequestKeyword); }

void GoogleAdMobController::OpenAdInspector() {
  if (Network* n = net()) n->openAdInspector([](const std::optional<AdError>&) {});
}

void GoogleAdMobController::update() {
  // Replaced objects that were still on screen: destroyed once they are off
  // and the late-reward window after their close is over (networks deliver
  // the reward after the close; a destroyed object would drop it).
  const double now = engine().time().realTime;
  // The index moves on only when an entry is kept. Erasing entry 1 of 3 shifts the former entry 2
  // into its place, so i stays at 1 and that entry is examined in the same pass.
  for (size_t i = 0; i < retired_.size();) {
    Retired& r = retired_[i];
    if (r.ad->state().presenting) {
      // An ad seen on screen has its window cleared, so the waiting time counts from the last time
      // it left the screen.
      r.offScreenSince.reset();
      ++i;
      continue;
    }
    if (!r.offScreenSince) r.offScreenSince = now;
    // The window starts at the first update that finds the ad off screen, not at the close itself.
    // If that update runs at realTime 100.0, the ad is destroyed by the first update at or after
    // 100.0 + kLateRewardSeconds.
    if (now - *r.offScreenSince < kLateRewardSeconds) {
      ++i;
      continue;
    }
    destroyAdObject(r.ad);
    retired_.erase(retired_.begin() + static_cast<long>(i));
  }
}

void GoogleAdMobController::onDestroy() { destroyEverything(); }

void GoogleAdMobController::destroyEverything() {
  // Cancelled first, so that app state changes stop before the ads are taken down, and through
  // startedNetwork_, the network that issued the subscription.
  if (appStateSubscription_ && startedNetwork_) startedNetwork_->unsubscribeAppState(*appStateSubscription_);
  appStateSubscription_.reset();
  std::vector<std::shared_ptr<AdObject>> held;
  {
    std::lock_guard lock(slots_);
    // The slots are copied and emptied under the lock but destroyed after it is released, so a
    // callback set off by destroy() can read the slots without finding slots_ held. Ads on screen
    // are destroyed too: there will be no further update() to wait for their close.
    held = {bannerView_, nativeBannerView_,       staticAd_, interstitialAd_,
            rewardedAd_, rewardedInterstitialAd_, appOpenAd_};
    bannerView_.reset();
    nativeBannerView_.reset();
    staticAd_.reset();
    interstitialAd_.reset();
    rewardedAd_.reset();
    rewardedInterstitialAd_.reset();
    appOpenAd_.reset();
    isShowingAppOpenAd_ = false;
  }
  for (auto& ad : held) destroyAdObject(ad);
  // An object can be in a slot and in this list together, since destroyFamily() leaves a retired
  // ad in its slot. It then gets destroy() from both loops.
  for (auto& r : retired_) destroyAdObject(r.ad);
  retired_.clear();
}

// Destroys an ad that is off screen at once and hands one that is presenting to update() through
// retired_. That list has no lock, so call this on the main thread; load callbacks post their call
// for that reason. Slots are not touched: emptying or refilling them is up to the caller.
void GoogleAdMobController::dispose(std::shared_ptr<AdObject> ad) {
  if (!ad) return;
  if (ad->state().presenting) {
    retired_.push_back({std::move(ad), std::nullopt});  // its close and reward must still arrive
    return;
  }
  destroyAdObject(ad);
}

// ---- handler factories -------------------------------------------------------

void GoogleAdMobController::callHandler(const engine::Ref<ZelkAd>& controller, Handler handler) {
  // Calls the controller synchronously with a null sender and empty arguments, so a handler
  // reached this way cannot learn from them which ad object was meant. An unset or expired
  // controller is skipped.
  if (ZelkAd* c = controller.get()) (c->*handler)(nullptr, AdEventArgs{});
}

// Builds a callback that runs on whatever thread the SDK uses, without a switch to the main
// thread. The controller is fixed when the callback is built: assigning another one to the field
// later does not redirect ads that already have their handlers.
std::function<void()> GoogleAdMobController::direct(const engine::Ref<ZelkAd>& controller, Handler handler,
                                                    AdSender sender) const {
  const std::weak_ptr<ZelkAd>& target = controller.weak();
  // target is a reference, but capturing it by value copies the weak_ptr, so the callback does not
  // depend on the controller field staying in place. sender is a plain pointer and does not keep
  // the ad alive.
  return [target, handler, sender] {
    if (auto c = target.lock()) ((*c).*handler)(sender, AdEventArgs{});
  };
}

std::function<void(const AdError&)> GoogleAdMobController::directWithError(const engine::Ref<ZelkAd>& controller,
                                                                           Handler handler, AdSender sender) const {
  const std::weak_ptr<ZelkAd>& target = controller.weak();
  return [target, handler, sender](const AdError& error) {
    if (auto c = target.lock()) ((*c).*handler)(sender, withError(error));
  };
}

namespace {

// Calls the handler now when on the main thread, else posts the call there.
void deliverOnMain(engine::MainThreadExecutor* executor, const std::weak_ptr<ZelkAd>& target,
                   void (ZelkAd::*handler)(AdSender, const AdEventArgs&), AdSender sender, const AdEventArgs& args) {
  // The arguments are copied because a posted call runs after this function has returned, when the
  // SDK's error object may be gone. The controller is locked and tested inside the call, so one
  // destroyed while the call was queued is skipped.
  auto call = [target, handler, sender, args] {
    auto c = target.lock();
    if (!c || c->isDestroyed()) return;
    ((*c).*handler)(sender, args);
  };
  // On the main thread the handler runs before this function returns, which keeps its order
  // relative to the caller. From another thread it runs later, when the executor reaches it.
  if (engine::isMainThread() || !executor)
    call();
  else
    executor->post(std::move(call));
}

}  // namespace

std::function<void()> GoogleAdMobController::onMain(const engine::Ref<ZelkAd>& controller, Handler handler,
                                                    AdSender sender) const {
  const std::weak_ptr<ZelkAd>& target = controller.weak();
  // The executor is captured instead of this, so the callback does not reach back into a
  // controller that may be gone by the time the event comes.
  engine::MainThreadExecutor* executor = executor_;
  return [executor, target, handler, sender] { deliverOnMain(executor, target, handler, sender, AdEventArgs{}); };
}

std::function<void(const AdError&)> GoogleAdMobController::onMainWithError(const engine::Ref<ZelkAd>& controller,
                                                                           Handler handler, AdSender sender) const {
  const std::weak_ptr<ZelkAd>& target = controller.weak();
  engine::MainThreadExecutor* executor = executor_;
  return [executor, target, handler, sender](const AdError& error) {
    deliverOnMain(executor, target, handler, sender, withError(error));
  };
}

std::function<void(const AdValue&)> GoogleAdMobController::paidReport(const std::shared_ptr<AdObject>& ad,
                                                                      const std::string& adString) const {
  std::weak_ptr<engine::Component> weakSelf = self();
  std::weak_ptr<AdObject> payer = ad;  // weak: the object holds this handler
  return [weakSelf, payer, adString](const AdValue& value) {
    // Here the weak reference serves purely as a test: once the controller is gone, nothing is
    // reported.
    if (!weakSelf.lock()) return;
    // The details of the ad that paid: by now its slot may hold another
    // object (a new load) or none (a failed load emptied it), and either
    // would misname or drop this impression's revenue.
    std::optional<ResponseInfo> info;
    // If the ad itself is already gone, info stays empty and the revenue is still reported, just
    // without response details.
    if (auto paying = payer.lock()) info = paying->responseInfo();
    if (auto manager = ZelkAnalyticsManager::instance()) manager->PaidAdAnalytics(adString, info, value);
  };
}

// ---- [slots] -------------------------------------------------------------------

std::shared_ptr<AdObject> GoogleAdMobController::slotObject(Slot slot) const {
  // The returned shared_ptr is taken under the lock and used after it, so the ad stays valid for
  // the caller even if another thread replaces or empties the slot in the meantime.
  std::lock_guard lock(slots_);
  switch (slot) {
    case Slot::Banner:
      return bannerView_;
    case Slot::NativeBanner:
      return nativeBannerView_;
    case Slot::Static:
      return staticAd_;
    case Slot::Interstitial:
      return interstitialAd_;
    case Slot::Rewarded:
      return rewardedAd_;
    case Slot::RewardedInterstitial:
      return rewardedInterstitialAd_;
    case Slot::AppOpen:
      return appOpenAd_;
  }
  return nullptr;
}

std::shared_ptr<BannerView> GoogleAdMobController::bannerView() const { return readLocked(bannerView_); }
std::shared_ptr<BannerView> GoogleAdMobController::nativeBannerView() const { return readLocked(nativeBannerView_); }
std::shared_ptr<InterstitialAd> GoogleAdMobController::staticAd() const { return readLocked(staticAd_); }
std::shared_ptr<InterstitialAd> GoogleAdMobController::interstitialAd() const { return readLocked(interstitialAd_); }
std::shared_ptr<RewardedAd> GoogleAdMobController::rewardedAd() const { return readLocked(rewardedAd_); }
std::shared_ptr<RewardedInterstitialAd> GoogleAdMobController::rewardedInterstitialAd() const {
  return readLocked(rewardedInterstitialAd_);
}
std::shared_ptr<AppOpenAd> GoogleAdMobController::appOpenAd() const { return readLocked(appOpenAd_); }
bool GoogleAdMobController::isShowingAppOpenAd() const { return readLocked(isShowingAppOpenAd_); }
std::optional<engine::DateTime> GoogleAdMobController::appOpenExpireTime() const {
  std::lock_guard lock(slots_);
  return appOpenExpireTime_;
}
size_t GoogleAdMobController::retiredAdCount() const { return retired_.size(); }

// Also true during the wait before a static or interstitial show, while nothing is visible yet.
// showAfterWait() must use isFullScreenAdPresenting() instead: its own entry in pendingShows_
// would keep this answer true and it would wait for itself forever.
bool GoogleAdMobController::isFullScreenAdOnScreen() const { return pendingShows_ > 0 || isFullScreenAdPresenting(); }

// Looks at what is really up: the app-open flag, the full screen slots, and the retired ads that
// were replaced or destroyed while on screen. Banners do not count. retired_ is read without a
// lock, so this belongs on the main thread.
bool GoogleAdMobController::isFullScreenAdPresenting() const {
  std::vector<std::shared_ptr<AdObject>> held;
  {
    std::lock_guard lock(slots_);
    // The flag is set just before the app-open ad's show(), so it also covers the moment before
    // that ad reports itself as presenting.
    if (isShowingAppOpenAd_) return true;
    held = {staticAd_, interstitialAd_, rewardedAd_, rewardedInterstitialAd_, appOpenAd_};
  }
  for (const auto& ad : held)
    if (ad && ad->state().presenting) return true;
  for (const auto& r : retired_)
    if (r.ad->state().presenting) return true;
  return false;
}

// ---- [banners] -------------------------------------------------------------------

void GoogleAdMobController::attachBanner(BannerView& banner, const engine::Ref<ZelkAd>& controller,
                                         const std::string& adString) {
  // The banner's address goes along as the sender of its events. Banner events pass through
  // onMain(), unlike those of the full screen ads below, which use direct().
  AdSender sender = &banner;
  banner.onAdLoaded.attach(onMain(controller, &ZelkAd::OnAdLoadedEvent, sender));
  banner.onAdFailedToLoad.attach(onMainWithError(controller, &ZelkAd::OnAdFailedToLoadEvent, sender));
  banner.onAdOpening.attach(onMain(controller, &ZelkAd::OnAdOpeningEvent, sender));
  banner.onAdClosed.attach(onMain(controller, &ZelkAd::OnAdClosedEvent, sender));
  // paidReport() needs a shared_ptr to make its weak reference, so the banner must already be
  // owned by one, as it is after create().
  banner.onPaid.attach(paidReport(banner.shared_from_this(), adString));
}

void GoogleAdMobController::RequestBannerAd(AdPosition bannerPosition) {
  const std::string unitId = IDManager ? IDManager->ANDROID_Banner : std::string();
  // The old banner goes first, and its controller hears of it before the new object exists.
  DestroyBannerAd(true);
  Network* n = net();
  if (!n) return;
  auto banner = BannerView::create(*n, unitId, AdSize::banner(), bannerPosition);
  {
    std::lock_guard lock(slots_);
    // Stored before the handlers are attached and the load starts, so an event fired from within
    // loadAd() finds the new banner in the slot.
    bannerView_ = banner;
  }
  attachBanner(*banner, bannerController, "BANNER");
  banner->loadAd(CreateAdRequest());
}

void GoogleAdMobController::RequestNativeBannerAd(AdPosition nativeBannerPosition) {
  const std::string unitId = IDManager ? IDManager->ANDROID_NativeBanner : std::string();
  std::shared_ptr<BannerView> old;
  {
    std::lock_guard lock(slots_);
    // Taken out under the lock and destroyed outside it. The slot is empty from here on, and it
    // stays so if no network is available below.
    old = std::move(nativeBannerView_);
    nativeBannerView_.reset();
  }
  destroyAdObject(old);  // silently: no controller handler
  Network* n = net();
  if (!n) return;
  auto banner = BannerView::create(*n, unitId, AdSize::mediumRectangle(), nativeBannerPosition);
  {
    std::lock_guard lock(slots_);
    nativeBannerView_ = banner;
  }
  attachBanner(*banner, nativeBannerController, "NATIVE");
  banner->loadAd(CreateAdRequest());
}

// Hides or destroys the banner in the slot. With dispose set to something other than DESTROYBANNER
// and forceDestory false, the banner is hidden and stays in the slot; with forceDestory true, the
// same setting destroys it and empties the slot. RequestBannerAd() passes true so that a hidden
// banner does not survive its replacement.
void GoogleAdMobController::destroyBannerSlot(Slot slot, BannerDisposeType dispose, bool forceDestory,
                                              const engine::Ref<ZelkAd>& controller) {
  std::shared_ptr<BannerView>& view = slot == Slot::Banner ? bannerView_ : nativeBannerView_;
  std::shared_ptr<BannerView> banner;
  const bool destroy = dispose == BannerDisposeType::DESTROYBANNER || forceDestory;
  {
    std::lock_guard lock(slots_);
    banner = view;
    if (destroy) view.reset();
  }
  if (banner) {
    if (destroy)
      banner->destroy();
    else
      banner->hide();  // kept in the slot: the controller shows it again instead of reloading
  }
  // Runs after a hide as well as after a destroy, and also when the slot was empty, so the
  // controller's handler must not take it as proof that a banner existed.
  callHandler(controller, &ZelkAd::OnAdDestroyEvent);
}

void GoogleAdMobController::DestroyBannerAd(bool forceDestory) {
  destroyBannerSlot(Slot::Banner, bannerDispose, forceDestory, bannerController);
}

void GoogleAdMobController::DestroyNativeBannerAd(bool forceDestory) {
  destroyBannerSlot(Slot::NativeBanner, nativeBannerDispose, forceDestory, nativeBannerController);
}

// ---- [full screen] static and interstitial ---------------------------------------

void GoogleAdMobController::requestAndLoadFamily(Slot slot) {
  const InterstitialFamily& f = family(slot);
  const std::string unitId = IDManager ? (*IDManager).*f.unitId : std::string();
  // The static slot tells its controller about the old ad's end before the new load; the
  // interstitial slot drops the old ad quietly. In both cases an ad still on screen is retired by
  // dispose() instead of being destroyed.
  if (f.destroyThroughOwnCall) {
    destroyFamily(slot, true);
  } else {
    std::shared_ptr<InterstitialAd> old;
    {
      std::lock_guard lock(slots_);
      // Copied, not moved out: the old object stays in the slot until the new one takes its place,
      // and remains there if no network is available.
      old = interstitialSlot(slot);
    }
    dispose(old);  // no handler call
  }
  Network* n = net();
  if (!n) return;
  auto ad = InterstitialAd::create(*n, unitId);
  {
    std::lock_guard lock(slots_);
    interstitialSlot(slot) = ad;
  }
  const engine::Ref<ZelkAd>& controller = this->*f.controller;
  AdSender sender = ad.get();
  // The handlers are attached before loadAd(), so a result that arrives during that call is not
  // missed.
  ad->onAdLoaded.attach(direct(controller, &ZelkAd::OnAdLoadedEvent, sender));
  ad->onAdFailedToLoad.attach(directWithError(controller, &ZelkAd::OnAdFailedToLoadEvent, sender));
  ad->onAdFailedToShow.attach(directWithError(controller, &ZelkAd::OnAdFailedToShowEvent, sender));
  ad->onAdOpening.attach(direct(controller, &ZelkAd::OnAdOpeningEvent, sender));
  ad->onAdClosed.attach(direct(controller, &ZelkAd::OnAdClosedEvent, sender));
  // Upper-cased by the rules of the current culture. "STATIC" is already in capitals;
  // "Interstitial" becomes "INTERSTITIAL" under English rules.
  ad->onPaid.attach(paidReport(ad, engine::Culture::current().toUpper(f.paidText)));
  ad->loadAd(CreateAdRequest());
}

bool GoogleAdMobController::isFamilyReady(Slot slot) const {
  // The unchecked cast is valid because the static and interstitial slots are declared to hold
  // InterstitialAd. Pass no other slot here.
  auto ad = std::static_pointer_cast<InterstitialAd>(slotObject(slot));
  return ad && ad->isLoaded();
}

void GoogleAdMobController::showFamily(Slot slot) {
  if (!isFamilyReady(slot)) return;
  // Raised here and lowered by the Pending object in showAfterWait(). Two shows started close
  // together make it 2, and isFullScreenAdOnScreen() stays true at least until both routines have
  // ended. A show refused by the readiness test above leaves it alone.
  ++pendingShows_;
  startRoutine(showAfterWait(slot));
}

engine::Routine GoogleAdMobController::showAfterWait(Slot slot) {
  // Counted while waiting, also when the routine is stopped before the show.
  struct Pending {
    // Refers to the controller's own pendingShows_, so the routine's frame must not outlive the
    // controller.
    int& count;
    ~Pending() { --count; }
  } pending{pendingShows_};
  co_await engine::realSeconds(1.0);  // 1000 ms, also while the game is paused
  // Another of ours came up during the wait (an app-open ad shown straight
  // through the adapter): this one follows once that one has gone, rather
  // than being dropped, so a reward promised on its close is still paid.
  if (isFullScreenAdPresenting()) {
    ZelkAdsDebuger::Log(std::string(family(slot).showWaits));
    // The condition also takes in retired ads, so an ad that was replaced while on screen still
    // holds this show back until it is off.
    co_await engine::until([this] { return !isFullScreenAdPresenting(); });
  }
  // Whatever the slot holds now: a load during the wait replaced the object.
  auto ad = std::static_pointer_cast<InterstitialAd>(slotObject(slot));
  // The slot is empty here if the controller was torn down during the wait; the show is then
  // dropped.
  if (ad) ad->show();
}

void GoogleAdMobController::destroyFamily(Slot slot, bool callsHandler) {
  std::shared_ptr<InterstitialAd> ad;
  {
    std::lock_guard lock(slots_);
    ad = interstitialSlot(slot);  // the slot keeps the (destroyed) object until the next load
  }
  // An ad on screen is merely retired by this call, yet the controller's destroy handler below
  // runs right away. That handler can therefore come before the ad's own closed event.
  dispose(ad);
  if (callsHandler) callHandler(this->*family(slot).controller, &ZelkAd::OnAdDestroyEvent);
}

void GoogleAdMobController::RequestAndLoadStaticAd() { requestAndLoadFamily(Slot::Static); }
bool GoogleAdMobController::isStaticAdReady() const { return isFamilyReady(Slot::Static); }
void GoogleAdMobController::ShowStaticAd() { showFamily(Slot::Static); }
void GoogleAdMobController::DestroyStaticAd() { destroyFamily(Slot::Static, true); }
void GoogleAdMobController::RequestAndLoadInterstitialAd() { requestAndLoadFamily(Slot::Interstitial); }
bool GoogleAdMobController::isIntersitialAdReady() const { return isFamilyReady(Slot::Interstitial); }
void GoogleAdMobController::ShowInterstitialAd() { showFamily(Slot::Interstitial); }
void GoogleAdMobController::DestroyInterstitialAd() { destroyFamily(Slot::Interstitial, true); }

// ---- [full screen] rewarded ---------------------------------------------------------

void GoogleAdMobController::RequestAndLoadRewardedAd() {
  const std::string unitId = IDManager ? IDManager->ANDROID_Rewarded : std::string();
  Network* n = net();
  // Unlike the static and interstitial loads, nothing has been touched yet at this point: without
  // a network the previous rewarded ad stays in its slot.
  if (!n) return;
  auto ad = RewardedAd::create(*n, unitId);
  std::shared_ptr<RewardedAd> old;
  {
    std::lock_guard lock(slots_);
    // The new ad goes in and the old one comes out under one lock, so a reader on another thread
    // sees one or the other and not an empty slot in between.
    old = std::exchange(rewardedAd_, ad);
  }
  dispose(old);
  const engine::Ref<ZelkAd>& controller = rewardController;
  AdSender sender = ad.get();
  ad->onAdLoaded.attach(direct(controller, &ZelkAd::OnAdLoadedEvent, sender));
  ad->onAdFailedToLoad.attach(directWithError(controller, &ZelkAd::OnAdFailedToLoadEvent, sender));
  ad->onAdFailedToShow.attach(directWithError(controller, &ZelkAd::OnAdFailedToShowEvent, sender));
  ad->onAdOpening.attach(direct(controller, &ZelkAd::OnAdOpeningEvent, sender));
  ad->onAdClosed.attach(direct(controller, &ZelkAd::OnAdClosedEvent, sender));
  const std::weak_ptr<ZelkAd>& target = controller.weak();
  // Written out because the reward has to be copied into the arguments, which direct() and
  // directWithError() do not do. Like theirs, the callback holds its controller weakly.
  ad->onUserEarnedReward.attach([target, sender](const Reward& reward) {
    AdEventArgs args;
    args.reward = reward;
    if (auto c = target.lock()) c->OnUserEarnedReward(sender, args);
  });
  ad->onPaid.attach(paidReport(ad, "REWARDED"));
  ad->loadAd(CreateAdRequest());
}

bool GoogleAdMobController::isRewardedAdReady() const {
  auto ad = rewardedAd();
  return ad && ad->isLoaded();
}

void GoogleAdMobController::ShowRewardedAd() {
  // Shown at once, without the one-second wait and the pendingShows_ entry of showFamily(). The
  // local shared_ptr keeps the ad alive through the call even if a handler empties the slot.
  if (auto ad = rewardedAd()) ad->show();
}

void GoogleAdMobController::desroyRewardAd() {
  std::shared_ptr<RewardedAd> old;
  {
    std::lock_guard lock(slots_);
    // The slot is emptied, unlike in destroyFamily(), so isRewardedAdReady() turns false
    // immediately. If the ad is on screen, the retired list keeps it alive, and the handlers
    // attached at request time still deliver its reward and close.
    old = std::exchange(rewardedAd_, nullptr);
  }
  dispose(old);
  callHandler(rewardController, &ZelkAd::OnAdDestroyEvent);
}

// ---- [full screen] rewarded interstitial -----------------------------------------------

void GoogleAdMobController::RequestAndLoadRewardedInterstitialAd() {
  const std::string unitId = IDManager ? IDManager->ANDROID_Rewarded_Interstitial : std::string();
  Network* n = net();
  if (!n) return;
  // The object arrives with the load callback instead of being created first, so the previous ad
  // stays in the slot and can still be shown until onRewardedInterstitialLoad() replaces it.
  std::weak_ptr<engine::Component> weakSelf = self();
  RewardedInterstitialAd::load(
      *n, unitId, CreateAdRequest(),
      [weakSelf](const std::shared_ptr<RewardedInterstitialAd>& ad, const std::optional<AdError>& error) {
        if (auto alive = weakSelf.lock())
          static_cast<GoogleAdMobController&>(*alive).onRewardedInterstitialLoad(ad, error);
        else if (ad)
          ad->destroy();  // nobody left to own it
      });
}

void GoogleAdMobController::onRewardedInterstitialLoad(const std::shared_ptr<RewardedInterstitialAd>& ad,
                                                       const std::optional<AdError>& error) {
  std::weak_ptr<ZelkAd> target = rewardIntersitialController.weak();
  // A failed load leaves the slot as it was. A missing ad without an error counts as a failure
  // too, and the controller then receives a default AdError.
  if (error || !ad) {
    if (auto c = target.lock()) c->OnAdFailedToLoadEvent(nullptr, withError(error.value_or(AdError{})));
    return;
  }
  std::shared_ptr<RewardedInterstitialAd> old;
  {
    std::lock_guard lock(slots_);
    old = std::exchange(rewardedInterstitialAd_, ad);
  }
  // The load callback may run off the main thread, so the old ad is disposed of in a posted call.
  // Capturing old by value keeps it alive until then, after the slot has let go of it.
  if (old && executor_) {
    std::weak_ptr<engine::Component> weakSelf = self();
    executor_->post([weakSelf, old] {  // the retired list is the main thread's
      if (auto alive = weakSelf.lock())
        static_cast<GoogleAdMobController&>(*alive).dispose(old);
      else
        destroyAdObject(old);
    });
  }
  // The slot is already filled, so a controller that calls isRewardedIntersitialAdReady() from
  // this handler gets an answer about the new ad.
  if (auto c = target.lock()) c->OnAdLoadedEvent(ad.get(), AdEventArgs{});

  const engine::Ref<ZelkAd>& controller = rewardIntersitialController;
  AdSender sender = ad.get();
  ad->onAdFailedToPresent.attach(directWithError(controller, &ZelkAd::OnAdFailedToShowEvent, sender));
  ad->onAdPresented.attach(direct(controller, &ZelkAd::OnAdOpeningEvent, sender));
  ad->onAdDismissed.attach(direct(controller, &ZelkAd::OnAdClosedEvent, sender));
  // Under English rules the report name becomes "REWARDED_INTERSTITIAL".
  ad->onPaid.attach(paidReport(ad, engine::Culture::current().toUpper("REWARDED_Interstitial")));
  ad->onAdImpressionRecorded.attach([] {});
}

bool GoogleAdMobController::isRewardedIntersitialAdReady() const {
  auto ad = rewardedInterstitialAd();
  // A rewarded interstitial can be put on screen once: after that it is no
  // longer ready, so that the controller loads a fresh one.
  return ad && !ad->state().shown && !ad->isDestroyed();
}

void GoogleAdMobController::ShowRewardedInterstitialAd() {
  auto ad = rewardedInterstitialAd();
  if (!ad) return;
  std::weak_ptr<ZelkAd> target = rewardIntersitialController.weak();
  ad->show([target](const Reward&) {
    // On this path the controller gets a null sender and empty arguments, so its reward handler
    // must not depend on args.reward, which RequestAndLoadRewardedAd() does fill in.
    if (auto c = target.lock()) c->OnUserEarnedReward(nullptr, AdEventArgs{});
  });
}

void GoogleAdMobController::desroyRewardIntersitialAd() {
  std::shared_ptr<RewardedInterstitialAd> old;
  {
    std::lock_guard lock(slots_);
    old = std::exchange(rewardedInterstitialAd_, nullptr);
  }
  dispose(old);
  callHandler(rewardIntersitialController, &ZelkAd::OnAdDestroyEvent);
}

// ---- [full screen] app-open -------------------------------------------------------------

void GoogleAdMobController::RequestAndLoadAppOpenAd() {
  const std::string unitId = IDManager ? IDManager->ANDROID_OPEN_ADS : std::string();
  Network* n = net();
  if (!n) return;
  std::weak_ptr<engine::Component> weakSelf = self();
  AppOpenAd::load(*n, unitId, CreateAdRequest(), Orientation::Portrait,
                  [weakSelf](const std::shared_ptr<AppOpenAd>& ad, const std::optional<AdError>& error) {
                    if (auto alive = weakSelf.lock())
                      static_cast<GoogleAdMobController&>(*alive).OnAppOpenAdLoad(ad, error);
                    else if (ad)
                      ad->destroy();
                  });
}

void GoogleAdMobController::OnAppOpenAdLoad(const std::shared_ptr<AppOpenAd>& ad, const std::optional<AdError>& error) {
  // Because the store comes after the loaded event, IsAppOpenAdAvailable() called from that
  // handler still answers for the previous ad. A failed load changes neither the slot nor the
  // expiry time.
  std::weak_ptr<ZelkAd> target = openController.weak();
  if (error || !ad) {
    if (auto c = target.lock()) c->OnAdFailedToLoadEvent(nullptr, withError(error.value_or(AdError{})));
    return;
  }
  // The controller hears of the load before the object is stored.
  if (auto c = target.lock()) c->OnAdLoadedEvent(ad.get(), AdEventArgs{});
  std::shared_ptr<AppOpenAd> old;
  {
    std::lock_guard lock(slots_);
    old = std::exchange(appOpenAd_, ad);
    // Set under the same lock as the ad, so a reader cannot pair the new ad with the old ad's
    // expiry time.
    appOpenExpireTime_ = engine::LocalClock::now().addSeconds(APPOPEN_TIMEOUT);
  }
  if (old && executor_) {
    std::weak_ptr<engine::Component> weakSelf = self();
    executor_->post([weakSelf, old] {
      if (auto alive = weakSelf.lock())
        static_cast<GoogleAdMobController&>(*alive).dispose(old);
      else
        destroyAdObject(old);
    });
  }
}

bool GoogleAdMobController::IsAppOpenAdAvailable() const {
  std::lock_guard lock(slots_);
  // The comparison is strict: an ad loaded at time t is available before t + APPOPEN_TIMEOUT
  // seconds and no longer at that exact moment. The expiry time is not cleared when the slot is
  // emptied, which is why the ad itself is tested as well.
  return !isShowingAppOpenAd_ && appOpenAd_ && appOpenExpireTime_ && engine::LocalClock::now() < *appOpenExpireTime_;
}

void GoogleAdMobController::appOpenCleanUp() {
  std::shared_ptr<AppOpenAd> ad;
  {
    std::lock_guard lock(slots_);
    // Flag and slot change under one lock, so no reader finds the flag cleared while the finished
    // ad is still in the slot. A second call finds the slot empty and destroys nothing.
    isShowingAppOpenAd_ = false;
    ad = std::exchange(appOpenAd_, nullptr);
  }
  if (ad) ad->destroy();  // dismissed or failed to present: off screen already
}

void GoogleAdMobController::ShowAppOpenAd() {
  if (!IsAppOpenAdAvailable()) return;
  auto ad = appOpenAd();
  // The availability test and this read lock separately, so the slot can have been emptied in
  // between.
  if (!ad) return;
  std::weak_ptr<engine::Component> weakSelf = self();
  auto cleanUp = [weakSelf] {
    if (auto alive = weakSelf.lock()) static_cast<GoogleAdMobController&>(*alive).appOpenCleanUp();
  };
  const engine::Ref<ZelkAd>& controller = openController;
  AdSender sender = ad.get();
  // Attached ahead of the controller's handlers. When handlers run in the order they were
  // attached, OnAdClosedEvent finds the slot empty and the showing flag cleared.
  ad->onAdDismissed.attach(cleanUp);
  ad->onAdDismissed.attach(direct(controller, &ZelkAd::OnAdClosedEvent, sender));
  ad->onAdFailedToPresent.attach([cleanUp](const AdError&) { cleanUp(); });
  // The controller's failed-to-show step is the one that requests the next
  // app-open ad, so it runs after every dismissal.
  ad->onAdDismissed.attach(direct(controller, &ZelkAd::OnAdFailedToShowEvent, sender));
  ad->onAdPresented.attach(direct(controller, &ZelkAd::OnAdOpeningEvent, sender));
  ad->onAdImpressionRecorded.attach([] {});
  ad->onPaid.attach(paidReport(ad, "APP_OPEN"));
  {
    std::lock_guard lock(slots_);
    // Set before show(), so a second ShowAppOpenAd() is turned away by IsAppOpenAdAvailable() and
    // waiting interstitials hold back from this moment. The lock is released before show() because
    // appOpenCleanUp() takes it when the ad reports back.
    isShowingAppOpenAd_ = true;
  }
  ad->show();
}

// Empties the slot without telling the controller, unlike the other destroy operations. The
// showing flag is left alone: an ad on screen is retired, and its dismissal still reaches
// appOpenCleanUp(), which clears the flag.
void GoogleAdMobController::desroyOpenAd() {
  std::shared_ptr<AppOpenAd> old;
  {
    std::lock_guard lock(slots_);
    old = std::exchange(appOpenAd_, nullptr);
  }
  dispose(old);
}

}  // namespace ZelkPlugin
