#pragma once
// CrossPromoCreater: one promoted game of the same maker, a data asset.
// Cards hold shared pointers to these: the assets are shared by every card,
// so a sequence that re-targets a game's store id (see
// ZelkCrossPromotion::implementRemoteSequence) changes it for all of them
// until the game ends.
//
// Pictures and the video are names of files under assets/ (what
// engine::Image::sprite and engine::VideoPlayer::clip take); empty means
// missing. The title is optional because a missing title and an empty one
// behave differently on a tap.
// Loading from assets/house: see HouseAdAssets.hpp.
#include <memory>
#include <optional>
#include <string>

struct CrossPromoCreater {
  std::string game_id;                    // matched against a sequence's gameId, ignoring case
  std::optional<std::string> game_Title;  // the name label; lower-cased in the tap report (absent: the tap fails there)
  std::string game_Discription;           // store label of a NATIVEBOX card
  std::string bundle_Id;                  // Android package name: store link and click key
  std::string ios_GameID;                 // App Store id; replaced by a sequence, read by nothing else
  float ratings_Android = 0;              // not read by any operation
  float ratings_IOS = 0;                  // not read by any operation
  bool isRewarded = false;                // not read by any operation
  std::string sprite_Icon;                // icon of BANNER and NATIVEBOX cards
  std::string sprite_Icon_IOS;            // not read by any operation
  std::string sprite_BG;                  // background picture of a NATIVEBOX card
  std::string sprite_Promo;               // promotional picture of a NATIVEBOX card
  std::string sprite_button;              // image of a MENUBUTTON card
  std::string adVideo;                    // video of a VIDEOADBOX card
};

using CrossPromoCreaterRef = std::shared_ptr<CrossPromoCreater>;  // empty: an empty slot
