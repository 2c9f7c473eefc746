/*
 * Keeps its object alive across scene loads and writes its cross-promotion sequence as JSON into
 * the data folder on request. The write first asks sequenceFilePath() for a target, where an empty
 * path means there is none, and failures end up on the log only.
 */
#include "ads/house/ZelkCrossPromotionManager.hpp"

#include "engine/engine.hpp"
#include "engine/log.hpp"
#include "engine/prefs.hpp"
#include "platform/file_io.hpp"

namespace CustomCrossPromotion {

void ZelkCrossPromotionManager::declareOperations(engine::Operations<ZelkCrossPromotionManager>& ops) {
  ops.add("CreateJasonOfLocalSettings", &ZelkCrossPromotionManager::CreateJasonOfLocalSettings);
  ops.add("setupCrossSequence", &ZelkCrossPromotionManager::setupCrossSequence);
  ops.add("FetchFireBase", &ZelkCrossPromotionManager::FetchFireBase);
  ops.add("FetchKeysFromFirebase", &ZelkCrossPromotionManager::FetchKeysFromFirebase);
}

void ZelkCrossPromotionManager::awake() { engine().dontDestroyOnLoad(&gameObject()); }

std::filesystem::path ZelkCrossPromotionManager::sequenceFilePath() const {
  // An explicit `dataFolder` wins; otherwise the preferences file's own folder is used. The final
  // join needs relative_path(), because joining an absolute path would discard the folder.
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

// Forwards to the platform routine, whose result and `why` reach the caller unchanged.
bool replaceFileAtomically(const std::filesystem::path& file, const std::string& text, std::string* why) {
  return platform::replaceFileAtomically(file, text, why);
}

}  // namespace CustomCrossPromotion
