#include "frontend/render/window.hpp"

#include <SDL.h>
#include <stdlib.h>

#include <imgui.h>
#include <imgui_impl_opengl3.h>
#include <imgui_impl_sdl.h>
#include <cstdlib>

#include "frontend/render/gl.hpp"

namespace frontend {

WindowClassEnvironment::WindowClassEnvironment(const std::string& appId) {
  if (appId.empty()) return;
  x11_ = !std::getenv("SDL_VIDEO_X11_WMCLASS") && ::setenv("SDL_VIDEO_X11_WMCLASS", appId.c_str(), 0) == 0;
  wayland_ = !std::getenv("SDL_VIDEO_WAYLAND_WMCLASS") && ::setenv("SDL_VIDEO_WAYLAND_WMCLASS", appId.c_str(), 0) == 0;
}

WindowClassEnvironment::~WindowClassEnvironment() {
  if (x11_) ::unsetenv("SDL_VIDEO_X11_WMCLASS");
  if (wayland_) ::unsetenv("SDL_VIDEO_WAYLAND_WMCLASS");
}

std::unique_ptr<Window> Window::create(const WindowSetup& o, std::string* error) {
  auto fail = [&](const std::string& what) {
    if (error) *error = what + ": " + SDL_GetError();
    return nullptr;
  };
  // The hint must be set before SDL_Init picks a video driver.
  if (o.offscreen) SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
  const WindowClassEnvironment windowClass(o.appId);
  SDL_SetHint(SDL_HINT_APP_NAME, o.title.c_str());
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_TIMER) != 0)
    return fail("SDL_Init failed (no display? try --offscreen or xvfb-run)");

  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);

  std::unique_ptr<Window> w(new Window());
  // Hidden until the icon is on: a window manager reads it when the window maps.
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN;
  if (o.resizable) flags |= SDL_WINDOW_RESIZABLE;
  w->window_ =
      SDL_CreateWindow(o.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, o.width, o.height, flags);
  if (!w->window_) return fail("SDL_CreateWindow failed");
  const unsigned char* iconRgba = o.iconRgba;
  int iconWidth = o.iconWidth, iconHeight = o.iconHeight;
  if (!iconRgba && o.icon) iconRgba = o.icon(iconWidth, iconHeight);
  if (iconRgba) w->setIcon(iconRgba, iconWidth, iconHeight);  // a window without one still plays
  SDL_ShowWindow(w->window_);
  w->context_ = SDL_GL_CreateContext(w->window_);
  if (!w->context_) return fail("OpenGL 3.3 core context not available");
  SDL_GL_MakeCurrent(w->window_, w->context_);
  // Some drivers refuse a swap interval; that is not fatal.
  SDL_GL_SetSwapInterval(o.vsync ? 1 : 0);

  if (o.imgui) {
    IMGUI_CHECKVERSION();
    ImGui::CreateContext(o.fontAtlas ? o.fontAtlas() : nullptr);
    ImGui::GetIO().IniFilename = nullptr;  // no imgui.ini next to the binary
    ImGui::StyleColorsDark();
    if (!ImGui_ImplSDL2_InitForOpenGL(w->window_, w->context_) || !ImGui_ImplOpenGL3_Init("#version 330 core")) {
      if (error) *error = "Dear ImGui backend initialisation failed";
      return nullptr;
    }
    w->imgui_ = true;
  }
  return w;
}

bool Window::setIcon(const unsigned char* rgba, int width, int height) {
  if (!rgba || width <= 0 || height <= 0) return false;
  SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<unsigned char*>(rgba), width, height, 32, width * 4,
                                                         SDL_PIXELFORMAT_RGBA32);
  if (!icon) return false;
  SDL_SetWindowIcon(window_, icon);  // SDL keeps its own copy
  SDL_FreeSurface(icon);
  return true;
}

Window::~Window() {
  if (imgui_) {
    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext();
  }
  if (context_) SDL_GL_DeleteContext(context_);
  if (window_) SDL_DestroyWindow(window_);
  SDL_Quit();
}

bool Window::pollEvents(const std::function<void(const SDL_Event&)>& onEvent) {
  bool running = true;
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    if (imgui_) ImGui_ImplSDL2_ProcessEvent(&e);
    if (e.type == SDL_QUIT) running = false;
    if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE &&
        e.window.windowID == SDL_GetWindowID(window_))
      running = false;
    if (onEvent) onEvent(e);
  }
  return running;
}

// The backend would upload the font atlas as RGBA, white with the glyphs' coverage in
// alpha: a converted copy on the CPU first, then four bytes a pixel in the texture. It
// is handed a one-pixel stand-in to upload instead, and the atlas goes into that texture
// as one coverage channel, swizzled to (1, 1, 1, coverage): the same samples at a
// quarter of the memory. The CPU's copy of the pixels is let go once uploaded.
void Window::prepareUi() {
  if (!imgui_ || uiPrepared_) return;
  uiPrepared_ = true;
  ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
  unsigned char* alpha = nullptr;
  int w = 0, h = 0;
  if (!atlas.TexPixelsUseColors && !atlas.TexPixelsRGBA32)
    atlas.GetTexDataAsAlpha8(&alpha, &w, &h);  // builds it if need be
  if (!alpha) {                                // coloured glyphs: RGBA as the backend makes it
    ImGui_ImplOpenGL3_CreateDeviceObjects();
    atlas.ClearTexData();
    return;
  }
  unsigned int white = 0xFFFFFFFFu;
  atlas.TexPixelsRGBA32 = &white;
  atlas.TexWidth = atlas.TexHeight = 1;
  ImGui_ImplOpenGL3_CreateDeviceObjects();
  atlas.TexPixelsRGBA32 = nullptr;
  atlas.TexWidth = w;
  atlas.TexHeight = h;
  GLint previous = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(reinterpret_cast<intptr_t>(atlas.TexID)));
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, w, h, 0, GL_RED, GL_UNSIGNED_BYTE, alpha);
  const GLint swizzle[4] = {GL_ONE, GL_ONE, GL_ONE, GL_RED};
  glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
  atlas.ClearTexData();
}

void Window::beginUi() {
  if (!imgui_ || uiBegun_) return;
  prepareUi();
  ImGui_ImplOpenGL3_NewFrame();
  ImGui_ImplSDL2_NewFrame();
  ImGui::NewFrame();
  uiBegun_ = true;
}

void Window::renderUi() {
  if (!imgui_ || !uiBegun_) return;
  ImGui::Render();
  int w = 0, h = 0;
  drawableSize(w, h);
  glViewport(0, 0, w, h);
  ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
  uiBegun_ = false;
}

void Window::swap() { SDL_GL_SwapWindow(window_); }

void Window::drawableSize(int& width, int& height) const { SDL_GL_GetDrawableSize(window_, &width, &height); }

// ImGui updates these flags in NewFrame, so the answer dates from the latest beginUi(). Testing
// imgui_ first avoids GetIO() without a context.
bool Window::wantsMouse() const { return imgui_ && ImGui::GetIO().WantCaptureMouse; }
bool Window::wantsKeyboard() const { return imgui_ && ImGui::GetIO().WantCaptureKeyboard; }

const char* Window::glRenderer() const {
  const GLubyte* s = glGetString(GL_RENDERER);
  return s ? reinterpret_cast<const char*>(s) : "unknown";
}

const char* Window::videoDriver() const {
  const char* d = SDL_GetCurrentVideoDriver();
  return d ? d : "none";
}

}  // namespace frontend
