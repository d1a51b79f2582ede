// A solar system with a rocket: the generated planet4 grid as the planet and, placed and sized
// as the game places its moon, a second planet4 grid as the moon. On each world a one-way loop
// of track carries a launch line as world generation lays it (tunnel entrance, tower piece
// with its through twin, tunnel exit) with the spaceport on the tower tile; the planet's loop
// also has a depot and a bakery. The rocket stands on the planet's tower. The planning
// service runs without its thread and serves the queued requests after every tick.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "sim/rocketships.h"
#include "sim/trains_pathing.h"
#include "sim_fixture.h"

// The loop, in driving order: the top row t[0..6] carries the launch line (entrance t[2],
// tower t[3], exit t[4]), then one cap tile, the bottom row b[6..0] and the other cap.
struct LaunchLoop {
  std::vector<int32_t> tiles;  // 16 tiles in driving order; tiles[0..6] is the top row
  int32_t fr = -1, md = -1, to = -1;  // entrance, tower and exit tiles
  int32_t tower = -1, through = -1, entrance = -1;  // pieces
  int32_t spaceport = -1;
};

// Tile types along the loop: a straight piece (3) or a turn (delta of exit from entry edge).
inline std::vector<int32_t> LaunchLoopTiles(const Globe& g, int32_t start, int32_t first,
                                            int32_t turn) {
  static const bool straight[16] = {false, true,  true,  true,  true,  true,  false, false,
                                    false, true,  true,  true,  true,  true,  false, false};
  std::vector<int32_t> t{start, first};
  while (t.size() < 18) {
    size_t i = t.size() - 1;
    int32_t n = g.GetRotatedNeighbour(t[i], t[i - 1], straight[(i - 1) % 16] ? 3 : turn);
    if (n < 0) return {};
    t.push_back(n);
  }
  // Closed: tile 16 is the start again and the loop leaves it as it began.
  if (t[16] != t[0] || t[17] != t[1]) return {};
  t.erase(t.begin());  // t[0] is now the first top-row tile
  t.resize(16);
  return t;
}

inline bool LaunchLoopFits(const Globe& g, const std::vector<int32_t>& loop) {
  if (loop.size() != 16) return false;
  auto land = [&](int32_t t) {
    return g.IsTile(t) && g.m_nodes[t].cardinality == 6 && g.m_nodes[t].height >= 1;
  };
  for (size_t i = 0; i < loop.size(); i++) {
    for (size_t j = i + 1; j < loop.size(); j++) {
      if (loop[i] == loop[j]) return false;
    }
    if (!land(loop[i])) return false;
    for (int e = 0; e < 6; e++) {
      if (!land(g.m_nodes[loop[i]].neighbours[e])) return false;
    }
  }
  return true;
}

// The fitting loop whose tower tile lies nearest the equator (the orbit is flown round +Y).
inline std::vector<int32_t> LaunchLoopFind(const Globe& g) {
  std::vector<int32_t> best;
  float bestY = 1e9f;
  for (int32_t s = 12; s < g.m_sz; s++) {
    if (g.m_nodes[s].cardinality != 6) continue;
    for (int e = 0; e < 6; e++) {
      for (int32_t turn : {2, 4}) {
        std::vector<int32_t> loop = LaunchLoopTiles(g, s, g.m_nodes[s].neighbours[e], turn);
        if (!LaunchLoopFits(g, loop)) continue;
        float y = fabsf(g.GetTilePos(loop[3]).y);
        if (y < bestY) {
          bestY = y;
          best = loop;
        }
      }
    }
  }
  return best;
}

// Lays the loop with the launch line on world w and puts the spaceport on the tower tile.
inline LaunchLoop LaunchLoopLay(World& w) {
  LaunchLoop L;
  Globe& g = w.m_globe;
  Rails& rails = w.m_rails;
  L.tiles = LaunchLoopFind(g);
  if (L.tiles.empty()) return L;
  const std::vector<int32_t>& t = L.tiles;
  L.fr = t[2];
  L.md = t[3];
  L.to = t[4];
  g.AlignTile(t[1], L.fr, L.md);
  g.AlignTile(t[5], L.to, L.md);
  g.AlignTile(L.fr, L.md, L.to);
  g.m_nodes[L.fr].attrib |= TA_TUNNELIN;
  g.m_nodes[L.md].attrib |= TA_LAUNCHTOWER;
  g.m_nodes[L.to].attrib |= TA_TUNNELEX;
  for (size_t i = 0; i < 16; i++) {
    int32_t p = rails.AddPiece(t[(i + 15) % 16], t[i], t[(i + 1) % 16]);
    if (t[i] == L.fr) L.entrance = p;
    if (t[i] == L.md) {
      L.tower = p;
      rails.m_attrib[p] = (rails.m_attrib[p] & ~(RA_FENCED | RA_BRIDGE)) | RA_TOWER;
      L.through = rails.AddPiece(L.fr, L.md, L.to);
      if (L.through >= 0) {
        rails.m_attrib[L.through] =
            (rails.m_attrib[L.through] & ~(RA_FENCED | RA_BRIDGE)) | RA_ONEWAY | RA_TOWERTWIN;
      }
    }
    if (t[i] == L.to && p >= 0) rails.m_attrib[p] |= RA_SIGNAL;
  }
  rails.ComputeEndFrames(L.tower);
  L.spaceport = w.m_stations.AddSpaceport(L.fr, L.md, L.to);
  return L;
}

// A station of `kind` in the next slot on a tile that already carries the loop's track.
inline int32_t StationPut(World& w, int32_t kind, int32_t tile) {
  Stations& st = w.m_stations;
  int32_t nr = st.m_cnt++;
  st.m_attrib[nr] = 1u << kind;
  st.m_source[nr] = kindSources[kind];
  st.m_output[nr] = kindOutputs[kind];
  st.m_loc[nr] = tile;
  st.m_numconnections[nr] = 0;
  for (int32_t& stock : st.m_inventory[nr]) stock = 0;
  st.m_name[nr].Format("%s-%02d", stationKindNames[kind], nr);
  w.m_globe.m_nodes[tile].attrib |= TA_STATION;
  return nr;
}

struct RocketsFixture : testing::Test {
  static constexpr float kDt = 1.0f / 240.0f;
  Packet out;
  std::unique_ptr<SolarSystem> ss;
  World* planet = nullptr;
  World* moon = nullptr;
  Rocketships* rs = nullptr;
  LaunchLoop home, away;  // the planet's and the moon's
  int32_t depot = -1, bakery = -1;
  std::vector<std::string> events;  // every event posted since the fixture was built

  void SetUp() override {
    PathingStop();
    PathingStart(false);
    trainsRand = [] { return 0; };
    RocketshipsRngReset();
    events.clear();
    ss.reset();  // the old worlds go first: their end frees the noise tables the new ones build
    ss = std::make_unique<SolarSystem>("Sol", true);
    planet = ss->m_wlds[WORLD_PLANET];
    moon = ss->m_wlds[WORLD_MOON];
    rs = &ss->m_rocketships;
    ASSERT_TRUE(WorldBuildGlobe(*planet, 4, 5));
    WorldBuildCover(*planet, 3);
    ASSERT_TRUE(WorldBuildMoon(*moon, 4));
    SimSetEventQueue(&out, ss.get());
    home = LaunchLoopLay(*planet);
    away = LaunchLoopLay(*moon);
    ASSERT_GE(home.spaceport, 0);
    ASSERT_GE(away.spaceport, 0);
    ASSERT_GE(home.through, 0);
    // The depot on the bottom row, the bakery further along it, away from the spaceport.
    depot = planet->m_depots.Add(home.tiles[12]);
    ASSERT_EQ(depot, 0);
    bakery = StationPut(*planet, SK_BAKERY, home.tiles[9]);
    planet->m_stations.m_inventory[bakery][PR_FOOD] = 60;
    ASSERT_EQ(rs->AddRocket(WORLD_PLANET, home.md, WORLD_MOON, -1), 0);
  }
  void TearDown() override {
    PathingStop();
    trainsRand = rand;
  }

  // Commands through the dispatcher in one frame of one tick.
  void Command(const std::vector<std::string>& commands) {
    for (const std::string& e : SimFrame(ss.get(), &out, commands, 1)) events.push_back(e);
    PathingServeNow();
  }
  // A new train from the depot with the route bakery, spaceport, started.
  int32_t TrainToSpaceport() {
    int32_t before = planet->m_trains.m_cnt;
    Command({"buytrain globe=0 depotname=Depot00"});
    if (planet->m_trains.m_cnt != before + 1) return -1;
    const std::string nr = std::to_string(before);
    Command({"setroute globe=0 train=" + nr + " routeslot=0 station=" + std::to_string(home.spaceport),
             "setroute globe=0 train=" + nr + " routeslot=1 station=" + std::to_string(bakery),
             "trainorder globe=0 trainname=" + std::string(planet->m_trains.m_name[before].text) +
                 " depart=1"});
    return before;
  }
  // One tick as the game runs it; the events it posted are kept.
  void Tick() {
    ss->Update(1, kDt);
    PathingServeNow();
    for (const std::string& e : PacketMessages(out)) events.push_back(e);
    out.Reset();
  }
  template <class F>
  bool TickUntil(F cond, int max) {
    for (int i = 0; i < max; i++) {
      if (cond()) return true;
      Tick();
    }
    return cond();
  }
  int32_t Count(const std::string& event) const {
    int32_t n = 0;
    for (const std::string& e : events) n += e == event;
    return n;
  }
};
