#pragma once
// What the format base needs of the full-screen house-ad screen
// (ZelkLocalFullScreenAdController, in ads/house): the delayed close button.
// The screen component implements this interface; createLocalAd looks it up
// on the copy of the house-ad template.
namespace ZelkPlugin {

class LocalFullScreenAdScreen {
 public:
  virtual void showCloseButtonAfterDelay(float target) = 0;  // seconds until the close button appears

 protected:
  ~LocalFullScreenAdScreen() = default;
};

}  // namespace ZelkPlugin
