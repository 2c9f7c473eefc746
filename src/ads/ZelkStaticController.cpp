#include "ads/ZelkStaticController.hpp"

// Everything ZelkStaticController does is in ZelkFullScreenAd and its row kStaticFormat.
