// The menu frames: the main menu, the customise-planet screen and the credits, drawn with
// the vector font in a square viewport centred in the window.
#include "vis/menu.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "engine/graphics.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/steamhelper.h"
#include "engine/window.h"
#include "vis/vis.h"
#include "vis/vis_uniforms.h"

const char* const menuItemTexts[c_menuItemCount] = {
    "TUTORIAL", "RESUME GAME IN PROGRESS", "CUSTOMIZE PLANET", "NEW GAME",
    "GUIDE",    "LEADERBOARD",             "CREDITS",
};

static const char* const c_sizeNames[] = {"microscopic", "miniscule", "small",
                                          "medium",      "large",     "jumbo"};
static const char* const c_amountNames[] = {"sparse", "low", "medium", "high", "abundant"};
static const char* const c_variantNames[] = {
    "alpha", "beta", "gamma",   "delta", "epsilon", "zeta", "eta",     "theta",
    "iota",  "kappa", "lambda", "mu",    "nu",      "xi",   "omicron", "pi",
    "rho",   "sigma", "tau",    "upsilon", "phi",   "chi",  "psi",     "omega"};
static const char* const c_hueNames[] = {"Scarlet", "Green", "Blue", "Purple", "Teal", "Orange"};

const CustomiseOption customiseOptions[c_customiseOptionCount] = {
    {"Planet Size", c_sizeNames, 6, true, 3},   {"Land", c_amountNames, 5, false, 0},
    {"Trees", c_amountNames, 5, false, 0},      {"Rocks", c_amountNames, 5, false, 0},
    {"Random Variant", c_variantNames, 24, true, 0}, {"Land Hue", c_hueNames, 6, true, 0},
    {"Sea Hue", c_hueNames, 6, true, 0},
};

static constexpr float c_twoPi = 6.2831853f;
// The menu's colours are opaque, all of them: it draws without blending.
static const float c_white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
static const float c_highlight[4] = {1.0f, 1.0f, 0.3f, 1.0f};
static const float c_dimmed[4] = {0.05f, 0.05f, 0.14f, 1.0f};
static const float c_warning[4] = {0.4f, 0.0f, 0.0f, 1.0f};

int32_t MenuHoveredRow(int32_t mouseY, int32_t winHeight, int32_t rows) {
  if (winHeight <= 0 || mouseY < 0 || mouseY >= winHeight) return -1;
  return int32_t((int64_t(mouseY) * rows) / winHeight);
}

// The highlighted row's height factor.
static float MenuPulse(float& phase, float dt) {
  phase += dt;
  if (phase > c_twoPi || phase < 0.0f) phase = fmodf(fabsf(phase), c_twoPi);
  return cosf(phase * 36.0f) * 0.05f + 1.0f;
}

// A main-menu row is highlighted when it is hovered and its item is enabled.
static bool MenuMainRowLit(int32_t row, int32_t hovered, const uint8_t enabled[]) {
  return row == hovered && row >= 1 && row <= c_menuItemCount && enabled[row - 1];
}

bool MenuRowLit(const MenuPicture& p) {
  if (p.page == VIS_MENU_MAIN) {
    return !p.shell.startPending && MenuMainRowLit(p.hovered, p.hovered, p.enabled);
  }
  return p.page == VIS_MENU_CUSTOMISE && p.hovered >= 1 && p.hovered < c_customiseRows;
}

// The square viewport centred in the window, as high as the window, in drawable pixels:
// x, y from the bottom left, width, height.
static void MenuViewport(int32_t winWidth, int32_t winHeight, float pixelScale,
                         int32_t viewport[4]) {
  const int32_t side = winHeight > 0 ? winHeight : 0;
  viewport[0] = int32_t(float((winWidth - side) / 2) * pixelScale);
  viewport[1] = 0;
  viewport[2] = viewport[3] = int32_t(float(side) * pixelScale);
}

static Matrix44 MenuIdentity() {
  Matrix44 m;
  m.MakeIdentity();
  return m;
}

void Vis::MenuSetPage(VisMenuPage page) { m_menuMode = page; }

const char* Vis::MenuUpdate(float dt, VisMenuShell shell) {
  m_menu.shell = shell;
  m_menu.presented = false;
  if (m_quit) return nullptr;
  if (!InputPump()) Quit();
  MenuNoteEvents(dt);
  uint32_t code, modifiers;
  const char* text;
  bool down;
  while (InputNextEvent(code, modifiers, text, down)) {
    const char* choice = nullptr;
    if (MenuHandleEvent(code, modifiers, down, choice)) return choice;
  }
  InputState state;
  InputGetState(0.2f, state);
  m_menu.mouseY = int32_t(state.m_mouseY);
  MenuPicture picture;
  if (!MenuFrameWanted(picture)) return "";
  // A warm-up draw leaves a pixel outside any band, which only a whole frame clears.
  const bool warmed = WarmUpStep();
  int32_t band[4];
  const bool partial = !warmed && MenuPulseBand(picture, band);
  MenuDraw(m_menu.unshownSeconds, partial ? band : nullptr);
  if (!m_headless && partial) WindowSwapRect(band[0], band[1], band[2], band[3]);
  if (!m_headless && !partial) WindowSwap();
  MenuPresent(picture);
  WorldAssetsLoad();  // once, after the first menu frame is on its way to the screen
  return "";
}

bool Vis::MenuPresented() const { return m_menu.presented; }

static void MenuWake(VisMenuState& m) {
  m.quietSeconds = 0.0f;
  m.quietFrames = 0;
}

// Any event wakes the menu: the mouse, keys and buttons change what it shows, and a window
// event (exposed, resized, focus) may have spoilt what is on the screen.
void Vis::MenuNoteEvents(float dt) {
  VisMenuState& m = m_menu;
  if (dt > 0.0f) {
    m.quietSeconds += dt;
    m.unshownSeconds += dt;
  }
  const uint32_t events = InputEventCount();
  if (events == m.inputEvents) return;
  m.inputEvents = events;
  MenuWake(m);
}

// The main page's enabled bytes: RESUME follows the shell; GUIDE and LEADERBOARD come on
// together once the store overlay is available, and stay on.
void Vis::MenuItemsEnable() {
  VisMenuState& m = m_menu;
  m.enabled[MENU_RESUME] = m.shell.gameInProgress ? 1 : 0;
  if (!m.enabled[MENU_GUIDE] || !m.enabled[MENU_LEADERBOARD]) {
    const uint8_t on = SteamIsOverlayEnabled() ? 1 : 0;
    m.enabled[MENU_GUIDE] = m.enabled[MENU_LEADERBOARD] = on;
  }
}

MenuPicture Vis::MenuPictureNow() {
  VisMenuState& m = m_menu;
  MenuPicture p;
  p.page = m_menuMode;
  const int32_t rows = m_menuMode == VIS_MENU_CUSTOMISE ? c_customiseRows : c_menuRows;
  p.hovered = m_menuMode == VIS_MENU_CREDITS ? -1 : MenuHoveredRow(m.mouseY, m_winHeight, rows);
  p.shell = m.shell;
  if (m_menuMode == VIS_MENU_MAIN) MenuItemsEnable();
  memcpy(p.enabled, m.enabled, sizeof p.enabled);
  memcpy(p.values, m.values, sizeof p.values);
  p.winWidth = m_winWidth;
  p.winHeight = m_winHeight;
  p.pixelScale = m_pixelScale;
  p.swaps = m_headless ? 0 : WindowSwapCount();
  p.events = m.inputEvents;
  return p;
}

// A frame is drawn while the menu is live, when its picture differs from the one on the
// screen (a change of the picture also wakes it), and every second frame while a highlighted
// row pulses. Without a highlighted row nothing on the menu moves, so a quiet menu presents
// nothing.
bool Vis::MenuFrameWanted(MenuPicture& picture) {
  VisMenuState& m = m_menu;
  picture = MenuPictureNow();
  if (!m.shownValid || !(picture == m.shown)) MenuWake(m);
  if (m.quietSeconds < c_menuLiveSeconds || m.quietFrames < c_menuLiveFrames) return true;
  if (!MenuRowLit(picture)) return false;
  m.pulseSkipped = !m.pulseSkipped;
  return !m.pulseSkipped;
}

bool Vis::MenuPulseBand(const MenuPicture& picture, int32_t band[4]) const {
  const VisMenuState& m = m_menu;
  if (m_headless || !m.shownValid || !(picture == m.shown) || !MenuRowLit(picture)) return false;
  // The rows split the square viewport's height evenly from the top, as MenuHoveredRow
  // splits the window's; the band spans the viewport's width, which holds all text.
  int32_t viewport[4];
  MenuViewport(picture.winWidth, picture.winHeight, picture.pixelScale, viewport);
  const int32_t rows = picture.page == VIS_MENU_CUSTOMISE ? c_customiseRows : c_menuRows;
  const int32_t side = viewport[3];
  const int32_t below = rows - 1 - picture.hovered;  // rows under the lit one
  band[0] = viewport[0];
  band[1] = int32_t((int64_t(side) * below) / rows);
  band[2] = viewport[2];
  band[3] = int32_t((int64_t(side) * (below + 1) + rows - 1) / rows) - band[1];
  return band[2] > 0 && band[3] > 0;
}

void Vis::MenuPresent(const MenuPicture& picture) {
  VisMenuState& m = m_menu;
  m.shown = picture;
  m.shown.swaps = m_headless ? 0 : WindowSwapCount();
  m.shownValid = true;
  m.quietFrames++;
  m.unshownSeconds = 0.0f;
  m.presented = true;
}

bool Vis::MenuHandleEvent(uint32_t code, uint32_t modifiers, bool down, const char*& choice) {
  const bool altDown = down && (modifiers & c_inputModAlt);
  const bool select = code == KEY_RETURN || code == KEY_SPACE || code == BUTTON_LEFT;
  if (select && altDown) {
    if (!m_headless) WindowToggleFullscreen();
  } else if (select && down) {
    if (m_menuMode == VIS_MENU_MAIN) {
      choice = ActivateMainMenuItem();
      return true;
    }
    if (m_menuMode == VIS_MENU_CUSTOMISE) StepCustomizeOption(1);
    if (m_menuMode == VIS_MENU_CREDITS) m_menuMode = VIS_MENU_MAIN;
  } else if (code == KEY_ESCAPE && down) {
    if (m_menuMode == VIS_MENU_MAIN)
      Quit();
    else
      m_menuMode = VIS_MENU_MAIN;
  } else if (code == KEY_F11 && down) {
    if (!m_headless) WindowToggleFullscreen();
  } else if (code == KEY_END && altDown) {
    ASSERT(!altDown);
  }
  return false;
}

void Vis::MenuDraw(float dt, const int32_t* band) {
  if (!m_headless) {
    // Outside a band the target keeps the picture last drawn whole; the page is drawn whole
    // all the same, and the scissor keeps what lies outside.
    if (band) {
      glEnable(GL_SCISSOR_TEST);
      glScissor(band[0], band[1], band[2], band[3]);
    }
    // The menu is text alone, drawn without depth: its depth buffer stays as it was, and the
    // game's frame clears it before it is used again.
    GraphicsClearColour(0.02f, 0.02f, 0.1f, 1.0f);
    int32_t viewport[4];
    MenuViewport(m_winWidth, m_winHeight, m_pixelScale, viewport);
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    // Every colour of the menu is opaque, so blending would only make the software renderer
    // read back each sample to weigh it by zero.
    glDisable(GL_BLEND);
    ProgramSelect(VIS_PR_TEXT);
    if (m_cbuffers[VIS_CB_TEXT]) CBufferBind(m_cbuffers[VIS_CB_TEXT], VIS_BIND_TEXT);
  }
  if (m_menuMode == VIS_MENU_MAIN) DrawMainMenu(dt);
  if (m_menuMode == VIS_MENU_CUSTOMISE) DrawCustomizeMenu(dt);
  if (m_menuMode == VIS_MENU_CREDITS) DrawCredits();
  if (!m_headless) {
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
    glEnable(GL_CULL_FACE);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
  }
}

void Vis::DrawMainMenu(float dt) {
  VisMenuState& m = m_menu;
  const float pulse = MenuPulse(m.phase[0], dt);
  const Matrix44 id = MenuIdentity();
  char about[64];
  snprintf(about, sizeof about, "Quellmoor (v%d)", c_menuVersion);
  TextOut(id, c_white, about, 0.0f, -0.99f, 0.015f, 0.03f, "center", "bottom", true, true);
  MenuItemsEnable();
  if (m.shell.startPending) {
    TextOut(id, c_white, "Terraforming...", 0.0f, 0.0f, 0.065f, 0.1f, "center", "center", true,
            true);
    return;
  }
  m.hoveredMain = MenuHoveredRow(m_menu.mouseY, m_winHeight, c_menuRows);
  for (int32_t row = 1; row <= c_menuItemCount; row++) {
    const int32_t item = row - 1;
    const float y = 1.0f - (float(row) + 0.5f) * 0.2f;
    const bool lit = MenuMainRowLit(row, m.hoveredMain, m.enabled);
    const float height = lit ? 0.1f * pulse : 0.1f;
    const float* colour = !m.enabled[item] ? c_dimmed : lit ? c_highlight : c_white;
    TextOut(id, colour, menuItemTexts[item], 0.0f, y, 0.065f, height, "center", "center", true,
            true);
    const bool erases = item == MENU_TUTORIAL || item == MENU_CUSTOMISE || item == MENU_NEW_GAME;
    if (erases && lit && m.shell.gameInProgress) {
      TextOut(id, c_warning, "\nWARNING: Erases progress", 0.0f, y, 0.0286f, 0.044f, "center",
              "top", true, true);
    }
  }
}

const char* Vis::ActivateMainMenuItem() {
  const int32_t item = m_menu.hoveredMain - 1;
  if (item < 0 || item >= c_menuItemCount) return "";
  switch (item) {
    case MENU_TUTORIAL:
    case MENU_NEW_GAME:
      break;
    case MENU_RESUME:
      if (!m_menu.shell.gameInProgress) {
        LOGI("There is no game in progress to resume.");
        return "";
      }
      break;
    case MENU_CUSTOMISE:
      m_menuMode = VIS_MENU_CUSTOMISE;
      break;
    case MENU_GUIDE:
      if (!m_headless) SteamShowGuide();
      break;
    case MENU_LEADERBOARD:
      if (!m_headless) SteamShowLeaderboard("showboard name=lb_fastestm");
      break;
    case MENU_CREDITS:
      m_menuMode = VIS_MENU_CREDITS;
      break;
  }
  return menuItemTexts[item];
}

void Vis::DrawCustomizeMenu(float dt) {
  VisMenuState& m = m_menu;
  const float pulse = MenuPulse(m.phase[1], dt);
  const Matrix44 id = MenuIdentity();
  m.hoveredCustomise = MenuHoveredRow(m_menu.mouseY, m_winHeight, c_customiseRows);
  for (int32_t row = 1; row < c_customiseRows; row++) {
    const float y = 1.0f - (float(row) + 0.5f) * (2.0f / 9.0f);
    const bool lit = row == m.hoveredCustomise;
    const float height = (1.0f / 9.0f) * (lit ? pulse : 1.0f);
    const float* colour = lit ? c_highlight : c_white;
    if (row == c_customiseRows - 1) {
      TextOut(id, colour, "[OK]", 0.0f, y, 0.065f, height, "center", "center", true, true);
      continue;
    }
    const CustomiseOption& o = customiseOptions[row - 1];
    if (!o.adjustable) colour = c_dimmed;
    TextOut(id, colour, o.name, -0.9f, y, 0.065f, height, "left", "center", true, true);
    TextOut(id, colour, o.values[m.values[row - 1]], 0.9f, y, 0.065f, height, "right", "center",
            true, true);
  }
}

void Vis::StepCustomizeOption(int32_t delta) {
  const int32_t row = m_menu.hoveredCustomise;
  if (row == c_customiseRows - 1) {
    m_menuMode = VIS_MENU_MAIN;
    return;
  }
  if (row < 1 || row > c_customiseOptionCount) return;
  const CustomiseOption& o = customiseOptions[row - 1];
  if (!o.adjustable) return;
  int32_t& v = m_menu.values[row - 1];
  v = ((v + delta) % o.count + o.count) % o.count;
  if (v < o.minimum) v = o.minimum;
}

int32_t Vis::GetCustomizeValue(const char* name) const {
  for (int32_t i = 0; i < c_customiseOptionCount; i++) {
    if (strcmp(customiseOptions[i].name, name) == 0) return m_menu.values[i];
  }
  return -1;
}

void Vis::RandomizeCustomizeOptions() { RandomizeCustomizeOptionsSeeded(unsigned(time(nullptr))); }

void Vis::RandomizeCustomizeOptionsSeeded(unsigned seed) {
  srand(seed);
  int32_t* v = m_menu.values;
  v[4] = rand() % 24;
  v[5] = rand() % 6;
  do {
    v[6] = rand() % 6;
  } while (v[6] == v[5]);
}
