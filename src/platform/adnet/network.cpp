/*
 * Logs calls in the link shared with the ads, then hands initialization and the inspector to the
 * back end. The request configuration and the iOS pause flag are only stored here, under mutex_,
 * while app-state changes go straight to the subscribers on the calling thread.
 */
#include "platform/adnet/network.hpp"

#include "platform/adnet/network_link.hpp"

namespace platform::ads {

Network::Network(std::shared_ptr<Backend> backend) : link_(std::make_shared<detail::NetworkLink>(std::move(backend))) {}

// Ads can hold the link, and through it the back end, longer than the Network lives, so shutdown
// is explicit instead of waiting for the last reference.
Network::~Network() { link_->backend().shutdown(); }

void Network::initialize(InitCompleteCallback done) {
  link_->record("initialize");
  link_->backend().initialize(std::move(done));
}

void Network::setRequestConfiguration(RequestConfiguration configuration) {
  {
    // The scope ends before record() takes the link's own mutex, so the two locks are not nested.
    std::lock_guard lock(mutex_);
    configuration_ = std::move(configuration);
  }
  link_->record("setRequestConfiguration");
}

RequestConfiguration Network::requestConfiguration() const {
  std::lock_guard lock(mutex_);
  return configuration_;
}

void Network::setIosAppPauseOnBackground(bool pause) {
  {
    std::lock_guard lock(mutex_);
    iosAppPause_ = pause;
  }
  link_->record(std::string("setIosAppPauseOnBackground ") + (pause ? "true" : "false"));
}

bool Network::iosAppPauseOnBackground() const {
  std::lock_guard lock(mutex_);
  return iosAppPause_;
}

void Network::openAdInspector(InspectorClosedCallback closed) {
  link_->record("openAdInspector");
  link_->backend().openAdInspector(std::move(closed));
}

Network::AppStateSubscription Network::subscribeAppState(AppStateHandler handler) {
  link_->record("subscribeAppState");
  return appState_.attach(std::move(handler));
}

bool Network::unsubscribeAppState(AppStateSubscription id) { return appState_.detach(id); }

void Network::notifyAppState(AppState state) {
  // Logged before raising, so calls made by the handlers appear after this line.
  link_->record(std::string("notifyAppState ") + appStateName(state));
  appState_.raise(state);
}

std::vector<std::string> Network::calls() const { return link_->calls(); }

int Network::leakedAdCount() const { return link_->leaked(); }

}  // namespace platform::ads
