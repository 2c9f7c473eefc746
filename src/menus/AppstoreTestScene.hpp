#pragma once
// AppstoreTestScene: a sample screen whose "ViewApp" button opens this app's
// store page through the store-page opener (a Singleton). In the editor it
// only writes "AppstoreTestScene:: Cannot view app in Editor." to the log.
#include <string>

#include "engine/component.hpp"

class AppstoreTestScene : public engine::Behaviour<AppstoreTestScene> {
 public:
  std::string m_appID_IOS;      // the store id on iOS (unused in this build)
  std::string m_appID_Android;  // the package name in the Android store

  static void declareOperations(engine::Operations<AppstoreTestScene>& ops) {
    ops.add("OnButtonClick", &AppstoreTestScene::OnButtonClick);
  }

  void OnButtonClick(std::string buttonName);  // only "ViewApp" acts
};
