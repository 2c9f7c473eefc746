#pragma once
// The application as the game sees it: its product name, which platform
// and build it runs as, and the quit request.
//
// A normal quit runs the quit handlers once, in the order they were added
// (the app wires "flush the saved preferences" here), then records the
// request; the window or headless runner ends its loop when it sees
// quitRequested(). Main thread.
#include <functional>
#include <string>
#include <vector>

namespace platform {

class App {
 public:
  static App& instance();  // the process-wide application; tests may use their own App

  const std::string& productName() const { return productName_; }  // "Skyreach"
  bool isIOS() const { return false; }                             // this build is the Android one
  bool isEditor() const { return editor_; }
  void setEditor(bool editor) { editor_ = editor; }  // tests of editor-only paths

  int onQuit(std::function<void()> handler);  // returns an id for removeQuitHandler
  void removeQuitHandler(int id);
  void quit();  // runs the handlers the first time only
  bool quitRequested() const { return quitRequested_; }

 private:
  std::string productName_ = "Skyreach";
  bool editor_ = false;
  bool quitRequested_ = false;
  int nextId_ = 1;
  std::vector<std::pair<int, std::function<void()>>> handlers_;
};

}  // namespace platform
