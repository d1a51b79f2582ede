// Trading between trains and stations. At each stop a train first unloads (the station
// learns, from the train's visit times, which stops of the route take its product and how
// long the train takes to reach them) and then loads the station's product for those stops,
// at most 200 units per connection. A demolished station keeps its slot but trades nothing:
// trains still stop on its tile.
#include <cstdio>
#include <initializer_list>

#include "engine/log.h"
#include "sim/stations.h"
#include "sim/wld.h"

static constexpr int32_t c_loadLimit = 200;  // units per connection and stop

static bool TrainNumberValid(const World& w, int32_t train) {
  return train >= 0 && train < w.m_trains.m_cnt;
}

// The amount floats half a tile above the station for a second; code 1 loading, 2 unloading.
void Stations::BubbleAdd(int32_t nr, int code, int32_t amount) {
  const Globe& g = world->m_globe;
  const int32_t tile = m_loc[nr];
  const Vec3 pos = g.GetTilePos(tile) + g.m_trfs[tile].GetZAxis() * (g.m_hexw * 0.5f);
  FixedString text;
  text.Format("%c%d", code, amount);
  world->m_textbubbles.Add(text, pos, 1.0f);
}

int32_t Stations::LoadTrain(int32_t nr, int32_t train) {
  if (!IsLive(nr) || !TrainNumberValid(*world, train)) return 0;
  m_attrib[nr] |= SA_SERVED;
  const int32_t p = GetOutputProduct(nr);
  int32_t total = 0;
  for (int32_t i = 0; i < m_numconnections[nr]; i++) {
    const StationConnection& c = m_connections[nr][i];
    if (c.train != train || c.station == nr || !AcceptsProduct(c.station, p)) continue;
    int32_t& stock = m_inventory[nr][p];
    const int32_t n = stock < c_loadLimit ? stock : c_loadLimit;
    if (n <= 0) continue;
    const int32_t k = world->m_trains.Embark(train, nr, c.station, n);
    stock -= k;
    total += k;
  }
  if (total >= 1) BubbleAdd(nr, 1, total);
  return total;
}

// Connections towards every stop the train has visited whose station takes this station's
// product; the travel time is refreshed at every visit. -1 when the list is full and a new
// record is needed.
int32_t Stations::ConnectionsLearn(int32_t nr, int32_t train) {
  const Trains& trains = world->m_trains;
  for (int32_t k = 0; k < trains.m_routelen[train] && k < MAXROUTELEN; k++) {
    const TrainRouteSlot& slot = trains.m_routes[train][k];
    const int32_t s = slot.station;
    const double visited = trains.m_routelastvisit[train][k];
    if (slot.type != 1 || s == nr || !IsStation(s) || visited <= 0.0) continue;
    if (!(m_output[nr] & m_source[s])) continue;
    int32_t conn = 0;
    while (conn < m_numconnections[nr] &&
           (m_connections[nr][conn].train != train || m_connections[nr][conn].station != s)) {
      conn++;
    }
    if (conn == m_numconnections[nr]) {
      if (conn >= MAXCONNECTIONS) return -1;
      m_connections[nr][conn] = {train, s, 0.0f};
      m_numconnections[nr]++;
    }
    m_connections[nr][conn].traveltime = (float)(world->m_age - visited);
    ASSERT(m_connections[nr][conn].traveltime > 0.0f, "m_connections[nr][conn].traveltime > 0.0f");
  }
  return 0;
}

int32_t Stations::UnloadTrain(int32_t nr, int32_t train) {
  if (!IsLive(nr) || !TrainNumberValid(*world, train)) return 0;
  if (ConnectionsLearn(nr, train) < 0) return -1;
  Trains& trains = world->m_trains;
  int32_t total = 0, deliveries = 0;
  for (int32_t k = 0; k < trains.m_routelen[train] && k < MAXROUTELEN; k++) {
    const int32_t s = trains.m_routes[train][k].station;
    // An empty slot (station -1) carries nothing that could be handed over.
    if (s == nr || s < 0) continue;
    const int32_t u = trains.Disembark(train, s, nr);
    total += u;
    if (u > 0) deliveries++;
  }
  if (total >= 1) BubbleAdd(nr, 2, total);
  return deliveries;
}

bool Stations::IsTrainAt(int32_t train, int32_t station) const {
  if (!IsStation(station) || !TrainNumberValid(*world, train)) return false;
  const Rails& rails = world->m_rails;
  const Trains& trains = world->m_trains;
  for (int32_t piece : {trains.m_src[train], trains.m_dst[train]}) {
    if (rails.IsPiece(piece) && rails.m_mdtile[piece] == m_loc[station]) return true;
  }
  return false;
}
