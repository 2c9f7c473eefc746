#include "menus/DummyAds_TimeController.hpp"

// The iOS build pauses time around its dummy ads; the Android build does not.
void DummyAds_TimeController::onEnable() {}
void DummyAds_TimeController::onDestroy() {}
