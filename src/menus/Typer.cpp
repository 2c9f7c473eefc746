#include "menus/Typer.hpp"

#include "engine/game_object.hpp"

namespace {
constexpr float kStartDelay = 0.1f;  // seconds, scaled
}

void Typer::onEnable() {
  textComp = getComponent<engine::Text>();
  invoke("StartTyper", kStartDelay);
}

void Typer::invokeText(std::string str) {
  textComp->text = std::move(str);
  invoke("StartTyper", kStartDelay);
  stopAllRoutines();  // the typing under way stops; the call just scheduled stands
}

void Typer::StartTyper() {
  message = textComp->text;
  textComp->text.clear();
  startRoutine(TypeText(message));
}

engine::Routine Typer::TypeText(std::string text) {
  // Its own copy: a later StartTyper may replace `message` while this one runs.
  for (char letter : text) {
    if (auto* label = textComp.get()) label->text += letter;
    co_await engine::nextFrame();
    co_await engine::seconds(0);  // zero seconds: until the next frame
  }
}
