// Video clips named by data files: read without GL, and a file system that
// does not hold what the name promises costs that clip only.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "frontend/window/sprites.hpp"

namespace {

struct Folder {
  std::filesystem::path path;
  Folder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "skyreach-sprites-XXXXXX").string();
    if (mkdtemp(pattern.data())) path = pattern;
  }
  ~Folder() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
};

}  // namespace

TEST(SpriteClips, ReadFramesAndRateAndSurviveAFolderOrJunkInTheirPlace) {
  Folder assets;
  std::filesystem::create_directories(assets.path / "videos" / "folder.json");  // a folder named like a clip
  std::ofstream(assets.path / "videos" / "good.json")
      << R"({"frames":["a.png","../b.png","c.png"],"framesPerSecond":12})";
  std::ofstream(assets.path / "videos" / "fast.json") << R"({"frames":["a.png"],"framesPerSecond":1e300})";
  std::ofstream(assets.path / "videos" / "junk.json") << "{\"frames\":[";

  const auto good = frontend::SpriteBook::readClip(assets.path.string(), "videos/good.json");
  EXPECT_EQ(good.frames, (std::vector<std::string>{"videos/a.png", "videos/c.png"}));
  EXPECT_EQ(good.framesPerSecond, 12);
  // Threw std::ios_base::failure from inside the JSON parser.
  EXPECT_TRUE(frontend::SpriteBook::readClip(assets.path.string(), "videos/folder.json").frames.empty());
  EXPECT_TRUE(frontend::SpriteBook::readClip(assets.path.string(), "videos/junk.json").frames.empty());
  EXPECT_TRUE(frontend::SpriteBook::readClip(assets.path.string(), "videos/missing.json").frames.empty());
  EXPECT_TRUE(frontend::SpriteBook::readClip(assets.path.string(), "../videos/good.json").frames.empty());
  // A frame index is taken from seconds x rate: the rate stays a finite, sane number.
  EXPECT_LE(frontend::SpriteBook::readClip(assets.path.string(), "videos/fast.json").framesPerSecond, 240);
}
