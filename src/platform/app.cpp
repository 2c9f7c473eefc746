#include "platform/app.hpp"

#include <algorithm>

namespace platform {

App& App::instance() {
  static App app;
  return app;
}

int App::onQuit(std::function<void()> handler) {
  handlers_.emplace_back(nextId_, std::move(handler));
  return nextId_++;
}

void App::removeQuitHandler(int id) {
  handlers_.erase(std::remove_if(handlers_.begin(), handlers_.end(), [&](const auto& h) { return h.first == id; }),
                  handlers_.end());
}

void App::quit() {
  if (quitRequested_) return;
  quitRequested_ = true;            // set first: a handler that asks to quit again changes nothing
  const auto handlers = handlers_;  // a handler may add or remove handlers
  for (const auto& [id, handler] : handlers)
    if (handler) handler();
}

}  // namespace platform
