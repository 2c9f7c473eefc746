#include "ads/house/ZelkCrossPromotionManager.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "engine/engine.hpp"
#include "engine/log.hpp"
#include "engine/prefs.hpp"

namespace CustomCrossPromotion {

void ZelkCrossPromotionManager::declareOperations(engine::Operations<ZelkCrossPromotionManager>& ops) {
  ops.add("CreateJasonOfLocalSettings", &ZelkCrossPromotionManager::CreateJasonOfLocalSettings);
  ops.add("setupCrossSequence", &ZelkCrossPromotionManager::setupCrossSequence);
  ops.add("FetchFireBase", &ZelkCrossPromotionManager::FetchFireBase);
  ops.add("FetchKeysFromFirebase", &ZelkCrossPromotionManager::FetchKeysFromFirebase);
}

void ZelkCrossPromotionManager::awake() { engine().dontDestroyOnLoad(&gameObject()); }

std::filesystem::path ZelkCrossPromotionManager::sequenceFilePath() const {
  std::filesystem::path folder = dataFolder;
  if (folder.empty()) {
    const std::string& prefsFile = engine().prefs().path();
    if (prefsFile.empty()) return {};  // preferences in memory only: no data folder in this run
    folder = std::filesystem::path(prefsFile).parent_path();
  }
  // kSequenceFile is rooted at the data folder, not at the file system's root.
  return folder / std::filesystem::path(kSequenceFile).relative_path();
}

void ZelkCrossPromotionManager::CreateJasonOfLocalSettings() {
  const std::filesystem::path file = sequenceFilePath();
  if (file.empty()) {
    engine::log().warning("CROSS:SEQUENCE FILE NOT WRITTEN: this run has no data folder");
    return;
  }
  std::string why;
  if (!replaceFileAtomically(file, fetchcrossPromotionSequnece.toJson(), &why))
    engine::log().error("CROSS:SEQUENCE FILE NOT WRITTEN: " + why);
}

bool replaceFileAtomically(const std::filesystem::path& file, const std::string& text, std::string* why) {
  auto fail = [&](const std::string& reason) {
    if (why) *why = reason;
    return false;
  };
  std::error_code ec;
  std::filesystem::create_directories(file.parent_path(), ec);
  if (ec) return fail("cannot create " + file.parent_path().string() + ": " + ec.message());

  const std::filesystem::path temp = file.string() + ".tmp";
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0) return fail("cannot open " + temp.string() + ": " + std::strerror(errno));
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      const std::string reason = "cannot write " + temp.string() + ": " + std::strerror(errno);
      ::close(fd);
      std::filesystem::remove(temp, ec);
      return fail(reason);
    }
    done += static_cast<size_t>(n);
  }
  // Synced before the rename: after a crash the name holds the old text or the whole new one.
  const bool synced = ::fsync(fd) == 0;
  const int syncErrno = errno;
  const bool closed = ::close(fd) == 0;
  if (!synced || !closed) {
    const std::string reason = "cannot save " + temp.string() + ": " + std::strerror(synced ? errno : syncErrno);
    std::filesystem::remove(temp, ec);
    return fail(reason);
  }
  std::filesystem::rename(temp, file, ec);
  if (ec) {
    std::filesystem::remove(temp, ec);
    return fail("cannot replace " + file.string() + ": " + ec.message());
  }
  return true;
}

}  // namespace CustomCrossPromotion
