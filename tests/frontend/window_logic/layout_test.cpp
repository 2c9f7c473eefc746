// Every screen a player meets, at six window sizes (16:9, 16:10, 4:3, 21:9): no
// interactive widget, text or counter covered by another element (unless a modal is up
// on purpose), every text fits its box, what covers the reference window covers every
// window (no strips) and what is centred in it stays centred. The screens come from the documentation's sessions
// (docs/scripts), replayed as the window replays them (fixed step, the window's ad overlay and review dialog), from
// each level's display by its rule, and from the pause panel.
#include <gtest/gtest.h>

#include <imgui.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "ads/AdController.hpp"
#include "app/input_script.hpp"
#include "app/runtime.hpp"
#include "frontend/window/ad_overlay.hpp"
#include "frontend/window/edge_marker.hpp"
#include "frontend/window/fonts.hpp"
#include "frontend/window/gui_areas.hpp"
#include "frontend/window/layout_check.hpp"
#include "frontend/window/review_dialog.hpp"
#include "game/DragonRandom.hpp"
#include "game/GameController.hpp"
#include "shared/PrefsKeys.hpp"

namespace frontend {
namespace {

// The reference first: 16:9, 16:10, 4:3, 21:9.
const Canvas kSizes[] = {{1280, 720}, {1920, 1080}, {1280, 800}, {1024, 768}, {800, 600}, {2560, 1080}};

// ImGui's font atlas, built without a frame or a GPU: enough to measure texts as drawn.
struct Fonts {
  ImGuiContext* context = ImGui::CreateContext();
  std::vector<ImFont*> fonts;
  Fonts() {
    ImGuiIO& io = ImGui::GetIO();
    io.Fonts->AddFontDefault();
    for (float size : {16.f, 24.f, 36.f, 56.f, 96.f})
      if (ImFont* f = io.Fonts->AddFontFromFileTTF("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf", size))
        fonts.push_back(f);
    unsigned char* pixels;
    int w, h;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
  }
  ~Fonts() { ImGui::DestroyContext(context); }
  TextMeasure measure() const {
    return [this](const std::string& text, float px, float wrap) {
      ImVec2 s = nearestFont(fonts, px)->CalcTextSizeA(px, FLT_MAX, wrap, text.c_str());
      return engine::Vec2{s.x, s.y};
    };
  }
};

// A run as the window's scripted run makes it, with the window's overlays.
struct Walk {
  Fonts& fonts;
  std::filesystem::path dir;
  std::unique_ptr<app::Runtime> rt;
  AdOverlay ads;
  ReviewDialog review;
  std::set<std::string> seen;                   // screens already checked (by their boxes)
  std::map<std::string, std::string> problems;  // fault -> where first seen
  std::set<std::string> names;                  // every item seen, for what a walk covered
  int screens = 0;

  Walk(Fonts& f, const std::string& name, std::optional<double> adFill = std::nullopt) : fonts(f) {
    dir = std::filesystem::temp_directory_path() / ("skyreach-layout-" + name + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    app::RunOptions o;
    o.dataDir = dir.string();
    o.headless = false;
    o.fixedStepInWindow = true;
    o.adFill = adFill;
    // The sessions were written by a fresh process: the dragons' chance from its first seed.
    setDragonRandomSeed(1);
    rt = std::make_unique<app::Runtime>(o);
    ads.setNetwork(rt->simulatedNetwork());
    review.attach();
  }
  ~Walk() {
    review.detach();
    ads.setNetwork(nullptr);
    rt.reset();
    std::filesystem::remove_all(dir);
  }
  engine::Engine& e() { return rt->engine(); }
  app::BackOverlays overlays() {
    return {[this] { return review.open() && (review.act("ReviewLater") || true); }, rt->simulatedNetwork()};
  }

  float uiScale = 1;  // the player's UI size for every window size checked
  std::vector<LayoutItem> screen(Canvas c) {
    c.uiScale = uiScale;
    auto items = sceneLayout(e(), c);
    guiAreaLayout(e(), fonts.measure(), items);
    ads.layout(c, items);
    review.layout(c, items);
    return items;
  }
  void check(const std::string& where) {
    // A screen is checked once: the same boxes with other counter values look alike.
    std::ostringstream key;
    for (auto& it : screen(kSizes[0])) key << it.name << ':' << int(it.box.x0) << ',' << int(it.box.y0) << ';';
    if (!seen.insert(key.str()).second) return;
    ++screens;
    for (auto& it : screen(kSizes[0])) names.insert(it.name);
    const auto reference = screen(kSizes[0]);
    for (const Canvas& c : kSizes) {
      const auto shown = screen(c);
      auto found = layoutProblems(shown, fonts.measure());
      for (auto& p : placementProblems(reference, shown, c)) found.push_back(p);
      for (auto& p : found)
        problems.emplace(
            p, where + " at " + std::to_string(int(c.pixelsWidth)) + "x" + std::to_string(int(c.pixelsHeight)));
    }
  }
  void step(const std::string& where) {
    ads.update();
    rt->step();
    check(where);
  }
  void replay(const std::string& file, uint64_t frames) {
    std::ifstream in(std::string(SKYREACH_DOCS_DIR) + "/scripts/" + file);
    ASSERT_TRUE(in) << file;
    std::stringstream text;
    text << in.rdbuf();
    // "# prefs KEY VALUE" lines set integers before the run.
    std::istringstream lines(text.str());
    for (std::string line; std::getline(lines, line);) {
      std::istringstream w(line);
      std::string hash, word, key;
      int value;
      if (w >> hash >> word >> key >> value && hash == "#" && word == "prefs") rt->prefs().setInt(key, value);
    }
    auto parsed = app::parseScript(text.str());
    ASSERT_TRUE(parsed.ok()) << parsed.error;
    rt->start();
    size_t next = 0;
    while (e().frame() < frames) {
      while (next < parsed.actions.size() && parsed.actions[next].frame <= e().frame() + 1) {
        const auto& a = parsed.actions[next++];
        const bool overlay = a.name.rfind("Ad", 0) == 0 || a.name.rfind("Review", 0) == 0;
        if (a.kind == app::ScriptAction::Kind::Click && overlay) {
          if (!review.act(a.name)) ads.act(a.name);
        } else if (auto problem = app::performAction(e(), a, overlays())) {
          ADD_FAILURE() << file << " line " << a.line << ": " << *problem;
        }
      }
      step(file + " frame " + std::to_string(e().frame()));
    }
  }
};

std::string report(const Walk& w) {
  std::string out = std::to_string(w.problems.size()) + " fault(s) over " + std::to_string(w.screens) + " screens:\n";
  for (auto& [p, where] : w.problems) out += "  " + p + "  (" + where + ")\n";
  return out;
}

TEST(Layout, TheCheckFindsACoveredButtonAndACutText) {
  Fonts f;
  engine::Engine e;
  auto* a = e.createObject("Play");
  a->addComponent<engine::Rect>()->size = {200, 80};
  a->addComponent<engine::Button>()->label = "Play";
  auto* b = e.createObject("Card");
  auto* r = b->addComponent<engine::Rect>();
  r->size = {100, 100};
  r->anchoredPosition = {120, 0};  // over the button's right edge
  b->addComponent<engine::Image>();
  auto* t = e.createObject("Long");
  auto* tr = t->addComponent<engine::Rect>();
  tr->size = {60, 30};
  tr->anchoredPosition = {0, -200};
  t->addComponent<engine::Text>()->text = "A label far too long";
  auto problems = layoutProblems(sceneLayout(e, kSizes[0]), f.measure());
  ASSERT_EQ(problems.size(), 2u);
  EXPECT_NE(problems[0].find("covered: 'Play'"), std::string::npos) << problems[0];
  EXPECT_NE(problems[1].find("cut text \"A label far too long\""), std::string::npos) << problems[1];
  // Moved clear and made short: nothing to report.
  r->anchoredPosition = {300, 0};
  t->getComponent<engine::Text>()->text = "Ok";
  EXPECT_TRUE(layoutProblems(sceneLayout(e, kSizes[0]), f.measure()).empty());
}

struct Session {
  const char* script;
  uint64_t frames;
  std::optional<double> adFill;
  const char* endScene;  // where the session ends, so every click on the way was taken
  int endLevel;          // "CLevel" at the end (0: not checked)
};

void PrintTo(const Session& s, std::ostream* os) { *os << s.script; }

class LayoutSessions : public ::testing::TestWithParam<Session> {};

TEST_P(LayoutSessions, EveryScreenAtEverySizeIsClearAndFits) {
  Fonts f;
  Walk w(f, GetParam().script, GetParam().adFill);
  w.replay(GetParam().script, GetParam().frames);
  EXPECT_GT(w.screens, 1);
  EXPECT_EQ(w.e().activeScene(), GetParam().endScene);
  if (GetParam().endLevel) {
    EXPECT_EQ(w.rt->prefs().getInt("CLevel"), GetParam().endLevel);
  }
  EXPECT_TRUE(w.problems.empty()) << report(w);
}

INSTANTIATE_TEST_SUITE_P(
    Docs, LayoutSessions,
    ::testing::Values(Session{"menus.jsonl", 460, {}, "MainMenu", 0}, Session{"settings.jsonl", 400, {}, "MainMenu", 0},
                      Session{"review.jsonl", 260, {}, "MainMenu", 0}, Session{"tutorial.jsonl", 600, {}, "1", 1},
                      Session{"rating.jsonl", 1460, {}, "1", 3}, Session{"level2_win.jsonl", 1400, {}, "1", 3},
                      Session{"level7_skip.jsonl", 1840, {}, "1", 8}, Session{"house_ad.jsonl", 1660, 0.0, "1", 3}),
    [](const auto& info) {
      std::string n = info.param.script;
      return n.substr(0, n.find('.'));
    });

// Margins to the window's edges, in canvas units (left, top, right, bottom).
struct Margins {
  float left, top, right, bottom;
};

std::map<std::string, Margins> marginsOf(engine::Engine& e, const Canvas& c) {
  std::map<std::string, Margins> out;
  const float s = c.scale();
  for (auto& it : sceneLayout(e, c))
    out.emplace(it.name, Margins{it.box.x0 / s, it.box.y0 / s, (c.pixelsWidth - it.box.x1) / s,
                                 (c.pixelsHeight - it.box.y1) / s});  // the first of a name
  return out;
}

TEST(Layout, TheHudsCornersAndTheMenusHeaderKeepToTheWindowsEdgesAtEverySize) {
  Fonts f;
  Walk w(f, "edges");
  w.rt->start();
  const struct {
    const char* name;
    bool left, top, right, bottom;  // the edges it keeps its margin to
  } hud[] = {{"TargetUI", true, true, false, false},
             {"PauseMenu", false, true, true, false},
             {"fireBtn", false, false, true, true},
             {"zoomBtn", false, false, true, true}},
    menu[] = {{"headerPanel", true, true, true, false},
              {"CoinIcon", true, true, false, false},
              {"NameInput", false, true, true, false},
              {"Background", true, true, true, true}};
  auto check = [&](const auto& rows, const std::string& where) {
    const auto ref = marginsOf(w.e(), kSizes[0]);
    for (const Canvas& c : kSizes) {
      const auto got = marginsOf(w.e(), c);
      for (const auto& row : rows) {
        SCOPED_TRACE(where + " " + row.name + " at " + std::to_string(int(c.pixelsWidth)) + "x" +
                     std::to_string(int(c.pixelsHeight)));
        ASSERT_TRUE(ref.count(row.name) && got.count(row.name));
        const Margins a = ref.at(row.name), b = got.at(row.name);
        if (row.left) {
          EXPECT_NEAR(b.left, a.left, 0.5f);
        }
        if (row.top) {
          EXPECT_NEAR(b.top, a.top, 0.5f);
        }
        if (row.right) {
          EXPECT_NEAR(b.right, a.right, 0.5f);
        }
        if (row.bottom) {
          EXPECT_NEAR(b.bottom, a.bottom, 0.5f);
        }
      }
    }
  };
  w.rt->prefs().setInt("CLevel", 2);
  w.e().loadScene("1");
  for (int i = 0; i < 60; ++i) w.rt->step();
  check(hud, "level 2");
  w.e().loadScene("MainMenu");
  for (int i = 0; i < 5; ++i) w.rt->step();
  check(menu, "main menu");
}

TEST(Layout, TheSettingsPagesAtTheSmallestUiSizeAtEverySize) {
  Fonts f;
  Walk w(f, "small-ui");
  w.uiScale = static_cast<float>(prefs_keys::kUiScaleMin) / 100.0f;
  w.replay("settings.jsonl", 400);
  EXPECT_GT(w.screens, 4);
  EXPECT_TRUE(w.names.count("KeyStatus")) << "the keys page was seen";
  EXPECT_TRUE(w.problems.empty()) << report(w);
}

TEST(Layout, EveryLevelsDisplayAndItsPausePanel) {
  Fonts f;
  Walk w(f, "levels");
  w.rt->start();
  for (int level = 1; level <= 30; ++level) {
    w.rt->prefs().setInt("CLevel", level);
    w.e().loadScene("1");
    const std::string where = "level " + std::to_string(level);
    for (int i = 0; i < 30; ++i) w.step(where);
    w.e().input().tap("Pause");
    // The last one stays paused until the medium rectangle beside the panel has loaded.
    for (int i = 0; i < (level == 30 ? 1200 : 5); ++i) w.step(where + " paused");
  }
  EXPECT_TRUE(w.names.count("banner 300x250")) << "the pause panel's medium rectangle was seen";
  EXPECT_TRUE(w.names.count("banner 320x50")) << "and its banner";
  EXPECT_TRUE(w.names.count("help text area"));
  EXPECT_TRUE(w.problems.empty()) << report(w);
}

// Sixteen of the widest glyphs the name field takes.
const char* const kLongestName =
    "\xd0\xa8\xd0\xa9\xd0\x96\xd0\xae\xd0\xa8\xd0\xa9\xd0\x96\xd0\xae"
    "\xd0\xa8\xd0\xa9\xd0\x96\xd0\xae\xd0\xa8\xd0\xa9\xd0\x96\xd0\xae";  // ШЩЖЮ x 4

TEST(Layout, TheLongestNameAndTheLoadingScreenOnEveryPanelThatShowsThem) {
  Fonts f;
  Walk w(f, "name");
  w.rt->prefs().setString("player_name", kLongestName);
  w.rt->start();
  for (int i = 0; i < 400 && w.e().activeScene() != "MainMenu"; ++i) w.step("start");
  for (int i = 0; i < 30; ++i) w.step("main menu");
  auto shows = [&](const char* field) {
    for (auto& o : w.e().objects())
      if (o->name == field && o->activeInHierarchy())
        if (auto* in = o->getComponent<engine::InputField>()) return in->text == kLongestName;
    return false;
  };
  EXPECT_TRUE(shows("NameInput")) << "the main menu's header shows the name";
  struct Panel {
    const char* name;
    std::function<void(GameController&)> up;
  };
  const Panel panels[] = {
      {"pause", [&](GameController&) { w.e().input().tap("Pause"); }},
      {"level complete", [](GameController& c) { c.GameComplete(); }},
      {"level failed", [](GameController& c) { c.GameOver(); }},
  };
  for (const Panel& p : panels) {
    w.rt->prefs().setInt("CLevel", 3);
    w.e().loadScene("1");
    for (int i = 0; i < 60; ++i) w.step(std::string(p.name) + " (play)");
    p.up(*GameController::Instance.get());
    for (int i = 0; i < 10; ++i) w.step(p.name);
    EXPECT_TRUE(shows("nameInputs")) << p.name << " shows the name";
    // The ad facade's loading screen over the panel.
    ZelkPlugin::AdController::instance()->createLoadingMenu();
    for (int i = 0; i < 3; ++i) w.step(std::string("Loading ad... over ") + p.name);
  }
  EXPECT_TRUE(w.names.count("InAppLoadingMenu"));
  EXPECT_TRUE(w.problems.empty()) << report(w);
}

// The edge arrow toward a dragon at every bearing round the player, and the far marker
// at every place on screen, against the HUD of a level in play at every size.
TEST(Layout, TheEdgeArrowAndTheFarMarkerKeepClearOfTheHudEverywhere) {
  Fonts f;
  Walk w(f, "arrows");
  w.rt->prefs().setInt("CLevel", 8);  // a spear level: kill counter, spears, pause, fire, zoom
  w.rt->start();
  for (int i = 0; i < 400 && w.e().activeScene() != "MainMenu"; ++i) w.step("start");
  w.e().loadScene("1");
  for (int i = 0; i < 60; ++i) w.rt->step();
  int checked = 0;
  for (const Canvas& c : kSizes) {
    const int W = static_cast<int>(c.pixelsWidth), H = static_cast<int>(c.pixelsHeight);
    const auto hud = hudKeepOut(w.e(), c);
    ASSERT_GE(hud.size(), 4u) << "the counters and buttons were found";
    const float unit = c.pixelsHeight / 720.0f;
    auto clear = [&](Vec2 p, float half, const std::string& what) {
      for (const PixelBox& b : hud)
        EXPECT_FALSE(p.x + half > b.x0 && p.x - half < b.x1 && p.y + half > b.y0 && p.y - half < b.y1)
            << what << " at " << p.x << "," << p.y << " over a HUD box at " << b.x0 << "," << b.y0 << " (" << W << "x"
            << H << ")";
      ++checked;
    };
    CameraDesc cam;
    for (float bearing = 0; bearing < 360; bearing += 7.5f)
      for (float up : {-60.f, 0.f, 60.f}) {
        const float a = bearing * engine::kDeg2Rad;
        const Vec3 dragon{cam.position.x + 300 * std::sin(a), cam.position.y + up * 5,
                          cam.position.z + 300 * std::cos(a)};
        for (bool zoomed : {false, true}) {
          cam.fovY = zoomed ? 20 : 60;
          auto arrow = edgeMarker(cam, W, H, zoomed, {dragon});
          if (!arrow) continue;
          clear(keepClear(arrow->tip, 38 * unit, hud, W, H), 30 * unit, "the edge arrow");
        }
      }
    for (float x = 0; x <= c.pixelsWidth; x += c.pixelsWidth / 24)
      for (float y = 0; y <= c.pixelsHeight; y += c.pixelsHeight / 16)
        clear(keepClear({x, y}, 18 * unit, hud, W, H), 16 * unit, "a far marker");
  }
  EXPECT_GT(checked, 1000);
}

}  // namespace
}  // namespace frontend
