// The windows of the Overlay's stack: the console (the last log lines), the options (display
// and sound, kept in the settings file by the Vis) and the debug switches. Sizes are in window
// points, scaled by the UI scale s.
#include <imgui.h>

#include <cmath>
#include <cstdio>

#include "engine/audio.h"
#include "engine/window.h"
#include "vis/overlay.h"
#include "vis/overlay_layout.h"

// The stack windows stay where and as large as they are placed.
constexpr ImGuiWindowFlags c_overlayStackFlags = ImGuiWindowFlags_NoMove |
                                                 ImGuiWindowFlags_NoResize |
                                                 ImGuiWindowFlags_NoCollapse |
                                                 ImGuiWindowFlags_NoSavedSettings;

// The colour follows m_sRGBFramebuffer, what the running framebuffer does, and not m_sRGB, the
// option that may have been ticked since the start. Bytes scale to 0..1, so 51 becomes 0.2.
static ImVec4 OverlayImColour(const Overlay& o, OverlayColour colour) {
  uint8_t c[4];
  OverlayStyleColour(colour, false, o.m_sRGBFramebuffer != 0, c);
  return ImVec4(c[0] / 255.0f, c[1] / 255.0f, c[2] / 255.0f, c[3] / 255.0f);
}

// Frame padding that makes a widget in the current font rowHeight points high.
static void OverlayRowHeightPush(float rowHeight, float padX) {
  // ImGui makes a framed widget as high as the font plus twice this padding: a 16-point font in a
  // 30-point row gets 7. A font taller than the row gets 0, and the row grows to the font.
  const float pad = 0.5f * (rowHeight - ImGui::GetFontSize());
  // Still pushed on return: the caller must pop one style variable.
  ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(padX, pad > 0.0f ? pad : 0.0f));
}

// A value from 0 to 1: arrows either side step it by a tenth, and a drag across the label
// and value between them moves it a hundredth per point. True when the value changed.
static bool OverlayProperty(const Overlay& o, const char* label, float* value, float width) {
  // The three widgets below have the same names in every property, so the label's ID is what keeps
  // one volume's arrows and drag apart from the other's.
  ImGui::PushID(label);
  const float arrow = ImGui::GetFrameHeight();
  const float gap = ImGui::GetStyle().ItemInnerSpacing.x;
  const float before = *value;
  // Steps land on whole tenths, counted from the nearest one: 0.38 goes down to 0.3 and up to 0.5.
  // From 0 this gives -0.1, which the clamp at the end takes back.
  if (ImGui::ArrowButton("##less", ImGuiDir_Left))
    *value = std::round(*value * 10.0f - 1.0f) / 10.0f;
  ImGui::SameLine(0.0f, gap);
  ImGui::PushStyleColor(ImGuiCol_FrameBg, OverlayImColour(o, OVCOL_PROPERTY));
  ImGui::PushStyleColor(ImGuiCol_FrameBgHovered, OverlayImColour(o, OVCOL_PROPERTY));
  ImGui::PushStyleColor(ImGuiCol_FrameBgActive, OverlayImColour(o, OVCOL_SLIDER));
  ImGui::SetNextItemWidth(width - 2.0f * (arrow + gap));
  char format[64];
  // The doubled percent sign leaves "%.2f" for DragFloat to fill in, so a label must hold no
  // percent sign itself.
  snprintf(format, sizeof format, "%s: %%.2f", label);
  ImGui::DragFloat("##value", value, 0.01f, 0.0f, 1.0f, format,
                   ImGuiSliderFlags_AlwaysClamp | ImGuiSliderFlags_NoInput);
  ImGui::PopStyleColor(3);
  ImGui::SameLine(0.0f, gap);
  if (ImGui::ArrowButton("##more", ImGuiDir_Right))
    *value = std::round(*value * 10.0f + 1.0f) / 10.0f;
  *value = *value < 0.0f ? 0.0f : *value > 1.0f ? 1.0f : *value;
  ImGui::PopID();
  // Compared after clamping, so pressing an arrow at the end of the range reports no change.
  return *value != before;
}

static bool OverlayCheckbox(const char* label, uint8_t* option) {
  bool on = *option != 0;
  if (!ImGui::Checkbox(label, &on)) return false;
  *option = on ? 1 : 0;
  return true;
}

void Overlay::DrawConsoleWindow() {
  const float s = Scale();
  bool open = true;
  if (OverlayPanelBegin(*this, "Console", "console", 0.0f, 0.0f, 500.0f * s, 390.0f * s,
                        OVERLAY_SIZE_ALWAYS, GUIFONT_MONO, GUIFONT_MONO, c_overlayStackFlags,
                        &open)) {
    FixedString lines[c_overlayConsoleShown];
    OverlayConsoleCopy(lines);
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(4.0f * s, 2.0f * s));
    // Drawn as plain text up to its length, so percent signs in a log line are not taken for
    // formats.
    for (const FixedString& l : lines) ImGui::TextUnformatted(l.text, l.text + l.length);
    ImGui::PopStyleVar();
  }
  OverlayPanelEnd();
  // Closed only once the panel has ended, so the window stack does not change while the window is
  // being built.
  if (!open) CloseWindow(OVERLAY_CONSOLE);
}

// Widgets write straight into the Overlay's fields. A frame with any change raises
// m_optionsChanges by one, which Vis::SettingsKeep compares with the count it last saved, writing
// the file once this window and the debug window are closed.
void Overlay::DrawOptionsWindow() {
  const float s = Scale();
  const int32_t w = int32_t(320.0f * s), h = int32_t(404.0f * s);
  const float x = float((m_frameWidth - w) / 2), y = float((m_frameHeight - h) / 2);
  if (OverlayPanelBegin(*this, "Options", "options", x, y, float(w), float(h),
                        OVERLAY_SIZE_ALWAYS, GUIFONT_SANS, GUIFONT_SANS,
                        c_overlayStackFlags | ImGuiWindowFlags_NoScrollbar)) {
    const float c = ImGui::GetContentRegionAvail().x;
    const float rowWidth = float(int32_t(c - 8.0f * s));
    OverlayRowHeightPush(30.0f * s, 4.0f * s);
    bool changed = false;
    if (OverlayCheckbox("Video Vertical Sync", &m_vsync)) {
      if (!m_headless) WindowSetSwapInterval(m_vsync ? 1 : 0);
      changed = true;
    }
    // The |= calls its right side whatever changed holds; a short-circuiting || would leave out
    // the remaining rows in the frame of a change.
    changed |= OverlayCheckbox("Video sRGB Color *", &m_sRGB);
    changed |= OverlayCheckbox("Show News Ticker", &m_showTicker);
    if (OverlayProperty(*this, "Master Volume", &m_masterVolume, rowWidth)) {
      AudioSetListenerGain(m_masterVolume);
      changed = true;
    }
    changed |= OverlayProperty(*this, "Music Volume", &m_musicVolume, rowWidth);
    changed |= OverlayCheckbox("Music Fast Fwd", &m_musicFF);
    changed |= OverlayCheckbox("Day/Night Cycle", &m_sunCycle);
    if (changed) m_optionsChanges++;
    ImGui::Dummy(ImVec2(rowWidth, 30.0f * s));
    const char* note = "* Requires restart";
    ImGui::SetCursorPosX(ImGui::GetCursorPosX() + 0.5f * (rowWidth - ImGui::CalcTextSize(note).x));
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(note);
    ImGui::PopStyleVar();

    // Two buttons and the gap between them fill rowWidth: at scale 1 with c = 304, 144 + 8 + 144 =
    // 296.
    const float buttonWidth = float(int32_t((c - 8.0f * s) / 2.0f - 4.0f * s));
    if (ImGui::Button("Quit Game", ImVec2(buttonWidth, 40.0f * s))) {
      m_quitRequest = 1;
      m_confirm = 1;
    }
    ImGui::SameLine(0.0f, 8.0f * s);
    if (ImGui::Button("Continue", ImVec2(buttonWidth, 40.0f * s))) {
      m_confirm = 1;
      CloseWindow(OVERLAY_OPTIONS);
    }
  }
  OverlayPanelEnd();
}

void Overlay::DrawDebugWindow() {
  const float s = Scale();
  const int32_t w = int32_t(230.0f * s);
  // Three rows of 14 points make the 42; the gaps and the title bar come on top.
  const float d = float(int32_t(42.0f * s + 4.0f * RowGap()) + int32_t(TitleHeight()));
  const float x = float(int32_t(float(m_frameWidth - w) - 8.0f * s));
  // Above the frame-time box's corner, whether or not the box shows yet.
  const float box = float(int32_t(c_overlayFrameBoxHeight * s)) + c_overlayMargin * s;
  const float y = float(int32_t(float(m_frameHeight) - d - c_overlayMargin * s - box));
  bool open = true;
  if (OverlayPanelBegin(*this, "Debug", "debug", x, y, float(w), d, OVERLAY_SIZE_ALWAYS,
                        GUIFONT_SANS, GUIFONT_MONO,
                        c_overlayStackFlags | ImGuiWindowFlags_NoScrollbar, &open)) {
    OverlayRowHeightPush(14.0f * s, 4.0f * s);
    static const char* const names[3] = {"Frames per second", "Tile info", "Messages"};
    // Each box flips its own bit of m_debug (1, 2 or 4) and leaves the others as they are.
    for (uint32_t bit = 0; bit < 3; bit++)
      if (ImGui::CheckboxFlags(names[bit], &m_debug, 1u << bit)) m_optionsChanges++;
    ImGui::PopStyleVar();
  }
  OverlayPanelEnd();
  if (!open) CloseWindow(OVERLAY_DEBUG);
}
