// Route editing and the cargo a train carries between the stops of its route. Units are
// booked per pair of route slots; a unit's product is the output of the station in its
// source slot, so every edit keeps each booking with the stops it was made between.
#include <cstdio>
#include <cstring>

#include "engine/log.h"
#include "sim/trains.h"
#include "sim/wld.h"

// Callers outside the trains (commands, the tutorial) may hold any number.
static bool TrainNumberCheck(const Trains& t, int32_t nr, const char* what) {
  if (nr >= 0 && nr < t.m_cnt) return true;
  LOGE("%s: no train %d of %d.", what, nr, t.m_cnt);
  return false;
}

// A train whose stage belongs to a rocket flight keeps it whatever its route does: the ship
// carries it and only those stages bring it back onto the track.
static bool TrainAboardRocket(const Trains& t, int32_t nr) {
  return t.m_stage[nr] == TS_ONROCKET || t.m_stage[nr] == TS_ROLLOFF;
}

void Trains::SetRouteSlot(int32_t nr, int32_t routeslot, int32_t station) {
  if (!TrainNumberCheck(*this, nr, "Set route slot")) return;
  if (!ASSERT(routeslot >= 0 && routeslot < MAXROUTELEN, "routeslot < MAXROUTELEN")) return;
  Stations& stations = world->m_stations;
  if (!stations.IsStation(station)) {
    LOGE("Set route slot: no station %d of %d.", station, stations.m_cnt);
    return;
  }
  TrainRouteSlot& slot = m_routes[nr][routeslot];
  // Only a real stop loses its connections: an empty slot (a gap, station -1) has none.
  if (routeslot < m_routelen[nr] && slot.type == 1 && stations.IsStation(slot.station)) {
    stations.RemoveConnectionsTo(slot.station);
    stations.m_numconnections[slot.station] = 0;
  }
  slot = {1, (int16_t)station};
  if (m_routelen[nr] <= routeslot && m_routelen[nr] < MAXROUTELEN) m_routelen[nr] = routeslot + 1;
}

// The last stop moves into the freed slot with its bookings: its row, its column and its own
// diagonal entry; what was booked to or from the removed stop is dropped, and the vacated
// last slot holds nothing.
static void CargoRemoveSlot(int32_t (*cargo)[MAXROUTELEN], int32_t idx, int32_t last) {
  int32_t old[MAXROUTELEN][MAXROUTELEN];
  memcpy(old, cargo, sizeof old);
  for (int32_t j = 0; j < MAXROUTELEN; j++) {
    cargo[idx][j] = cargo[j][idx] = 0;
    cargo[last][j] = cargo[j][last] = 0;
  }
  if (idx == last) return;
  for (int32_t j = 0; j < MAXROUTELEN; j++) {
    if (j == idx || j == last) continue;
    cargo[idx][j] = old[last][j];
    cargo[j][idx] = old[j][last];
  }
  cargo[idx][idx] = old[last][last];
}

void Trains::RemoveRouteSlot(int32_t nr, int32_t idx) {
  if (!TrainNumberCheck(*this, nr, "Remove route slot")) return;
  const int32_t last = m_routelen[nr] - 1;
  if (!ASSERT(idx >= 0 && idx <= last && last < MAXROUTELEN, "idx>=0 && idx<m_routelen[nr]")) {
    return;
  }
  if (idx != last) {
    m_routes[nr][idx] = m_routes[nr][last];
    m_routelastvisit[nr][idx] = m_routelastvisit[nr][last];
  }
  CargoRemoveSlot(m_cargo[nr], idx, last);
  m_routelen[nr] = last;
  if (TrainAboardRocket(*this, nr)) {
    if (m_routeidx[nr] >= m_routelen[nr]) m_routeidx[nr] = 0;
    return;
  }
  SetStage(nr, TS_IDLE);
}

void Trains::ClearRoute(int32_t nr) {
  if (!TrainNumberCheck(*this, nr, "Clear route")) return;
  m_routelen[nr] = 0;
  m_routeidx[nr] = 0;
  // A plan asked for the old route must not be driven: the train stops where it stands.
  PlanCancel(nr);
  if (!TrainAboardRocket(*this, nr)) SetStage(nr, TS_PLAN);
}

int32_t Trains::RouteSlotOf(int32_t nr, int32_t station) const {
  for (int32_t i = 0; i < m_routelen[nr] && i < MAXROUTELEN; i++) {
    if (m_routes[nr][i].station == station) return i;
  }
  return -1;
}

int32_t Trains::Embark(int32_t nr, int32_t a, int32_t b, int32_t amount) {
  if (!TrainNumberCheck(*this, nr, "Embark")) return 0;
  const int32_t ja = RouteSlotOf(nr, a), jb = RouteSlotOf(nr, b);
  // Only crystals carried home by rocket are booked from the spaceport to itself.
  if (a == b && m_stage[nr] != TS_ONROCKET) {
    LOGE("Cannot ship from a station %d to itself.", a);
    return 0;
  }
  if (ja < 0 || jb < 0) {
    LOGE("Invalid embarkment for train %d between stations %d and %d", nr, a, b);
    return 0;
  }
  m_cargo[nr][ja][jb] += amount;
  return amount;
}

int32_t Trains::Disembark(int32_t nr, int32_t a, int32_t b) {
  if (!TrainNumberCheck(*this, nr, "Disembark")) return 0;
  const int32_t ja = RouteSlotOf(nr, a), jb = RouteSlotOf(nr, b);
  if (ja < 0 || jb < 0) {
    LOGE("Invalid disembarkment for train %d from station %d to station %d", nr, a, b);
    return 0;
  }
  int32_t& c = m_cargo[nr][ja][jb];
  if (c == 0) return 0;
  Stations& stations = world->m_stations;
  const int32_t p = stations.GetOutputProduct(a);
  if (p < 0) return 0;
  const int32_t n = stations.AcceptCargo(b, p, c);
  c -= n;
  return n;
}

int32_t Trains::GetRouteLines(int32_t nr, const char* lines[MAXROUTELEN]) const {
  static char text[MAXROUTELEN][256];
  if (!TrainNumberCheck(*this, nr, "Route lines")) return 0;
  const int32_t len = m_routelen[nr];
  const Stations& stations = world->m_stations;
  for (int32_t i = 0; i < len && i < MAXROUTELEN; i++) {
    const TrainRouteSlot& slot = m_routes[nr][i];
    // A gap, or a stop whose station was demolished off the table's end, names no station;
    // it must not show what an earlier call left in the buffer.
    const bool named = slot.type == 1 && stations.IsStation(slot.station);
    snprintf(text[i], sizeof text[i], i == m_routeidx[nr] ? "%s <" : "%s",
             named ? stations.m_name[slot.station].text : "(no station)");
    lines[i] = text[i];
  }
  return len;
}
