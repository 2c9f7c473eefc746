#pragma once
// BannerView: a banner or medium rectangle at a fixed screen position.
// Visible once loaded, unless hidden; show() after hide() brings it back.
// Events arrive on the back end's thread (see ad_object.hpp for the lifecycle).
#include <memory>
#include <string>

#include "platform/adnet/ad_object.hpp"
#include "platform/adnet/event.hpp"

namespace platform::ads {

class Network;

class BannerView final : public AdObject {
 public:
  static std::shared_ptr<BannerView> create(Network& network, std::string unitId, AdSize size,
                                            AdPosition position);  // a new banner, not loading yet

  void loadAd(const AdRequest& request);  // starts a load: loaded or failed to load follows
  void show();                            // visible again after hide() (once loaded)
  void hide();                            // off screen; the object stays usable
  void destroy();                         // for good; no event follows
  bool isVisible() const;                 // loaded, not hidden, not destroyed
  AdSize size() const { return placement().size; }
  AdPosition position() const { return placement().position; }

  Event<> onAdLoaded;
  Event<const AdError&> onAdFailedToLoad;
  Event<> onAdOpening;  // a tap opened the ad's page
  Event<> onAdClosed;   // the user came back from that page
  Event<const AdValue&> onPaid;

  BannerView(std::shared_ptr<detail::NetworkLink> link, std::string unitId, AdPlacement placement);  // use create()

 private:
  void raise(const AdSignal& signal) override;
};

}  // namespace platform::ads
