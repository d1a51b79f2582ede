// The information panels: frame time, the selected train, station and depot with the
// buttons that edit routes and order trains, tile information and messages. They read the
// shown World through const views and change nothing in it: a button writes one command
// line for the Vis to post, a train to show, the route stop being chosen and the confirm flag.
// A selection outside its table (left from another game or globe) counts as none.
#include <cstdio>
#include <cstring>

#include "engine/frametimes.h"
#include "engine/log.h"
#include "sim/sim.h"
#include "sim/wld.h"
#include "vis/overlay.h"
#include "vis/overlay_layout.h"

static const ImU32 c_hoverYellow = IM_COL32(255, 255, 80, 255);

// The frame times in the bottom right corner: a plain box, no title bar, not movable.
static void FrameTimeWindow(Overlay& o, float W, float H) {
  const OverlayMetrics m = OverlayMetricsOf(o);
  const float w = float(int(c_overlayFrameBoxWidth * m.s));
  const float h = float(int(c_overlayFrameBoxHeight * m.s));
  const ImGuiWindowFlags fixed = c_overlayPanelFlags | ImGuiWindowFlags_NoMove |
                                 ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoTitleBar;
  const float margin = c_overlayMargin * m.s;
  if (OverlayPanelBegin(o, "FPS", "fps", float(int(W - w - margin)), float(int(H - h - margin)), w,
                        h, OVERLAY_SIZE_ALWAYS, GUIFONT_MONO, GUIFONT_MONO, fixed)) {
    OverlayTextRow(ImGui::GetContentRegionAvail().y, FrameTimeStats(), OVERLAY_ALIGN_CENTRE);
  }
  OverlayPanelEnd();
}

static void StationPanel(Overlay& o, const World& w) {
  const OverlayMetrics m = OverlayMetricsOf(o);
  const Stations& stations = w.m_stations;
  const int32_t st = OverlaySelection(o.m_content.selectedStation, stations.m_cnt);
  const char* name = "<station>";
  const char* lines[STATIONS_INFO_LINES];
  int32_t count = 0;
  if (st >= 0) count = stations.GetInfoLines(st, &name, lines);
  if (count > STATIONS_INFO_LINES) count = STATIONS_INFO_LINES;
  o.m_hoveredLine = -1;

  const float q = count > 0 ? float(int(14 * count * m.s + float(int((count + 1) * m.g)))) : 0;
  if (OverlayPanelBegin(o, name, "stationpanel", float(int(256 * m.s)), float(int(8 * m.s)),
                        float(int(240 * m.s)), float(int(q + m.h)), OVERLAY_SIZE_ALWAYS,
                        GUIFONT_SANS, GUIFONT_MONO) &&
      count > 0) {
    static const float ratios[2] = {0.7f, 0.3f};
    for (int32_t i = 0; i < count; i++) {
      ImGui::PushID(i);
      OverlayRow row;
      OverlayRowBegin(row, 14 * m.s, 2, ratios);
      ImRect left = OverlayRowCell(row);
      const ImRect right = OverlayRowCell(row);
      if (lines[i][0] == '-') {
        // "- produces Coal: 12": the product part left, its amount right. The product part
        // may reach over the amount's cell as far as the amount leaves room.
        char head[96];
        snprintf(head, sizeof head, "%s", lines[i]);
        const char* colon = strchr(lines[i], ':');
        const char* tail = colon ? colon + 1 : "";
        if (colon && size_t(colon - lines[i] + 1) < sizeof head) head[colon - lines[i] + 1] = 0;
        left.Max.x = right.Max.x - ImGui::CalcTextSize(tail).x - row.spacing;
        const bool hovered =
            ImGui::IsWindowHovered() && ImGui::IsMouseHoveringRect(left.Min, left.Max);
        if (hovered) o.m_hoveredLine = i;
        OverlayCellLabel(left, head, OVERLAY_ALIGN_LEFT,
                         hovered ? c_hoverYellow : IM_COL32_WHITE);
        OverlayCellLabel(right, tail, OVERLAY_ALIGN_RIGHT);
      } else {
        OverlayCellLabel(left, lines[i], OVERLAY_ALIGN_LEFT);
        if (OverlayCellButton(right, "SHOW")) {
          o.m_showName.Assign(lines[i]);
          o.m_confirm = 1;
        }
      }
      OverlayRowEnd(row);
      ImGui::PopID();
    }
  }
  OverlayPanelEnd();
}

static void DepotPanel(Overlay& o, const World& w) {
  const OverlayMetrics m = OverlayMetricsOf(o);
  const Depots& depots = w.m_depots;
  const int32_t d = OverlaySelection(o.m_content.selectedDepot, depots.m_cnt);
  const char* name = "<depot>";
  const char* lines[DEPOTS_LIST_TRAINS];
  int32_t count = 0;
  if (d >= 0) depots.ListTrains(d, &name, lines, &count);
  if (count > DEPOTS_LIST_TRAINS) count = DEPOTS_LIST_TRAINS;

  // The player's size stays until the panel shows another depot or another number of lines.
  const bool reshaped = o.m_depotPanelShape[0] != d || o.m_depotPanelShape[1] != count;
  o.m_depotPanelShape[0] = d;
  o.m_depotPanelShape[1] = count;
  const float r =
      count > 0 ? float(int(14 * m.s * (count + 1) + float(int((count + 2) * m.g)))) : 0;
  if (OverlayPanelBegin(o, name, "depotpanel", float(int(504 * m.s)), float(int(8 * m.s)),
                        float(int(210 * m.s)), float(int(r + m.h)),
                        reshaped ? OVERLAY_SIZE_ALWAYS : OVERLAY_SIZE_ONCE, GUIFONT_SANS,
                        GUIFONT_MONO) &&
      count > 0) {
    static const float ratios[2] = {0.65f, 0.35f};
    OverlayRow row;
    OverlayRowBegin(row, 14 * m.s, 2, ratios);
    for (int32_t i = 0; i < count; i++) {
      OverlayCellLabel(OverlayRowCell(row), lines[i], OVERLAY_ALIGN_LEFT);
      const ImRect right = OverlayRowCell(row);
      ImGui::PushID(i);
      if (lines[i][0] == '-') {
        OverlayCellLabel(right, "-", OVERLAY_ALIGN_LEFT);
      } else if (OverlayCellButton(right, "SHOW")) {
        o.m_showName.Assign(lines[i]);
        o.m_confirm = 1;
      }
      ImGui::PopID();
    }
    OverlayRowCell(row);
    if (OverlayCellButton(OverlayRowCell(row), "NEW TRAIN")) {
      SimCmdBuyTrain(o.m_command, name);
      o.m_confirm = 1;
    }
    OverlayRowEnd(row);
  }
  OverlayPanelEnd();
}

// One line per tile attribute, its name and an 'x' when the tile has it.
static void TileInfoWindow(Overlay& o, const World& w, int32_t tile, float W) {
  const OverlayMetrics m = OverlayMetricsOf(o);
  const float width = float(int(184 * m.s));
  if (OverlayPanelBegin(o, "Tile info", "tileinfo", float(int(W - width - 8 * m.s)),
                        float(int(8 * m.s)), width, float(int(324 * m.s)), OVERLAY_SIZE_ONCE,
                        GUIFONT_MONO, GUIFONT_MONO)) {
    const uint64_t attrib = w.TileAttrib(tile);
    for (int b = 0; b < TA_NUMBITS; b++) {
      char attribName[32], line[64];
      Globe::FormatAttrib(1ull << b, attribName, sizeof attribName);
      snprintf(line, sizeof line, "%-24s[%c]", attribName, (attrib >> b) & 1 ? 'x' : ' ');
      OverlayTextRow(10 * m.s, line, OVERLAY_ALIGN_LEFT);
    }
  }
  OverlayPanelEnd();
}

// The messages ring, oldest first. The window is as tall as its nine rows need (236 s points
// would cut off the two newest lines).
static void MessagesWindow(Overlay& o, float H) {
  const OverlayMetrics m = OverlayMetricsOf(o);
  const int rows = c_overlayMessageLines;
  const float h = float(int(20 * m.s * rows + float(int((rows + 1) * m.g)) + m.h));
  if (OverlayPanelBegin(o, "messages", "messages", float(int(8 * m.s)), float(int(H - h - 8 * m.s)),
                        float(int(512 * m.s)), h, OVERLAY_SIZE_ONCE, GUIFONT_SANS,
                        GUIFONT_SANS)) {
    FixedString lines[c_overlayMessageLines];
    OverlayMessagesCopy(lines);
    for (const FixedString& line : lines) OverlayTextRow(20 * m.s, line.text, OVERLAY_ALIGN_LEFT);
  }
  OverlayPanelEnd();
}

void Overlay::DrawPanels() {
  SetStyle(false);
  const float W = float(m_frameWidth), H = float(m_frameHeight);
  if (GetDebugFlag(OVERLAY_DEBUG_FPS)) FrameTimeWindow(*this, W, H);
  if (m_hidden) {
    m_hoveredLine = -1;  // no station panel, so no product's flows to draw
    SelectFont(GUIFONT_SANS);
    return;
  }
  // Without content no game is shown (a frame outside the game): nothing to show, nothing
  // wrong. Content without its world is a fault of the caller.
  if (!m_hasContent || !ASSERT(m_content.world, "m_content->m_wld")) {
    SelectFont(GUIFONT_SANS);
    return;
  }
  const World& w = *m_content.world;

  OverlayTrainPanel(*this, w);
  SetStyle(false);
  StationPanel(*this, w);
  DepotPanel(*this, w);
  const int32_t tile = OverlaySelection(m_content.selectedTile, w.m_globe.m_sz);
  if (GetDebugFlag(OVERLAY_DEBUG_TILEINFO) && tile >= 0) TileInfoWindow(*this, w, tile, W);
  if (GetDebugFlag(OVERLAY_DEBUG_MESSAGES)) MessagesWindow(*this, H);
  SelectFont(GUIFONT_SANS);
}
