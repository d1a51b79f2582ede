// A solar system on the generated planet4 world with a hand-placed table of stations: slots
// filled as the adds fill them, without looking for tiles, so a test states only the stock
// and the flags it cares about. Events land in `out` and are read back as text.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "sim/stations.h"
#include "sim_fixture.h"

struct StationsTest : testing::Test {
  Packet out;
  std::unique_ptr<SolarSystem> ss = SolarSystemPlanet4(&out);
  World& w = *ss->m_wlds[WORLD_PLANET];
  Stations& st = w.m_stations;

  // A station of `kind` in the next slot on tile `tile` (default: its slot number).
  int32_t Put(int32_t kind, bool served = true, int32_t tile = -1) {
    int32_t nr = st.m_cnt++;
    st.m_attrib[nr] = (1u << kind) | (served ? SA_SERVED : 0u);
    st.m_source[nr] = kindSources[kind];
    st.m_output[nr] = kindOutputs[kind];
    st.m_loc[nr] = tile >= 0 ? tile : nr;
    st.m_name[nr].Format("%s-%02d", stationKindNames[kind], nr);
    return nr;
  }
  // A train standing on two pieces of real track somewhere on land, its route empty; -1 when
  // no place was found.
  int32_t TrainAdd(int32_t from = 12) {
    const Globe& g = w.m_globe;
    for (int32_t t = from; t < g.m_sz; t++) {
      if (g.m_nodes[t].cardinality != 6 || g.m_nodes[t].height < 1) continue;
      const int32_t fr = g.m_nodes[t].neighbours[0], to = g.GetRotatedNeighbour(t, fr, 3);
      if (g.m_nodes[to].cardinality != 6 || w.m_rails.AddPiece(fr, t, to) < 0) continue;
      w.m_rails.AddPiece(t, to, g.GetOppositeNeighbour(t, to));
      return w.m_trains.AddTrain(t);
    }
    return -1;
  }
  // One production round now, whatever the step counter says.
  void Round() {
    st.m_ticks = 0;
    st.Update();
  }
  // The events posted since the last call.
  std::vector<std::string> Events() {
    std::vector<std::string> m = PacketMessages(out);
    out.Reset();
    return m;
  }
};
