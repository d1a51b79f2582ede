// The in-play user interface over the 3-D view: the stack of toggled windows (console,
// options, debug switches), the information panels and the economy chart. It keeps the
// player's display and sound options, which the Vis loads from and saves to the settings
// file, and collects the command line that its buttons write for the simulation.
#pragma once
#include <cstdint>

#include "engine/fixedstring.h"

struct SolarSystem;
struct World;

// What the Vis hands the Overlay every frame. The panels may change the selections.
struct OverlayContent {
  SolarSystem* solarsystem;
  World* world;  // filled in by Overlay::Update from the shown globe
  int32_t shownGlobe;
  int32_t selectedTile;
  int32_t* selectedTrain;
  int32_t* selectedStation;
  int32_t* selectedDepot;
};

enum OverlayWindow : int32_t { OVERLAY_CONSOLE = 0, OVERLAY_OPTIONS = 1, OVERLAY_DEBUG = 2 };

// Bits of the Debug option.
enum OverlayDebugFlag : int32_t {
  OVERLAY_DEBUG_FPS = 0,       // the frame-time graph
  OVERLAY_DEBUG_TILEINFO = 1,  // tile numbers at the mouse
  OVERLAY_DEBUG_MESSAGES = 2,
};

constexpr int32_t c_overlayMaxWindows = 3;
constexpr int32_t c_overlayChartProducts = 10;  // the chart's products, Lumber .. Moon-Crystal

// The economy chart's choices, kept for the program's life: Overlay::Reset keeps them.
struct OverlayChart {
  uint8_t shown[c_overlayChartProducts] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
  int32_t zoom = 4;       // 2 to the power zoom history entries make one point
  uint8_t firstTime = 1;  // the first showing of the run opens minimised
};

class Overlay {
 public:
  explicit Overlay(int32_t uiScale);
  virtual ~Overlay();
  Overlay(const Overlay&) = delete;
  Overlay& operator=(const Overlay&) = delete;

  void Update(float dt, OverlayContent* content);
  void Reset();  // panels shown, chart shown, chart maximum forgotten
  void ToggleWindow(int32_t id);
  void CloseWindow(int32_t id);
  void SetStyle(bool alert);
  void Draw(int32_t width, int32_t height);  // the windows, in a frame of that many points
  bool GetDebugFlag(int32_t n) const { return (m_debug >> n) & 1u; }

  void DrawEconomyWindow();  // overlay_chart.cpp: the chart of the economy's history
  void DrawPanels();         // overlay_panels.cpp: train, station, depot and tile panels

  OverlayContent* m_content = nullptr;
  uint8_t m_hidden = 0;
  uint8_t m_showStats = 1;
  // The options of the settings file.
  uint8_t m_vsync = 0;
  uint8_t m_sRGB = 0;
  uint8_t m_SDOF = 1;
  uint8_t m_showTicker = 0;
  float m_masterVolume = 0.0f;
  float m_musicVolume = 0.0f;
  uint8_t m_musicFF = 0;
  int32_t m_uiScale = 0;
  uint8_t m_sunCycle = 0;
  uint8_t m_quitRequest = 0;  // "Quit Game" was chosen
  uint32_t m_debug = 0;
  int32_t m_routeSlot = -1;  // the route stop a station click fills; -1 none
  FixedString m_command;     // one command for the simulation, posted and emptied by the Vis
  FixedString m_showName;    // a train the "SHOW" button asked for, emptied by the Vis
  float m_chartMax = 0.0f;
  int32_t m_hoveredLine = -1;  // station panel line under the mouse: its product's flow arcs
  int32_t m_confirm = 0;       // 1 when a button was pressed in this frame's windows
  int32_t m_windowCount = 0;
  int32_t m_windowStack[c_overlayMaxWindows] = {};
  OverlayChart m_chart;
  // The depot and line count the depot panel was last sized for: it is sized again when
  // either changes, and otherwise left as the player has it.
  int32_t m_depotPanelShape[2] = {-1, -1};
};
