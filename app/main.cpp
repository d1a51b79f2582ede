// Program entry: start-up in its fixed order, the frame loop, shut-down in its fixed order.
#include "app/crashguard.h"
#include "app/mainloop.h"
#include "app/reports.h"
#include "app/startup.h"
#include "engine/audio.h"
#include "engine/files.h"
#include "engine/fixedstring.h"
#include "engine/graphics.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/matrix44.h"
#include "engine/noise.h"
#include "engine/packet.h"
#include "engine/steamhelper.h"
#include "engine/timer.h"
#include "engine/window.h"
#include "engine/windowicon.h"
#include "planet/extrude.h"
#include "sim/sim.h"
#include "sim/solarsys.h"
#include "sim/trains_pathing.h"
#include "vis/vis.h"

#include <SDL.h>

static constexpr int c_version = 111;
static constexpr int c_windowWidth = 1920, c_windowHeight = 1080;
static constexpr float c_audioReferenceDistance = 0.16f;

static uint32_t mainIcon[c_windowIconSize * c_windowIconSize];

// The frame loop's view of the game. Until the game start is wired to the menu, the port
// shows a freshly built planet and moon so the drawing can be seen and tried: it starts in
// the game page and the simulation only advances the worlds.
class MainPlatformPort : public FramePort {
 public:
  explicit MainPlatformPort(Vis* vis) : m_vis(vis) {}
  ~MainPlatformPort() override { delete m_ss; }

  double TimeMs() override { return TimerGetMs(); }
  void UpdateWindowSize() override { m_vis->UpdateWindowSize(); }
  VisMenuPage MenuMode() override { return m_vis->m_menuMode; }
  void SetMenuMode(VisMenuPage mode) override { m_vis->m_menuMode = mode; }
  bool Accelerated() override { return m_vis->m_accelerated; }
  bool SlowMotion() override { return m_vis->m_slowmotion; }
  const char* MenuUpdate(float dt) override { return m_vis->MenuUpdate(dt); }
  bool SimUpdate(int steps, float stepSeconds) override {
    return ::SimUpdate(&m_simPacket, steps, stepSeconds, m_ss);
  }
  bool VisUpdate(float dt, int steps, float stepSeconds) override {
    return m_vis->Update(dt, steps, stepSeconds, m_ss, nullptr);
  }
  bool TutorRunning() override { return false; }
  bool TutorUpdate(float) override { return true; }
  void StorePump() override { SteamRunCallbacks(); }
  void SolarSystemDestroy() override {
    delete m_ss;
    m_ss = nullptr;
  }
  void StartTutorial() override {}
  void StartGame() override {}

  // A display world: planet6 with planet4 as its moon, built into the user data folder.
  void ShowWorlds() {
    m_ss = new SolarSystem("Sol", true);
    bool ok = MainShowWorld(0, "plntx", 6, false) && MainShowWorld(1, "moonx", 4, true);
    if (!ok) {
      SolarSystemDestroy();
      return;
    }
    World* moon = m_ss->m_wlds[WORLD_MOON];
    moon->m_trf = Matrix44::MakeTranslation(Vec3{4.5f, 0.0f, 0.0f}) *
                  Matrix44::MakeScale(Vec3{0.5f, 0.5f, 0.5f});
    SimSetEventQueue(&m_simPacket, m_ss);
    m_vis->Reset();
    m_vis->m_menuMode = VIS_MENU_GAME;
    // Far enough out, and from the side, to see the moon beside the planet as it turns.
    Camera& cam = m_vis->m_camera;
    cam.m_targetDistance = 9.0f;
    cam.m_orientation = Matrix44::MakeRotation(Vec3{0, 1, 0}, -2.0f);
    cam.m_spinTarget = Vec3{0.0f, 0.03f, 0.0f};
  }

 private:
  bool MainShowWorld(int globe, const char* name, int planet, bool moon) {
    FixedString dump, geo, top;
    dump.Format("%s/data/planets/planet%d.dump", FileGetProgramFolder(), planet);
    geo.Format("%s/%s.geo", FileGetUserFolder(), name);
    top.Format("%s/%s.top", FileGetUserFolder(), name);
    char settings[3][c_extrudeSettingsLineBytes] = {};
    snprintf(settings[0], sizeof settings[0], "variant=%d", 5);
    snprintf(settings[1], sizeof settings[1], "moon=%d", moon ? 1 : 0);
    extrude_planet(dump.text, geo.text, top.text, settings);
    World* w = m_ss->m_wlds[globe];
    FixedString geoName;
    geoName.Format("%s.geo", name);
    if (w->LoadTopology(top.text) <= 0) return false;
    if (m_vis->LoadGlobeModel(globe, geoName.text, w) != 1) return false;
    w->m_globe.SetTileTransforms(m_vis->m_globeTileFrames[globe]);
    return true;
  }

  Vis* m_vis;
  SolarSystem* m_ss = nullptr;
  Packet m_simPacket;  // the simulation's outgoing events
};

int main() {
  CrashGuardInstall();
  MainReportsInstall();
  LOGI("Quellmoor (V%d). %s build, %s %s", c_version, "release", __DATE__, __TIME__);
  MainInitSteam();  // user data folder, log file, store; exits with 101 without a folder
  SDL_Init(0);
  TimerInit();
  NoiseInit();

  FixedString title;
  title.Format("Quellmoor v%d", c_version);
  // Debian's GLEW speaks GLX, so the window has to be on X11 whatever SDL would pick.
  WindowInit(WindowVideoDriverFind("x11"), 0, 3, 3, title.text);
  AudioInit(nullptr, c_audioReferenceDistance);
  InputInit();
  WindowCreate(c_windowWidth, c_windowHeight, 0);
  WindowSetSwapInterval(1);
  int desktopWidth = 0, desktopHeight = 0;
  WindowGetDesktopSize(desktopWidth, desktopHeight);
  WindowToggleFullscreen();
  // Without GL entry points every draw would call through a null pointer: stop here.
  bool haveGraphics = GraphicsInit();
  if (haveGraphics) {
    if (SDL_IsTextInputActive()) SDL_StopTextInput();
    WindowIconBuild(mainIcon);
    WindowSetIcon(c_windowIconSize, c_windowIconSize, mainIcon);
    LOGI("Desktop %dx%d.", desktopWidth, desktopHeight);
    Vis* vis = new Vis(desktopWidth, desktopHeight);
    {
      MainPlatformPort port(vis);
      port.ShowWorlds();
      PathingStart();
      MainLoopRun(port);
      PathingStop();  // no search may outlive the worlds it plans for
    }
    delete vis;  // writes the settings; before the GL layer and the window go
  } else {
    LOGE("No OpenGL %d.%d core context: the game cannot draw and stops.", 3, 3);
  }

  PathingStop();  // first: no search may outlive the worlds it plans for
  NoiseExit();
  SteamSyncStats();
  GraphicsResetState();
  InputExit();
  AudioExit();
  WindowExit();
  PacketQueueReset();
  TimerExit();
  FileClearUserFolder();
  SDL_Quit();
  MainExitSteam();
  return haveGraphics ? 0 : 1;
}
