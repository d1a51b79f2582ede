// The player's hands and ears, per frame, without GL: the picking of what lies under the mouse
// on a new game's planet7 (16002 tiles), the input handling of 16 key and button events (the
// GUI first, as in the game), and starting a sound while 31 effect channels are busy (on
// OpenAL's null device: set ALSOFT_DRIVERS=null).
#include <benchmark/benchmark.h>

#include <memory>

#include "engine/audio.h"
#include "engine/files.h"
#include "engine/input.h"
#include "engine/packet.h"
#include "sim/solarsys.h"
#include "tests/sim/world_build.h"
#include "vis/overlay.h"
#include "vis/vis.h"

namespace {

constexpr float c_fovY = 0.25132743f;  // the frame's field of view, radians

// A headless Vis over a new game on planet7, the camera straight over the planet at building
// height and the mouse on the screen's centre, with the depth the frame would have read there.
struct PickScene {
  std::unique_ptr<SolarSystem> ss = WorldBuildNewGame(5, 3);
  std::unique_ptr<Vis> vis;

  PickScene() {
    if (!ss) return;
    FileSetFolders(TempDirShared().c_str(), TestProgramFolder().c_str());
    vis = std::make_unique<Vis>(1920, 1080, VIS_START_HEADLESS);
    vis->m_menuMode = VIS_MENU_GAME;
    vis->m_winWidth = 1920;
    vis->m_winHeight = 1080;
    const World* planet = ss->m_wlds[WORLD_PLANET];
    Camera& cam = vis->m_camera;
    cam.m_distance = cam.m_targetDistance = 1.0f;
    cam.m_tiltMax = 0.0f;
    cam.Update(0, 1.0f / 240.0f, planet->m_globe.m_radius);
    vis->m_view = cam.m_transform.Inverse();
    vis->m_proj = Matrix44::MakePerspective(c_fovY, 16.0f / 9.0f, 0.1f, cam.GetOffset().Length() + 9.0f);
    vis->SetWorldTransform(planet);
    vis->m_mouseX = 960;
    vis->m_mouseY = 540;
    Vec3 ndc = vis->m_mvp.TransformPoint(cam.m_orientation.GetZAxis() * planet->m_globe.m_radius);
    vis->m_mouseDepth = 0.5f * ndc.z + 0.5f;
  }
};

PickScene& PickSceneGet() {
  static PickScene scene;
  return scene;
}

void VisPickPlanet7(benchmark::State& state) {
  PickScene& s = PickSceneGet();
  if (!s.vis) {
    state.SkipWithError("no new game");
    return;
  }
  InputState still = {};
  for (auto _ : state) {
    s.vis->PickUnderCursor(s.ss.get(), still);
    benchmark::DoNotOptimize(s.vis->m_pickedEdge);
  }
  if (s.vis->m_pickedTile < 0) state.SkipWithError("nothing picked under the mouse");
  state.counters["tiles"] = double(s.ss->m_wlds[WORLD_PLANET]->m_globe.m_sz);
}
BENCHMARK(VisPickPlanet7)->Unit(benchmark::kMicrosecond);

// Sixteen events of a frame of play: Shift-drags that lay track, arrows that extend it, a
// fast-forward key held and let go, a tile cleared, a train selected and a camera key. Each
// sends what it sends; the outgoing packet is emptied before it fills up, as the frame posts it.
void VisInput16Events(benchmark::State& state) {
  PickScene& s = PickSceneGet();
  if (!s.vis) {
    state.SkipWithError("no new game");
    return;
  }
  struct Ev {
    uint32_t code, mods;
    bool down;
  };
  constexpr uint32_t SHIFT = 0x0001, LEFT = c_inputMouseButtonBase;
  static const Ev events[16] = {
      {225, SHIFT, true}, {LEFT, SHIFT, true},  {LEFT, SHIFT, false}, {225, 0, false},
      {79, 0, true},      {79, 0, false},       {82, 0, true},        {82, 0, false},
      {43, 0, true},      {43, 0, false},       {27, 0, true},        {27, 0, false},
      {23, 0, true},      {23, 0, false},       {LEFT, 0, true},      {LEFT, 0, false},
  };
  Vis& vis = *s.vis;
  InputState still = {};
  vis.PickUnderCursor(s.ss.get(), still);
  const int32_t tile = vis.m_pickedTile, edge = vis.m_pickedEdge;
  for (auto _ : state) {
    vis.m_pickedGlobe = WORLD_PLANET;
    vis.m_pickedTile = tile;
    vis.m_pickedEdge = edge;
    for (const Ev& e : events) vis.InputEvent(s.ss.get(), e.code, e.mods, nullptr, e.down, false);
    vis.m_sendPacket->Reset();
  }
}
BENCHMARK(VisInput16Events)->Unit(benchmark::kMicrosecond);

// One effect started on the last free channel; between runs it is stopped again, untimed.
void VisSoundWith31ChannelsBusy(benchmark::State& state) {
  static bool audio = AudioInit(nullptr, 0.16f);
  PickScene& s = PickSceneGet();
  if (!audio || !s.vis) {
    state.SkipWithError("no sound device (set ALSOFT_DRIVERS=null) or no new game");
    return;
  }
  Vis& vis = *s.vis;
  for (int i = 0; i < VIS_SOUND_COUNT; i++) vis.m_soundFXArray[i] = vis.SoundLoad(visSoundNames[i]);
  for (int c = 0; c < 31; c++) vis.SoundPlay("townthemeraw", 0.1f, Vec3{0, 0, 0});
  for (auto _ : state) {
    vis.SoundPlay("newtrack", 0.7f, Vec3{0.1f, 0.2f, 1.0f});
    state.PauseTiming();
    AudioStop(31);
    state.ResumeTiming();
  }
  if (!AudioIsPlaying(30)) state.SkipWithError("the busy channels ran out");
  AudioStopAll();
}
BENCHMARK(VisSoundWith31ChannelsBusy)->Unit(benchmark::kMicrosecond);

}  // namespace
