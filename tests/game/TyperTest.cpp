// Typewriter text: two frames a letter, restarted by invokeText.
#include <gtest/gtest.h>

#include "engine/engine.hpp"
#include "engine/ui.hpp"
#include "menus/Typer.hpp"

namespace {

struct TyperScene {
  engine::Engine e;  // ManualClock, 1/60 s a frame: 0.1 s = 6 frames
  engine::Text* label = nullptr;
  Typer* typer = nullptr;

  explicit TyperScene(std::string text, bool active = true) {
    auto* o = e.createObject("TutorialText");
    o->setActive(active);
    label = o->addComponentWith<engine::Text>([&](engine::Text& t) { t.text = std::move(text); });
    typer = o->addComponent<Typer>();
  }
  // Frames until the label reads `text`; -1 if it never did within `limit`.
  int framesUntil(const std::string& text, int limit = 200) {
    for (int i = 1; i <= limit; ++i) {
      e.step();
      if (label->text == text) return i;
    }
    return -1;
  }
};

}  // namespace

TEST(Typer, TypesTheLabelsOwnTextTwoFramesALetterAfterATenthOfASecond) {
  for (std::string text : {"A", "Hi", "Swipe Left", "Touch On The Zoom Button To Zoom"}) {
    SCOPED_TRACE(text);
    TyperScene s(text);
    // Enabled before frame 1: StartTyper is due at 0.1 s, frame 6, where the
    // first letter appears; letter k then appears 2 × (k - 1) frames later.
    int n = static_cast<int>(text.size());
    s.e.runFrames(5);
    EXPECT_EQ(s.label->text, text) << "untouched for 0.1 s";
    s.e.step();
    EXPECT_EQ(s.label->text, text.substr(0, 1));
    for (int k = 2; k <= n; ++k) {
      s.e.step();
      EXPECT_EQ(s.label->text, text.substr(0, static_cast<size_t>(k - 1))) << "odd frame: no new letter";
      s.e.step();
      EXPECT_EQ(s.label->text, text.substr(0, static_cast<size_t>(k)));
    }
    EXPECT_EQ(s.typer->message, text);
    // The routine waits two frames after the last letter: 2 × n frames after it started.
    EXPECT_EQ(s.e.runningRoutines(), 1u);
    s.e.step();
    EXPECT_EQ(s.e.runningRoutines(), 1u);
    s.e.step();
    EXPECT_EQ(s.e.runningRoutines(), 0u);
  }
}

TEST(Typer, AnEmptyTextTypesNothingAndTheRoutineEndsAtOnce) {
  TyperScene s("");
  s.e.runFrames(6);
  EXPECT_EQ(s.label->text, "");
  EXPECT_EQ(s.e.runningRoutines(), 0u);
}

TEST(Typer, InvokeTextMidTypingStopsTheOldTypingShowsTheNewTextThenTypesItAnew) {
  TyperScene s("Look Around");
  ASSERT_EQ(s.framesUntil("Look"), 6 + 2 * 3);
  s.typer->invokeText("Zoom");
  EXPECT_EQ(s.label->text, "Zoom") << "at once, whole";
  EXPECT_EQ(s.e.runningRoutines(), 0u) << "the old typing stopped";
  // Whole for 0.1 s (frames 1-5 after the call), cleared and typed from frame 6.
  for (int i = 1; i <= 5; ++i) {
    s.e.step();
    EXPECT_EQ(s.label->text, "Zoom") << "frame " << i;
  }
  s.e.step();
  EXPECT_EQ(s.label->text, "Z");
  EXPECT_EQ(s.framesUntil("Zoom"), 6);
  EXPECT_EQ(s.typer->message, "Zoom");
}

TEST(Typer, EachEnablingTypesWhatTheLabelHoldsThen) {
  TyperScene s("first", false);
  s.e.runFrames(20);
  EXPECT_EQ(s.label->text, "first") << "never enabled: never typed";
  s.label->text = "second";
  s.typer->gameObject().setActive(true);
  EXPECT_EQ(s.framesUntil("s"), 6);
  EXPECT_EQ(s.framesUntil("second"), 10);
}
