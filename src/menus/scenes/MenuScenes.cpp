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

constexpr Vec2 kCanvas{1280, 720};
constexpr Color kBackdrop{0.08f, 0.12f, 0.22f, 1};
constexpr Color kPanel{0.12f, 0.16f, 0.28f, 0.96f};
constexpr Color kButtonTint{0.95f, 0.62f, 0.18f, 1};
constexpr Color kShade{0, 0, 0, 0.85f};

GameObject* widget(Engine& e, std::string name, GameObject* parent, Vec2 at, Vec2 size) {
  auto* o = e.createObject(std::move(name), parent);
  o->addComponentWith<engine::Rect>([&](engine::Rect& r) {
    r.anchoredPosition = at;
    r.size = size;
  });
  return o;
}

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
  image(widget(e, "Background", root, {0, 0}, kCanvas), kBackdrop, "menu_background", false);
  return root;
}

// A full-screen overlay that swallows the pointer while a scene loads.
GameObject* loadingOverlay(Engine& e, std::string name, GameObject* parent) {
  auto* o = widget(e, std::move(name), parent, {0, 0}, kCanvas);
  image(o, kShade);
  text(e, "LoadingText", o, {0, 0}, {400, 60}, "Loading...", 36);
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
  if (!e.findObjectOfType<DataHolder>()) e.createObject("DataHolder")->addComponent<DataHolder>();

  auto* loader = e.createObject("SceneLoader");
  loader->addComponentWith<LoadSceneManager>([](LoadSceneManager& l) {
    l.delay = 3;
    l.sceneName = "MainMenu";
  });
  loader->addComponent<StartScene>();

  auto* root = canvas(e);
  text(e, "Title", root, {0, 60}, {900, 140}, "SKYREACH", 96);
  text(e, "Subtitle", root, {0, -60}, {900, 60}, "Dragon hunting", 32);
}

void buildMainMenuScene(Engine& e) {
  auto* menu = e.createObject("MainMenuController")->addComponentWith<MainMenuController>([](MainMenuController& m) {
    m.Url = kDeveloperPageUrl;
    m.privacyPolicyUrl = kPrivacyPolicyUrl;
  });
  auto* root = canvas(e);
  text(e, "Title", root, {0, 170}, {560, 120}, "SKYREACH", 80);  // clear of the cards on either side

  // Header: coins on the left, the player's name on the right.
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

  auto* play = button(e, root, {0, 10}, {280, 110}, menu, "PlayGame", "PLAY");

  // Daily challenge: the button and, below it, its countdown.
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

  // Clear of the bottom banner (512 x 80 units in the middle of the bottom edge).
  button(e, root, {-460, -235}, {240, 64}, menu, "Setting", "Settings");
  button(e, root, {-155, -235}, {240, 64}, menu, "MoreGames", "More Games");
  button(e, root, {155, -235}, {240, 64}, menu, "RateUs", "Rate Us");
  button(e, root, {460, -235}, {240, 64}, menu, "OnPrivacyPolicy", "Privacy Policy");

  // Shown only to a player named with the debug code.
  auto* gate = text(e, "DebugGate", root, {520, 240}, {220, 40}, "DEBUG MODE", 24);
  gate->color = {1, 0.3f, 0.3f, 1};
  gate->gameObject().addComponent<TestingLiscenseChecker>();

  // Settings: "Music" 1 audible / 0 silent; "Fx" 0 effects heard / non-zero muted. Only
  // a full music slider plays and only a full sound slider mutes, so both are switches.
  // The panel stays clear of the header above and the banner below; the menu's
  // cross-promotion cards step aside while it is open (ModalPanel).
  // A shade under the panel keeps the menu beneath from taking presses while it is open.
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
  auto* desktop = settings->addComponent<DesktopSettings>();
  // Four pages behind tabs: sound and view, the screen, mouse and pad, the keys.
  const char* const kPageTabs[] = {"Sound", "Screen", "Mouse & pad", "Keys"};
  const char* const kPageNames[] = {"SettingsSound", "SettingsScreen", "SettingsControls", "SettingsKeys"};
  std::vector<GameObject*> pages;
  for (int i = 0; i < 4; ++i) {
    button(e, settings, {-255.0f + 170.0f * static_cast<float>(i), 178}, {160, 40}, desktop, "showPage", kPageTabs[i],
           i, kPageNames[i]);
    pages.push_back(widget(e, std::string(kPageNames[i]) + "Page", settings, {0, -50}, {740, 380}));
    desktop->pages.emplace_back(pages.back());
  }
  // Rows within a page, from its top; the page's centre lies 50 below the panel's.
  constexpr float kLabelX = -175, kControlX = 195, kRowStep = 46, kFirstRow = 170;
  GameObject* page = nullptr;
  int row = 0;
  auto onPage = [&](int i) {
    page = pages[static_cast<size_t>(i)];
    row = 0;
  };
  auto rowLabel = [&](const char* name, const char* words) {
    const float y = kFirstRow - kRowStep * static_cast<float>(row);
    text(e, name, page, {kLabelX, y}, {360, 40}, words, 24);
    return y;
  };
  auto toggle = [&](const char* name, const char* words, bool onAtMinimum) {
    const float y = rowLabel((std::string(name) + "Label").c_str(), words);
    auto* o = widget(e, name, page, {kControlX, y}, {96, 38});
    o->addComponentWith<ToggleSwitch>([&](ToggleSwitch& t) { t.onAtMinimum = onAtMinimum; });
    ++row;
    return o->addComponent<engine::Slider>();
  };
  auto slider = [&](const char* name, const char* words, float min, float max) {
    const float y = rowLabel((std::string(name) + "Label").c_str(), words);
    auto* s =
        widget(e, name, page, {kControlX, y}, {300, 30})->addComponentWith<engine::Slider>([&](engine::Slider& sl) {
          sl.minValue = min;
          sl.maxValue = max;
        });
    ++row;
    return s;
  };
  namespace k = prefs_keys;
  auto range = [](int32_t lo, int32_t hi) {
    return std::pair<float, float>{static_cast<float>(lo), static_cast<float>(hi)};
  };

  onPage(0);
  auto* musicSlider = toggle("MusicSlider", "Music", false);
  musicSlider->setValueWithoutNotify(1);
  musicSlider->onValueChanged.bind(menu, "MusicOn");
  auto [vlo, vhi] = range(k::kVolumeMin, k::kVolumeMax);
  desktop->musicVolume = slider("MusicVolume", "Music volume", vlo, vhi);
  // The sound slider's full end mutes: the switch reads "on" at 0, effects heard.
  auto* soundSlider = toggle("SoundSlider", "Sound effects", true);
  soundSlider->onValueChanged.bind(menu, "FXOn");
  desktop->effectsVolume = slider("EffectsVolume", "Effects volume", vlo, vhi);
  auto [flo, fhi] = range(k::kFieldOfViewMin, k::kFieldOfViewMax);
  desktop->fieldOfView = slider("FieldOfView", "Field of view", flo, fhi);
  desktop->edgeMarker = toggle("EdgeMarker", "Mark dragons off screen", false);

  onPage(1);
  desktop->fullscreen = toggle("Fullscreen", "Full screen (F11)", false);
  desktop->vsync = toggle("Vsync", "Vertical sync", false);
  desktop->frameCap = slider("FrameCap", "Frame cap (left: none)", 0, static_cast<float>(k::kFrameCapMax));
  auto [ulo, uhi] = range(k::kUiScaleMin, k::kUiScaleMax);
  desktop->uiScale = slider("UiScale", "Menu and display size", ulo, uhi);

  onPage(2);
  auto [lo, hi] = range(k::kSensitivityMin, k::kSensitivityMax);
  desktop->mouseSensitivity = slider("MouseSensitivity", "Mouse speed", lo, hi);
  desktop->zoomSensitivity = slider("ZoomSensitivity", "Mouse speed zoomed", lo, hi);
  desktop->invertY = toggle("InvertY", "Invert mouse up/down", false);
  desktop->holdToZoom = toggle("HoldToZoom", "Hold the zoom button to zoom", false);
  desktop->padSensitivity = slider("PadSensitivity", "Gamepad look speed", lo, hi);
  for (engine::Slider* s :
       {desktop->mouseSensitivity.get(), desktop->zoomSensitivity.get(), desktop->invertY.get(),
        desktop->holdToZoom.get(), desktop->fullscreen.get(), desktop->edgeMarker.get(), desktop->musicVolume.get(),
        desktop->effectsVolume.get(), desktop->fieldOfView.get(), desktop->vsync.get(), desktop->frameCap.get(),
        desktop->uiScale.get(), desktop->padSensitivity.get()})
    s->onValueChanged.bind(desktop, "store");

  // The keys: a button per action shows its key; a click waits for the next key or button.
  onPage(3);
  auto* keys = pages[3]->addComponent<KeyBindings>();
  for (size_t i = 0; i < kBoundActions.size(); ++i) {
    const float y = rowLabel(("KeyLabel " + std::to_string(i)).c_str(), std::string(kBoundActions[i].words).c_str());
    keys->rows[i] = button(e, page, {kControlX, y}, {220, 38}, keys, "listen", "", static_cast<int>(i),
                           "Rebind " + std::string(kBoundActions[i].words));
    ++row;
  }
  keys->status = text(e, "KeyStatus", page, {0, kFirstRow - kRowStep * static_cast<float>(row)}, {700, 36}, "", 20);
  button(e, page, {-250, -185}, {180, 50}, keys, "restoreDefaults", "Default keys");  // beside Back
  button(e, settings, {0, -235}, {220, 50}, menu, "SettingBack", "Back");
  settings->setActive(false);

  auto* loading = loadingOverlay(e, "LoadingUI", root);

  menu->LoadingUI = loading;
  menu->SettingUI = settings;
  menu->PlayButon = &play->gameObject();
  menu->sound_slider = soundSlider;
  menu->music_slider = musicSlider;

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

void registerMenuScenes(Engine& e) {
  e.registerScene("start", buildStartScene);
  e.registerScene("MainMenu", buildMainMenuScene);
  e.registerScene("levels", buildLevelsScene);
  e.registerScene("Levels", buildLevelsScene);
}
