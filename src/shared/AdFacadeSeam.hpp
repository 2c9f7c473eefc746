#pragma once
// What the level asks of the ad facade: a rewarded ad that skips a lost level
// and the store-review prompt. The facade (AdController) registers itself
// here when created; until then, and once its component is destroyed,
// adFacade() is null and the skip button and the rating prompt do nothing.
//
//   class AdController : public engine::Behaviour<AdController>, public AdFacade {
//     void awake() override { setAdFacade(*this, *this); ... }
//   };
// Main thread only.
#include <functional>

#include "engine/component.hpp"
#include "engine/engine_slots.hpp"
#include "engine/ref.hpp"

struct AdFacade {
  // Shows a rewarded ad. With shouldUpdateAdController true the facade keeps
  // rewardAction (run only when the reward is earned) and cancelAction (run
  // when the ad closes unpaid); an empty action stands for "nothing".
  virtual void showRewardedAd(bool shouldUpdateAdController, std::function<void()> rewardAction,
                              std::function<void()> cancelAction) = 0;
  virtual void promoteRateUs() = 0;  // the store-review prompt

 protected:
  ~AdFacade() = default;
};

namespace ad_facade_detail {  // per engine (engine_slots.hpp)
inline engine::EngineRef<engine::Component> owner;
inline engine::PerEngine<AdFacade*> facade;
}  // namespace ad_facade_detail

// The registered facade; null when none is registered or its component is gone.
inline AdFacade* adFacade() { return ad_facade_detail::owner.get() ? *ad_facade_detail::facade : nullptr; }
// Registers `facade`, alive as long as `owner` is; the last one registered wins.
inline void setAdFacade(engine::Component& owner, AdFacade& facade) {
  ad_facade_detail::owner = &owner;
  *ad_facade_detail::facade = &facade;
}
inline void clearAdFacade() {
  ad_facade_detail::owner = nullptr;
  *ad_facade_detail::facade = nullptr;
}
