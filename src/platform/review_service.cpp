/*
 * Plays through the review steps and records each one. Managers hold a reference to their service
 * and share its configured error, presenter, call list and flow counter, so flow ids and recorded
 * order run across all its managers.
 */
#include "platform/review_service.hpp"

#include <algorithm>

namespace platform {

const char* reviewErrorName(ReviewErrorCode code) {
  switch (code) {
    case ReviewErrorCode::NoError:
      return "NoError";
    case ReviewErrorCode::PlayStoreNotFound:
      return "PlayStoreNotFound";
    case ReviewErrorCode::ErrorRequestingFlow:
      return "ErrorRequestingFlow";
    case ReviewErrorCode::ErrorLaunchingFlow:
      return "ErrorLaunchingFlow";
  }
  return "?";
}

std::unique_ptr<ReviewManager> ReviewService::createManager() {
  const int id = nextManagerId_++;
  calls_.push_back({ReviewStep::CreateManager, id, ReviewErrorCode::NoError});
  // The constructor is private and open to this class as a friend; std::make_unique could not
  // reach it.
  return std::unique_ptr<ReviewManager>(new ReviewManager(*this, id));
}

int ReviewService::launches() const {
  return static_cast<int>(std::count_if(calls_.begin(), calls_.end(),
                                        [](const ReviewCall& c) { return c.step == ReviewStep::LaunchFlow; }));
}

void ReviewManager::requestReviewFlow(RequestDone done) {
  const ReviewErrorCode error = service_.requestError_;
  // Recorded before the callback runs, so a launch made inside it is listed after its request.
  service_.calls_.push_back({ReviewStep::RequestFlow, id_, error});
  std::optional<ReviewInfo> info;
  // A failed request uses up no id: success, failure, success gives flows 1 and 2.
  if (error == ReviewErrorCode::NoError) info = ReviewInfo{service_.nextFlowId_++};
  if (done) done(info, error);
}

void ReviewManager::launchReviewFlow(const ReviewInfo& info, LaunchDone done) {
  service_.calls_.push_back({ReviewStep::LaunchFlow, id_, ReviewErrorCode::NoError});
  if (service_.presenter_) {
    if (!done) done = [] {};
    service_.presenter_(info, std::move(done));
  } else if (done) {
    done();
  }
}

}  // namespace platform
