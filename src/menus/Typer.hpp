#pragma once
// Typewriter text: types the text label of its own object out letter by
// letter, two frames a letter.
//
//   onEnable          takes the label, StartTyper 0.1 s later (scaled)
//   invokeText(str)   the label shows str at once; typing in progress stops;
//                     StartTyper 0.1 s later clears it and types it anew
//   StartTyper        message = the label's text, label cleared, typing starts
// Letter k (from 1) is appended 2 × (k − 1) frames after StartTyper ran; the
// routine ends 2 × n frames after it (a wait of one frame, then one of zero
// seconds, after each letter). One typing at a time per component.
#include <string>

#include "engine/audio.hpp"
#include "engine/component.hpp"
#include "engine/ref.hpp"
#include "engine/routine.hpp"
#include "engine/ui.hpp"

class Typer : public engine::Behaviour<Typer> {
 public:
  std::string message;  // the text being typed
  // Declared for the designer; this build types two frames a letter, silently.
  float letterPause = 0.05f;  // seconds
  engine::AudioClipRef typeSound1;
  engine::AudioClipRef typeSound2;
  int eindex = 0;
  int pindex = 0;
  int isEnemy = 2;
  int p = 1;

  static void declareOperations(engine::Operations<Typer>& ops) {
    ops.add("StartTyper", &Typer::StartTyper);
    ops.add("invokeText", &Typer::invokeText);
  }

  void onEnable() override;
  void invokeText(std::string str);  // type str into the label

 private:
  void StartTyper();
  engine::Routine TypeText(std::string text);

  engine::Ref<engine::Text> textComp;  // the label on this object
};
