// The game in a desktop window: the window, its GL context and ImGui, and the loop.
//
// Index:
//   helpers                 the window icon, the shipped font atlas
//   GameWindow::create      window, context, renderer, ImGui, audio; the font atlas read (or
//                           built) on a thread meanwhile; shown once the icon is set
//   GameWindow::Impl::Loop  one run of the loop, in phases:
//     begin                 canvas, pacing, the player's view and whether a level is in play
//     poll                  SDL events: focus and minimise, kill cam skips, keys, mouse, pad
//     stepsDue / feed / step  fixed 60 Hz steps from wall time (or one a frame when replaying)
//     draw                  scene to RenderFrame, renderer, HUD, UI layer, overlays
//     capture / present     screenshot and benchmark figures; swap; frame cap
//     afterFirstFrame       the world's shaders and the game controllers, once it is shown
//     end                   recording written, the figures reported
//   GameWindow::run         the loop over those phases
#include "frontend/window/game_window.hpp"

#include <SDL.h>
#include <imgui.h>
#include <stb_image.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <ostream>
#include <string_view>
#include <thread>

#include "app/assets_dir.hpp"
#include "app/console.hpp"
#include "engine/log.hpp"
#include "engine/prefs.hpp"
#include "frontend/render/gl.hpp"
#include "frontend/render/gpu_counters.hpp"
#include "frontend/render/renderer.hpp"
#include "frontend/window/ad_overlay.hpp"
#include "frontend/window/app_focus.hpp"
#include "frontend/window/audio_out.hpp"
#include "frontend/window/covered_step.hpp"
#include "frontend/window/font_atlas_file.hpp"
#include "frontend/window/fonts.hpp"
#include "frontend/window/frame_stats.hpp"
#include "frontend/window/gamepad.hpp"
#include "frontend/window/gui_areas.hpp"
#include "frontend/window/hit_feedback.hpp"
#include "frontend/window/input_feed.hpp"
#include "frontend/window/kill_cam.hpp"
#include "frontend/window/modal_stack.hpp"
#include "frontend/window/notice_toast.hpp"
#include "frontend/window/review_dialog.hpp"
#include "frontend/window/scene_frame.hpp"
#include "frontend/window/sniper_hud.hpp"
#include "frontend/window/sprites.hpp"
#include "frontend/window/ui_layer.hpp"
#include "menus/DesktopSettings.hpp"
#include "menus/HowTo.hpp"
#include "shared/PrefsKeys.hpp"

namespace frontend {

extern const unsigned char kWindowIconPng[];
extern const std::size_t kWindowIconPngSize;

namespace {
constexpr double kStep = 1.0 / 60.0;  // seconds per game step
constexpr int kMaxStepsPerFrame = 4;  // after a stall the game slows down rather than spiralling
constexpr uint64_t kBenchWarmup = 30;
// The font atlas made at build time, beside the assets; "" when there are no assets.
std::string shippedFontAtlas() {
  std::filesystem::path assets(app::assetsDir());
  if (assets.empty()) return {};
  if (!assets.has_filename()) assets = assets.parent_path();  // "…/assets/"
  return (assets.parent_path() / "fonts" / kFontAtlasFileName).string();
}

bool overlayName(const std::string& n) { return n.rfind("Ad", 0) == 0 || n.rfind("Review", 0) == 0; }

// The shipped icon's pixels, carried in the module (made at build time from
// packaging/skyreach.png); null when it does not decode.
struct WindowIcon {
  int width = 0, height = 0;
  unsigned char* rgba = nullptr;
  WindowIcon() {
    int channels = 0;
    rgba = stbi_load_from_memory(kWindowIconPng, static_cast<int>(kWindowIconPngSize), &width, &height, &channels, 4);
  }
  ~WindowIcon() { stbi_image_free(rgba); }
};
}  // namespace

struct GameWindow::Impl {
  std::unique_ptr<Renderer> renderer;
  SceneFrameBuilder frames;
  UiLayer ui;
  InputFeed input;
  AudioOut audio;
  SpriteBook sprites{app::assetsDir()};
  std::vector<ImFont*> fonts;
  AdOverlay ads;
  ReviewDialog review;
  NoticeToast toast;
  AppFocus focus;
  HitFeedback feedback;
  KillCam killCam;
  Gamepad pad;
  std::unique_ptr<FrameCounters> counters;  // --bench-frames only
  struct Loop;
};

std::unique_ptr<GameWindow> GameWindow::create(const WindowSetup& setup, std::string* error) {
  // Touches are handled as touches (drag to look, tap to fire), not as a second mouse.
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
  // Captured looking keeps the pointer at the window's centre: without the warp a pointer
  // that reaches the screen's edge stops turning the view for input that arrives as
  // pointer motion (remote desktops, XTest clients, some tablets).
  SDL_SetHint(SDL_HINT_MOUSE_RELATIVE_MODE_WARP, "1");
  std::unique_ptr<GameWindow> g(new GameWindow());
  // The font atlas is read ready-made (rasterised at build time) while SDL and the GL
  // driver start; ImGui's context takes it once both are done. Without a usable file
  // (missing, damaged, made from other fonts) it is rasterised here, on that thread.
  auto atlas = std::make_unique<ImFontAtlas>();
  std::vector<ImFont*> fonts;
  std::string atlasProblem;
  std::jthread builder;
  WindowSetup s = setup;
  // The icon is decoded on a thread too: the window asks for it once SDL has made it,
  // tens of milliseconds later, just before showing it.
  std::future<std::unique_ptr<WindowIcon>> decoding;
  std::unique_ptr<WindowIcon> icon;
  if (!s.iconRgba) {
    decoding = std::async(std::launch::async, [] { return std::make_unique<WindowIcon>(); });
    s.icon = [&](int& width, int& height) -> const unsigned char* {
      icon = decoding.get();
      width = icon->width;
      height = icon->height;
      return icon->rgba;
    };
  }
  if (setup.imgui) {
    builder = std::jthread([a = atlas.get(), &fonts, &atlasProblem, file = shippedFontAtlas()] {
      if (file.empty() || !readFontAtlasFile(file, fontAtlasKey(), *a, fonts, &atlasProblem)) {
        fonts.clear();
        buildFonts(*a, fonts);
      }
    });
    s.fontAtlas = [&] {
      builder.join();
      return atlas.get();
    };
  }
  g->window_ = Window::create(s, error);
  if (builder.joinable()) builder.join();
  if (!atlasProblem.empty()) engine::log().info("font atlas rasterised at start: " + atlasProblem);
  g->fontAtlas_ = std::move(atlas);
  if (!g->window_) return nullptr;
  g->impl_ = std::make_unique<Impl>();
  // The splash screen shows no world: the renderer's shaders are built once the first
  // frame is up (afterFirstFrame), or by the first frame that draws the world.
  RendererOptions rendering;
  rendering.deferPrograms = true;
  g->impl_->renderer = Renderer::create(rendering, error);
  if (!g->impl_->renderer) return nullptr;
  if (setup.imgui) {
    g->impl_->fonts = std::move(fonts);
    g->impl_->ui.setFonts(g->impl_->fonts);
    g->window_->prepareUi();
  }
  g->impl_->ui.setSprites(&g->impl_->sprites);
  return g;
}

const RenderStats& GameWindow::lastRenderStats() const { return impl_->renderer->stats(); }

GameWindow::~GameWindow() {
  impl_.reset();  // GL objects go before the context
  window_.reset();
  fontAtlas_.reset();  // ImGui's context let go of it with the window
}

// One run of the window's loop: the state its phases share, and the phases in frame order
// (poll, feed, step, draw, capture, present). A member of Impl so that it reaches the
// window's own parts.
struct GameWindow::Impl::Loop {
  using Clock = std::chrono::steady_clock;

  Loop(GameWindow& g, engine::Engine& e, const std::function<void()>& step, const LoopOptions& o, std::ostream& out,
       std::ostream& err)
      : g(g), m(*g.impl_), e(e), gameStep(step), o(o), out(out), err(err) {}

  GameWindow& g;
  Impl& m;
  engine::Engine& e;
  const std::function<void()>& gameStep;
  const LoopOptions& o;
  std::ostream& out;
  std::ostream& err;

  ModalStack modals{m.ads, m.review};  // only the one on top takes the pointer and the back key
  std::ofstream recordFile;
  std::ostream* record = nullptr;  // the --record script ("-": standard output)
  bool bench = false;
  uint64_t lastFrame = 0;
  bool lockStep = false;
  // SDL's offscreen driver swaps without waiting for anything: a loop paced only by
  // its swap would queue frame after frame in the driver (2.3 GB within two
  // seconds on the menu at 1280x720). Each frame is finished there instead.
  bool swapWaits = true;
  Clock::time_point previous, lastEnd, windowStart;
  double accumulator = 0;
  uint64_t drawn = 0;
  size_t nextAction = 0;
  size_t nextShot = 0;
  std::vector<double> frameMs;
  std::vector<FrameCost> frameCosts;
  bool drewThisFrame = false, drawInStep = false;
  bool fullscreen = false;
  int swapInterval = -1;         // as last set by applyPacing (-1: the window's own)
  Clock::time_point frameStart;  // when the frame cap's current frame began
  int exitCode = 0;
  int frameW = 0, frameH = 0;  // the drawable's size as the frame began
  InputContext ctx;

  double windowSeconds() const { return std::chrono::duration<double>(Clock::now() - windowStart).count(); }

  // Opens the record file and wires the input context and the overlays. False: cannot run.
  bool begin() {
    if (o.audio && !m.audio.open())
      app::notice(std::string("no audio device (") + SDL_GetError() + "); playing silently");
    if (!o.recordFile.empty()) {
      if (app::isStandardOutput(o.recordFile)) {
        record = &out;
      } else {
        recordFile.open(o.recordFile);
        if (!recordFile) {
          err << "cannot write " << o.recordFile << "\n";
          return false;
        }
        record = &recordFile;
      }
    }
    bench = o.benchFrames > 0;
    lastFrame = bench ? o.benchFrames + kBenchWarmup : o.afterFrames;
    lockStep = o.lockStep || bench || !o.screenshotFile.empty() || !o.script.empty();
    const char* driver = SDL_GetCurrentVideoDriver();
    swapWaits = !(driver && std::string_view(driver) == "offscreen");
    previous = Clock::now();
    lastEnd = previous;
    if (bench && !m.counters) m.counters = std::make_unique<FrameCounters>();

    ctx.engine = &e;
    ctx.ui = &m.ui;
    ctx.window = g.window_->sdlWindow();
    m.ads.setNetwork(o.ads);
    m.ads.setRewardWords(levelSkipRewardWords);
    m.review.attach();
    // Ads and dialogs: only the one on top takes the pointer and the back key. The back
    // key dismisses the store's dialog; the network's ads and the scene's dialogs
    // follow the shared rule (app/back_key).
    ctx.overlayPointer = [this](engine::Vec2 p, bool down) { return modals.pointer(e, ctx.canvas, p, down); };
    ctx.overlays.dialog = [this] { return modals.back(e); };
    ctx.overlays.ads = o.ads;
    // Full screen follows the saved setting (F11, Alt+Enter, the settings switch).
    ctx.toggleFullscreen = [this] {
      const int on = e.prefs().getInt(prefs_keys::Fullscreen, prefs_keys::kFullscreenDefault) != 0 ? 0 : 1;
      e.prefs().setInt(prefs_keys::Fullscreen, on);
      e.prefs().flush();  // remembered at once, as a setting is
      applyFullscreen();
    };
    if (o.followFullscreen) applyFullscreen();
    windowStart = Clock::now();
    e.setGuiDrawer([this] {
      if (drawInStep) draw();
    });
    return true;
  }

  // The window's canvas at the player's UI size; the scene's widgets are placed in its
  // shape from now on.
  Canvas canvasOf(int w, int h) {
    Canvas c{static_cast<float>(w), static_cast<float>(h), static_cast<float>(uiScale(e.prefs())) / 100.0f};
    e.uiCanvas = c.extent();
    return c;
  }

  // Vertical sync and the frame cap follow the saved settings in a player's run; runs
  // that measure or picture frames keep theirs (no waiting).
  bool playerPaced() const { return !lockStep && !bench; }
  void applyPacing() {
    if (!playerPaced()) return;
    const int want = vsyncOn(e.prefs()) ? 1 : 0;
    if (want != swapInterval) {
      SDL_GL_SetSwapInterval(want);
      swapInterval = want;
    }
  }
  void capFrame() {
    const int cap = playerPaced() ? frameCap(e.prefs()) : 0;
    if (cap <= 0) {
      frameStart = Clock::now();
      return;
    }
    const auto due = frameStart + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / cap));
    const auto now = Clock::now();
    if (due > now) std::this_thread::sleep_until(due);
    // A frame that ran late does not make the next one short.
    frameStart = std::max(due, now);
  }

  void applyFullscreen() {
    const bool want = e.prefs().getInt(prefs_keys::Fullscreen, prefs_keys::kFullscreenDefault) != 0;
    if (want == fullscreen) return;
    fullscreen = want;
    SDL_SetWindowFullscreen(g.window_->sdlWindow(), want ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  }

  // Phase 1: the window's events into the input feed, read against the frame's player
  // view. False when the window closed.
  bool poll() {
    g.window_->drawableSize(frameW, frameH);
    ctx.canvas = canvasOf(frameW, frameH);
    const PlayerView& pv = m.frames.player();
    ctx.playerInPlay = modals.inPlay(e, pv.found);
    ctx.look = {pv.yaw, pv.pitch};
    ctx.zoomed = pv.zoomed;
    if (o.followFullscreen) applyFullscreen();
    applyPacing();
    // The help text names the pad's buttons while one is connected.
    for (auto* how : e.findObjectsOfType<HowTo>()) how->gamepad = m.pad.connected() > 0;
    const bool open = g.window_->pollEvents([this](const SDL_Event& ev) {
      if (o.followFocus) {
        // Leaving the window, by focus or by minimising, pauses a level in play.
        const AppFocus::Change change = m.focus.handle(ev);
        if (change == AppFocus::Change::FocusLost || change == AppFocus::Change::Background)
          m.input.pauseLevelInPlay(ctx);
      }
      // A key or a click during the kill cam skips it, and only that.
      if (m.killCam.active() && (ev.type == SDL_KEYDOWN || ev.type == SDL_MOUSEBUTTONDOWN)) {
        m.killCam.skip();
        return;
      }
      m.input.handle(ev, ctx);
      m.pad.handle(ev, ctx, m.input);
    });
    m.input.endFrame(ctx);
    return open;
  }

  // How many game steps this frame runs: one in lock step, else what the clock owes.
  int stepsDue() {
    auto now = Clock::now();
    accumulator += std::chrono::duration<double>(now - previous).count();
    previous = now;
    if (lockStep) return 1;
    int steps = static_cast<int>(accumulator / kStep);
    if (steps > kMaxStepsPerFrame) {
      steps = kMaxStepsPerFrame;
      accumulator = 0;
    } else {
      accumulator -= steps * kStep;
    }
    return steps;
  }

  std::vector<app::ScriptAction> overlayActions() {
    std::vector<app::ScriptAction> actions;
    auto add = [&](const std::vector<std::string>& names) {
      for (auto& n : names) {
        app::ScriptAction a;
        a.frame = e.frame() + 1;
        a.kind = app::ScriptAction::Kind::Click;
        a.name = n;
        actions.push_back(std::move(a));
      }
    };
    add(m.ads.takeActions());
    add(m.review.takeActions());
    return actions;
  }

  // Phase 2: script actions of frame N are fed before frame N runs, as the headless
  // replay does; what the player did goes to the record file.
  void feed() {
    while (nextAction < o.script.size() && o.script[nextAction].frame <= e.frame() + 1) {
      const auto& a = o.script[nextAction++];
      if (a.kind == app::ScriptAction::Kind::Click && overlayName(a.name)) {
        if (!m.review.act(a.name) && !m.ads.act(a.name))
          err << "script line " << a.line << ": nothing on screen takes '" << a.name << "'\n";
      } else if (auto problem = app::performAction(e, a, ctx.overlays)) {
        err << "script line " << a.line << ": " << *problem << "\n";
      }
    }
    if (record) {
      for (auto& a : m.input.takeRecorded()) *record << app::toScriptLine(a) << "\n";
      for (auto& a : overlayActions()) *record << app::toScriptLine(a) << "\n";
    }
  }

  // Phase 3: the game's steps, each fed first; the last one draws (the engine's GUI hook).
  void step(int steps) {
    m.pad.update(ctx, steps * kStep);
    drewThisFrame = false;
    for (int i = 0; i < steps; ++i) {
      feed();
      m.ads.update();
      drawInStep = i + 1 == steps;
      stepUnlessCovered(m.ads, o.holdUnderAds, gameStep, o.whileCovered, kStep);
      drawInStep = false;
      if (e.quitRequested()) break;
    }
  }

  // Phase 4: the world, then the UI and what lies over it.
  void draw() {
    int w = 0, h = 0;
    g.window_->drawableSize(w, h);
    const Canvas canvas = canvasOf(w, h);
    RenderFrame f = m.frames.build(e);
    if (o.cameraOverride) o.cameraOverride(f, drawn);
    m.killCam.update(e, e.time().realTime);
    m.killCam.apply(f);
    m.feedback.frameHook(e, f, [this](const std::string& cue) { m.audio.playCue(cue); });
    g.window_->beginUi();
    if (bench) m.counters->begin();
    if (o.skipCoveredWorld && m.ui.coversScreen(e, canvas))
      m.renderer->clearOnly(f, w, h);
    else
      m.renderer->draw(f, w, h);
    m.ui.setFocused(m.input.focus().focused(e));
    m.ui.draw(e, canvas);
    e.drawGui();
    drawGuiAreas(e, m.fonts);
    ImDrawList* top = ImGui::GetForegroundDrawList();
    const PlayerView& view = m.frames.player();
    m.feedback.drawHudNow(e, f, canvas, view.crosshair || view.zoomed, view.zoomed, top);
    if (m.killCam.active()) {
      const float u = canvas.pixelsHeight / 720.0f;
      textAt(top, m.fonts, 30 * u, {canvas.pixelsWidth * 0.5f, 60 * u}, IM_COL32(255, 215, 80, 255), "KILL CAM");
      textAt(top, m.fonts, 18 * u, {canvas.pixelsWidth * 0.5f, 92 * u}, IM_COL32(240, 240, 240, 230),
             "Any key or click skips");
    } else if (auto readout = sniperReadout(e)) {
      sniperHudDraw(*readout, top, canvas, m.fonts);
    }
    m.ads.draw(top, canvas, m.fonts);
    m.review.draw(top, canvas, m.fonts);
    m.toast.draw(top, canvas, m.fonts, windowSeconds());
    g.window_->renderUi();
    if (bench) countCost(w, h);
    drewThisFrame = true;
  }

  void countCost(int w, int h) {
    m.counters->end();
    FrameCost cost{m.renderer->stats().drawCalls, m.renderer->stats().triangles, m.counters->fragments(),
                   static_cast<uint64_t>(w) * static_cast<uint64_t>(h), m.counters->samples()};
    if (const ImDrawData* ui = ImGui::GetDrawData()) {
      for (int i = 0; i < ui->CmdListsCount; ++i)
        cost.drawCalls += static_cast<size_t>(ui->CmdLists[i]->CmdBuffer.Size);
      cost.triangles += static_cast<size_t>(ui->TotalIdxCount) / 3;
    }
    if (drawn >= kBenchWarmup) frameCosts.push_back(cost);
  }

  // Phase 5: shots along the way (documentation sessions), then the last one ends the
  // run. False when it does.
  bool capture() {
    const bool midShot = nextShot < o.shotFrames.size() && drawn >= o.shotFrames[nextShot];
    const bool lastShot = !o.screenshotFile.empty() && drawn >= o.afterFrames;
    if (!midShot && !lastShot) return true;
    std::string file = o.screenshotFile;
    if (midShot) {
      ++nextShot;
      const size_t dot = file.rfind(".png");
      file.insert(dot == std::string::npos ? file.size() : dot, "-" + std::to_string(drawn));
    }
    g.shot_ = m.renderer->readPixels(frameW, frameH);
    if (!writePng(g.shot_, file)) {
      err << "cannot write " << file << "\n";
      exitCode = 1;
    } else {
      // A picture on standard output leaves it to the picture.
      (app::isStandardOutput(file) ? err : out) << "wrote " << file << " (" << frameW << "x" << frameH << ", frame "
                                                << e.frame() << ", scene '" << e.activeScene() << "')\n";
    }
    return !lastShot;
  }

  // Phase 6: the picture to the screen, then sound and timings. False when the run's
  // frames are done or the game quit.
  bool present() {
    g.window_->swap();
    // The offscreen driver's swap does not wait for the GPU: finish so that timings count
    // real frames, and so that frames do not pile up in the driver (see swapWaits).
    if (bench || !swapWaits) glFinish();
    capFrame();
    m.audio.update(e);
    m.toast.update(windowSeconds());
    bool more = true;
    if (bench) {
      auto end = Clock::now();
      if (drawn > kBenchWarmup) frameMs.push_back(std::chrono::duration<double, std::milli>(end - lastEnd).count());
      lastEnd = end;
      if (drawn >= lastFrame) more = false;
    }
    if (o.quitAfterFrames && drawn >= o.quitAfterFrames) {
      glFinish();  // the frame counts once it is drawn, not when it was queued
      // Said before the teardown, so that a timer can stop at the drawn frame.
      out << "drawn " << drawn << " frames\n" << std::flush;
      more = false;
    }
    if (e.quitRequested()) more = false;
    return more;
  }

  // What the first frame did not need, made once it is shown: the world's shaders, and
  // the game controllers (SDL's subsystem maps libudev and scans the devices; a pad
  // plugged in before the start is opened here, later ones arrive as events). False when
  // the shaders do not build.
  bool afterFirstFrame() {
    m.pad.start();
    std::string error;
    if (m.renderer->prepare(&error)) return true;
    err << "skyreach: cannot draw the world: " << error << "\n";
    exitCode = 1;
    return false;
  }

  // Lets go of the engine's hook and the overlays; the bench's figures.
  void end() {
    e.setGuiDrawer({});
    m.review.detach();
    m.ads.setNetwork(nullptr);
    if (record)
      for (auto& a : m.input.takeRecorded()) *record << app::toScriptLine(a) << "\n";
    if (bench) {
      FrameStats s = frameStats(frameMs);
      int w = 0, h = 0;
      g.window_->drawableSize(w, h);
      out << "bench: " << formatStats(s) << " at " << w << "x" << h << " (" << g.window_->glRenderer() << ", "
          << g.window_->videoDriver() << ")\n";
      out << "bench: " << formatCosts(frameCosts) << "\n";
    }
  }
};

int GameWindow::run(engine::Engine& e, const std::function<void()>& step, const LoopOptions& o, std::ostream& out,
                    std::ostream& err) {
  Impl::Loop loop(*this, e, step, o, out, err);
  if (!loop.begin()) return 1;
  for (bool running = true; running;) {
    if (!loop.poll()) break;
    loop.step(loop.stepsDue());
    if (!loop.drewThisFrame) loop.draw();
    ++loop.drawn;
    running = loop.capture();
    // A last shot still swaps and updates as any frame does.
    running = loop.present() && running;
    if (running && loop.drawn == 1) running = loop.afterFirstFrame();
  }
  loop.end();
  return loop.exitCode;
}

}  // namespace frontend
