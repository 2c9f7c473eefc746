#pragma once
// ZelkCrossPromotion: a card that advertises another game of the same maker.
// It shows one game of `crossPromos` at a time, moves on to the next one
// every `changePromoDelay` seconds of real time, and opens the game's store
// page when tapped. `crossType` decides which widgets it fills.
//
// When enabled (guarded):
//   1. no internet (only when shouldDoInternetCheck): "CustomCrossPromotion  No Internet", off;
//      the check runs here only: losing the connection later changes nothing
//   2. the widgets its type needs (each missing one: its message, off; the
//      checks after it still run); a NATIVEBOX multiplies changePromoDelay
//      by 5, at every enabling
//   3. the rotation starts at the first game (when still on)
// Rotation (changeCrossPromotion): next frame, then repeat { choose the next
// available game from currentCardIndex on, without wrapping around: none
// left turns the card off; set it up; wait changePromoDelay real seconds }.
// A game is available unless the click check is on and it was tapped on a
// card with the same buttonName before (prefs_keys::clickMarkKey).
//
// Tap (onCrossPromoClicked, guarded): no app-open ad on return; mark the
// click and flush; open "market://details?id=<bundle_Id>" (only a valid
// package name becomes a link); report "cp_details" (<type in lower case> =
// <title in lower case>) and "Ads_Analysis" ("Ads" = the type's value). A
// game without a title fails at the lower-casing, after the store page
// opened: the error is written and the card turns off before any report.
//
// Guarded steps catch any error: "CustomCrossPromotion Error <message>" on
// the engine log, and the card turns off (its own object deactivated).
// Turning off is final until something enables the object again.
//
// Sequences (implementRemoteSequence): see CrossPromotionSquence.hpp for
// the accepted form; the card re-targets and reorders its games by it.
// Messages go to the engine log directly; reports to the analytics service
// through the main-thread executor. Main thread only.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ads/house/CrossPromoCreater.hpp"
#include "ads/house/CrossPromotionSquence.hpp"
#include "ads/house/CustomCrossPromotionType.hpp"
#include "engine/component.hpp"
#include "engine/ref.hpp"
#include "engine/routine.hpp"
#include "engine/ui.hpp"

namespace CustomCrossPromotion {

class ZelkCrossPromotion : public engine::Behaviour<ZelkCrossPromotion> {
 public:
  ZelkCrossPromotion() = default;
  ZelkCrossPromotion(const ZelkCrossPromotion& other);  // a copy starts with no rotation running

  // ---- fields (declared order)
  bool shouldFetchSequenceFromRemote = false;                        // not read by any operation
  std::string crossPromotionSequneceString;                          // not read by any operation
  std::optional<CrossPromotionSquence> fetchcrossPromotionSequnece;  // what implementRemoteSequence applies
  bool shouldDoInternetCheck = true;                                 // off at enabling when there is no internet
  bool shouldDoBundleClickCheck = false;                             // skip games tapped before on this buttonName
  CustomCrossPromotionType crossType = CustomCrossPromotionType::BANNER;
  std::string buttonName;                         // suffix of the click key: tells cards in different places apart
  float changePromoDelay = 5;                     // seconds of real time between two changes
  int currentCardIndex = 0;                       // index of the next game to consider
  CrossPromoCreaterRef selectedCrossPromo;        // the game on show
  std::vector<CrossPromoCreaterRef> crossPromos;  // editor: the games, in showing order (shared assets)
  engine::Ref<engine::Image> buttonIcon;          // editor: icon or button image
  engine::Ref<engine::Image> promoIcon;           // editor: promotional picture
  engine::Ref<engine::Image> promoBgIcon;         // editor: background picture
  engine::Ref<engine::Text> gameName;             // editor: the game's name
  engine::Ref<engine::Text> storeName;            // editor: store label or description
  engine::Ref<engine::VideoPlayer> videoPlayer;   // editor: plays the game's video
  engine::RoutineHandle changeRutine;             // the running rotation

  static constexpr const char* kStoreLinkPrefix = "market://details?id=";
  static constexpr float kMaxChangePromoDelay = 3600;  // seconds: where a NATIVEBOX's growth stops
  static constexpr const char* kStoreLabel = "PLAY STORE | FREE";

  void onEnable() override;

  void onCrossPromoClicked();      // the card's button
  void implementRemoteSequence();  // applies fetchcrossPromotionSequnece (nothing in the game calls it)
  // Reads `json` with CrossPromotionSquence::parse and applies it; a refused
  // text leaves the card as it was (one line on the log) and returns false.
  bool implementRemoteSequence(std::string_view json);
  void setupCrossSequence() {}  // nothing to do

  // ---- the steps, callable on their own (tests, tools)
  void adjustSequence();    // reorders crossPromos by the sequence's order entries, restarts the rotation
  void chooseCrossPromo();  // guarded: the next available game from currentCardIndex on, or none
  bool isPromoAvailable(std::string_view packageName) const;
  CrossPromoCreaterRef getCard(std::string_view id) const;  // first card whose game_id matches, ignoring case

  static void declareOperations(engine::Operations<ZelkCrossPromotion>& ops);

 private:
  template <class F>
  void guarded(F&& step);
  void turnOff();
  void turnOffOnNoInternet();
  void turnOffIfComponentMissing();
  void startChangePromo();
  engine::Routine changeCrossPromotion();
  void setupCrossPromo();
  void updateOnClickPrefs();
  void openStorePage(const std::string& bundleId);
  void sendAnalytic(std::string par1, std::string par2, std::string par3);
  void sendAdsAnalytic();
  bool isOn() const;
};

// ASCII lower case, the same on every device (ids, keys, report values).
std::string toLowerInvariant(std::string_view text);

}  // namespace CustomCrossPromotion
