/*
 * Runs the store's review flow as one routine that turns two callbacks into waits. A posted action
 * starts the routine, which shares a small state object with both callbacks: the request callback
 * fills it, the routine reads it and launches the flow, and the launch callback marks the end.
 */
#include "ads/network/ZelkInGameReviewController.hpp"

#include <memory>
#include <optional>

#include "engine/engine.hpp"
#include "platform/services.hpp"

namespace ZelkPlugin {

void ZelkInGameReviewController::showRateMenu() {
  std::weak_ptr<engine::Component> self = weak_from_this();
  // A component destroyed before this action runs starts no routine.
  engine().executor().post([self] {
    auto alive = self.lock();
    if (!alive || alive->isDestroyed()) return;
    auto& controller = static_cast<ZelkInGameReviewController&>(*alive);
    controller.startRoutine(controller.showAndroidRate());
  });
}

engine::Routine ZelkInGameReviewController::showAndroidRate() {
  co_await engine::realSeconds(0.1);
  // The service outlives its manager; the completion state outlives this
  // routine (a presenter may complete after the routine was stopped).
  std::shared_ptr<platform::ReviewService> service = platform::services().review;
  std::unique_ptr<platform::ReviewManager> manager = service->createManager();

  struct Pending {
    bool requestDone = false;
    std::optional<platform::ReviewInfo> info;
    platform::ReviewErrorCode error = platform::ReviewErrorCode::NoError;
    bool launchDone = false;
  };
  auto pending = std::make_shared<Pending>();
  manager->requestReviewFlow([pending](std::optional<platform::ReviewInfo> info, platform::ReviewErrorCode error) {
    pending->info = info;
    pending->error = error;
    // Set last, after the fields the routine reads once it wakes.
    pending->requestDone = true;
  });
  // Named waits: the predicates hold a shared_ptr (see engine::until).
  auto requested = [pending] { return pending->requestDone; };
  co_await engine::until(requested);
  // A missing info ends the routine even under NoError, so the dereference below always has a
  // value.
  if (pending->error != platform::ReviewErrorCode::NoError || !pending->info) co_return;

  manager->launchReviewFlow(*pending->info, [pending] { pending->launchDone = true; });
  auto launched = [pending] { return pending->launchDone; };
  // The manager is a local of this routine, so waiting here keeps it alive until the launch
  // completes.
  co_await engine::until(launched);
}

engine::Routine ZelkInGameReviewController::showingIOSRate(bool /*ratePopUp*/) { co_await engine::nextFrame(); }

}  // namespace ZelkPlugin
