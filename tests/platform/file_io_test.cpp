// Whole-file reads that refuse what is not a file, and replacements that
// leave the old file or the new one.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <set>

#include "fault_files.hpp"
#include "platform/file_io.hpp"
#include "temp_dir.hpp"

using platform::readTextFile;
using platform::removeAbandonedTempFiles;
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

// What an interrupted replacement leaves is ours to remove, and only that: regular
// files named as the writer names its temporary files, never through a symlink.
TEST(FileIo, TheSweepRemovesOnlyOurAbandonedTemporaryFiles) {
  namespace fs = std::filesystem;
  platform_test::TempDir dir, outside;
  {  // The writer's own temporary name, as a failed write names it.
    testing_files::FaultyFiles disk(dir.path().string());
    disk.failCall = 2;  // the write after the temporary file's creation
    std::string why;
    ASSERT_FALSE(replaceFileAtomically(dir / "n.json", "x", &why));
    EXPECT_NE(why.find("cannot write " + (dir / "n.json.skyreach-tmp-").string()), std::string::npos) << why;
  }

  std::ofstream(outside / "target.json.skyreach-tmp-Ab12Cd") << "not ours to touch";
  fs::create_directories(outside / "deep");
  std::ofstream(outside / "deep" / "s.json.skyreach-tmp-Ab12Cd") << "behind a folder link";
  fs::create_directories(dir / "Resources" / "deeper");
  const struct {
    const char* name;
    bool removed;
  } files[] = {
      {"notification.json.skyreach-tmp-Ab12Cd", true},
      {"Resources/CrossPromotionSequence.json.skyreach-tmp-zz09ZZ", true},
      {"Resources/deeper/x.json.skyreach-tmp-Ab12Cd", false},  // two levels down: not where we write
      {"notification.json", false},
      {"prefs.db.tmp-Ab12Cd", false},                      // another writer's pattern
      {"notification.json.skyreach-tmp-Ab12C", false},     // not six characters
      {"notification.json.skyreach-tmp-Ab12Cd7", false},
      {"notification.json.skyreach-tmp-Ab1-Cd", false},
      {".skyreach-tmp-Ab12Cd", false},                     // no target's name before it
      {"notification.json.skyreach-tmp-Ab12Cd.bak", false},
  };
  for (const auto& f : files) std::ofstream(dir / f.name) << "x";
  fs::create_directories(dir / "folder.skyreach-tmp-Ab12Cd");
  mkfifo((dir / "fifo.skyreach-tmp-Ab12Cd").c_str(), 0600);
  fs::create_symlink(outside / "target.json.skyreach-tmp-Ab12Cd", dir / "link.json.skyreach-tmp-Ab12Cd");
  fs::create_directory_symlink(outside / "deep", dir / "linked");

  EXPECT_EQ(removeAbandonedTempFiles(dir.path()), 2);
  for (const auto& f : files) EXPECT_EQ(fs::exists(dir / f.name), !f.removed) << f.name;
  EXPECT_TRUE(fs::is_directory(dir / "folder.skyreach-tmp-Ab12Cd"));
  EXPECT_TRUE(fs::exists(dir / "fifo.skyreach-tmp-Ab12Cd"));
  EXPECT_TRUE(fs::is_symlink(dir / "link.json.skyreach-tmp-Ab12Cd")) << "a link is left as it is";
  EXPECT_TRUE(fs::exists(outside / "target.json.skyreach-tmp-Ab12Cd")) << "its target too";
  EXPECT_TRUE(fs::exists(outside / "deep" / "s.json.skyreach-tmp-Ab12Cd")) << "a linked folder is not entered";
  EXPECT_EQ(removeAbandonedTempFiles(dir / "missing"), 0);
}
