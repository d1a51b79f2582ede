// The train panel: the selected train's state, its route with a button per stop to remove it
// or choose its station anew, a button to add a stop and one to send a parked train off. A
// route stop is chosen by pressing "SET" or "ADD" and then clicking a station on the globe;
// pressing either again while a stop waits cancels the choice. Its title bar turns red while
// the train is in trouble (idle, or its last plan found no way).
#include "engine/log.h"
#include "sim/sim.h"
#include "sim/wld.h"
#include "vis/overlay.h"
#include "vis/overlay_layout.h"

static const float c_stopRatios[3] = {0.09f, 0.76f, 0.15f};

// "SET" and "ADD" choose stop `slot`, or cancel a choice already waiting.
static void TrainPanelChooseStop(Overlay& o, int32_t slot) {
  o.m_confirm = 1;
  o.m_routeSlot = o.m_routeSlot == -1 ? slot : -1;
}

static void TrainPanelStopRow(Overlay& o, const char* train, int32_t i, const char* stop,
                              float height) {
  ImGui::PushID(i);
  OverlayRow row;
  OverlayRowBegin(row, height, 3, c_stopRatios);
  const ImRect remove = OverlayRowCell(row), text = OverlayRowCell(row);
  if (o.m_routeSlot == i) {
    OverlayCellLabel(text, "CLICK ON STATION", OVERLAY_ALIGN_LEFT);
  } else {
    if (OverlayCellButton(remove, "X")) {
      SimCmdRouteRemove(o.m_command, train, i);
      o.m_confirm = 1;
    }
    OverlayCellLabel(text, stop, OVERLAY_ALIGN_LEFT);
  }
  if (OverlayCellButton(OverlayRowCell(row), "SET")) TrainPanelChooseStop(o, i);
  OverlayRowEnd(row);
  ImGui::PopID();
}

// Rows below the stops: "ADD" for a new last stop (while the route has room) and "DEPART"
// for a parked train with somewhere to go.
static void TrainPanelOrderRows(Overlay& o, const char* train, int32_t stops, bool parked,
                                float height, float s) {
  OverlayRow row;
  OverlayRowBegin(row, height, 3, c_stopRatios);
  OverlayRowCell(row);
  const ImRect text = OverlayRowCell(row), add = OverlayRowCell(row);
  OverlayCellLabel(text, o.m_routeSlot == stops ? "CLICK ON STATION" : "..", OVERLAY_ALIGN_LEFT);
  if (stops < MAXROUTELEN && OverlayCellButton(add, "ADD")) TrainPanelChooseStop(o, stops);
  OverlayRowEnd(row);

  const float third = float(int(ImGui::GetContentRegionAvail().x - 12 * s) / 3);
  OverlayRowBeginFixed(row, height, 3, third);
  OverlayRowCell(row);
  const ImRect depart = OverlayRowCell(row);
  if (parked && stops >= 2 && OverlayCellButton(depart, "DEPART")) {
    SimCmdTrainDepart(o.m_command, train);
    o.m_confirm = 1;
  }
  OverlayRowEnd(row);
}

void OverlayTrainPanel(Overlay& o, const World& w) {
  const OverlayMetrics m = OverlayMetricsOf(o);
  const Trains& trains = w.m_trains;
  const int32_t t = OverlaySelection(o.m_content.selectedTrain, trains.m_cnt);
  const char* name = "<train>";
  const char* info[4];
  const char* stops[MAXROUTELEN];
  int32_t n = 0, r = 0;
  bool alert = false, parked = false;
  if (t >= 0) {
    trains.GetInfoLines(t, &name, info, &n);
    r = trains.GetRouteLines(t, stops);
    if (r > MAXROUTELEN) r = MAXROUTELEN;
    alert = (trains.m_attrib[t] & TA_PLANFAILED) || trains.m_stage[t] == TS_IDLE;
    parked = (trains.m_attrib[t] & TA_PARKED) != 0;
  }

  o.SetStyle(alert);
  const float p =
      n > 0 ? float(int(14 * m.s * (n + 3 + r) + float(int((n + 4 + r) * m.g)))) : 0;
  const float rowHeight = 14 * m.s;
  if (OverlayPanelBegin(o, name, "trainpanel", float(int(8 * m.s)), float(int(8 * m.s)),
                        float(int(240 * m.s)), float(int(p + m.h)), OVERLAY_SIZE_ALWAYS,
                        GUIFONT_SANS, GUIFONT_MONO) &&
      n > 0) {
    for (int32_t i = 0; i < n; i++) OverlayTextRow(rowHeight, info[i], OVERLAY_ALIGN_LEFT);

    static const float routeRatios[2] = {0.85f, 0.15f};
    OverlayRow row;
    OverlayRowBegin(row, rowHeight, 2, routeRatios);
    OverlayCellLabel(OverlayRowCell(row), "route:", OVERLAY_ALIGN_LEFT);
    const ImRect clear = OverlayRowCell(row);
    if (r < 1) {
      OverlayCellLabel(clear, "-", OVERLAY_ALIGN_LEFT);
    } else if (OverlayCellButton(clear, "CLR")) {
      SimCmdRouteClear(o.m_command, name);
      o.m_confirm = 1;
    }
    OverlayRowEnd(row);

    for (int32_t i = 0; i < r; i++) TrainPanelStopRow(o, name, i, stops[i], rowHeight);
    TrainPanelOrderRows(o, name, r, parked, rowHeight, m.s);
  }
  OverlayPanelEnd();
}
