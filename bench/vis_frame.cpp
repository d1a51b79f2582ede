// The cost of a drawn frame at 1920 x 1080 (4x multisampling where the server offers it):
// a new game's planet7 and its moon with their cover, stations and depots, a full track
// table and 40 trains, seen from near and from far. Each frame ends with glFinish, so the
// GPU's share is counted (under Xvfb, llvmpipe's). Reported as three frames:
//   C  the clear alone,
//   S  the globe surfaces (the same worlds without anything on them),
//   F  the full frame;
// with the draw calls of each. Needs an X display (Xvfb will do).
#include <benchmark/benchmark.h>

#include <memory>

#include "engine/files.h"
#include "engine/graphics.h"
#include "sim/solarsys.h"
#include "tests/engine/gl_context.h"
#include "tests/sim/world_build.h"
#include "vis/vis.h"

namespace {

constexpr int c_width = 1920, c_height = 1080;

struct Scene {
  GLContext gl;
  std::unique_ptr<Vis> vis;
  std::unique_ptr<SolarSystem> full;  // the new game with track and trains
  std::unique_ptr<SolarSystem> bare;  // the same globes with nothing on them
  bool ready = false;

  Scene() {
    if (!GLContextCreate(&gl, c_width, c_height)) return;
    // The worlds' files stay in the temporary folder, where the Vis reads their surfaces.
    FileSetFolders(TempDirShared().c_str(),
                   (std::string(QM_TEST_DATA_DIR) + "/..").c_str());
    full = WorldBuildNewGame(5, 3);
    if (!full) return;
    vis = std::make_unique<Vis>(c_width, c_height);
    World* planet = full->m_wlds[WORLD_PLANET];
    WorldBuildFullRails(*planet);
    TrainsAdd(*planet);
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
};

Scene* SceneGet() {
  static Scene scene;
  return scene.ready ? &scene : nullptr;
}

enum FrameKind { FRAME_CLEAR, FRAME_SURFACES, FRAME_FULL };

void VisFrame(benchmark::State& state) {
  Scene* s = SceneGet();
  if (!s) {
    state.SkipWithError("no GL context or no scene (set DISPLAY)");
    return;
  }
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

// The Vis's own work on the CPU for the full frame: building and submitting, without waiting
// for the GPU (llvmpipe still rasterises on its own threads meanwhile).
void VisFrameSubmit(benchmark::State& state) {
  Scene* s = SceneGet();
  if (!s) {
    state.SkipWithError("no GL context or no scene (set DISPLAY)");
    return;
  }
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
