// The Overlay: construction, the stack of toggled windows, its input, the order of a frame's
// windows and the style they are drawn in.
#include "vis/overlay.h"

#include <imgui.h>

#include <cmath>
#include <cstdio>

#include "engine/graphics.h"
#include "engine/input.h"
#include "engine/log.h"
#include "sim/solarsys.h"

// Both tables are indexed by m_uiScale, which the constructor keeps within 0 to 2.
static const float c_overlayTitleHeights[3] = {42.0f, 52.0f, 64.0f};
static const float c_overlayRowGaps[3] = {4.0f, 5.0f, 5.0f};

// Red, green, blue, alpha of each style colour; the alert variant differs in header and border.
static const uint8_t c_overlayStyle[OVCOL_COUNT][4] = {
    {255, 255, 255, 255},  // TEXT
    {64, 64, 64, 192},     // WINDOW
    {64, 64, 192, 255},    // HEADER
    {16, 16, 96, 128},     // BORDER
    {64, 64, 192, 255},    // BUTTON
    {0, 0, 80, 255},       // BUTTON_HOVER
    {0, 0, 192, 255},      // BUTTON_ACTIVE
    {128, 128, 128, 255},  // TOGGLE
    {192, 192, 192, 255},  // TOGGLE_HOVER
    {64, 64, 192, 255},    // TOGGLE_CURSOR
    {16, 16, 96, 128},     // SELECT
    {64, 64, 192, 255},    // SELECT_ACTIVE
    {16, 16, 96, 128},     // SLIDER
    {64, 64, 192, 255},    // SLIDER_CURSOR
    {192, 64, 64, 255},    // SLIDER_CURSOR_HOVER
    {192, 64, 64, 255},    // SLIDER_CURSOR_ACTIVE
    {16, 16, 96, 128},     // PROPERTY
    {64, 64, 64, 255},     // EDIT
    {192, 192, 192, 255},  // EDIT_CURSOR
    {16, 16, 96, 128},     // COMBO
    {16, 16, 96, 128},     // CHART
    {192, 64, 64, 255},    // CHART_COLOR
    {255, 0, 0, 255},      // CHART_COLOR_HIGHLIGHT
    {64, 64, 64, 255},     // SCROLLBAR
    {128, 128, 128, 255},  // SCROLLBAR_CURSOR
    {192, 192, 192, 255},  // SCROLLBAR_CURSOR_HOVER
    {192, 192, 192, 255},  // SCROLLBAR_CURSOR_ACTIVE
    {32, 32, 192, 255},    // TAB_HEADER
};
// These replace the header and border entries while the alert style is on; the other colours stay
// as in the table.
static const uint8_t c_overlayAlertHeader[4] = {192, 64, 64, 255};
static const uint8_t c_overlayAlertBorder[4] = {96, 16, 16, 128};

// The library's colours by the style colour that paints them.
static const struct {
  // Several library colours may share one source. A style colour without a row here, such as
  // OVCOL_EDIT, does not reach the library through SetStyle.
  ImGuiCol_ target;
  OverlayColour source;
} c_overlayStyleMap[] = {
    {ImGuiCol_Text, OVCOL_TEXT},
    {ImGuiCol_WindowBg, OVCOL_WINDOW},
    {ImGuiCol_PopupBg, OVCOL_WINDOW},
    {ImGuiCol_Border, OVCOL_BORDER},
    {ImGuiCol_Separator, OVCOL_BORDER},
    {ImGuiCol_FrameBg, OVCOL_TOGGLE},
    {ImGuiCol_FrameBgHovered, OVCOL_TOGGLE_HOVER},
    {ImGuiCol_FrameBgActive, OVCOL_TOGGLE_HOVER},
    {ImGuiCol_CheckMark, OVCOL_TOGGLE_CURSOR},
    {ImGuiCol_TitleBg, OVCOL_HEADER},
    {ImGuiCol_TitleBgActive, OVCOL_HEADER},
    {ImGuiCol_TitleBgCollapsed, OVCOL_HEADER},
    {ImGuiCol_MenuBarBg, OVCOL_HEADER},
    {ImGuiCol_Button, OVCOL_BUTTON},
    {ImGuiCol_ButtonHovered, OVCOL_BUTTON_HOVER},
    {ImGuiCol_ButtonActive, OVCOL_BUTTON_ACTIVE},
    {ImGuiCol_Header, OVCOL_SELECT},
    {ImGuiCol_HeaderHovered, OVCOL_SELECT_ACTIVE},
    {ImGuiCol_HeaderActive, OVCOL_SELECT_ACTIVE},
    {ImGuiCol_SliderGrab, OVCOL_SLIDER_CURSOR},
    {ImGuiCol_SliderGrabActive, OVCOL_SLIDER_CURSOR_ACTIVE},
    {ImGuiCol_ScrollbarBg, OVCOL_SCROLLBAR},
    {ImGuiCol_ScrollbarGrab, OVCOL_SCROLLBAR_CURSOR},
    {ImGuiCol_ScrollbarGrabHovered, OVCOL_SCROLLBAR_CURSOR_HOVER},
    {ImGuiCol_ScrollbarGrabActive, OVCOL_SCROLLBAR_CURSOR_ACTIVE},
    {ImGuiCol_Tab, OVCOL_TAB_HEADER},
    {ImGuiCol_TableHeaderBg, OVCOL_TAB_HEADER},
    {ImGuiCol_TableBorderStrong, OVCOL_BORDER},
    {ImGuiCol_TableBorderLight, OVCOL_BORDER},
    {ImGuiCol_PlotLines, OVCOL_CHART_COLOR},
    {ImGuiCol_PlotLinesHovered, OVCOL_CHART_COLOR_HIGHLIGHT},
    {ImGuiCol_PlotHistogram, OVCOL_CHART_COLOR},
    {ImGuiCol_PlotHistogramHovered, OVCOL_CHART_COLOR_HIGHLIGHT},
    {ImGuiCol_TextSelectedBg, OVCOL_SELECT_ACTIVE},
    {ImGuiCol_NavHighlight, OVCOL_BUTTON_ACTIVE},
};

// Decodes one sRGB channel (0 to 255) to linear light with the standard's two-part curve: a
// straight line near black, a power of 2.4 above it. The result is cut off, not rounded: 64 gives
// about 13.07 and returns 13, 192 gives about 134.4 and returns 134.
int32_t OverlayToLinear(int32_t c) {
  const double x = double(c) / 255.0;
  const double l = x < 0.04045 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4);
  return int32_t(l * 255.0);
}

// Looks up one colour, swaps in the alert variant where there is one, and converts it if the
// framebuffer encodes sRGB itself. A colour out of range falls back to the text colour, so the
// table is not read past its end.
void OverlayStyleColour(OverlayColour colour, bool alert, bool linear, uint8_t out[4]) {
  if (!ASSERT(colour >= 0 && colour < OVCOL_COUNT)) colour = OVCOL_TEXT;
  const uint8_t* c = c_overlayStyle[colour];
  if (alert && colour == OVCOL_HEADER) c = c_overlayAlertHeader;
  if (alert && colour == OVCOL_BORDER) c = c_overlayAlertBorder;
  for (int i = 0; i < 3; i++) out[i] = uint8_t(linear ? OverlayToLinear(c[i]) : c[i]);
  // Alpha is a blend weight, not light, so it is copied without the conversion: the header (64,
  // 64, 192, 255) becomes (13, 13, 134, 255) when linear.
  out[3] = c[3];
}

// Sizes of the widgets for the UI scale: paddings and spacing grow with it, corners stay square.
// Rows are separated by the scale's row gap, and the same gap pads a window above and below:
// the window heights are laid out so.
static void OverlayStyleSizes(float s, float rowGap) {
  // GetStyle returns the style of the current ImGui context, so the caller must have made the
  // overlay's own context current.
  ImGuiStyle& st = ImGui::GetStyle();
  st.WindowPadding = ImVec2(4.0f * s, rowGap);
  st.FramePadding = ImVec2(4.0f * s, 3.0f * s);
  st.ItemSpacing = ImVec2(4.0f * s, rowGap);
  st.ItemInnerSpacing = ImVec2(4.0f * s, 4.0f * s);
  st.ScrollbarSize = 10.0f * s;
  st.GrabMinSize = 10.0f * s;
  st.WindowBorderSize = 1.0f;
  st.FrameBorderSize = 0.0f;
  st.WindowRounding = st.FrameRounding = st.GrabRounding = st.ScrollbarRounding = 0.0f;
  st.WindowTitleAlign = ImVec2(0.0f, 0.5f);
  st.WindowMinSize = ImVec2(8.0f, 8.0f);
}

// A scale outside 0 to 2 becomes 0, for the base class as well as for m_uiScale, so that both
// agree and the size tables can be indexed without a further check.
Overlay::Overlay(int32_t uiScale, bool headless)
    : Gui(uiScale >= 0 && uiScale <= 2 ? uiScale : 0, headless) {
  m_uiScale = uiScale >= 0 && uiScale <= 2 ? uiScale : 0;
  // The caller may be working in another ImGui context, so it is put back once the sizes are set.
  ImGuiContext* previous = ImGui::GetCurrentContext();
  ImGui::SetCurrentContext(m_context);
  OverlayStyleSizes(Scale(), RowGap());
  ImGui::SetCurrentContext(previous);
  logHook = OverlayLogToConsole;
  messageHook = OverlayLogToMessages;
}

Overlay::~Overlay() {
  // Another log hook (a test's capture) installed since stays in place.
  if (logHook == OverlayLogToConsole) logHook = nullptr;
  // Cleared only while it still points to the overlay's function, so a hook that was installed
  // later survives.
  if (messageHook == OverlayLogToMessages) messageHook = nullptr;
}

float Overlay::TitleHeight() const { return c_overlayTitleHeights[m_uiScale]; }

float Overlay::RowGap() const { return c_overlayRowGaps[m_uiScale]; }

// Keeps a copy of the content, so the caller's struct need not outlive the call, but what its
// pointers refer to must live as long as the overlay uses it. Null content resets the copy to its
// defaults. The world is looked up here from the shown globe, replacing whatever the caller put in
// that field.
void Overlay::Update(float, const OverlayContent* content) {
  m_hasContent = content != nullptr;
  m_content = content ? *content : OverlayContent{};
  m_content.world = m_content.solarsystem ? m_content.solarsystem->GetWorld(m_content.shownGlobe)
                                          : nullptr;
}

void Overlay::Reset() {
  m_hidden = 0;
  m_showStats = 1;
  m_chartMax = 0.0f;
}

static int32_t OverlayStackFind(const Overlay& o, int32_t id) {
  for (int32_t i = 0; i < o.m_windowCount; i++)
    if (o.m_windowStack[i] == id) return i;
  return -1;
}

// Shifts the later entries down one, keeping their order: removing index 0 from A, B, C leaves B,
// C. The index must be below m_windowCount, since the count drops regardless.
static void OverlayStackRemoveAt(Overlay& o, int32_t at) {
  for (int32_t i = at; i + 1 < o.m_windowCount; i++) o.m_windowStack[i] = o.m_windowStack[i + 1];
  o.m_windowCount--;
}

bool Overlay::IsOpen(int32_t id) const { return OverlayStackFind(*this, id) >= 0; }

void Overlay::ToggleWindow(int32_t id) {
  if (!ASSERT(id >= OVERLAY_CONSOLE && id <= OVERLAY_DEBUG)) return;
  const int32_t at = OverlayStackFind(*this, id);
  if (at >= 0) {
    OverlayStackRemoveAt(*this, at);
  } else if (m_windowCount < c_overlayMaxWindows) {
    m_windowStack[m_windowCount++] = id;
  }
}

void Overlay::CloseWindow(int32_t id) {
  const int32_t at = OverlayStackFind(*this, id);
  if (at < 0) return;
  OverlayStackRemoveAt(*this, at);
  ReleaseInput();
}

bool Overlay::HandleInputEvent(uint32_t code, uint32_t modifiers, const char* text, bool down,
                               float mouseX, float mouseY) {
  // Escape closes the window opened last and is consumed, so the base class does not see that
  // press. With no window open, or on the key's release, the event goes on to the base class.
  if (code == KEY_ESCAPE && down && m_windowCount > 0) {
    m_windowCount--;
    ReleaseInput();
    return true;
  }
  return Gui::HandleInputEvent(code, modifiers, text, down, mouseX, mouseY);
}

void Overlay::Render() {
  ImGui::SetCurrentContext(m_context);
  m_confirm = 0;
  // A window may close itself while it is built ("Continue"): walk a copy of the stack.
  int32_t stack[c_overlayMaxWindows];
  // The count is copied too: if A in A, B closes itself, B moves to index 0 of the live stack, and
  // a walk over that would miss it.
  const int32_t count = m_windowCount;
  for (int32_t i = 0; i < count; i++) stack[i] = m_windowStack[i];
  for (int32_t i = 0; i < count; i++) {
    switch (stack[i]) {
      case OVERLAY_OPTIONS: DrawOptionsWindow(); break;
      case OVERLAY_DEBUG: DrawDebugWindow(); break;
      case OVERLAY_CONSOLE: DrawConsoleWindow(); break;
      default: break;
    }
  }
  // These two are called every frame, whatever the stack holds, and the base class renders only
  // after all windows have been built.
  DrawEconomyWindow();
  DrawPanels();
  Gui::Render();
}

// The colours are written into the context's style and stay there, so this must run again when the
// alert state or m_sRGBFramebuffer changes.
void Overlay::SetStyle(bool alert) {
  ImGuiContext* previous = ImGui::GetCurrentContext();
  ImGui::SetCurrentContext(m_context);
  ImVec4* colours = ImGui::GetStyle().Colors;
  for (const auto& m : c_overlayStyleMap) {
    uint8_t c[4];
    OverlayStyleColour(m.source, alert, m_sRGBFramebuffer != 0, c);
    colours[m.target] = ImVec4(c[0] / 255.0f, c[1] / 255.0f, c[2] / 255.0f, c[3] / 255.0f);
  }
  // Has to follow the loop, because it copies the text colour just set there and then only lowers
  // its alpha.
  colours[ImGuiCol_TextDisabled] = colours[ImGuiCol_Text];
  colours[ImGuiCol_TextDisabled].w = 0.5f;
  // Child areas are fully transparent, so the translucent window background is not blended a
  // second time beneath them.
  colours[ImGuiCol_ChildBg] = ImVec4(0, 0, 0, 0);
  colours[ImGuiCol_BorderShadow] = ImVec4(0, 0, 0, 0);
  // If no context was current before, the overlay's own stays current instead of null.
  ImGui::SetCurrentContext(previous ? previous : m_context);
}
