#pragma once
// The kinds of cross-promotion card: which widgets a ZelkCrossPromotion
// fills, and how its taps are reported.
//
//   type         widgets filled                         "Ads" value of a tap
//   BANNER       name, icon                              "CP_BANNER"
//   VIDEOADBOX   video                                   "CP_VIDEOADBOX"
//   MENUBUTTON   button image                            "CP_MENUBUTTON"
//   NATIVEBOX    name, icon, promo, background, text     "CP_MINIAD"
//   DIALOG       the store label only                    "CP_MINIAD"
#include <cstdint>

namespace CustomCrossPromotion {

enum class CustomCrossPromotionType : int32_t {
  BANNER = 0,
  VIDEOADBOX = 1,
  MENUBUTTON = 2,
  NATIVEBOX = 3,
  DIALOG = 4,
};

const char* customCrossPromotionTypeName(CustomCrossPromotionType type);  // "BANNER" ... "DIALOG"; "?" otherwise
const char* crossPromotionAdsValue(CustomCrossPromotionType type);        // the tap's "Ads" value (table above)

}  // namespace CustomCrossPromotion
