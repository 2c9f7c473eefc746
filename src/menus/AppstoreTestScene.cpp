/*
 * Filters button presses by name and, outside the editor, hands the Android store id to the
 * store-page opener; with no opener instance nothing happens.
 */
#include "menus/AppstoreTestScene.hpp"

#include "engine/log.hpp"
#include "menus/StorePageOpenerPlugin.hpp"
#include "platform/services.hpp"

void AppstoreTestScene::OnButtonClick(std::string buttonName) {
  if (buttonName != "ViewApp") return;
  if (platform::services().app->isEditor()) {
    engine::log().info("AppstoreTestScene:: Cannot view app in Editor.");
    return;
  }
  if (auto* opener = StorePageOpenerPlugin::Instance()) opener->openStorePage(m_appID_Android);
}
