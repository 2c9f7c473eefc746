#include "ads/ZelkRewardController.hpp"

// Everything ZelkRewardController does is in ZelkFullScreenAd and its row kRewardFormat.
