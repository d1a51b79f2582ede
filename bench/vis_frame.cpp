// The cost of a drawn frame (4x multisampling where the server offers it): a new game's
// planet and its moon with their cover, stations and depots, a full track table and 40
// trains, seen from near and from far. Each frame ends with glFinish, so the GPU's share is
// counted (under Xvfb, llvmpipe's). VisFrame, at 1920 x 1080 on planet7, reports three frames:
//   C  the clear alone,
//   S  the globe surfaces (the same worlds without anything on them),
//   F  the full frame;
// with the draw calls of each. VisFramePasses breaks the full frame into its passes (a
// glFinish after each, milliseconds per frame as counters) on planet4 and planet7 at 1280 x 720
// and 1920 x 1080. VisFrameStartCamera is the frame a new player sees first: a size-4 new game
// without track, the camera at rest where a new game's zoom ends, its passes, the GUI and the
// swap (the resolve of the multisampled buffer and its hand-over to the X server);
// VisFrameStartCameraPresented the same frames one after another as the game draws them.
// Needs an X display (Xvfb will do).
#include <benchmark/benchmark.h>
#include <time.h>

#include <map>
#include <memory>
#include <string>

#include "engine/files.h"
#include "engine/graphics.h"
#include "engine/window.h"
#include "sim/solarsys.h"
#include "tests/engine/gl_context.h"
#include "tests/sim/world_build.h"
#include "vis/vis.h"

namespace {

// One window for every scene: the largest size; smaller frames resize it.
bool WindowReady() {
  return GLContextShared(1920, 1080);
}

// The X server resizes the window (and so the framebuffer GL draws in) when it gets to the
// request: wait for it, a second at most.
void WindowSizeSet(Vis& vis, int width, int height) {
  SDL_SetWindowSize(WindowGetHandle(), width, height);
  for (int i = 0; i < 100; i++) {
    SDL_PumpEvents();
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(WindowGetHandle(), &w, &h);
    if (w == width && h == height) break;
    SDL_Delay(10);
  }
  vis.UpdateWindowSize();
}

struct Scene {
  int planet = 0;
  bool track = true;
  std::unique_ptr<Vis> vis;
  std::unique_ptr<SolarSystem> full;  // the new game, with track and trains when `track`
  std::unique_ptr<SolarSystem> bare;  // the same globes with nothing on them
  bool ready = false;

  Scene(int planetNumber, bool withTrack) : planet(planetNumber), track(withTrack) {
    // The worlds' files stay in the temporary folder, where the Vis reads their surfaces.
    FileSetFolders(TempDirShared().c_str(),
                   TestProgramFolder().c_str());
    full = WorldBuildNewGame(planet - 2, 3);
    if (!full) return;
    vis = std::make_unique<Vis>(1920, 1080);
    World* w0 = full->m_wlds[WORLD_PLANET];
    if (track) {
      WorldBuildFullRails(*w0);
      TrainsAdd(*w0);
    }
    for (int g = 0; g < 2; g++) {
      World* w = full->m_wlds[g];
      if (!w || vis->LoadGlobeModel(g, g ? "moonx.geo" : "plntx.geo", w) != 1) return;
    }
    bare = std::make_unique<SolarSystem>("Sol", true);
    for (int g = 0; g < 2; g++) {
      FixedString top;
      top.Format("%s/%s.top", FileGetUserFolder(), g ? "moonx" : "plntx");
      if (bare->m_wlds[g]->LoadTopology(top.text) <= 0) return;
      bare->m_wlds[g]->m_trf = full->m_wlds[g]->m_trf;
      bare->m_wlds[g]->m_globe.m_radius = full->m_wlds[g]->m_globe.m_radius;
    }
    vis->Reset();
    vis->m_menuMode = VIS_MENU_GAME;
    ready = true;
  }

  // 40 trains on the track, spread over the table.
  static void TrainsAdd(World& w) {
    for (int32_t p = 0; p < w.m_rails.m_cnt && w.m_trains.m_cnt < MAXTRAINS; p += 70) {
      int32_t succ[c_railLinkLimit];
      if (w.m_rails.GetSuccessors(p, succ, c_railLinkLimit) < 1) continue;
      int32_t nr = w.m_trains.AddTrain(w.m_rails.m_mdtile[p]);
      if (nr < 0) break;
      w.m_trains.m_src[nr] = p;
      w.m_trains.m_dst[nr] = succ[0];
      w.m_trains.m_progress[nr] = 0.5f;
    }
  }

  void CameraAt(float distance) {
    Camera& cam = vis->m_camera;
    cam.m_distance = cam.m_targetDistance = distance;
    cam.m_orientation = Matrix44::MakeRotation(Vec3{0, 1, 0}, -2.0f);
    cam.Update(0, 1.0f / 240.0f, full->m_wlds[WORLD_PLANET]->m_globe.m_radius);
  }

  // Where a new game's camera comes to rest: its zoom run out for two simulated minutes.
  void CameraAtStart() {
    vis->m_camera.Reset();
    for (int i = 0; i < 120 * 240; i++)
      vis->m_camera.Update(1, 1.0f / 240.0f, full->m_wlds[WORLD_PLANET]->m_globe.m_radius);
  }
};

// The scene of one planet; asking for another planet, or for it without track, replaces it
// (all write the same files).
Scene* SceneGet(int planet, bool track = true) {
  static std::unique_ptr<Scene> scene;
  if (!WindowReady()) return nullptr;
  if (!scene || scene->planet != planet || scene->track != track) {
    scene.reset();
    scene = std::make_unique<Scene>(planet, track);
  }
  return scene->ready ? scene.get() : nullptr;
}

enum FrameKind { FRAME_CLEAR, FRAME_SURFACES, FRAME_FULL };

void VisFrame(benchmark::State& state) {
  Scene* s = SceneGet(7);
  if (!s) {
    state.SkipWithError("no GL context or no scene (set DISPLAY)");
    return;
  }
  WindowSizeSet(*s->vis, 1920, 1080);
  FrameKind kind = FrameKind(state.range(0));
  s->CameraAt(float(state.range(1)) / 10.0f);
  SolarSystem* ss = kind == FRAME_FULL ? s->full.get() : s->bare.get();
  uint64_t calls = 0;
  for (auto _ : state) {
    if (kind == FRAME_CLEAR) {
      glDepthMask(GL_TRUE);
      GraphicsClear(0.05f, 0.05f, 0.12f, 1.0f, 1.0f, 0, false);
    } else {
      s->vis->Draw(ss, nullptr);
      calls += s->vis->m_drawCalls;
    }
    glFinish();
  }
  state.counters["draw_calls"] = double(calls) / double(state.iterations());
}
BENCHMARK(VisFrame)
    ->ArgNames({"kind", "distance_x10"})
    ->Args({FRAME_CLEAR, 120})
    ->Args({FRAME_SURFACES, 10})
    ->Args({FRAME_SURFACES, 120})
    ->Args({FRAME_FULL, 10})
    ->Args({FRAME_FULL, 120})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Milliseconds spent in each pass, summed over the frames measured: the wall clock, the CPU
// time of the whole process ("cpu " ahead of the pass's name), which counts llvmpipe's
// rasteriser threads too and so varies less with a busy machine, and that of the drawing
// thread alone ("main "), where the driver's single-threaded vertex stage runs. A glFinish
// closes each pass, so the GPU's share lands in the pass that queued it. The moon's passes
// are named apart from the planet's.
struct PassClock {
  std::map<std::string, double> ms;
  double lastWall = 0, lastCpu = 0, lastMain = 0;

  static double Ms(clockid_t clock) {
    timespec t = {};
    clock_gettime(clock, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) * 1e-6;
  }
  void Start() {
    lastWall = Ms(CLOCK_MONOTONIC);
    lastCpu = Ms(CLOCK_PROCESS_CPUTIME_ID);
    lastMain = Ms(CLOCK_THREAD_CPUTIME_ID);
  }
  static void Done(void* owner, const char* pass) {
    PassClock& c = *static_cast<PassClock*>(owner);
    glFinish();
    double wall = Ms(CLOCK_MONOTONIC), cpu = Ms(CLOCK_PROCESS_CPUTIME_ID);
    double main = Ms(CLOCK_THREAD_CPUTIME_ID);
    c.ms[pass] += wall - c.lastWall;
    c.ms[std::string("cpu ") + pass] += cpu - c.lastCpu;
    c.ms[std::string("main ") + pass] += main - c.lastMain;
    c.lastWall = wall;
    c.lastCpu = cpu;
    c.lastMain = main;
  }
};

void VisFramePasses(benchmark::State& state) {
  Scene* s = SceneGet(int(state.range(0)));
  if (!s) {
    state.SkipWithError("no GL context or no scene (set DISPLAY)");
    return;
  }
  int height = int(state.range(1));
  WindowSizeSet(*s->vis, height * 16 / 9, height);
  s->CameraAt(float(state.range(2)) / 10.0f);
  PassClock clock;
  VisLinks saved = s->vis->m_links;
  s->vis->m_links.owner = &clock;
  s->vis->m_links.passDone = PassClock::Done;
  for (auto _ : state) {
    glFinish();
    clock.Start();
    s->vis->Draw(s->full.get(), nullptr);
  }
  s->vis->m_links = saved;
  for (const auto& [pass, ms] : clock.ms)
    state.counters[pass] = ms / double(state.iterations());
}
BENCHMARK(VisFramePasses)
    ->ArgNames({"planet", "height", "distance_x10"})
    ->ArgsProduct({{4, 7}, {720, 1080}, {10, 120}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// A size-4 new game, as the menu's size 4 makes it: the planet6 grid of 10242 tiles (planet4's
// 2562 tiles are a size-2 game, a quarter of the surface, lines and props the player sees).
constexpr int c_startPlanet = 6;

// The size-4 new game at its start camera, the help shown as a new game opens with it.
Scene* SceneAtStart() {
  Scene* s = SceneGet(c_startPlanet, false);
  if (!s) return nullptr;
  WindowSizeSet(*s->vis, 1920, 1080);
  s->CameraAtStart();
  s->vis->HelpShow(true);
  return s;
}

void VisFrameStartCamera(benchmark::State& state) {
  Scene* s = SceneAtStart();
  if (!s) {
    state.SkipWithError("no GL context or no scene (set DISPLAY)");
    return;
  }
  PassClock clock;
  VisLinks saved = s->vis->m_links;
  s->vis->m_links.owner = &clock;
  s->vis->m_links.passDone = PassClock::Done;
  uint64_t calls = 0;
  for (auto _ : state) {
    glFinish();
    clock.Start();
    s->vis->Draw(s->full.get(), nullptr);
    calls += s->vis->m_drawCalls;
    s->vis->GuiDraw();
    PassClock::Done(&clock, "gui");
    WindowSwap();
    PassClock::Done(&clock, "swap");
  }
  s->vis->m_links = saved;
  s->vis->HelpShow(false);
  for (const auto& [pass, ms] : clock.ms)
    state.counters[pass] = ms / double(state.iterations());
  state.counters["draw_calls"] = double(calls) / double(state.iterations());
}
BENCHMARK(VisFrameStartCamera)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same frame as the game draws it, nothing waited for between its passes: what a pass
// hands the renderer early is rasterised while the later ones are built.
void VisFrameStartCameraPresented(benchmark::State& state) {
  Scene* s = SceneAtStart();
  if (!s) {
    state.SkipWithError("no GL context or no scene (set DISPLAY)");
    return;
  }
  for (auto _ : state) {
    s->vis->Draw(s->full.get(), nullptr);
    s->vis->GuiDraw();
    WindowSwap();
  }
  glFinish();
  s->vis->HelpShow(false);
}
BENCHMARK(VisFrameStartCameraPresented)->Unit(benchmark::kMillisecond)->UseRealTime();

// The Vis's own work on the CPU for the full frame: building and submitting, without waiting
// for the GPU (llvmpipe still rasterises on its own threads meanwhile).
void VisFrameSubmit(benchmark::State& state) {
  Scene* s = SceneGet(7);
  if (!s) {
    state.SkipWithError("no GL context or no scene (set DISPLAY)");
    return;
  }
  WindowSizeSet(*s->vis, 1920, 1080);
  s->CameraAt(4.0f);
  for (auto _ : state) {
    s->vis->Draw(s->full.get(), nullptr);
    state.PauseTiming();
    glFinish();
    state.ResumeTiming();
  }
}
BENCHMARK(VisFrameSubmit)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
