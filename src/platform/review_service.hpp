#pragma once
// In-app review: the store's rating dialog, asked for in two steps.
//
//   auto manager = service.createManager();
//   manager->requestReviewFlow([&](std::optional<ReviewInfo> info, ReviewErrorCode error) {...});
//   manager->launchReviewFlow(*info, [&] {...});   // the store decides whether a dialog shows
//
// Headless (no presenter): every step completes at once, inside the call,
// with the error code the test configured (NoError by default). With a
// presenter (the desktop window), launching hands the flow to it and
// completes when the presenter calls its `done`. Every step is recorded in
// calls(). Main thread.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

enum class ReviewErrorCode { NoError, PlayStoreNotFound, ErrorRequestingFlow, ErrorLaunchingFlow };
const char* reviewErrorName(ReviewErrorCode code);  // "NoError", ...

struct ReviewInfo {
  int flowId = 0;  // which request this came from; one per successful request
};

enum class ReviewStep { CreateManager, RequestFlow, LaunchFlow };

struct ReviewCall {
  ReviewStep step;
  int managerId;
  ReviewErrorCode result;  // what the step completed with (NoError for create and launch)
  friend bool operator==(const ReviewCall&, const ReviewCall&) = default;
};

class ReviewService;

class ReviewManager {
 public:
  using RequestDone = std::function<void(std::optional<ReviewInfo> info, ReviewErrorCode error)>;
  using LaunchDone = std::function<void()>;

  void requestReviewFlow(RequestDone done);
  void launchReviewFlow(const ReviewInfo& info, LaunchDone done);
  int id() const { return id_; }

 private:
  friend class ReviewService;
  ReviewManager(ReviewService& service, int id) : service_(service), id_(id) {}
  ReviewService& service_;
  int id_;
};

class ReviewService {
 public:
  // Shows the review dialog for `info`; must call `done` once, when it closes.
  using Presenter = std::function<void(const ReviewInfo& info, std::function<void()> done)>;

  std::unique_ptr<ReviewManager> createManager();  // the manager must not outlive the service

  void setRequestError(ReviewErrorCode code) { requestError_ = code; }  // what requests complete with
  void setPresenter(Presenter presenter) { presenter_ = std::move(presenter); }

  const std::vector<ReviewCall>& calls() const { return calls_; }
  int launches() const;  // number of flows launched

 private:
  friend class ReviewManager;
  ReviewErrorCode requestError_ = ReviewErrorCode::NoError;
  Presenter presenter_;
  std::vector<ReviewCall> calls_;
  int nextManagerId_ = 1;
  int nextFlowId_ = 1;
};

}  // namespace platform
