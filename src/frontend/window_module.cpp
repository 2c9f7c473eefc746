// The window module's entry points: the executable dlopens this library only when
// it opens a window or plays the playtest, so headless commands never map SDL, OpenGL or X11.
#include "frontend/playtest/person_player.hpp"
#include "frontend/window_main.hpp"

extern "C" __attribute__((visibility("default"))) int skyreach_run_window(const frontend::WindowOptions* options) {
  return frontend::runWindow(*options);
}

// One seed of `skyreach playtest`: the person model in an offscreen window.
extern "C" __attribute__((visibility("default"))) int skyreach_run_playtest(const app::playtest::SeedJob* job,
                                                                            app::playtest::Playtest* out) {
  return frontend::person::playSeed(*job, *out);
}
