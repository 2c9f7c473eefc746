// The small menu components: help panel, platform checker, debug-code gate,
// Singleton, reminder, no-video dialog, store-page sample, GameConstants,
// DataHolder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "engine/engine.hpp"
#include "engine/log.hpp"
#include "engine/prefs.hpp"
#include "engine/ui.hpp"
#include "kit/action_camera.hpp"
#include "menus/AppstoreTestScene.hpp"
#include "menus/DataHolder.hpp"
#include "menus/DebugCode.hpp"
#include "menus/GameConstants.hpp"
#include "menus/HowTo.hpp"
#include "menus/NoVideoAlertDialogManager.hpp"
#include "menus/PlatformChecker.hpp"
#include "menus/Singleton.hpp"
#include "menus/StorePageOpenerPlugin.hpp"
#include "menus/TestingLiscenseChecker.hpp"
#include "menus/ZelkPushNotification.hpp"
#include "platform/services.hpp"
#include "shared/PrefsKeys.hpp"

namespace k = prefs_keys;

// ---- HowTo -------------------------------------------------------------------

namespace {
// Builds small engines and checks each menu component on its own. Some components act as they are
// added, some in their first frame and the help panel in the GUI pass, so each test steps or draws
// just as far as its component needs. The engine is fresh for each case, but the platform
// services, the Singleton statics and the debug code belong to the whole process. Tests that touch
// those reset the services, use a probe class of their own or run in a new process.
struct HelpPanel {
  engine::Engine e;
  // Members are initialised in the order they are declared, so the engine has to stand above the
  // two components created from it.
  kit::ActionCamera* camera = e.createObject("ActionCamera")->addComponent<kit::ActionCamera>();
  HowTo* help = e.createObject("HowTo")->addComponent<HowTo>();
  // A tapped key is seen from the next frame on, so the step must come between the tap and the GUI
  // pass.
  void pressF() {
    e.input().tap("F");
    e.step();
    e.drawGui();
  }
};
}  // namespace

TEST(HowTo, FCyclesThePresetsFromRandomThroughEachAndBack) {
  HelpPanel h;
  ASSERT_EQ(h.camera->presetCount(), 3);
  h.e.step();
  h.e.drawGui();
  EXPECT_EQ(h.help->presetName(), "Random Presets");
  struct Step {
    const char* name;
    int index;
  };
  // With three presets the index runs -1, 0, 1, 2 and back to -1, where -1 means a random preset.
  // The fifth press shows that the cycle goes on after the wrap.
  for (Step s : {Step{"Preset 0", 0}, Step{"Preset 1", 1}, Step{"Preset 2", 2}, Step{"Random Presets", -1},
                 Step{"Preset 0", 0}}) {
    h.pressF();
    EXPECT_EQ(h.help->presetName(), s.name);
    EXPECT_EQ(h.camera->presetIndex, s.index);
    h.e.step();  // F is no longer down
    h.e.drawGui();
    EXPECT_EQ(h.camera->presetIndex, s.index) << "one press, one step";
  }
}

TEST(HowTo, ASecondGuiPassInTheSameFrameDoesNotStepAgain) {
  HelpPanel h;
  h.pressF();
  h.e.drawGui();
  h.e.drawGui();
  // pressF has already drawn once, so this frame had three GUI passes. One move from -1 gives 0; a
  // move in each pass would have ended at 2.
  EXPECT_EQ(h.camera->presetIndex, 0);
}

TEST(HowTo, TheTextAreaEndsWithThePresetName) {
  HelpPanel h;
  h.e.step();
  auto area = h.help->area();
  EXPECT_EQ(area.x, 20);
  EXPECT_EQ(area.y, 20);
  EXPECT_EQ(area.width, 300);
  EXPECT_EQ(area.height, 170);
  EXPECT_EQ(area.text,
            "\n  How to play\n\n   - Shoot :Left Mouse\n   - Zoom :Right Mouse\n   - Zoom Scale:Scroll Mouse\n"
            "   - Keep Breath :Hold Left Shift\n   - Switch Guns :Q \n   - Change Bullet Action :F \n     "
            "Random Presets");
  h.pressF();
  // The preset name closes the text, so its tail is enough to show that area() follows the
  // camera's current choice.
  EXPECT_TRUE(h.help->area().text.ends_with(":F \n     Preset 0"));
}

TEST(HowTo, WithoutAnActionCameraFDoesNothing) {
  engine::Engine e;
  auto* help = e.createObject("HowTo")->addComponent<HowTo>();
  e.input().tap("F");
  e.step();
  e.drawGui();
  // There are no presets to step through without a camera, so the press must pass without a crash
  // and leave the random entry's name.
  EXPECT_EQ(help->presetName(), "Random Presets");
}

// ---- PlatformChecker --------------------------------------------------------

TEST(PlatformChecker, HidesIOSOnlyObjectsAndLeavesTheRest) {
  struct Case {
    bool isForIOS, withRect;
  };
  // The middle case shows that the checker copes with an object that has no Rect. The last one
  // keeps the object active at scale (2, 2, 2) and size 200 by 60.
  for (Case c : {Case{true, true}, Case{true, false}, Case{false, true}}) {
    SCOPED_TRACE(testing::Message() << "iOS " << c.isForIOS << " rect " << c.withRect);
    engine::Engine e;
    e.beginBatch();
    auto* o = e.createObject("Restore Purchases");
    o->transform().localScale = {2, 2, 2};
    engine::Rect* rect = c.withRect ? o->addComponentWith<engine::Rect>([](engine::Rect& r) {
      r.size = {200, 60};
    })
                                    : nullptr;
    o->addComponentWith<PlatformChecker>([&](PlatformChecker& p) { p.isForIOS = c.isForIOS; });
    e.endBatch();
    // Checked straight after the batch ends, with no step: the checker has done its work before
    // the first frame.
    EXPECT_EQ(o->activeSelf(), !c.isForIOS);
    // Hiding is more than switching the object off: its scale, and its Rect if it has one, go to
    // zero as well.
    EXPECT_EQ(o->transform().localScale, c.isForIOS ? engine::Vec3::zero() : engine::Vec3(2, 2, 2));
    if (rect) {
      EXPECT_EQ(rect->size, c.isForIOS ? engine::Vec2(0, 0) : engine::Vec2(200, 60));
    }
  }
}

// ---- the debug-code gate ----------------------------------------------------

TEST(DebugGate, ShowsItsObjectOnlyForTheDebugCode) {
  ASSERT_FALSE(debugCode().empty());
  struct Case {
    std::optional<std::string> name;
    bool visible;
  };
  const Case cases[] = {
      {std::nullopt, false},  // missing: compares "You"
      {"You", false},        {"", false}, {debugCode() + " ", false}, {debugCode(), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name.value_or("(missing)"));
    engine::Engine e;
    // The name has to be stored before the gate is added, because the gate reads it at that
    // moment.
    if (c.name) e.prefs().setString(k::player_name, *c.name);
    auto* o = e.createObject("DebugGate");
    o->addComponent<TestingLiscenseChecker>();
    // Checked both before and after a frame: the gate decides as it is added, and the first step
    // must not change the result.
    EXPECT_EQ(o->activeSelf(), c.visible);
    e.step();
    EXPECT_EQ(o->activeSelf(), c.visible);
  }
}

// Whether a gate built on a fresh engine opens for `name`.
bool gateOpensFor(const std::string& name) {
  engine::Engine e;
  e.prefs().setString(k::player_name, name);
  auto* o = e.createObject("DebugGate");
  o->addComponent<TestingLiscenseChecker>();
  return o->activeSelf();
}

// The code comes from the setting, read once per run: each case runs in a new
// process (a death test re-runs the binary) with its own environment.
TEST(DebugGateDeathTest, TheCodeIsAtKMWUnlessTheEnvironmentNamesAnother) {
  // The default style would only fork, and the child would inherit a debug code this process may
  // already have read. The "threadsafe" style starts the binary afresh, so the code is read from
  // the environment set for the case.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Case {
    const char* environment;  // null: unset
    const char* name;
    bool opens;
  };
  const Case cases[] = {
      {nullptr, "@KMW", true}, {nullptr, "@kmw", false}, {"", "@KMW", true},
      {"Zed!", "Zed!", true},  {"Zed!", "@KMW", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.environment ? c.environment : "(unset)") + " / " + c.name);
    // The child's exit code carries the answer: 0 if the gate opened, 1 if not. The environment is
    // set before gateOpensFor, the child's first read of the code. The unset case removes the
    // variable explicitly, since the child would otherwise keep one inherited from the shell.
    EXPECT_EXIT(
        {
          if (c.environment)
            setenv("SKYREACH_DEBUG_CODE", c.environment, 1);
          else
            unsetenv("SKYREACH_DEBUG_CODE");
          std::exit(gateOpensFor(c.name) ? 0 : 1);
        },
        ::testing::ExitedWithCode(c.opens ? 0 : 1), "");
  }
}

// ---- Singleton (one probe type per test, each reset: the statics live for the process) ----

class SingletonCreatedProbe : public Singleton<SingletonCreatedProbe> {};
// Singleton<T> has separate statics for each T. With a shared probe, the test that destroys its
// instance would leave the others with null for the rest of the process.
class SingletonFoundProbe : public Singleton<SingletonFoundProbe> {};
class SingletonTwiceProbe : public Singleton<SingletonTwiceProbe> {};
class SingletonDestroyedProbe : public Singleton<SingletonDestroyedProbe> {};

TEST(Singleton, CreatesASurvivingHolderWhenTheSceneHasNoneThenReusesIt) {
  engine::Engine e;
  // An empty scene, so after the load the instance can only be the holder that survived.
  e.registerScene("other", [](engine::Engine&) {});
  engine::ScopedLogCapture log;
  auto* first = SingletonCreatedProbe::Instance();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->gameObject().name, "~SingletonCreatedProbe");
  EXPECT_TRUE(first->gameObject().survivesLoads());
  EXPECT_EQ(log->texts(), std::vector<std::string>{"[Singleton] An instance of SingletonCreatedProbe is needed in "
                                                   "the scene, so '~SingletonCreatedProbe' was created with "
                                                   "DontDestroyOnLoad."});
  // Emptied so that the next check sees only what the later Instance() call logs.
  log->clear();
  e.loadScene("other");
  e.step();
  EXPECT_EQ(SingletonCreatedProbe::Instance(), first);
  EXPECT_EQ(log->texts(),
            std::vector<std::string>{"[Singleton] Using instance already created: ~SingletonCreatedProbe"});
}

TEST(Singleton, UsesTheOneAlreadyInTheScene) {
  engine::Engine e;
  auto* placed = e.createObject("StorePlugin")->addComponent<SingletonFoundProbe>();
  engine::ScopedLogCapture log;
  // The lookup takes the placed component, whatever its object is called, and so creates no "~"
  // holder beside it.
  EXPECT_EQ(SingletonFoundProbe::Instance(), placed);
  EXPECT_TRUE(log->contains("[Singleton] Using instance already created: StorePlugin"));
  EXPECT_EQ(e.find("~SingletonFoundProbe"), nullptr);
}

TEST(Singleton, TwoInTheSceneIsAnError) {
  engine::Engine e;
  auto* a = e.createObject("A")->addComponent<SingletonTwiceProbe>();
  e.createObject("B")->addComponent<SingletonTwiceProbe>();
  engine::ScopedLogCapture log;
  // Two instances are reported, but the caller still gets one of them, here the first created, and
  // not null.
  EXPECT_EQ(SingletonTwiceProbe::Instance(), a);
  ASSERT_EQ(log->lines().size(), 1u);
  EXPECT_EQ(log->lines()[0].level, engine::LogLevel::Error);
  EXPECT_EQ(log->lines()[0].text,
            "[Singleton] Something went really wrong  - there should never be more than 1 singleton! Reopenning "
            "the scene might fix it.");
}

TEST(Singleton, ReturnsNoneForTheRestOfTheRunOnceOneWasDestroyed) {
  engine::Engine e;
  auto* holder = e.createObject("Plugin");
  holder->addComponent<SingletonDestroyedProbe>();
  ASSERT_NE(SingletonDestroyedProbe::Instance(), nullptr);
  // The destroy is completed by the step, and from then on the probe's static state refuses
  // further instances.
  e.destroy(holder);
  e.step();
  // A new component in the scene does not lift the refusal: Instance() returns null although this
  // one could be found.
  e.createObject("Again")->addComponent<SingletonDestroyedProbe>();
  engine::ScopedLogCapture log;
  // Called twice to show that the warning comes with each call and not just with the first.
  for (int i = 0; i < 2; ++i) EXPECT_EQ(SingletonDestroyedProbe::Instance(), nullptr);
  EXPECT_EQ(log->count("[Singleton] Instance 'SingletonDestroyedProbe' already destroyed on application quit. "
                       "Won't create again - returning null."),
            2u);
  EXPECT_EQ(log->lines()[0].level, engine::LogLevel::Warning);
  EXPECT_EQ(e.find("~SingletonDestroyedProbe"), nullptr);
}

// ---- the reminder -----------------------------------------------------------

namespace {
// Runs reminders against a clock that moves only when a test advances it, so fire times can be
// compared exactly. The services are shared by the process; resetting them at both ends keeps a
// pending reminder from passing between tests.
struct Reminder {
  engine::Engine e;
  engine::ManualLocalClock clock{{2026, 5, 1, 8, 0, 0}};
  // Must stay below the clock it is given: members are destroyed in reverse order, so the clock
  // outlives its use here.
  engine::ScopedLocalClock useClock{clock};
  Reminder() { platform::resetServices(); }
  ~Reminder() { platform::resetServices(); }
  const std::optional<platform::Notification>& pending() { return platform::services().notifications->pending(); }
  // The fields are set while the component is being created, before its start. The start comes
  // with the next step, so callers must step before they look at pending().
  ZelkPushNotification* add(ZelkPushNotification::Timer timer, int32_t delay, bool onStart = true) {
    return e.createObject("Reminder")->addComponentWith<ZelkPushNotification>([&](ZelkPushNotification& z) {
      z.timer = timer;
      z.delay = delay;
      z.sendOnStart = onStart;
    });
  }
};
}  // namespace

TEST(Reminder, SchedulesOneReminderAfterDelayUnitsOfTheTimer) {
  using T = ZelkPushNotification::Timer;
  struct Case {
    T timer;
    int32_t delay;
    int64_t seconds;
  };
  // Five units give 5 × 60 = 300 for minutes, 5 × 3600 = 18000 for hours and 5 × 86400 = 432000
  // for days. A delay of 0 is still scheduled, with the fire time equal to the time of scheduling.
  for (Case c : {Case{T::Seconds, 5, 5}, Case{T::Minutes, 5, 300}, Case{T::Hours, 5, 18000}, Case{T::Days, 5, 432000},
                 Case{T::Days, 1, 86400}, Case{T::Seconds, 0, 0}}) {
    SCOPED_TRACE(testing::Message() << static_cast<int>(c.timer) << " x " << c.delay);
    Reminder r;
    r.add(c.timer, c.delay);
    EXPECT_FALSE(r.pending().has_value()) << "scheduled before the first frame, not at creation";
    r.e.step();
    ASSERT_TRUE(r.pending().has_value());
    const auto& n = *r.pending();
    EXPECT_EQ(n.fireAt.secondsSince(n.scheduledAt), c.seconds);
    EXPECT_EQ(n.scheduledAt, r.clock.now());
    EXPECT_EQ(n.title, "Skyreach");
    EXPECT_EQ(n.text, "Play Skyreach now!!!");
    EXPECT_EQ(n.smallIconColour, (platform::Colour{0, 0.6f, 1, 1}));
    EXPECT_FALSE(n.smallIcon.empty());
    EXPECT_FALSE(n.largeIcon.empty());
  }
}

TEST(Reminder, AnOutOfRangeTimerCancelsThePendingReminderAndSchedulesNothing) {
  for (int bad : {4, -1, 99}) {
    SCOPED_TRACE(bad);
    Reminder r;
    // No unit matches these values, so the conversion answers with no length at all instead of 0,
    // which would be a valid delay.
    EXPECT_EQ(ZelkPushNotification::timeSpanSeconds(static_cast<ZelkPushNotification::Timer>(bad), 1), std::nullopt);
    // An older reminder is put in place first; without it, an empty pending() would not show that
    // anything was cancelled.
    platform::services().notifications->schedule(60, "old", "old", "", "", {});
    r.add(static_cast<ZelkPushNotification::Timer>(bad), 1);
    r.e.step();
    EXPECT_FALSE(r.pending().has_value());
  }
}

TEST(Reminder, EachStartReplacesThePendingReminderAndSendOnStartOffSchedulesNothing) {
  using T = ZelkPushNotification::Timer;
  Reminder r;
  auto* quiet = r.add(T::Minutes, 10, false);
  r.e.step();
  EXPECT_FALSE(r.pending().has_value());
  // sendOnStart governs the start alone: a direct call still schedules.
  quiet->PushNotify();
  ASSERT_TRUE(r.pending().has_value());
  r.clock.advance(30);
  // The quiet component has already started, so the next step starts just this one, and its
  // reminder takes the place of the ten-minute one.
  r.add(T::Hours, 2);
  r.e.step();
  ASSERT_TRUE(r.pending().has_value());
  // Two hours are 7200 seconds, counted from the advanced clock and not from the time of the first
  // reminder.
  EXPECT_EQ(r.pending()->fireAt, r.clock.now().addSeconds(7200));
}

// ---- the no-video dialog ----------------------------------------------------

TEST(NoVideoDialog, OkDestroysTheWholeDialogAtTheEndOfTheFrame) {
  engine::Engine e;
  auto* dialog = e.createObject("NoVideoDialog");
  auto* panel = e.createObject("Panel", dialog);
  // The handler sits two levels below the dialog. Destroying its own object or its parent would
  // leave the dialog behind, which is what the Ref to the root checks.
  auto* ok = e.createObject("okButtonClicked", panel);
  auto* manager = ok->addComponent<NoVideoAlertDialogManager>();
  auto* button = ok->addComponent<engine::Button>();
  // The handler is bound by name, so the string must match an operation of the manager.
  button->onClick.bind(manager, "okButtonClicked");
  auto* other = e.createObject("Other");
  engine::Ref<engine::GameObject> kept(dialog);
  button->click();
  EXPECT_TRUE(kept) << "until the end of the frame";
  // The click merely marks the dialog for destruction, so its handler can finish while its own
  // object still exists; the step completes the removal.
  e.step();
  EXPECT_FALSE(kept);
  EXPECT_EQ(e.find("NoVideoDialog/Panel"), nullptr);
  EXPECT_EQ(e.find("Other"), other);
}

// ---- the store-page sample ----------------------------------------------------

TEST(AppstoreTestScene, ViewAppOpensTheStorePageOutsideTheEditorAndOnlyLogsInIt) {
  // The list of opened links belongs to the process-wide services; the reset starts it empty. The
  // reference to the links is taken after it, so that it refers to the new services.
  platform::resetServices();
  engine::Engine e;
  auto* screen = e.createObject("AppstoreTestScene")->addComponentWith<AppstoreTestScene>([](AppstoreTestScene& a) {
    a.m_appID_Android = "com.zelkgames.skyreach";
  });
  auto& links = *platform::services().links;
  engine::ScopedLogCapture log;

  screen->OnButtonClick("Other");
  EXPECT_TRUE(links.opened().empty());
  EXPECT_EQ(e.find("~StorePageOpenerPlugin"), nullptr) << "only ViewApp looks the opener up";

  platform::services().app->setEditor(true);
  screen->OnButtonClick("ViewApp");
  EXPECT_TRUE(log->contains("AppstoreTestScene:: Cannot view app in Editor."));
  EXPECT_TRUE(links.opened().empty());

  platform::services().app->setEditor(false);
  // Reaches the same handler by its name with a string argument, instead of by a direct call.
  screen->callOperation("OnButtonClick", std::string("ViewApp"));
  // The list holds a single entry, so neither "Other" nor the call made in the editor opened
  // anything.
  EXPECT_EQ(links.opened(), std::vector<std::string>{platform::storeWebPage("com.zelkgames.skyreach")});
  EXPECT_NE(e.find("~StorePageOpenerPlugin"), nullptr);
  platform::resetServices();
}

// ---- GameConstants and DataHolder -------------------------------------------

TEST(GameConstants, StoresAndFlushesTheLastOpenedSceneOnlyWhenItChanges) {
  engine::Engine e;
  // GameConstants is given no engine; it finds the preferences of the one that is alive, so an
  // engine must exist before these calls.
  EXPECT_EQ(GameConstants::GetLastOpenedScene(), 0);
  GameConstants::SetLastOpenedScene(0);
  EXPECT_FALSE(e.prefs().hasKey(k::LastOpenedScene)) << "the same as the default: nothing written";
  e.prefs().setInt(k::Fx, 1);  // an unrelated write, pending
  GameConstants::SetLastOpenedScene(2);
  EXPECT_EQ(GameConstants::GetLastOpenedScene(), 2);
  EXPECT_EQ(e.prefs().pendingChanges(), 0u) << "flushed, with everything before it";
  e.prefs().setInt(k::Fx, 0);
  // The one pending change is the "Fx" write. A flush here would have brought the count to 0.
  GameConstants::SetLastOpenedScene(2);
  EXPECT_EQ(e.prefs().pendingChanges(), 1u) << "unchanged: no flush";
}

TEST(DataHolder, RecordsItselfAndSurvivesLoads) {
  engine::Engine e;
  e.registerScene("next", [](engine::Engine&) {});
  auto* holder = e.createObject("DataHolder")->addComponent<DataHolder>();
  // Recorded as the component is added, before any frame has run.
  EXPECT_EQ(DataHolder::Instance(), holder);
  e.loadScene("next");
  e.step();
  EXPECT_EQ(DataHolder::Instance(), holder);
  e.destroy(&holder->gameObject());
  e.step();
  // Once the holder is destroyed Instance() gives null, so callers can test for it and never get a
  // pointer to an object that is gone.
  EXPECT_EQ(DataHolder::Instance(), nullptr);
}
