// The state of the menu pages: the main menu's items, the customise-planet options and the
// pulse of the hovered row. It lives in the Vis for the whole process; the options are not
// saved and the new-game start reads them (Vis::GetCustomizeValue). The menu only reads the
// shell's state; the shell acts on the item chosen.
#pragma once
#include <cstdint>

constexpr int32_t c_menuItemCount = 7;
constexpr int32_t c_menuRows = 10;           // main menu rows; rows 1..7 hold the items
constexpr int32_t c_customiseOptionCount = 7;
constexpr int32_t c_customiseRows = 9;       // row 0 empty, 1..7 the options, 8 "[OK]"
constexpr int32_t c_menuVersion = 111;

// Main-menu items by their place in the table.
enum MenuItem : int32_t {
  MENU_TUTORIAL,
  MENU_RESUME,
  MENU_CUSTOMISE,
  MENU_NEW_GAME,
  MENU_GUIDE,
  MENU_LEADERBOARD,
  MENU_CREDITS,
};

extern const char* const menuItemTexts[c_menuItemCount];

// One option of the customise-planet page.
struct CustomiseOption {
  const char* name;
  const char* const* values;
  int32_t count;
  bool adjustable;
  int32_t minimum;  // the lowest index stepping may reach
};
extern const CustomiseOption customiseOptions[c_customiseOptionCount];

// The shell's state as the menu sees it (app's Game keeps it): whether a game can be resumed,
// and whether a chosen start is being made (the main page then shows only "Terraforming...").
struct VisMenuShell {
  bool gameInProgress = false;
  bool startPending = false;
  bool operator==(const VisMenuShell&) const = default;
};

// The menu draws only while its picture may change. After any input or window event and after
// any change of what it shows, it draws at the display's rate for at least this long and this
// many frames (so a press is answered at once and a test that presses and then counts a few
// frames sees them, however slow the frames). Then, while a highlighted row pulses under a
// resting pointer, every second frame is drawn, and of a frame whose picture the screen shows
// already only the band of the pulsing row is drawn and shown (the pulse is all that moves, and
// on a software renderer a whole frame costs tens of milliseconds); otherwise nothing is
// presented until something changes.
constexpr float c_menuLiveSeconds = 1.0f;
constexpr int32_t c_menuLiveFrames = 8;

// Everything a menu frame's picture depends on but the pulse: a frame whose picture equals
// the one last presented, and which shows no highlighted row, is not drawn again.
struct MenuPicture {
  int32_t page = -1;
  int32_t hovered = -1;  // the row under the mouse on that page
  VisMenuShell shell;
  uint8_t enabled[c_menuItemCount] = {};
  int32_t values[c_customiseOptionCount] = {};
  int32_t winWidth = 0, winHeight = 0;
  float pixelScale = 0.0f;
  uint64_t swaps = 0;    // the window's presented frames after this one: others' frames since
                         // then mean the screen shows something else
  uint32_t events = 0;   // input and window events seen: after one (an exposure, say) the
                         // window may have lost what it showed
  bool operator==(const MenuPicture&) const = default;
};

// Whether the picture shows a highlighted row, which pulses: on the main page the hovered row
// whose item is enabled (none while a start is pending), on the customise page any hovered row
// that holds text (an option or "[OK]").
bool MenuRowLit(const MenuPicture& picture);

struct VisMenuState {
  VisMenuShell shell;  // as the last MenuUpdate was handed it
  uint8_t enabled[c_menuItemCount] = {1, 1, 1, 1, 0, 0, 1};
  int32_t values[c_customiseOptionCount] = {4, 2, 2, 2, 0, 1, 2};
  float phase[2] = {0.0f, 0.0f};  // pulse of the main and the customise page, below 2 pi
  int32_t hoveredMain = -1;       // row under the mouse, -1 none
  int32_t hoveredCustomise = -1;
  int32_t mouseY = 0;  // points from the top (the game counts its own from the bottom)

  // Drawing only what changes (MenuUpdate).
  MenuPicture shown;          // the picture last presented
  bool shownValid = false;    // false until the first frame is presented
  uint32_t inputEvents = 0;   // the input's event count at the last frame
  float quietSeconds = 0.0f;    // since the last event or change
  int32_t quietFrames = 0;      // frames presented since then
  float unshownSeconds = 0.0f;  // since the last frame presented: the pulse moves on by it
  bool pulseSkipped = false;    // whether the last quiet frame with a lit row was left out
  bool presented = false;       // whether the last MenuUpdate presented a frame
};

// The row under a mouse y (points from the top) in a window that high split into rows
// rows; -1 when the window has no height or the mouse is outside it.
int32_t MenuHoveredRow(int32_t mouseY, int32_t winHeight, int32_t rows);
