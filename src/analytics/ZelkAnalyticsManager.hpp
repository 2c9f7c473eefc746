#pragma once
// ZelkAnalyticsManager: the ad plugin's analytics dispatcher.
//
// It reports to the Firebase-like analytics service (platform::services().analytics):
//   sendAdsAnalytics(target)       "Ads_Analysis"       with "Ads" = target
//   sendLocalAdsAnalytics(target)  "Local_Ads_Analysis" with "Local_Ads" = target
//   PaidAdAnalytics(...)           one impression's revenue, accumulated per
//                                  format under "tROAS<adString>"; one
//                                  "paid_ad_impressions_new" event each time
//                                  the total reaches 0.01, then the total is "0"
// Only the targets FIREBASE and FIREBASE_ENGINE send anything; the engine's
// own analytics service is never used here.
//
// Threads: sendAdsAnalytics / sendLocalAdsAnalytics are main-thread calls that
// post their send. PaidAdAnalytics may be called from any thread (the ad
// network's paid callbacks); it posts the accounting to the main thread, so
// two impressions of one format are accounted one after the other.
//
// Revenue is exact decimal arithmetic (RevenueDecimal). A stored total that
// cannot be read in the current culture (the device's number format changed
// between runs, a hand edit) counts as 0, with a warning on the engine log:
// the new impression is still accounted.
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include "analytics/AnalyticsTypes.hpp"

#include "analytics/RevenueDecimal.hpp"
#include "engine/component.hpp"
#include "engine/engine_slots.hpp"
#include "engine/routine.hpp"
#include "platform/adnet/types.hpp"

namespace ZelkPlugin {

class ZelkAnalyticsManager : public engine::Behaviour<ZelkAnalyticsManager> {
 public:
  // The same targets and send modes as the game's dispatcher.
  using AnalyticsType = ::AnalyticsType;
  using AnalyticsSendOperation = ::AnalyticsSendOperation;

  AnalyticsType targetPlatform = AnalyticsType::ENGINE;                            // editor
  AnalyticsSendOperation analyticsSendOperation = AnalyticsSendOperation::DIRECT;  // editor: how ad events leave

  static std::shared_ptr<ZelkAnalyticsManager> instance();  // any thread; the one created last, null once destroyed

  void awake() override;      // becomes the instance
  void onDestroy() override;  // stops being it

  void sendAdsAnalytics(std::optional<std::string> target);       // nothing when absent
  void sendLocalAdsAnalytics(std::optional<std::string> target);  // nothing when absent
  void PaidAdAnalytics(std::string adString, std::optional<platform::ads::ResponseInfo> info,
                       std::optional<platform::ads::AdValue> args);  // any thread

  static constexpr double kRevenueThreshold = 0.01;  // documentation; compared as the exact decimal 0.01

 private:
  bool sendsToFirebase() const;
  void SendAnalytics(std::string eventName, std::string stateName, std::string value);
  void SendAnalytics(std::string eventName);  // name-only variant; nothing calls it
  void logFirebase(const std::string& eventName, const std::string& stateName, const std::string& value);
  engine::Routine logAfterRealDelay(std::string eventName, std::string stateName, std::string value);
  void accountPaidImpression(const std::string& adString, const std::optional<platform::ads::ResponseInfo>& info,
                             const std::optional<platform::ads::AdValue>& args);
  std::string getAdValue(std::string_view str) const;
  void setAdValue(std::string_view str, std::string_view val);

  static inline std::mutex instanceLock_;
  static inline engine::PerEngine<std::weak_ptr<ZelkAnalyticsManager>> instance_;
};

}  // namespace ZelkPlugin
