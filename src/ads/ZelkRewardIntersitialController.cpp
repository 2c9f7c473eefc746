#include "ads/ZelkRewardIntersitialController.hpp"

// Everything ZelkRewardIntersitialController does is in ZelkFullScreenAd and its row kRewardIntersitialFormat.
