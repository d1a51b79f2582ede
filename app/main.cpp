// Program entry: start-up in its fixed order, the frame loop, shut-down in its fixed order.
#include "app/crashguard.h"
#include "app/mainloop.h"
#include "engine/audio.h"
#include "engine/files.h"
#include "engine/fixedstring.h"
#include "engine/graphics.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/noise.h"
#include "engine/packet.h"
#include "engine/steamhelper.h"
#include "engine/store.h"
#include "engine/timer.h"
#include "engine/window.h"
#include "engine/windowicon.h"
#include "sim/trains_pathing.h"

#include <SDL.h>

static constexpr int c_version = 111;
static constexpr int c_windowWidth = 1920, c_windowHeight = 1080;
static constexpr float c_audioReferenceDistance = 0.16f;

static uint32_t mainIcon[c_windowIconSize * c_windowIconSize];

// The frame loop's view of the game until the simulation and the visualisation are bound to
// it: game frames that take the input and show an empty screen, until the window is closed.
class MainPlatformPort : public FramePort {
 public:
  double TimeMs() override { return TimerGetMs(); }
  void UpdateWindowSize() override {}
  int MenuMode() override { return 0; }
  void SetMenuMode(int) override {}
  bool Accelerated() override { return false; }
  bool SlowMotion() override { return false; }
  const char* MenuUpdate(float) override { return ""; }
  bool SimUpdate(int, float) override { return true; }
  bool VisUpdate(float, int, float) override {
    bool goOn = InputPump();
    uint32_t code, modifiers;
    const char* text;
    bool down;
    while (InputNextEvent(code, modifiers, text, down)) {
    }
    GraphicsClear(0.02f, 0.03f, 0.06f, 1.0f, 1.0f, 0, false);
    WindowSwap();
    return goOn;
  }
  bool TutorRunning() override { return false; }
  bool TutorUpdate(float) override { return true; }
  void StorePump() override { SteamRunCallbacks(); }
  void SolarSystemDestroy() override {}
  void StartTutorial() override {}
  void StartGame() override {}
};

static void MainFoldersSet() {
  FixedString user, program;
  FileUserFolderMake(&user);
  if (!FileProgramFolderFind(&program)) program.Assign(".");
  FileSetFolders(user.text, program.text);
}

int main() {
  CrashGuardInstall();
  LOGI("Quellmoor (V%d). %s build, %s %s", c_version, "release", __DATE__, __TIME__);
  SDL_Init(0);
  MainFoldersSet();
  StoreInit();
  SteamCreateHelper();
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
    MainPlatformPort port;
    PathingStart();
    MainLoopRun(port);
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
  SteamDestroyHelper();
  StoreShutdown();
  return haveGraphics ? 0 : 1;
}
