#pragma once
// Each test gets its own data folder (the shared scratch-folder helper); joined
// names read as paths here.
#include "support/scratch_dir.hpp"

namespace platform_test {

struct TempDir : test_support::ScratchDir {
  std::filesystem::path operator/(const std::string& name) const { return path() / name; }
};

}  // namespace platform_test
