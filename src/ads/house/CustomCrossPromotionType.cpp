/*
 * Turns a cross-promotion card type into fixed strings, its own name and the "Ads" value of its
 * taps. Neither switch has a default case, so a value outside the enum drops to the return behind
 * it.
 */
#include "ads/house/CustomCrossPromotionType.hpp"

namespace CustomCrossPromotion {

const char* customCrossPromotionTypeName(CustomCrossPromotionType type) {
  switch (type) {
    case CustomCrossPromotionType::BANNER:
      return "BANNER";
    case CustomCrossPromotionType::VIDEOADBOX:
      return "VIDEOADBOX";
    case CustomCrossPromotionType::MENUBUTTON:
      return "MENUBUTTON";
    case CustomCrossPromotionType::NATIVEBOX:
      return "NATIVEBOX";
    case CustomCrossPromotionType::DIALOG:
      return "DIALOG";
  }
  return "?";
}

const char* crossPromotionAdsValue(CustomCrossPromotionType type) {
  switch (type) {
    case CustomCrossPromotionType::BANNER:
      return "CP_BANNER";
    case CustomCrossPromotionType::VIDEOADBOX:
      return "CP_VIDEOADBOX";
    case CustomCrossPromotionType::MENUBUTTON:
      return "CP_MENUBUTTON";
    case CustomCrossPromotionType::NATIVEBOX:
    case CustomCrossPromotionType::DIALOG:
      return "CP_MINIAD";
  }
  // Only a value outside the enum gets here, and it counts as a mini ad.
  return "CP_MINIAD";
}

}  // namespace CustomCrossPromotion
