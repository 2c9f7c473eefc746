#pragma once
// The native store-page opener: opens the store's page of an app by its
// package name, through the link opener as "market://details?id=<appId>".
// In the editor form it only writes a log line (the editor has no store).
#include <string_view>

#include "platform/link_opener.hpp"

namespace platform {

class StorePageOpener {
 public:
  explicit StorePageOpener(LinkOpener& links, bool editor = false) : links_(links), editor_(editor) {}

  // True when the page was handed to the link opener. An invalid package
  // name is refused by the link opener (with its log line).
  bool openStorePage(std::string_view appId);

  void setEditor(bool editor) { editor_ = editor; }
  bool isEditor() const { return editor_; }

 private:
  LinkOpener& links_;
  bool editor_;
};

}  // namespace platform
