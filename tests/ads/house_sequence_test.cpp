// The cross-promotion sequence: how a card applies one (re-targeting and
// reordering its games), its JSON form byte for byte, the sequence file, and
// the refusal of sequences that are not what the format says.
#include <fstream>
#include <sstream>

#include "ads/house/CrossPromotionSquence.hpp"
#include "ads/house/HouseAdTemplates.hpp"
#include "ads/house/ZelkCrossPromotion.hpp"
#include "ads/house/ZelkCrossPromotionManager.hpp"
#include "house_world.hpp"
#include "support/scratch_dir.hpp"

namespace {

using CustomCrossPromotion::CrossPromotionSquence;
using CustomCrossPromotion::CustomCrossPromotionType;
using CustomCrossPromotion::ZelkCrossPromotion;
using housetest::game;
using housetest::Names;

// Binary mode keeps newline bytes untranslated, which matters because the tests compare whole
// files byte for byte. A file that cannot be opened reads as an empty string, so a missing file
// shows up as a failed comparison rather than an exception.
std::string readAll(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

using TempDir = test_support::ScratchDir;

struct Sequences : housetest::HouseWorld {
  // Each call makes new game objects, with bundle "com.zelk." plus the id. Applying a sequence
  // writes store ids into those objects, so fresh ones keep one card's result from reaching the
  // next.
  ZelkCrossPromotion* card(const Names& ids) {
    std::vector<CrossPromoCreaterRef> list;
    for (auto& id : ids) list.push_back(game(id, "com.zelk." + id));
    ZelkPlugin::CrossPromotionCardDef def{"Card", CustomCrossPromotionType::BANNER, "menu", {0, 0}, {480, 75}};
    return ZelkPlugin::addCrossPromotionCard(engine, nullptr, def, list);
  }
  // Reads the card's current list in order; a null slot appears as "-", so an unfilled slot fails
  // the comparison instead of crashing it.
  static Names ids(const ZelkCrossPromotion& c) {
    Names out;
    for (auto& g : c.crossPromos) out.push_back(g ? g->game_id : "-");
    return out;
  }
  // rfind with position 0 is a prefix test: it keeps only lines that begin with CROSS:, so other
  // log output cannot disturb the exact comparisons.
  Names crossLines() {
    Names out;
    for (auto& t : capture->texts())
      if (t.rfind("CROSS:", 0) == 0) out.push_back(t);
    return out;
  }
};

CustomCrossPromotion::CrossPromotioInfo info(std::string id, std::string bundle, std::string ios = "") {
  return {std::move(id), std::move(bundle), std::move(ios)};
}

TEST_F(Sequences, ACardAppliesASequenceAsTheFormatSays) {
  // A sequence is the delay, the order and the games, and the order holds indexes into the games.
  // In the first row, order 2,0,1 over a,b,c gives c,a,b. Ids match without regard to case: "B"
  // finds the card's "b".
  const struct {
    const char* name;
    Names cards;
    CrossPromotionSquence sequence;
    Names expected;  // crossPromos afterwards
    Names lines;     // CROSS: lines
    // Whether the card's object is still active afterwards. It is off both when there are no games
    // and when the order is empty, though the log line differs.
    bool on;
    Names rotation;  // games on show at the next changes, when on
  } rows[] = {
      {"one game per card, reordered",
       {"a", "b", "c"},
       {2, {2, 0, 1}, {info("a", "com.x.a"), info("b", "com.x.b"), info("c", "com.x.c")}},
       {"c", "a", "b"},
       {"CROSS:SEQUENCE ARRAY IS CORRECT"},
       true,
       {"c", "a", "b", "c"}},
      {"an index given twice shows that game twice in each pass",
       {"a", "b", "c"},
       {2, {2, 0, 2}, {info("a", "com.x.a"), info("b", "com.x.b"), info("c", "com.x.c")}},
       {"c", "a", "c"},
       {"CROSS:SEQUENCE ARRAY IS CORRECT"},
       true,
       {"c", "a", "c", "c", "a", "c"}},
      {"indexes outside Games are skipped",
       {"a", "b"},
       {2, {5, 1, -1, 0, 2}, {info("a", "com.x.a"), info("b", "com.x.b")}},
       {"b", "a"},
       {"CROSS:SEQUENCE ARRAY IS CORRECT"},
       true,
       {"b", "a"}},
      {"more games than cards: matching games fill the cards' slots",
       {"a", "b"},
       {2, {0, 1, 2, 3}, {info("x", "com.x.x"), info("B", "com.x.b"), info("a", "com.x.a"), info("a", "com.x.a2")}},
       {"b", "a", "a"},
       {"CROSS:SEQUENCE ARRAY IS CORRECT"},
       true,
       {"b", "a", "a"}},
      {"fewer games than cards, one matching none",
       {"a", "b", "c"},
       {2, {0, 1}, {info("x", "com.x.x"), info("b", "com.x.b")}},
       {"b"},
       {"CROSS:SEQUENCE ARRAY IS CORRECT"},
       true,
       {"b", "b"}},
      {"no games",
       {"a", "b"},
       {2, {0, 1}, {}},
       {"a", "b"},
       {"CROSS:NO GAMES IN ONLINE SEQUENCE TURNING OFF CROSS PROMOTIN"},
       false,
       {}},
      {"an empty order",
       {"a", "b"},
       {2, {}, {info("a", "com.x.a")}},
       {"a"},
       {"CROSS:SEQUENCE ARRAY IS EMPTY"},
       false,
       {}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    capture->clear();
    auto* c = card(row.cards);
    // The card runs a frame with its own list first, so the sequence is applied to a card already
    // at work and not to one still being set up.
    engine.step();
    c->fetchcrossPromotionSequnece = row.sequence;
    c->implementRemoteSequence();
    EXPECT_EQ(ids(*c), row.expected);
    EXPECT_EQ(crossLines(), row.lines);
    EXPECT_FLOAT_EQ(c->changePromoDelay, 2);  // taken before anything else
    EXPECT_EQ(c->gameObject().activeSelf(), row.on);
    if (row.on) {
      // Restarted at the first game, a change every 2 real seconds (16 frames).
      Names shown;
      // The rows whose rotation is longer than the list check the wrap: order 2,0,2 reads c,a,c
      // and then c,a,c again. The first reading comes after one frame, and each later one after 16
      // frames of 0.125 s, which is the row's delay of 2 s.
      for (size_t i = 0; i < row.rotation.size(); ++i) {
        engine.runFrames(i == 0 ? 1 : 16);
        shown.push_back(c->selectedCrossPromo ? c->selectedCrossPromo->game_id : "none");
      }
      EXPECT_EQ(shown, row.rotation);
    }
    // The old card is removed and a frame run before the next row builds its own, so that two
    // cards are not at work on the same engine and log.
    engine.destroy(&c->gameObject());
    engine.step();
  }
}

TEST_F(Sequences, PlacedGamesTakeTheSequencesStoreIdsForEveryCardSharingThem) {
  auto* first = card({"a", "b"});
  // Copies the references, not the games. The copy also keeps the original order a,b after the
  // first card's own list has been reordered, so the checks below can index it by hand.
  std::vector<CrossPromoCreaterRef> shared = first->crossPromos;
  ZelkPlugin::CrossPromotionCardDef def{"Other", CustomCrossPromotionType::BANNER, "other", {0, 0}, {480, 75}};
  auto* other = ZelkPlugin::addCrossPromotionCard(engine, nullptr, def, shared);
  // Two games for one card slot each; the third ("a" again) finds the slots full.
  first->fetchcrossPromotionSequnece = CrossPromotionSquence{
      5,
      {0, 1},
      {info("b", "com.remote.b", "ios-b"), info("a", "com.remote.a", "ios-a"), info("a", "com.remote.late", "late")}};
  first->implementRemoteSequence();
  // Matching is by id, not position: slot 0 holds "a", which is the second entry in the sequence.
  // The value also shows that the later entry for "a" did not overwrite the one placed first.
  EXPECT_EQ(shared[0]->bundle_Id, "com.remote.a");
  EXPECT_EQ(shared[0]->ios_GameID, "ios-a");
  EXPECT_EQ(shared[1]->bundle_Id, "com.remote.b");
  // The second card was given no sequence and keeps its order, so index 1 is still "b". It sees
  // the new bundle because both lists point at the same object.
  EXPECT_EQ(other->crossPromos[1]->bundle_Id, "com.remote.b") << "the data assets are shared";
}

TEST_F(Sequences, AGameBundleThatIsNotAPackageNameNeverBecomesTheStoreLink) {
  auto* c = card({"a"});
  engine.step();
  c->fetchcrossPromotionSequnece = CrossPromotionSquence{5, {0}, {info("a", "javascript:alert(1)", "ios")}};
  c->implementRemoteSequence();
  EXPECT_EQ(c->crossPromos.at(0)->bundle_Id, "com.zelk.a");
  EXPECT_TRUE(capture->contains("CROSS:GAME BUNDLE IS NOT A PACKAGE NAME, THE CARD KEEPS ITS STORE ID"));
  // A frame lets the card put its game on show before the click, since the click opens the link of
  // the game on show.
  engine.step();
  c->onCrossPromoClicked();
  // The expected link goes through the same resolve step as the opener, so the test holds whatever
  // form the store link takes on the running platform. The point is the id inside it: the card's
  // own, not the text from the sequence.
  EXPECT_EQ(platform::services().links->opened(),
            (Names{*platform::LinkOpener::resolve("market://details?id=com.zelk.a")}));
}

TEST_F(Sequences, WrittenWithTheKeysInOrderWithoutIndentation) {
  // The delay's text form is part of the format: 5 is written as 5.0, and 0.1f as 0.1 rather than
  // with the longer digits of its value as a double. Quotes and backslashes in ids must come out
  // escaped.
  const struct {
    CrossPromotionSquence sequence;
    const char* json;
  } rows[] = {
      {{2.5f, {1, 0, 1}, {info("alpha", "com.zelk.alpha", "101"), info("beta", "com.zelk.beta", "")}},
       R"({"delayForPromotionChange":2.5,"sequence":[1,0,1],"Games":[{"gameId":"alpha","gameBundle":"com.zelk.alpha","gameIosID":"101"},{"gameId":"beta","gameBundle":"com.zelk.beta","gameIosID":""}]})"},
      {{0.1f, {}, {}}, R"({"delayForPromotionChange":0.1,"sequence":[],"Games":[]})"},
      {{5, {0}, {info("q\"uote", "com.a.b", "\\")}},
       R"({"delayForPromotionChange":5.0,"sequence":[0],"Games":[{"gameId":"q\"uote","gameBundle":"com.a.b","gameIosID":"\\"}]})"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(row.sequence.toJson(), row.json);
    auto back = CrossPromotionSquence::fromJson(row.json);
    // A fatal check, because the next line dereferences the result and an empty one would be
    // undefined behaviour.
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, row.sequence);
  }
  // Invalid UTF-8 in an id is replaced, not thrown on.
  CrossPromotionSquence bad{5, {}, {info("\xff", "", "")}};
  // The byte FF cannot occur in valid UTF-8. It comes out as U+FFFD, whose encoding is the three
  // bytes EF BF BD, so one bad byte grows to three in the output.
  EXPECT_EQ(bad.toJson(),
            "{\"delayForPromotionChange\":5.0,\"sequence\":[],\"Games\":[{\"gameId\":\"\xEF\xBF\xBD\",\"gameBundle\":"
            "\"\",\"gameIosID\":\"\"}]}");
}

TEST_F(Sequences, TheShippedSequenceFileReadsBackToTheSameBytes) {
  const std::string text = readAll(housetest::assetsDir() / "house" / "CrossPromotionSequence.json");
  auto s = CrossPromotionSquence::fromJson(text);
  ASSERT_TRUE(s);
  // Compares the raw text, not the parsed values. Indentation, reordered keys or a newline at the
  // end of the shipped file would fail here even though the content still parses the same.
  EXPECT_EQ(s->toJson(), text);
  EXPECT_GE(s->Games.size(), 4u);
}

TEST_F(Sequences, TheManagerReplacesTheSequenceFileUnderTheDataFolder) {
  TempDir dir;
  auto* m = engine.createObject("CrossPromotionManager")
                ->addComponentWith<CustomCrossPromotion::ZelkCrossPromotionManager>(
                    [&](CustomCrossPromotion::ZelkCrossPromotionManager& k) { k.dataFolder = dir.path().string(); });
  EXPECT_TRUE(m->gameObject().survivesLoads());
  const auto file = dir.path() / "Resources" / "CrossPromotionSequence.json";
  EXPECT_EQ(m->sequenceFilePath(), file);

  m->fetchcrossPromotionSequnece = {
      3, {1, 0}, {info("alpha", "com.zelk.alpha", "1"), info("beta", "com.zelk.beta", "2")}};
  // The test does not create the Resources folder itself, so this first write has to make it
  // before the file can exist.
  m->CreateJasonOfLocalSettings();
  EXPECT_EQ(readAll(file), m->fetchcrossPromotionSequnece.toJson());

  // The second sequence has one game where the first had two, so its text is shorter. Had the file
  // been overwritten in place without truncation, the tail of the first would remain and the
  // comparison below would fail. This time the operation is called by its name.
  m->fetchcrossPromotionSequnece = {4, {0}, {info("gamma", "com.zelk.gamma", "3")}};
  m->callOperation("CreateJasonOfLocalSettings");
  const std::string written = readAll(file);
  EXPECT_EQ(
      written,
      R"({"delayForPromotionChange":4.0,"sequence":[0],"Games":[{"gameId":"gamma","gameBundle":"com.zelk.gamma","gameIosID":"3"}]})");
  auto back = CrossPromotionSquence::fromJson(written);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, m->fetchcrossPromotionSequnece);
  // Nothing left beside it.
  size_t entries = 0;
  // Adds 1 for each entry whose path is not the sequence file's, so a leftover temporary file
  // would make the count non-zero.
  for (auto& e : std::filesystem::directory_iterator(file.parent_path())) entries += e.path() != file;
  EXPECT_EQ(entries, 0u);
}

TEST_F(Sequences, TheDataFolderIsTheSavedPreferencesFolderUnlessTheRunSaysOtherwise) {
  TempDir dir;
  // Declared after the scratch folder, so it is destroyed first and the database is closed while
  // its folder still exists.
  auto prefs = engine::Prefs::open((dir.path() / "prefs.sqlite3").string());
  auto* m =
      engine.createObject("CrossPromotionManager")->addComponent<CustomCrossPromotion::ZelkCrossPromotionManager>();
  // In-memory preferences: no data folder, nothing written.
  EXPECT_TRUE(m->sequenceFilePath().empty());
  m->CreateJasonOfLocalSettings();
  EXPECT_TRUE(capture->contains("CROSS:SEQUENCE FILE NOT WRITTEN: this run has no data folder"));

  // With file-backed preferences the data folder is the one that holds the preferences file, so
  // the sequence lands in Resources next to it. The same manager is used, which shows that the
  // folder is looked up at the time of the write.
  engine.setPrefs(prefs.get());
  m->CreateJasonOfLocalSettings();
  EXPECT_EQ(readAll(dir.path() / "Resources" / "CrossPromotionSequence.json"), m->fetchcrossPromotionSequnece.toJson());
  // The engine belongs to the fixture and outlives this local preferences object, so its pointer
  // must be cleared before the test body ends.
  engine.setPrefs(nullptr);
}

TEST_F(Sequences, AFileThatCannotBeReplacedIsReportedAndTheOldOneKept) {
  TempDir dir;
  // A folder holding something where the file should be: the rename fails,
  // and the reason is the rename's own, not the clean-up's "Success".
  const auto file = dir.path() / "Resources" / "CrossPromotionSequence.json";
  std::filesystem::create_directories(file / "blocked");
  std::string why;
  EXPECT_FALSE(CustomCrossPromotion::replaceFileAtomically(file, "{}", &why));
  EXPECT_NE(why.find("cannot replace"), std::string::npos) << why;
  EXPECT_EQ(why.find("Success"), std::string::npos) << why;
  // The folder standing in for the old file still has its content, so the failed replacement did
  // not clear the target first.
  EXPECT_TRUE(std::filesystem::is_directory(file / "blocked"));
  size_t entries = 0;
  for (auto& e : std::filesystem::directory_iterator(file.parent_path())) entries += e.path() != file;
  EXPECT_EQ(entries, 0u) << "the temporary file is removed";
}

TEST_F(Sequences, AcceptedSequencesTakeDefaultsForWhatIsMissing) {
  // A missing key and an explicit null both give the default, and unknown keys are ignored. The
  // delay defaults to 5, as the last row shows. Indexes such as 9 and -4 pass here although no
  // game has them; they are skipped only when a card applies the order.
  const struct {
    const char* json;
    CrossPromotionSquence expected;
  } rows[] = {
      {"{}", {}},
      {R"({"delayForPromotionChange":null,"sequence":null,"Games":null})", {}},
      {R"({"delayForPromotionChange":3,"unknown":[1,2],"sequence":[9,-4],"Games":[{"gameId":"a"}]})",
       {3, {9, -4}, {info("a", "", "")}}},
      {R"(  {"Games":[{"gameId":"a","gameBundle":"com.a.b","gameIosID":"7","extra":true}]}  )",
       {5, {}, {info("a", "com.a.b", "7")}}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.json);
    auto s = CrossPromotionSquence::fromJson(row.json);
    ASSERT_TRUE(s);
    EXPECT_EQ(*s, row.expected);
  }
}

TEST_F(Sequences, MalformedSequencesAreRefusedWithOneLineAndLeaveTheCardAlone) {
  const std::string longId(CrossPromotionSquence::kMaxTextLength + 1, 'x');
  std::string manyEntries = R"({"sequence":[)";
  // The loop runs to kMaxEntries inclusive, which makes 257 entries for a limit of 256: the
  // smallest list that must be refused.
  for (size_t i = 0; i <= CrossPromotionSquence::kMaxEntries; ++i) manyEntries += (i ? ",0" : "0");
  manyEntries += "]}";
  // The filler alone is as long as the limit, so the key and quotes around it push the text over.
  // It is well-formed JSON, leaving its length as the ground for refusal.
  const std::string hugeText =
      R"({"crossPromotionSequneceString":")" + std::string(CrossPromotionSquence::kMaxJsonBytes, 'a') + "\"}";
  // The number rows sit at type limits. 1e300 is finite as a double but beyond a float's range;
  // 4294967296 would become 0 if cut to 32 bits; -2147483649 is one below the smallest 32-bit
  // value. Reasons name the failing element, counting from zero.
  const struct {
    std::string json;
    const char* reason;
  } rows[] = {
      {"", "not valid JSON"},
      {"{\"sequence\":[0,1]", "not valid JSON"},
      {"not json at all", "not valid JSON"},
      {"[0,1,2]", "the top level is not an object"},
      {R"({"delayForPromotionChange":"5"})", "delayForPromotionChange is not a number"},
      {R"({"delayForPromotionChange":-1})", "delayForPromotionChange is not a finite number of 0 or more seconds"},
      {R"({"delayForPromotionChange":1e300})", "delayForPromotionChange is not a finite number of 0 or more seconds"},
      {R"({"sequence":"0,1"})", "sequence is not an array"},
      {R"({"sequence":[0,1.5]})", "sequence[1] is not an integer"},
      {R"({"sequence":[true]})", "sequence[0] is not an integer"},
      {R"({"sequence":[4294967296]})", "sequence[0] is not a 32-bit integer"},
      {R"({"sequence":[-2147483649]})", "sequence[0] is not a 32-bit integer"},
      {R"({"Games":{"gameId":"a"}})", "Games is not an array"},
      {R"({"Games":[1]})", "Games[0] is not an object"},
      {R"({"Games":[{"gameId":"a"},{"gameId":5}]})", "Games[1].gameId is not a string"},
      {R"({"Games":[{"gameBundle":["com.a.b"]}]})", "Games[0].gameBundle is not a string"},
      {R"({"Games":[{"gameIosID":")" + longId + "\"}]}", "Games[0].gameIosID is longer than 256 bytes"},
      {manyEntries, "sequence has more than 256 entries"},
      {hugeText, "the text is longer than 65536 bytes"},
  };
  for (const auto& row : rows) {
    // Cut to 60 characters because the longest row is over 65536 bytes and would swamp a failure
    // message.
    SCOPED_TRACE(row.json.substr(0, 60));
    capture->clear();
    auto* c = card({"a", "b"});
    engine.step();
    // Holds the same references in the same order, so the later comparison would notice a
    // replaced, dropped or moved game.
    const auto before = c->crossPromos;
    EXPECT_FALSE(c->implementRemoteSequence(row.json));
    Names lines = crossLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind("CROSS:SEQUENCE REFUSED ", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find(row.reason), std::string::npos) << lines[0];
    EXPECT_EQ(c->crossPromos, before);
    // 5 is the delay the card had before. Together with the empty stored sequence below, it shows
    // that a refused text leaves no part of itself behind, even where the fault lies in a later
    // field.
    EXPECT_FLOAT_EQ(c->changePromoDelay, 5);
    EXPECT_FALSE(c->fetchcrossPromotionSequnece);
    EXPECT_TRUE(c->gameObject().activeSelf());
    engine.destroy(&c->gameObject());
    engine.step();
  }
}

TEST_F(Sequences, AnAcceptedTextIsAppliedByTheCard) {
  auto* c = card({"a", "b"});
  engine.step();
  EXPECT_TRUE(c->implementRemoteSequence(
      R"({"delayForPromotionChange":1,"sequence":[1,1,7],"Games":[{"gameId":"a"},{"gameId":"b","gameBundle":"com.remote.b"}]})"));
  // Order 1,1,7 over a,b gives b twice; 7 is outside the games and is skipped.
  EXPECT_EQ(ids(*c), (Names{"b", "b"}));
  EXPECT_EQ(c->crossPromos[0]->bundle_Id, "com.remote.b");
  // The first line is for "a", which came without a bundle: an empty one counts as not a package
  // name, but the sequence is still accepted. "b" has a proper bundle and adds no line of its own.
  EXPECT_EQ(crossLines(), (Names{"CROSS:GAME BUNDLE IS NOT A PACKAGE NAME, THE CARD KEEPS ITS STORE ID",
                                 "CROSS:SEQUENCE ARRAY IS CORRECT"}));
}

}  // namespace
