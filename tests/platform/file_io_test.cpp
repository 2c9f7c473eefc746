// Whole-file reads that refuse what is not a file, and replacements that
// leave the old file or the new one.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "platform/file_io.hpp"
#include "temp_dir.hpp"

using platform::readTextFile;
using platform::replaceFileAtomically;

TEST(FileIo, ReadsRegularFilesAndNamesWhyOthersAreRefused) {
  platform_test::TempDir dir;
  std::ofstream(dir / "a.json") << "{\"x\":1}";
  std::filesystem::create_directories(dir / "folder.json");
  // Nothing ever opens the write end, so a plain blocking open for reading would wait here for
  // good; the "fifo" row finishes only because the read doesn't block.
  mkfifo((dir / "fifo").c_str(), 0600);
  // 2000 bytes against that row's limit of 1000; the other rows get 1 MiB, so size can't be what
  // refuses them.
  std::ofstream(dir / "big") << std::string(2000, 'x');

  EXPECT_EQ(readTextFile(dir / "a.json"), std::optional<std::string>("{\"x\":1}"));
  const struct {
    const char* name;
    size_t limit;
    const char* reason;
  } refused[] = {
      {"folder.json", 1u << 20, "is a folder, not a file"},
      {"fifo", 1u << 20, "is not a regular file"},  // opened without blocking, then refused
      {"missing", 1u << 20, "cannot open"},
      {"big", 1000, "is larger than 1000 bytes"},
  };
  for (const auto& row : refused) {
    std::string why;
    EXPECT_FALSE(readTextFile(dir / row.name, &why, row.limit)) << row.name;
    EXPECT_NE(why.find(row.reason), std::string::npos) << row.name << ": " << why;
  }
}

TEST(FileIo, AReplacementCreatesTheFolderAndLeavesNoTemporaryFile) {
  platform_test::TempDir dir;
  const auto file = dir / "deep" / "er" / "f.json";
  // Neither "deep" nor "deep/er" exists yet, so this call has to make both; the next one meets an
  // existing file.
  ASSERT_TRUE(replaceFileAtomically(file, "one"));
  ASSERT_TRUE(replaceFileAtomically(file, "two"));
  EXPECT_EQ(readTextFile(file), std::optional<std::string>("two"));
  struct stat st {};
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
  size_t entries = 0;
  // Adds 1 for each entry other than f.json, so a leftover temporary file counts whatever its
  // name.
  for (auto& e : std::filesystem::directory_iterator(file.parent_path())) entries += e.path() != file;
  EXPECT_EQ(entries, 0u);
}
