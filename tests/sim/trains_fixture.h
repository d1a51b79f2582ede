// Trains on a generated planet4 world: the solar system of the simulation tests, track laid
// through the dispatcher's commands, stops given tiles through the stations link, and the
// planning service without its thread: a tick serves the requests queued in it, so a test
// decides when a request is searched for and its result published.
#pragma once
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "sim/trains.h"
#include "sim_fixture.h"

struct TrainsFixture : testing::Test {
  Packet out;
  std::unique_ptr<SolarSystem> ss = SolarSystemPlanet4(&out);
  World& w = *ss->m_wlds[WORLD_PLANET];
  Trains& tr = w.m_trains;
  Rails& rails = w.m_rails;
  std::map<int32_t, int32_t> stationTiles;  // station number -> tile
  bool serve = true;             // each tick serves the queued requests
  std::vector<int32_t> searched;  // the trains searched for, in order
  int32_t served = 0;

  void SetUp() override {
    PathingStop();
    PathingStart(false);
    PathingSetSearchHook([](void* o, const PlanBuffer* plan) {
      ((TrainsFixture*)o)->searched.push_back(plan->nr);
    }, this);
    trainsRand = [] { return 0; };
    // Stops are tiles of this fixture's own, without the World's stations behind them.
    tr.m_links = TrainsLinks{};
    tr.m_links.owner = this;
    tr.m_links.stationTile = [](void* o, int32_t s) {
      auto& m = ((TrainsFixture*)o)->stationTiles;
      auto it = m.find(s);
      return it == m.end() ? -1 : it->second;
    };
  }
  void TearDown() override {
    PathingSetSearchHook(nullptr, nullptr);
    PathingStop();
    trainsRand = rand;
  }

  const TileNode& Node(int32_t t) const { return w.m_globe.m_nodes[t]; }
  int32_t Nb(int32_t t, int e) const { return Node(t).neighbours[e]; }
  int32_t Ahead(int32_t fr, int32_t md) const { return w.m_globe.GetRotatedNeighbour(md, fr, 3); }
  // A hexagon on land whose neighbours out to two rings are hexagons on land.
  int32_t OpenTile(int32_t from = 12) const {
    auto ok = [&](int32_t t) { return Node(t).cardinality == 6 && Node(t).height >= 1; };
    for (int32_t t = from; t < w.m_globe.m_sz; t++) {
      bool good = ok(t);
      for (int e = 0; e < 6 && good; e++) {
        good = ok(Nb(t, e));
        for (int f = 0; f < 6 && good; f++) good = ok(Nb(Nb(t, e), f));
      }
      if (good) return t;
    }
    return -1;
  }
  // Lays one piece through the mailbox; its number, or -1.
  int32_t Lay(int32_t fr, int32_t md, int32_t to) {
    SimFrame(ss.get(), &out,
             {"addrails globe=0 fr=" + std::to_string(fr) + " md=" + std::to_string(md) +
              " to=" + std::to_string(to)},
             0);
    return rails.Find(fr, md, to);
  }
  // The ring of six tiles around c, one way round, as pieces r[i] on ring tile i.
  std::vector<int32_t> LayRing(int32_t c, std::vector<int32_t>* ring) {
    ring->clear();
    for (int e = 0; e < 6; e++) ring->push_back(Nb(c, e));
    std::vector<int32_t> pieces;
    for (int i = 0; i < 6; i++) {
      pieces.push_back(Lay((*ring)[(i + 5) % 6], (*ring)[i], (*ring)[(i + 1) % 6]));
    }
    return pieces;
  }
  // A straight run of tiles starting with the step a -> b; n tiles.
  std::vector<int32_t> Line(int32_t a, int32_t b, int n) const {
    std::vector<int32_t> t{a, b};
    while ((int)t.size() < n) t.push_back(Ahead(t[t.size() - 2], t.back()));
    return t;
  }
  std::vector<int32_t> LayLine(const std::vector<int32_t>& t) {
    std::vector<int32_t> laid;
    for (size_t k = 1; k + 1 < t.size(); k++) laid.push_back(Lay(t[k - 1], t[k], t[k + 1]));
    return laid;
  }
  // A train standing on piece src heading into dst, as the depots will release one.
  int32_t Place(int32_t src, int32_t dst) {
    int32_t nr = tr.AddTrain(rails.m_mdtile[src]);
    if (nr < 0) return -1;
    tr.m_src[nr] = src;
    tr.m_dst[nr] = dst;
    return nr;
  }
  void Route(int32_t nr, const std::vector<int32_t>& tiles) {
    tr.m_routelen[nr] = (int32_t)tiles.size();
    for (size_t i = 0; i < tiles.size(); i++) {
      int32_t station = (int32_t)stationTiles.size();
      stationTiles[station] = tiles[i];
      tr.m_routes[nr][i] = {1, (int16_t)station};
    }
  }
  // Runs ticks of 1/240 s as the World does, trains then rails, each followed by the
  // service's work.
  void Tick(int n = 1) {
    for (int i = 0; i < n; i++) {
      w.Update(1, 1.0f / 240.0f);
      if (serve) served += PathingServeNow();
    }
  }
  // Ticks until cond holds, at most max ticks; whether it held.
  template <class F>
  bool TickUntil(F cond, int max) {
    for (int i = 0; i < max; i++) {
      if (cond()) return true;
      Tick();
    }
    return cond();
  }
};
