// The economy chart: each product's history as one coloured line, with a legend that shows or
// hides a product and a zoom that folds several history entries into one point. The scale
// only grows (every product's history raises it, shown or not) until Overlay::Reset.
#include <cstdio>

#include "engine/log.h"
#include "sim/economy.h"
#include "sim/solarsys.h"
#include "vis/overlay.h"
#include "vis/overlay_layout.h"

constexpr int c_chartPoints = 56;
constexpr int c_chartZooms = 6;

// Red, green, blue of each product's line, Lumber .. Moon-Crystal; the same with sRGB.
static const uint32_t c_chartColours[c_overlayChartProducts] = {
    0x8b4513, 0x008000, 0x4682b4, 0x00008b, 0xff0000,
    0xffff00, 0x00ff00, 0x00ffff, 0xff00ff, 0xffe4b5};
static const char* const c_chartZoomNames[c_chartZooms] = {"32x", "16x", "8x",
                                                           "4x",  "2x",  "1x"};

static ImU32 ChartColour(int slot) {
  const uint32_t c = c_chartColours[slot];
  return IM_COL32((c >> 16) & 0xff, (c >> 8) & 0xff, c & 0xff, 255);
}

// The point of the chart under the mouse, or -1.
static int ChartHoveredPoint(const ImRect& box, float dx) {
  if (!ImGui::IsWindowHovered() || !ImGui::IsMouseHoveringRect(box.Min, box.Max)) return -1;
  const int i = int((ImGui::GetIO().MousePos.x - box.Min.x) / dx + 0.5f);
  return i < 0 ? 0 : i >= c_chartPoints ? c_chartPoints - 1 : i;
}

// Each shown product's value at the point under the mouse beside a swatch of its colour, on
// an opaque ground so that the lines behind never show through.
static void ChartTooltip(const Overlay& o, const float values[][c_chartPoints], int point) {
  ImGui::PushStyleColor(ImGuiCol_PopupBg, IM_COL32(32, 32, 40, 245));
  ImGui::BeginTooltip();
  const float side = ImGui::GetTextLineHeight();
  for (int slot = 0; slot < c_overlayChartProducts; slot++) {
    if (!o.m_chart.shown[slot]) continue;
    const ImVec2 at = ImGui::GetCursorScreenPos();
    ImGui::GetWindowDrawList()->AddRectFilled(ImVec2(at.x, at.y + 2),
                                              ImVec2(at.x + side - 4, at.y + side - 2),
                                              ChartColour(slot));
    ImGui::Dummy(ImVec2(side, side));
    ImGui::SameLine();
    char line[48];
    snprintf(line, sizeof line, "%-13s%8.1f", productNames[slot + PR_LUMBER], values[slot][point]);
    ImGui::TextUnformatted(line);
  }
  ImGui::EndTooltip();
  ImGui::PopStyleColor();
}

// The lines of every shown product over the rectangle; the chart maximum grows with every
// product's history. Values run from -0.2 at the bottom to the maximum known before this
// frame plus 1 at the top. The point under the mouse is marked on each line and its values
// shown beside it.
static void ChartLines(Overlay& o, const Economy& economy, const ImRect& box) {
  ImDrawList* draw = ImGui::GetWindowDrawList();
  uint8_t bg[4];
  OverlayStyleColour(OVCOL_CHART, false, o.m_sRGBFramebuffer != 0, bg);
  draw->AddRectFilled(box.Min, box.Max, IM_COL32(bg[0], bg[1], bg[2], bg[3]));
  const float lo = -0.2f, hi = o.m_chartMax + 1.0f;
  const float dx = box.GetWidth() / float(c_chartPoints - 1);
  const float dy = box.GetHeight() / (hi - lo);
  const int hovered = ChartHoveredPoint(box, dx);
  draw->PushClipRect(box.Min, box.Max, true);
  const float zeroY = box.Max.y + lo * dy;
  draw->AddLine(ImVec2(box.Min.x, zeroY), ImVec2(box.Max.x, zeroY), IM_COL32(255, 255, 255, 48));
  if (hovered >= 0) {
    const float x = box.Min.x + float(hovered) * dx;
    draw->AddLine(ImVec2(x, box.Min.y), ImVec2(x, box.Max.y), IM_COL32(255, 255, 255, 64));
  }
  float values[c_overlayChartProducts][c_chartPoints];
  for (int slot = 0; slot < c_overlayChartProducts; slot++) {
    const float largest =
        economy.GetHistory(c_chartPoints, 1 << o.m_chart.zoom, values[slot], slot + PR_LUMBER);
    if (largest > o.m_chartMax) o.m_chartMax = largest;
    if (!o.m_chart.shown[slot]) continue;
    ImVec2 points[c_chartPoints];
    for (int i = 0; i < c_chartPoints; i++) {
      points[i] = ImVec2(box.Min.x + float(i) * dx, box.Max.y - (values[slot][i] - lo) * dy);
    }
    draw->AddPolyline(points, c_chartPoints, ChartColour(slot), 0, 1.5f);
    if (hovered >= 0) {
      draw->AddCircleFilled(points[hovered], 3.5f, IM_COL32_BLACK);
      draw->AddCircle(points[hovered], 3.5f, ChartColour(slot));
    }
  }
  draw->PopClipRect();
  if (hovered >= 0) ChartTooltip(o, values, hovered);
}

// A legend box per product in its colour, and the zoom choice in the cell after them.
static void ChartLegend(Overlay& o) {
  const OverlayMetrics m = OverlayMetricsOf(o);
  static const float sixths[6] = {1 / 6.0f, 1 / 6.0f, 1 / 6.0f, 1 / 6.0f, 1 / 6.0f, 1 / 6.0f};
  OverlayRow row;
  OverlayRowBegin(row, 20 * m.s, 6, sixths);
  const float box = ImGui::GetFrameHeight();
  for (int slot = 0; slot < c_overlayChartProducts; slot++) {
    const ImRect cell = OverlayRowCell(row);
    ImGui::SetCursorScreenPos(ImVec2(cell.Min.x, cell.Min.y + (cell.GetHeight() - box) * 0.5f));
    bool shown = o.m_chart.shown[slot] != 0;
    ImGui::PushStyleColor(ImGuiCol_CheckMark, ChartColour(slot));
    ImGui::PushStyleColor(ImGuiCol_Border, ChartColour(slot));
    ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 1.0f);
    if (ImGui::Checkbox(productNames[slot + PR_LUMBER], &shown)) {
      o.m_chart.shown[slot] = shown ? 1 : 0;
    }
    ImGui::PopStyleVar();
    ImGui::PopStyleColor(2);
  }
  OverlayRowCell(row);
  const ImRect cell = OverlayRowCell(row);
  ImGui::SetCursorScreenPos(ImVec2(cell.Min.x, cell.Min.y + (cell.GetHeight() - box) * 0.5f));
  ImGui::SetNextItemWidth(cell.GetWidth());
  int zoom = o.m_chart.zoom;
  if (ImGui::Combo("##zoom", &zoom, c_chartZoomNames, c_chartZooms)) o.m_chart.zoom = zoom;
  OverlayRowEnd(row);
}

void Overlay::DrawEconomyWindow() {
  if (m_hidden || !m_showStats) return;
  const OverlayMetrics m = OverlayMetricsOf(*this);
  if (m_chart.zoom < 0 || m_chart.zoom >= c_chartZooms) m_chart.zoom = 4;
  if (m_chart.firstTime) {
    ImGui::SetNextWindowCollapsed(true);
    m_chart.firstTime = 0;
  }
  const float height = float(int(336 * m.s));
  const ImGuiWindowFlags flags = ImGuiWindowFlags_NoScrollbar |
                                 ImGuiWindowFlags_NoScrollWithMouse |
                                 ImGuiWindowFlags_NoSavedSettings;
  if (OverlayPanelBegin(*this, "Economy", "economy", float(int(722 * m.s)), float(int(8 * m.s)),
                        float(int(672 * m.s)), height, OVERLAY_SIZE_ONCE, GUIFONT_SANS,
                        GUIFONT_MONO, flags)) {
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const ImRect box(at, ImVec2(at.x + ImGui::GetContentRegionAvail().x,
                                at.y + height - m.h - 60 * m.s));
    const SolarSystem* ss = m_content.solarsystem;
    if (ss) ChartLines(*this, ss->m_economy, box);
    ImGui::Dummy(box.GetSize());
    ChartLegend(*this);
  }
  OverlayPanelEnd();
}
