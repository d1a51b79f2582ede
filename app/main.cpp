// Program entry: start-up in its fixed order, the frame loop, shut-down in its fixed order.
#include "app/cpuinfo.h"
#include "app/crashguard.h"
#include "app/gameport.h"
#include "app/mainloop.h"
#include "app/msgbox.h"
#include "app/reports.h"
#include "app/startup.h"
#include "app/storelinks.h"
#include "engine/audio.h"
#include "engine/concurrent.h"
#include "engine/files.h"
#include "engine/fixedstring.h"
#include "engine/graphics.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/memory.h"
#include "engine/noise.h"
#include "engine/packet.h"
#include "engine/steamhelper.h"
#include "engine/timer.h"
#include "engine/window.h"
#include "engine/windowicon.h"
#include "sim/trains_pathing.h"
#include "vis/vis.h"

#include <SDL.h>

static constexpr int c_version = 111;
static constexpr int c_windowWidth = 1920, c_windowHeight = 1080;
static constexpr float c_audioReferenceDistance = 0.16f;
// The window's framebuffer as a software renderer keeps it on the heap: colour and depth at 4
// samples, 4 bytes each, and the single-sampled colour that a swap shows.
static constexpr size_t c_windowBufferBytes =
    size_t(c_windowWidth) * c_windowHeight * (4 * (4 + 4) + 4);

static uint32_t mainIcon[c_windowIconSize * c_windowIconSize];

// The sound device opens when the world's sounds load, after the first menu frame: that
// picture needs no sound, and opening the device (OpenAL's mixing buffers, faulted in page by
// page on a virtual machine) costs some 30 ms the player would wait for it.
static void MainSoundOpen(void*) { AudioInit(nullptr, c_audioReferenceDistance); }

// The icon is drawn with 16 samples a pixel, some 20 ms of work: done on a thread of its own
// while the main thread opens the window, it keeps the player's first frame waiting for nothing.
static int MainIconBuild(void*) {
  WindowIconBuild(mainIcon);
  return 0;
}

int main() {
  MainCpuLog();  // before the log file opens: these reach standard output only
  MemoryKeepLargeBlocks();
  MemoryWarmStart(c_windowBufferBytes);  // while the libraries load and the display opens
  CrashGuardInstall();
  MainReportsInstall();
  Thread* iconBuild = new Thread(MainIconBuild, "iconbuild", nullptr);
  LOGI("Quellmoor (V%d). %s build, %s %s", c_version, "release", __DATE__, __TIME__);
  MainInitSteam();  // user data folder, log file, store; exits with 101 without a folder
  SDL_Init(0);
  TimerInit();
  NoiseInit();

  FixedString title;
  title.Format("Quellmoor v%d", c_version);
  // Debian's GLEW speaks GLX, so the window has to be on X11 whatever SDL would pick.
  WindowInit(WindowVideoDriverFind("x11"), 0, 3, 3, title.text);
  InputInit();
  WindowCreate(c_windowWidth, c_windowHeight, 0);
  WindowSetSwapInterval(1);
  int desktopWidth = 0, desktopHeight = 0;
  WindowGetDesktopSize(desktopWidth, desktopHeight);
  WindowToggleFullscreen();
  // Without GL entry points every draw would call through a null pointer: stop here.
  bool haveGraphics = GraphicsInit();
  Vis* vis = nullptr;
  GamePort* port = nullptr;  // holds the game: the Tutor and the solar system go last
  if (haveGraphics) {
    if (SDL_IsTextInputActive()) SDL_StopTextInput();
    delete iconBuild;  // waits until the icon is drawn
    iconBuild = nullptr;
    WindowSetIcon(c_windowIconSize, c_windowIconSize, mainIcon);
    LOGI("Desktop %dx%d.", desktopWidth, desktopHeight);
    vis = new Vis(desktopWidth, desktopHeight, VIS_START_MENU);
    vis->RandomizeCustomizeOptions();  // the random variant and the hues of a new planet
    MainStoreLinksBind(&vis->m_links);
    vis->m_links.soundOpen = MainSoundOpen;
    port = new GamePort(vis);
    PathingStart();
    MainLoopRun(*port);
    PathingStop();  // before the save: no search may outlive or race the worlds it plans for
    if (!GameSaveAtExit(port->game())) {
      MessageBoxShow("Quellmoor", "The game could not be saved. The last saved game is kept; "
                                  "the log says why.");
    }
    delete vis;  // writes the settings; before the GL layer and the window go
  } else {
    LOGE("No OpenGL %d.%d core context: the game cannot draw and stops.", 3, 3);
  }

  delete iconBuild;  // without graphics nobody waited for it
  NoiseExit();
  SteamSyncStats();
  GraphicsResetState();
  InputExit();
  AudioExit();
  WindowExit();
  PacketQueueReset();
  TimerExit();
  FileClearUserFolder();
  MemoryWarmEnd();
  SDL_Quit();
  MainExitSteam();
  delete port;
  return haveGraphics ? 0 : 1;
}
