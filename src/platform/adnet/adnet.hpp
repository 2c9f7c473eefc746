#pragma once
// The ad network stand-in: what the game's ad adapter calls, with the real
// SDK's shape and asynchrony. Include this one header.
//
// [SECTION] Network (network.hpp) — one per run, taken by reference
//   Network(std::shared_ptr<Backend>)        built on ScriptedNetwork or SimulatedNetwork
//   initialize(cb(InitializationStatus))     cb once, on the back end's thread
//   setRequestConfiguration / requestConfiguration   child-directed tag (-1/0/1), test device ids
//   setIosAppPauseOnBackground / iosAppPauseOnBackground
//   openAdInspector(cb(optional<AdError>))   cb once when it closes
//   subscribeAppState(cb(AppState)) / unsubscribeAppState / notifyAppState(AppState)
//   calls()                                  every call, in order, e.g. "interstitial#3 show (refused)"
//   leakedAdCount()                          ad objects dropped without destroy()
//
// [SECTION] Ad objects — events are Event<...> members: attach(handler) -> id,
// detach(id); handlers run in attach order on the back end's thread.
//   BannerView::create(net, unit, AdSize::banner()|mediumRectangle(), AdPosition)
//     loadAd(req) show() hide() destroy() isVisible() isDestroyed() responseInfo()
//     onAdLoaded onAdFailedToLoad(AdError) onAdOpening onAdClosed onPaid(AdValue)
//   InterstitialAd::create(net, unit), RewardedAd::create(net, unit)   (fullscreen_ad.hpp)
//     loadAd(req) isLoaded() show() destroy() responseInfo()
//     onAdLoaded onAdFailedToLoad onAdFailedToShow(AdError) onAdOpening onAdClosed onPaid
//     RewardedAd::onUserEarnedReward(Reward)
//     isLoaded() turns false when show() is accepted (single use) and on destroy().
//   RewardedInterstitialAd::load(net, unit, req, cb(ad, optional<AdError>))   (presented_ad.hpp)
//     show(cb(Reward)) destroy() responseInfo()
//   AppOpenAd::load(net, unit, req, Orientation, cb(ad, optional<AdError>))
//     show() destroy() responseInfo()
//   both: onAdFailedToPresent(AdError) onAdPresented onAdDismissed onAdImpressionRecorded onPaid
//
// [SECTION] Values (types.hpp)
//   AdRequest{keywords}, AdValue{valueMicros, currencyCode, precision},
//   precisionTypeName() -> "Unknown" | "Estimated" | "PublisherProvided" | "Precise",
//   ResponseInfo{responseId, mediationAdapterClassName}, Reward{type, amount}, AdError{code, message}
//
// [SECTION] Back ends
//   ScriptedNetwork (scripted_network.hpp): tests answer every load and show,
//     on the test thread or the script's network thread (On::...).
//   SimulatedNetwork (simulated_network.hpp): seeded fill rates, latencies,
//     failures and values; manual clock (advance/pump) or real time; shown ads
//     go to a Presenter (presenter.hpp), e.g. HeadlessAutoPresenter.
//
// Lifecycle of an ad object: ad_object.hpp. Order of a full-screen ad's
// events in the simulation (reward always before the close): presenter.hpp.
#include "platform/adnet/banner_view.hpp"
#include "platform/adnet/fullscreen_ad.hpp"
#include "platform/adnet/network.hpp"
#include "platform/adnet/presented_ad.hpp"
#include "platform/adnet/presenter.hpp"
#include "platform/adnet/scripted_network.hpp"
#include "platform/adnet/simulated_network.hpp"
#include "platform/adnet/types.hpp"
