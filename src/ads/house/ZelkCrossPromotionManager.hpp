#pragma once
// ZelkCrossPromotionManager: holds the cross-promotion sequence of the run
// and writes it out as the sequence file, a JSON object as
// CrossPromotionSquence::toJson writes it:
//
//   <data folder>/Resources/CrossPromotionSequence.json
//
// The path is fixed: the file name never comes from outside input, and the
// data folder is the run's (the `dataFolder` field, else the folder of the
// saved preferences). The file is replaced atomically: the text goes to a
// temporary file of its own beside it, is synced, then renamed over the old
// file and the folder synced, so a reader sees the old file or the new one,
// never a part. Nothing in the game
// reads the file back.
//
// When created it marks its object to survive scene loads. The fetch
// operations are kept for scene wiring and do nothing. Main thread only.
#include <filesystem>
#include <string>

#include "ads/house/CrossPromotionSquence.hpp"
#include "engine/component.hpp"

namespace CustomCrossPromotion {

class ZelkCrossPromotionManager : public engine::Behaviour<ZelkCrossPromotionManager> {
 public:
  // ---- fields (declared order)
  bool shouldUseAdPluginCallBackTuFetchData = true;   // not read by any operation
  bool shouldFetchSequenceFromRemote = false;         // not read by any operation
  std::string crossPromotionSequneceString;           // not read by any operation
  CrossPromotionSquence fetchcrossPromotionSequnece;  // editor: the sequence of the run

  std::string dataFolder;  // run-set: the data folder; empty: the saved preferences' folder

  static constexpr const char* kSequenceFile = "/Resources/CrossPromotionSequence.json";  // under the data folder

  void awake() override;  // survives scene loads

  void CreateJasonOfLocalSettings();  // writes the sequence file (a line on the log when it cannot)
  // The file CreateJasonOfLocalSettings writes; empty when there is no data folder.
  std::filesystem::path sequenceFilePath() const;

  void setupCrossSequence() {}
  void FetchFireBase() {}
  void FetchComplete(const std::string& /*fetchTask*/) {}
  void FetchKeysFromFirebase() {}

  static void declareOperations(engine::Operations<ZelkCrossPromotionManager>& ops);
};

// Writes `text` to `file` through a synced temporary file and a rename,
// creating the file's folder. False, with the reason in `why`, on failure
// (the old file, if any, is left as it was).
bool replaceFileAtomically(const std::filesystem::path& file, const std::string& text, std::string* why = nullptr);

}  // namespace CustomCrossPromotion
