// The window module's one entry point: the executable dlopens this library only when
// it opens a window, so headless commands never map SDL, OpenGL or X11.
#include "frontend/window_main.hpp"

extern "C" __attribute__((visibility("default"))) int skyreach_run_window(const frontend::WindowOptions* options) {
    return frontend::runWindow(*options);
}
