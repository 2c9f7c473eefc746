// The desktop window: an SDL2 window with an OpenGL 3.3 core context and Dear ImGui
// (SDL2 + OpenGL3 backends). One per process; create, use and destroy on the main thread.
//
// A frame:  pollEvents() -> beginUi() -> [Renderer::draw, ImGui calls] -> renderUi()
//           -> [Renderer::readPixels for screenshots] -> swap()
#pragma once

#include <functional>
#include <memory>
#include <string>

union SDL_Event;
struct SDL_Window;
struct ImFontAtlas;

namespace frontend {

struct WindowSetup {
  std::string title = "Skyreach";
  // The desktop's name for the program (its .desktop file's id): the X11 WM_CLASS and
  // the Wayland app id, so that docks tie the window to its launcher. Empty: SDL's own.
  std::string appId;
  // The icon the window manager shows (X11 _NET_WM_ICON), set before the window is
  // first shown: top row first, R, G, B, A a pixel; null for none. Read during create.
  const unsigned char* iconRgba = nullptr;
  int iconWidth = 0, iconHeight = 0;
  // Without iconRgba: called once the window exists, before it is shown, for the icon's
  // pixels (as iconRgba; null for none), which the caller may decode meanwhile.
  std::function<const unsigned char*(int& width, int& height)> icon;
  int width = 1280;  // pixels
  int height = 720;
  bool resizable = true;
  bool vsync = true;       // off for benchmarks
  bool offscreen = false;  // SDL's offscreen driver (EGL, no display needed)
  bool imgui = true;       // set up Dear ImGui
  // Called once SDL and the GL context are up, before ImGui's context is made: a built
  // font atlas that the caller owns and keeps past the Window (the caller may build it
  // on another thread meanwhile), or null for ImGui's own.
  std::function<ImFontAtlas*()> fontAtlas;
};

// The window's class: SDL 2.26 takes X11's from the environment only (and has no names
// for these in its header). Set for this object's life unless already set, so that
// programs started later do not inherit them. Window::create holds one while it makes
// the window; a caller that runs other threads meanwhile holds one around them all, so
// that the environment does not change while they read it (setenv is not thread-safe).
class WindowClassEnvironment {
 public:
  explicit WindowClassEnvironment(const std::string& appId);
  ~WindowClassEnvironment();
  WindowClassEnvironment(const WindowClassEnvironment&) = delete;
  WindowClassEnvironment& operator=(const WindowClassEnvironment&) = delete;

 private:
  bool x11_ = false, wayland_ = false;
};

class Window {
 public:
  // Null with a message in `error` when SDL, the GL context or ImGui fail.
  static std::unique_ptr<Window> create(const WindowSetup& options, std::string* error);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // Drains SDL's queue, passing each event to ImGui and then to `onEvent` (may be
  // empty). Returns false once the user asked to quit (window closed).
  bool pollEvents(const std::function<void(const SDL_Event&)>& onEvent = {});
  // Makes the UI's GL objects and the font texture (one coverage channel) now, and lets
  // go of the atlas's pixels on the CPU. Call after the fonts are added; the first
  // beginUi() does it otherwise.
  void prepareUi();
  void beginUi();                                    // starts an ImGui frame; pairs with renderUi()
  void renderUi();                                   // draws the ImGui frame over whatever was rendered
  void swap();                                       // presents the frame
  void drawableSize(int& width, int& height) const;  // pixels of the GL back buffer
  bool wantsMouse() const;                           // ImGui is using the mouse: do not treat it as game input
  bool wantsKeyboard() const;
  // Replaces the icon (as WindowSetup's); false when SDL refuses it.
  bool setIcon(const unsigned char* rgba, int width, int height);
  SDL_Window* sdlWindow() const { return window_; }
  const char* glRenderer() const;  // e.g. "llvmpipe (LLVM 15.0.6, 256 bits)"
  const char* videoDriver() const;

 private:
  Window() = default;
  SDL_Window* window_ = nullptr;
  void* context_ = nullptr;
  bool imgui_ = false;
  bool uiBegun_ = false;
  bool uiPrepared_ = false;  // prepareUi done
};

}  // namespace frontend
