// The bot through the tutorial when no simulated ad ever fills: house ads and
// banners stand in, and the tutorial's buttons must stay in reach of a click.
#include "app_fixture.hpp"

namespace {

TEST_F(AppRun, TheTutorialIsWonWithHouseAdsStandingIn) {
  // Seeds whose house banner came up over the tutorial's buttons.
  for (uint64_t seed : {790u, 879u, 484u}) {
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    app::RunOptions o = options(seed);
    o.adFill = 0;
    app::Runtime rt(o);
    std::ostringstream out, err;
    ASSERT_EQ(app::runAutoplay(rt, {1, 1}, out, err), 0) << "seed " << seed << "\n" << out.str() << err.str();
    auto rows = rowsOf(out.str());
    ASSERT_EQ(rows.size(), 1u) << out.str();
    EXPECT_NE(rows[0].find(" won "), std::string::npos) << "seed " << seed << ": " << rows[0];
  }
}

}  // namespace
