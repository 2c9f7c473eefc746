#include "menus/scenes/MenuScenes.hpp"

#include <string>
#include <vector>

#include "engine/audio.hpp"
#include "engine/engine.hpp"
#include "engine/ui.hpp"
#include "menus/BgMusicManager.hpp"
#include "menus/DailyRewardsScript.hpp"
#include "menus/DataHolder.hpp"
#include "menus/DesktopSettings.hpp"
#include "menus/KeyBindings.hpp"
#include "menus/Level_Selection_Manager.hpp"
#include "menus/LoadSceneManager.hpp"
#include "menus/MainMenuController.hpp"
#include "menus/ModalPanel.hpp"
#include "menus/ScrollReactSnap.hpp"
#include "menus/StartScene.hpp"
#include "menus/TestingLiscenseChecker.hpp"
#include "menus/ToggleSwitch.hpp"
#include "menus/ZelkPushNotification.hpp"
#include "menus/headerPanel.hpp"
#include "shared/PrefsKeys.hpp"

using engine::Color;
using engine::Engine;
using engine::GameObject;
using engine::Vec2;

namespace {

// Configuration: the maker's pages.
constexpr const char* kDeveloperPageUrl = "https://play.google.com/store/apps/developer?id=Zelk+Games";
constexpr const char* kPrivacyPolicyUrl = "https://zelkgames.com/privacy-policy.html";

// With the origin in the centre, the edges lie at x -640 and 640 and y -360 and 360. Positions
// below are placed by hand against these: the header at y 320, 80 high, ends exactly at 360.
constexpr Vec2 kCanvas{1280, 720};
constexpr Color kBackdrop{0.08f, 0.12f, 0.22f, 1};
constexpr Color kPanel{0.12f, 0.16f, 0.28f, 0.96f};
constexpr Color kButtonTint{0.95f, 0.62f, 0.18f, 1};
// Used for the loading overlays and the level locks; the settings shade has its own lighter alpha
// of 0.45, so more of the menu shows through it.
constexpr Color kShade{0, 0, 0, 0.85f};

// A null parent makes a top-level object. Each object made here carries a Rect, which
// buildLevelsScene relies on when it fetches those of Center and Content.
GameObject* widget(Engine& e, std::string name, GameObject* parent, Vec2 at, Vec2 size) {
  auto* o = e.createObject(std::move(name), parent);
  o->addComponentWith<engine::Rect>([&](engine::Rect& r) {
    r.anchoredPosition = at;
    r.size = size;
  });
  return o;
}

// An image takes the pointer unless the caller passes false, as the backdrop and the coin icon do.
// Shades and locks depend on the default to block what lies beneath them.
engine::Image* image(GameObject* o, Color color, std::string sprite = {}, bool catchesPointer = true) {
  return o->addComponentWith<engine::Image>([&](engine::Image& i) {
    i.color = color;
    i.sprite = std::move(sprite);
    i.raycastTarget = catchesPointer;
  });
}

engine::Text* text(Engine& e, std::string name, GameObject* parent, Vec2 at, Vec2 size, std::string content,
                   float fontSize = 24) {
  return widget(e, std::move(name), parent, at, size)->addComponentWith<engine::Text>([&](engine::Text& t) {
    t.text = std::move(content);
    t.fontSize = fontSize;
  });
}

// A button named after the operation it calls on `target`.
engine::Button* button(Engine& e, GameObject* parent, Vec2 at, Vec2 size, engine::Component* target,
                       const std::string& operation, std::string label, engine::InvokeArg arg = {},
                       const std::string& name = {}) {
  auto* o = widget(e, name.empty() ? operation : name, parent, at, size);
  image(o, kButtonTint, "button");
  auto* b = o->addComponentWith<engine::Button>([&](engine::Button& btn) { btn.label = std::move(label); });
  if (target) b->onClick.bind(target, operation, std::move(arg));  // else bound by the caller
  return b;
}

GameObject* canvas(Engine& e) {
  auto* root = widget(e, "Canvas", nullptr, {0, 0}, kCanvas);
  // Made first under the root, so that widgets added later lie over it.
  image(widget(e, "Background", root, {0, 0}, kCanvas), kBackdrop, "menu_background", false);
  return root;
}

// A full-screen overlay that swallows the pointer while a scene loads.
GameObject* loadingOverlay(Engine& e, std::string name, GameObject* parent) {
  auto* o = widget(e, std::move(name), parent, {0, 0}, kCanvas);
  image(o, kShade);
  text(e, "LoadingText", o, {0, 0}, {400, 60}, "Loading...", 36);
  // Starts hidden; each scene hands the returned object to its controller, which can then show it.
  o->setActive(false);
  return o;
}

}  // namespace

void buildStartScene(Engine& e) {
  // The music object lives for the run; the start scene may be loaded again
  // (a restart from a tool), and a second one would play over the first.
  if (!e.findWithTag(kMusicTag)) {
    auto* music = e.createObject("BGMusic");
    music->tag = std::string(kMusicTag);
    music->addComponentWith<engine::AudioSource>([](engine::AudioSource& s) {
      s.loop = true;
      s.volume = 1;
    });
    music->addComponentWith<BgMusicManager>([](BgMusicManager& m) {
      m.Musics = {engine::makeClip("music_main_menu", 64), engine::makeClip("music_level_selection", 48),
                  engine::makeClip("music_level", 96), engine::makeClip("music_level_complete", 8),
                  engine::makeClip("music_game_over", 8)};
    });
  }
  // Looked up by type, so unlike the music object it needs no tag.
  if (!e.findObjectOfType<DataHolder>()) e.createObject("DataHolder")->addComponent<DataHolder>();

  auto* loader = e.createObject("SceneLoader");
  loader->addComponentWith<LoadSceneManager>([](LoadSceneManager& l) {
    l.delay = 3;
    // Must match a name given to registerScene in registerMenuScenes.
    l.sceneName = "MainMenu";
  });
  loader->addComponent<StartScene>();

  auto* root = canvas(e);
  text(e, "Title", root, {0, 60}, {900, 140}, "SKYREACH", 96);
  text(e, "Subtitle", root, {0, -60}, {900, 60}, "Dragon hunting", 32);
}

namespace {

// Header: coins on the left, the player's name on the right.
void buildHeader(Engine& e, GameObject* root) {
  auto* headerObject = widget(e, "headerPanel", root, {0, 320}, {1280, 80});
  image(headerObject, kPanel);
  // The coins keep to the left end of the header and the name to the right, each pair together.
  auto* coinIcon = widget(e, "CoinIcon", headerObject, {-580, 0}, {50, 50});
  image(coinIcon, {1, 0.85f, 0.2f, 1}, "coin", false);
  auto* coins = text(e, "CoinText", headerObject, {-480, 0}, {140, 50}, "0", 32);
  auto* nameLabel = text(e, "NameLabel", headerObject, {290, 0}, {110, 50}, "Name", 28);
  for (auto* o : {coinIcon, &coins->gameObject()}) o->getComponent<engine::Rect>()->anchor = Vec2{-0.5f, 0};
  nameLabel->getComponent<engine::Rect>()->anchor = Vec2{0.5f, 0};
  auto* header = headerObject->addComponentWith<headerPanel>([&](headerPanel& h) { h.headerCoinText = coins; });
  auto* nameObject = widget(e, "NameInput", headerObject, {500, 0}, {280, 50});
  nameObject->getComponent<engine::Rect>()->anchor = Vec2{0.5f, 0};
  auto* name = nameObject->addComponentWith<engine::InputField>([](engine::InputField& f) { f.characterLimit = 16; });
  name->onEndEdit.bind(header, "editName");
  header->nameInputs = name;
}

// Daily challenge: the button and, below it, its countdown.
void buildDailyChallenge(Engine& e, GameObject* root) {
  auto* daily = button(e, root, {0, -130}, {320, 80}, nullptr, "playDailyChallengeButton", "Daily Challenge");
  auto* remaining = text(e, "RemainingTime", root, {0, -186}, {420, 30}, "", 24);
  // Beside the button: when a waiting challenge opens, in words.
  auto* opensAt = text(e, "DailyOpensAt", root, {345, -130}, {330, 40}, "", 20);
  auto* rewards = e.createObject("DailyRewards")->addComponentWith<DailyRewardsScript>([&](DailyRewardsScript& d) {
    d.dailyChallengeButton = &daily->gameObject();
    d.remainingTime = remaining;
    d.opensAt = opensAt;
  });
  daily->onClick.bind(rewards, "playDailyChallengeButton");
}

// Clear of the bottom banner (512 x 80 units in the middle of the bottom edge).
void buildMenuRow(Engine& e, GameObject* root, MainMenuController* menu) {
  button(e, root, {-460, -235}, {240, 64}, menu, "Setting", "Settings");
  button(e, root, {-155, -235}, {240, 64}, menu, "MoreGames", "More Games");
  button(e, root, {155, -235}, {240, 64}, menu, "RateUs", "Rate Us");
  button(e, root, {460, -235}, {240, 64}, menu, "OnPrivacyPolicy", "Privacy Policy");
}

// Shown only to a player named with the debug code.
void buildDebugGate(Engine& e, GameObject* root) {
  auto* gate = text(e, "DebugGate", root, {520, 240}, {220, 40}, "DEBUG MODE", 24);
  gate->color = {1, 0.3f, 0.3f, 1};
  gate->gameObject().addComponent<TestingLiscenseChecker>();
}

std::pair<float, float> range(int32_t lo, int32_t hi) { return {static_cast<float>(lo), static_cast<float>(hi)}; }

// The rows of the settings pages, from each page's top: a label on the left and its
// control on the right. The page's centre lies 50 below the panel's.
class SettingsRows {
 public:
  static constexpr float kLabelX = -175, kControlX = 195, kRowStep = 46, kFirstRow = 170;

  SettingsRows(Engine& e, std::vector<GameObject*> pages) : e_(e), pages_(std::move(pages)) {}

  void onPage(int i) {
    page_ = pages_[static_cast<size_t>(i)];
    row_ = 0;
  }
  GameObject* page() const { return page_; }
  float y() const { return kFirstRow - kRowStep * static_cast<float>(row_); }
  void next() { ++row_; }

  // The row's label; its height on the page.
  float label(const std::string& name, const std::string& words) {
    text(e_, name, page_, {kLabelX, y()}, {360, 40}, words, 24);
    return y();
  }
  // An on/off switch: a 0/1 slider drawn as a switch.
  engine::Slider* toggle(const std::string& name, const char* words, bool onAtMinimum) {
    const float at = label(name + "Label", words);
    auto* o = widget(e_, name, page_, {kControlX, at}, {96, 38});
    o->addComponentWith<ToggleSwitch>([&](ToggleSwitch& t) { t.onAtMinimum = onAtMinimum; });
    next();
    return o->addComponent<engine::Slider>();
  }
  engine::Slider* slider(const std::string& name, const char* words, std::pair<float, float> bounds) {
    const float at = label(name + "Label", words);
    auto* s =
        widget(e_, name, page_, {kControlX, at}, {300, 30})->addComponentWith<engine::Slider>([&](engine::Slider& sl) {
          sl.minValue = bounds.first;
          sl.maxValue = bounds.second;
        });
    next();
    return s;
  }

 private:
  Engine& e_;
  std::vector<GameObject*> pages_;
  GameObject* page_ = nullptr;
  int row_ = 0;
};

// The settings panel's frame: a shade under it keeps the menu beneath from taking
// presses while it is open; it stays clear of the header above and the banner below,
// and the menu's cross-promotion cards step aside while it is open (ModalPanel).
GameObject* buildSettingsFrame(Engine& e, GameObject* root) {
  auto* shade = widget(e, "SettingShade", root, {0, 0}, kCanvas);
  image(shade, {0, 0, 0, 0.45f});
  shade->setActive(false);
  auto* settings = widget(e, "SettingUI", root, {0, -5}, {760, 540});
  image(settings, kPanel);
  settings->addComponentWith<ModalPanel>([&](ModalPanel& m) {
    m.hides = {"MainMenuCrossPromotion"};
    m.backdrop = shade;
  });
  text(e, "SettingTitle", settings, {0, 230}, {400, 50}, "Settings", 40);
  return settings;
}

// Four pages behind tabs: sound and view (what play looks like: the field of view, the
// edge marker, the kill cam), the screen (the display's own settings), mouse and pad,
// the keys.
std::vector<GameObject*> buildSettingsTabs(Engine& e, GameObject* settings, DesktopSettings* desktop) {
  const char* const kPageTabs[] = {"Sound & view", "Screen", "Mouse & pad", "Keys"};
  const char* const kPageNames[] = {"SettingsSound", "SettingsScreen", "SettingsControls", "SettingsKeys"};
  std::vector<GameObject*> pages;
  for (int i = 0; i < 4; ++i) {
    button(e, settings, {-255.0f + 170.0f * static_cast<float>(i), 178}, {160, 40}, desktop, "showPage", kPageTabs[i],
           i, kPageNames[i]);
    pages.push_back(widget(e, std::string(kPageNames[i]) + "Page", settings, {0, -50}, {740, 380}));
    desktop->pages.emplace_back(pages.back());
  }
  return pages;
}

// Settings: "Music" 1 audible / 0 silent; "Fx" 0 effects heard / non-zero muted. Only
// a full music slider plays and only a full sound slider mutes, so both are switches.
void fillSoundPage(SettingsRows& rows, DesktopSettings* desktop, MainMenuController* menu) {
  namespace k = prefs_keys;
  rows.onPage(0);
  auto* musicSlider = rows.toggle("MusicSlider", "Music", false);
  musicSlider->setValueWithoutNotify(1);
  musicSlider->onValueChanged.bind(menu, "MusicOn");
  const auto volume = range(k::kVolumeMin, k::kVolumeMax);
  desktop->musicVolume = rows.slider("MusicVolume", "Music volume", volume);
  // The sound slider's full end mutes: the switch reads "on" at 0, effects heard.
  auto* soundSlider = rows.toggle("SoundSlider", "Sound effects", true);
  soundSlider->onValueChanged.bind(menu, "FXOn");
  desktop->effectsVolume = rows.slider("EffectsVolume", "Effects volume", volume);
  desktop->fieldOfView = rows.slider("FieldOfView", "Field of view", range(k::kFieldOfViewMin, k::kFieldOfViewMax));
  desktop->edgeMarker = rows.toggle("EdgeMarker", "Mark dragons off screen", false);
  desktop->killCam = rows.toggle("KillCam", "Kill cam on the last kill", false);
  menu->sound_slider = soundSlider;
  menu->music_slider = musicSlider;
}

void fillScreenPage(SettingsRows& rows, DesktopSettings* desktop) {
  namespace k = prefs_keys;
  rows.onPage(1);
  desktop->fullscreen = rows.toggle("Fullscreen", "Full screen (F11)", false);
  desktop->vsync = rows.toggle("Vsync", "Vertical sync", false);
  desktop->frameCap = rows.slider("FrameCap", "Frame cap (left: none)", {0, static_cast<float>(k::kFrameCapMax)});
  desktop->uiScale = rows.slider("UiScale", "Menu and display size", range(k::kUiScaleMin, k::kUiScaleMax));
}

void fillControlsPage(SettingsRows& rows, DesktopSettings* desktop) {
  namespace k = prefs_keys;
  rows.onPage(2);
  const auto speed = range(k::kSensitivityMin, k::kSensitivityMax);
  desktop->mouseSensitivity = rows.slider("MouseSensitivity", "Mouse speed", speed);
  desktop->zoomSensitivity = rows.slider("ZoomSensitivity", "Mouse speed zoomed", speed);
  desktop->invertY = rows.toggle("InvertY", "Invert mouse up/down", false);
  desktop->holdToZoom = rows.toggle("HoldToZoom", "Hold the zoom button to zoom", false);
  desktop->padSensitivity = rows.slider("PadSensitivity", "Gamepad look speed", speed);
}

// Every desktop control stores the panel's values when it moves.
void bindStore(DesktopSettings* desktop) {
  for (engine::Slider* s :
       {desktop->mouseSensitivity.get(), desktop->zoomSensitivity.get(), desktop->invertY.get(),
        desktop->holdToZoom.get(), desktop->fullscreen.get(), desktop->edgeMarker.get(), desktop->killCam.get(),
        desktop->musicVolume.get(),
        desktop->effectsVolume.get(), desktop->fieldOfView.get(), desktop->vsync.get(), desktop->frameCap.get(),
        desktop->uiScale.get(), desktop->padSensitivity.get()})
    s->onValueChanged.bind(desktop, "store");
}

// The keys: a button per action shows its key; a click waits for the next key or button.
void fillKeysPage(Engine& e, SettingsRows& rows) {
  rows.onPage(3);
  auto* keys = rows.page()->addComponent<KeyBindings>();
  for (size_t i = 0; i < kBoundActions.size(); ++i) {
    const float y = rows.label("KeyLabel " + std::to_string(i), std::string(kBoundActions[i].words));
    keys->rows[i] = button(e, rows.page(), {SettingsRows::kControlX, y}, {220, 38}, keys, "listen", "",
                           static_cast<int>(i), "Rebind " + std::string(kBoundActions[i].words));
    rows.next();
  }
  keys->status = text(e, "KeyStatus", rows.page(), {0, rows.y()}, {700, 36}, "", 20);
  button(e, rows.page(), {-250, -185}, {180, 50}, keys, "restoreDefaults", "Default keys");  // beside Back
}

GameObject* buildSettingsPanel(Engine& e, GameObject* root, MainMenuController* menu) {
  auto* settings = buildSettingsFrame(e, root);
  auto* desktop = settings->addComponent<DesktopSettings>();
  SettingsRows rows(e, buildSettingsTabs(e, settings, desktop));
  fillSoundPage(rows, desktop, menu);
  fillScreenPage(rows, desktop);
  fillControlsPage(rows, desktop);
  bindStore(desktop);
  fillKeysPage(e, rows);
  button(e, settings, {0, -235}, {220, 50}, menu, "SettingBack", "Back");
  settings->setActive(false);
  return settings;
}

}  // namespace

void buildMainMenuScene(Engine& e) {
  auto* menu = e.createObject("MainMenuController")->addComponentWith<MainMenuController>([](MainMenuController& m) {
    m.Url = kDeveloperPageUrl;
    m.privacyPolicyUrl = kPrivacyPolicyUrl;
  });
  auto* root = canvas(e);
  text(e, "Title", root, {0, 170}, {560, 120}, "SKYREACH", 80);  // clear of the cards on either side
  buildHeader(e, root);
  auto* play = button(e, root, {0, 10}, {280, 110}, menu, "PlayGame", "PLAY");
  buildDailyChallenge(e, root);
  buildMenuRow(e, root, menu);
  buildDebugGate(e, root);
  menu->SettingUI = buildSettingsPanel(e, root, menu);
  menu->LoadingUI = loadingOverlay(e, "LoadingUI", root);
  menu->PlayButon = &play->gameObject();

  e.createObject("Reminder")->addComponentWith<ZelkPushNotification>([](ZelkPushNotification& z) {
    z.timer = ZelkPushNotification::Timer::Days;
    z.delay = 1;
  });
}

void buildLevelsScene(Engine& e) {
  auto* manager =
      e.createObject("LevelSelection")->addComponentWith<Level_Selection_Manager>([](Level_Selection_Manager& m) {
        m.moreGamesUrl = kDeveloperPageUrl;
      });
  auto* root = canvas(e);
  text(e, "Title", root, {0, 280}, {800, 80}, "SELECT LEVEL", 56);

  auto* view = widget(e, "ScrollView", root, {0, 20}, {1280, 320});
  auto* center = widget(e, "Center", view, {0, 0}, {10, 10})->getComponent<engine::Rect>();
  auto* contentObject = widget(e, "Content", view, {0, 0}, {kLevelButtonCount * kLevelButtonSpacing, 300});
  std::vector<engine::Ref<engine::Button>> buttons;
  for (int level = 1; level <= kLevelButtonCount; ++level) {
    auto number = std::to_string(level);
    buttons.emplace_back(button(e, contentObject, {(level - 1) * kLevelButtonSpacing, 0}, {180, 180}, manager,
                                "LevelLoad", number, number, "LevelLoad " + number));
  }
  // Locks over levels 2..30, after the buttons so they sit on top and catch the pointer.
  for (int level = 2; level <= kLevelButtonCount; ++level) {
    auto* lock =
        widget(e, "Lock " + std::to_string(level), contentObject, {(level - 1) * kLevelButtonSpacing, 0}, {180, 180});
    image(lock, kShade, "lock");
    manager->LevelsLocks.emplace_back(lock);
  }
  view->addComponentWith<ScrollReactSnap>([&](ScrollReactSnap& s) {
    s.panel = contentObject->getComponent<engine::Rect>();
    s.bttn = buttons;
    s.center = center;
  });

  button(e, root, {-460, -240}, {220, 64}, manager, "Back", "Back");
  button(e, root, {0, -240}, {220, 64}, manager, "MoreGames", "More Games");
  button(e, root, {460, -240}, {220, 64}, manager, "SkipLevel", "Skip Level");
  manager->Loading = loadingOverlay(e, "Loading", root);
}

// Hands over the builders without calling them, so no scene object is created here.
void registerMenuScenes(Engine& e) {
  e.registerScene("start", buildStartScene);
  e.registerScene("MainMenu", buildMainMenuScene);
  e.registerScene("levels", buildLevelsScene);
  e.registerScene("Levels", buildLevelsScene);
}
