#include "ads/ZelkIntersitialController.hpp"

// Everything ZelkIntersitialController does is in ZelkFullScreenAd and its row kIntersitialFormat.
