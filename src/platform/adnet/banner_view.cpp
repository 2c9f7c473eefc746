/*
 * Supplies the banner's side of the shared ad object: create builds and announces it, the public
 * calls forward to the base class, and raise maps each delivered signal to one of the banner's
 * events. State and filtering stay in the base, so raise sees only signals that deliver has let
 * through.
 */
#include "platform/adnet/banner_view.hpp"

#include "platform/adnet/network.hpp"

namespace platform::ads {

std::shared_ptr<BannerView> BannerView::create(Network& network, std::string unitId, AdSize size, AdPosition position) {
  auto banner = std::make_shared<BannerView>(network.link(), std::move(unitId), AdPlacement{size, position});
  // Both calls follow make_shared because announceCreated needs a shared owner. The back end hears
  // of the banner before the caller can load it.
  banner->markHandedOut();
  banner->announceCreated();
  return banner;
}

BannerView::BannerView(std::shared_ptr<detail::NetworkLink> link, std::string unitId, AdPlacement placement)
    : AdObject(std::move(link), AdFormat::Banner, std::move(unitId), placement) {}

void BannerView::loadAd(const AdRequest& request) { callLoad(request); }
void BannerView::show() { callShow(); }
void BannerView::hide() { callHide(); }
void BannerView::destroy() { callDestroy(); }
bool BannerView::isVisible() const { return isVisibleNow(); }

void BannerView::raise(const AdSignal& signal) {
  switch (signal.event) {
    case AdEvent::Loaded:
      onAdLoaded.raise();
      break;
    case AdEvent::FailedToLoad:
      onAdFailedToLoad.raise(signal.error);
      break;
    case AdEvent::Opening:
      onAdOpening.raise();
      break;
    case AdEvent::Closed:
      onAdClosed.raise();
      break;
    case AdEvent::Paid:
      onPaid.raise(signal.value);
      break;
    default:
      break;  // banners have no show failure, reward or impression event
  }
}

}  // namespace platform::ads
