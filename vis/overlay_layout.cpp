#include "vis/overlay_layout.h"

#include <cmath>
#include <cstdio>

#include "engine/log.h"
#include "vis/overlay.h"

OverlayMetrics OverlayMetricsOf(const Overlay& o) {
  return {o.Scale(), o.TitleHeight(), o.RowGap()};
}

bool OverlayPanelBegin(Overlay& o, const char* title, const char* id, float x, float y, float w,
                       float h, OverlaySizing sizing, int titleFont, int contentFont,
                       ImGuiWindowFlags flags, bool* open) {
  const OverlayMetrics m = OverlayMetricsOf(o);
  o.SelectFont(titleFont);
  char name[128];
  snprintf(name, sizeof name, "%s###%s", title, id);
  const bool fixed = (flags & ImGuiWindowFlags_NoMove) != 0;
  ImGui::SetNextWindowPos(ImVec2(x, y), fixed ? ImGuiCond_Always : ImGuiCond_FirstUseEver);
  ImGui::SetNextWindowSize(ImVec2(w, h),
                           sizing == OVERLAY_SIZE_ALWAYS ? ImGuiCond_Always : ImGuiCond_Appearing);
  // Begin reads the paddings, the spacing and the smallest size. The title bar is the title
  // font's height plus twice the frame padding: pad it out to the scale's title height,
  // whatever font was loaded. Title-only panels may be smaller than the library's minimum.
  const float titlePad = std::fmax(0.0f, std::floor((m.h - ImGui::GetFontSize()) * 0.5f));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(4.0f * m.s, m.g));
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(4.0f * m.s, m.g));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowMinSize, ImVec2(1.0f, 1.0f));
  ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(4.0f * m.s, titlePad));
  const bool shown = ImGui::Begin(name, open, flags);
  ImGui::PopStyleVar(2);  // the title's padding and the smallest size
  // Buttons fill their rows: little padding around their labels.
  ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(2.0f * m.s, 1.0f * m.s));
  o.SelectFont(contentFont);
  return shown;
}

void OverlayPanelEnd() {
  ImGui::End();
  ImGui::PopStyleVar(3);
}

static void OverlayRowStart(OverlayRow& row, float height, int cols) {
  if (!ASSERT(cols >= 1 && cols <= c_overlayRowCells, "cols %d", cols)) cols = 1;
  row.origin = ImGui::GetCursorScreenPos();
  row.height = height;
  row.spacing = ImGui::GetStyle().ItemSpacing.x;
  row.cols = cols;
  row.next = 0;
}

void OverlayRowBegin(OverlayRow& row, float height, int cols, const float* ratios) {
  OverlayRowStart(row, height, cols);
  const float usable = ImGui::GetContentRegionAvail().x - row.spacing * float(row.cols - 1);
  float x = 0.0f;
  for (int i = 0; i < row.cols; i++) {
    row.widths[i] = std::floor(ratios[i] * usable);
    row.offsets[i] = x;
    x += row.widths[i] + row.spacing;
  }
}

void OverlayRowBeginFixed(OverlayRow& row, float height, int cols, float width) {
  OverlayRowStart(row, height, cols);
  for (int i = 0; i < row.cols; i++) {
    row.widths[i] = width;
    row.offsets[i] = float(i) * (width + row.spacing);
  }
}

ImRect OverlayRowCell(OverlayRow& row) {
  const int col = row.next % row.cols;
  const int line = row.next / row.cols;
  row.next++;
  const float y = row.origin.y + float(line) * (row.height + ImGui::GetStyle().ItemSpacing.y);
  const ImVec2 min(row.origin.x + row.offsets[col], y);
  return ImRect(min, ImVec2(min.x + row.widths[col], y + row.height));
}

void OverlayRowEnd(OverlayRow& row) {
  const int lines = row.next == 0 ? 1 : (row.next + row.cols - 1) / row.cols;
  const float gap = ImGui::GetStyle().ItemSpacing.y;
  ImGui::SetCursorScreenPos(row.origin);
  // One item the size of the rows moves the layout below them, spacing included.
  ImGui::Dummy(ImVec2(1.0f, float(lines) * row.height + float(lines - 1) * gap));
}

void OverlayCellLabel(const ImRect& cell, const char* text, OverlayAlign align, ImU32 colour) {
  if (!text) text = "";
  const ImVec2 size = ImGui::CalcTextSize(text);
  float x = cell.Min.x;
  if (align == OVERLAY_ALIGN_CENTRE) x = std::floor(cell.Min.x + (cell.GetWidth() - size.x) * 0.5f);
  if (align == OVERLAY_ALIGN_RIGHT) x = cell.Max.x - size.x;
  if (x < cell.Min.x) x = cell.Min.x;
  const float y = std::floor(cell.Min.y + (cell.GetHeight() - size.y) * 0.5f);
  // Clipped across only: a font taller than the row may reach into the spacing around it.
  ImGui::PushClipRect(ImVec2(cell.Min.x, cell.Min.y - size.y),
                      ImVec2(cell.Max.x, cell.Max.y + size.y), true);
  ImGui::SetCursorScreenPos(ImVec2(x, y));
  ImGui::PushStyleColor(ImGuiCol_Text, colour);
  ImGui::TextUnformatted(text);
  ImGui::PopStyleColor();
  ImGui::PopClipRect();
}

void OverlayTextRow(float height, const char* text, OverlayAlign align) {
  static const float whole[1] = {1.0f};
  OverlayRow row;
  OverlayRowBegin(row, height, 1, whole);
  OverlayCellLabel(OverlayRowCell(row), text, align);
  OverlayRowEnd(row);
}

bool OverlayCellButton(const ImRect& cell, const char* label) {
  ImGui::SetCursorScreenPos(cell.Min);
  return ImGui::Button(label, cell.GetSize());
}

int32_t OverlaySelection(int32_t selected, int32_t count) {
  if (selected < 0 || selected >= count) return -1;
  return selected;
}
