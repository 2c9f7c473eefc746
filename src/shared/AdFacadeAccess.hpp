#pragma once
// What the format controllers, the adapter and the ad analytics need of the
// ad facade (AdController), as a narrow interface the facade implements.
// The facade registers itself when created:
//
//   class AdController : public engine::Behaviour<AdController>, public ZelkPlugin::AdFacadeAccess {
//     void awake() override { AdFacadeAccess::setInstance(*this, *this); ... }
//     ZelkAdType facadeCurrentFullScreenAd() const override { return currentFullScreenAd; }
//     ...
//   };
//
// instance() reads empty once the registered facade's component is destroyed,
// so nobody calls into a dead facade. One per engine. Main thread only.
#include "engine/engine_slots.hpp"
#include "engine/game_object.hpp"
#include "engine/ref.hpp"
#include "shared/ZelkAdType.hpp"

namespace ZelkPlugin {

class AdFacadeAccess {
 public:
  virtual ZelkAdType facadeCurrentFullScreenAd() const = 0;  // the full-screen format the game asked for last
  virtual bool facadeShouldSendOnPaidAnalytics() const = 0;  // whether paid-impression revenue is reported
  virtual engine::GameObject& facadeObject() = 0;            // the persistent ad root (house ads live under it)

  // The facade created last (null when none, or once it was destroyed).
  static AdFacadeAccess* instance() { return component_.get() ? *access_ : nullptr; }
  // Called by the facade when it is created; the last one wins.
  static void setInstance(engine::Component& facade, AdFacadeAccess& access) {
    component_ = &facade;
    *access_ = &access;
  }
  static void clearInstance() {
    component_ = nullptr;
    *access_ = nullptr;
  }

 protected:
  ~AdFacadeAccess() = default;

 private:
  // Per engine (engine_slots.hpp): each engine's facade.
  static inline engine::EngineRef<engine::Component> component_;
  static inline engine::PerEngine<AdFacadeAccess*> access_;
};

}  // namespace ZelkPlugin
