#pragma once
// StorePageOpenerPlugin: the native store-page opener as a scene component,
// reached through Singleton<StorePageOpenerPlugin>::Instance(). It hands the
// app id to the run's platform::StorePageOpener.
#include <string_view>

#include "menus/Singleton.hpp"

class StorePageOpenerPlugin : public Singleton<StorePageOpenerPlugin> {
 public:
  // True when the store page was handed on (see platform::StorePageOpener).
  bool openStorePage(std::string_view appId);
};
