#include "menus/AppTrackingTransparencyExample.hpp"

// Android has no App Tracking Transparency prompt.
void AppTrackingTransparencyExample::awake() {}
void AppTrackingTransparencyExample::start() {}
void AppTrackingTransparencyExample::appTracking(bool /*condition*/) {}
