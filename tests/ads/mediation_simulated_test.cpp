// The ad root on the simulated network, as a headless run plays it: an ad
// unit id left empty in the configuration reaches its controller as a load
// failure, like any other, while the other formats fill.
#include "mediation_world.hpp"
#include "platform/adnet/simulated_network.hpp"

namespace {

using namespace mediation;

TEST(SimulatedMediation, AnEmptyAdUnitIdIsALoadFailureOfItsFormatOnly) {
  engine::Engine engine{std::make_unique<engine::ManualClock>(0.05)};
  engine::ScopedLogCapture capture;
  platform::ads::SimulationConfig config;
  for (auto& profile : config.formats) profile.fillRate = 1.0;
  auto sim = platform::ads::SimulatedNetwork::create(config, nullptr);
  platform::Services services;
  services.adNetwork = std::make_shared<platform::ads::Network>(sim);
  services.eventLog = std::make_shared<platform::EventLog>();
  services.analytics = std::make_shared<platform::AnalyticsService>(services.eventLog);
  platform::installServices(services);
  platform::Reachability::set(platform::NetworkReachability::ReachableViaLocalAreaNetwork);
  ZelkPlugin::AdFacadeAccess::clearInstance();
  clearAdFacade();
  engine.prefs().setString(prefs_keys::player_name, prefs_keys::kPlayerNameDebugCode);

  ZelkPlugin::AdRootConfig root;
  root.ads = testAdConfig();
  root.ads.ANDROID_Rewarded = "";  // left empty in the editor
  ZelkPlugin::buildAdRoot(engine, root);
  for (int frame = 0; frame < 400; ++frame) {
    engine.step();
    sim->advance(50);
  }
  EXPECT_TRUE(capture->contains("ZELK PLUGIN REWARDED AD FAILED TO LOAD "));
  EXPECT_FALSE(capture->contains("ZELK PLUGIN REWARDED AD LOADED "));
  EXPECT_TRUE(capture->contains("ZELK PLUGIN INTERSITIAL AD LOADED "));

  ZelkPlugin::AdFacadeAccess::clearInstance();
  clearAdFacade();
  platform::resetServices();
}

}  // namespace
