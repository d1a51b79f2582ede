// The in-play user interface over the 3-D view: the stack of toggled windows (console,
// options, debug switches), the information panels and the economy chart. It keeps the
// player's display and sound options, which the Vis loads from and saves to the settings
// file, and collects the command line that its buttons write for the simulation.
//
// File map: overlay.cpp (construction, the window stack, input, Render, the style),
// overlay_console.cpp (the console and messages rings fed by the log), overlay_windows.cpp
// (the console, options and debug windows), overlay_panels.cpp (the information panels),
// overlay_train_panel.cpp (the train panel), overlay_chart.cpp (the economy chart),
// overlay_layout.h/.cpp (panel windows and rows of cells the panels and chart share).
//
// The windows are built and drawn on the main thread only; the console ring is written by
// whichever thread logs and is guarded by its own lock.
#pragma once
#include <cstdint>

#include "engine/fixedstring.h"
#include "engine/gui.h"

struct SolarSystem;
struct World;

// What the Vis hands the Overlay every frame, copied: const views of the simulation and the
// selections as they stand for this frame's drawing. A panel changes a selection only by a
// command or a request to the Vis, never through this copy.
struct OverlayContent {
  const SolarSystem* solarsystem;
  const World* world;  // filled in by Overlay::Update from the shown globe
  int32_t shownGlobe;
  int32_t selectedTile;
  int32_t selectedTrain;
  int32_t selectedStation;
  int32_t selectedDepot;
};

enum OverlayWindow : int32_t { OVERLAY_CONSOLE = 0, OVERLAY_OPTIONS = 1, OVERLAY_DEBUG = 2 };

// Bits of the Debug option.
enum OverlayDebugFlag : int32_t {
  OVERLAY_DEBUG_FPS = 0,       // the frame-time graph
  OVERLAY_DEBUG_TILEINFO = 1,  // tile numbers at the mouse
  OVERLAY_DEBUG_MESSAGES = 2,
};

// The style colours of the windows, each with one value in the style table (overlay.cpp).
enum OverlayColour : int32_t {
  OVCOL_TEXT,
  OVCOL_WINDOW,
  OVCOL_HEADER,
  OVCOL_BORDER,
  OVCOL_BUTTON,
  OVCOL_BUTTON_HOVER,
  OVCOL_BUTTON_ACTIVE,
  OVCOL_TOGGLE,
  OVCOL_TOGGLE_HOVER,
  OVCOL_TOGGLE_CURSOR,
  OVCOL_SELECT,
  OVCOL_SELECT_ACTIVE,
  OVCOL_SLIDER,
  OVCOL_SLIDER_CURSOR,
  OVCOL_SLIDER_CURSOR_HOVER,
  OVCOL_SLIDER_CURSOR_ACTIVE,
  OVCOL_PROPERTY,
  OVCOL_EDIT,
  OVCOL_EDIT_CURSOR,
  OVCOL_COMBO,
  OVCOL_CHART,
  OVCOL_CHART_COLOR,
  OVCOL_CHART_COLOR_HIGHLIGHT,
  OVCOL_SCROLLBAR,
  OVCOL_SCROLLBAR_CURSOR,
  OVCOL_SCROLLBAR_CURSOR_HOVER,
  OVCOL_SCROLLBAR_CURSOR_ACTIVE,
  OVCOL_TAB_HEADER,
  OVCOL_COUNT
};

constexpr int32_t c_overlayMaxWindows = 3;
constexpr int32_t c_overlayConsoleLines = 24;  // the ring; one line, the head, is never shown
constexpr int32_t c_overlayConsoleShown = c_overlayConsoleLines - 1;
constexpr int32_t c_overlayMessageLines = 9;
constexpr int32_t c_overlayChartProducts = 10;  // the chart's products, Lumber .. Moon-Crystal

// The economy chart's choices, kept for the program's life: Overlay::Reset keeps them.
struct OverlayChart {
  uint8_t shown[c_overlayChartProducts] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
  int32_t zoom = 4;       // 2 to the power zoom history entries make one point
  uint8_t firstTime = 1;  // the first showing of the run opens minimised
};

// The log hooks: each formats one line (at most 254 characters kept) into its ring. Safe to
// call from any thread.
void OverlayLogToConsole(const char* format, ...) __attribute__((format(printf, 1, 2)));
void OverlayLogToMessages(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Copies the console's shown lines, oldest first, under the ring's lock.
void OverlayConsoleCopy(FixedString out[c_overlayConsoleShown]);
void OverlayConsoleClear();
// Copies the messages ring, oldest first.
void OverlayMessagesCopy(FixedString out[c_overlayMessageLines]);
// A colour channel 0..255 of the sRGB curve as the linear value that encodes back to it.
int32_t OverlayToLinear(int32_t c);
// The style colour as red, green, blue, alpha 0..255; alert turns the header and border red;
// linear gives the channels for an sRGB framebuffer.
void OverlayStyleColour(OverlayColour colour, bool alert, bool linear, uint8_t out[4]);

class Overlay : public Gui {
 public:
  // A headless Overlay builds its windows without drawing them (tests, tools).
  explicit Overlay(int32_t uiScale, bool headless = false);
  ~Overlay() override;

  bool HandleInputEvent(uint32_t code, uint32_t modifiers, const char* text, bool down,
                        float mouseX, float mouseY) override;
  void Render() override;  // the stack windows oldest first, the chart, the panels

  void Update(float dt, const OverlayContent* content);  // null: no game shown
  void Reset();  // panels shown, chart shown, chart maximum forgotten
  void ToggleWindow(int32_t id);
  void CloseWindow(int32_t id);
  bool IsOpen(int32_t id) const;  // the stack window of that id is open
  void SetStyle(bool alert);  // the colour table; sRGB as the framebuffer was chosen at start
  bool GetDebugFlag(int32_t n) const { return TestFlag(m_debug, n); }
  static bool TestFlag(uint32_t flags, int32_t n) {
    return n >= 0 && n < 32 && ((flags >> n) & 1u);
  }

  float Scale() const { return 1.0f + 0.5f * float(m_uiScale); }  // s: 1, 1.5 or 2
  float TitleHeight() const;  // h: 42, 52 or 64 points
  float RowGap() const;       // g: 4, 5 or 5 points

  void DrawConsoleWindow();  // overlay_windows.cpp
  void DrawOptionsWindow();
  void DrawDebugWindow();
  void DrawEconomyWindow();  // overlay_chart.cpp: the chart of the economy's history
  void DrawPanels();         // overlay_panels.cpp: train, station, depot and tile panels

  OverlayContent m_content = {};  // this frame's, copied by Update
  bool m_hasContent = false;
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
  // Whether the frame buffer encodes sRGB, fixed at start: the option itself only takes effect
  // at the next start, so the style must not follow it before then. Set by the Vis.
  uint8_t m_sRGBFramebuffer = 0;
  uint32_t m_optionsChanges = 0;  // counts changes made in the options and debug windows
  OverlayChart m_chart;
  // The depot and line count the depot panel was last sized for: it is sized again when
  // either changes, and otherwise left as the player has it.
  int32_t m_depotPanelShape[2] = {-1, -1};
};
