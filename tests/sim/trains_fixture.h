// Trains on a generated planet4 world: the solar system of the simulation tests, track laid
// through the dispatcher's commands, stops given tiles through the stations link, and a
// planner that serves on the test's own thread with the planning service's contract, so a
// test decides when a request is served and when its result is published.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "sim/trains.h"
#include "sim_fixture.h"

// Breadth-first over the pieces from `start`: the path runs from start up to, not including,
// the first piece on the goal tile; the cost is its length (0 when start lies on the goal);
// -1 when the goal cannot be reached or the path does not fit.
inline int32_t TestPlanSearch(const Rails& r, int32_t start, int32_t goal, int32_t* path,
                              int32_t* len) {
  *len = 0;
  if (!r.IsPiece(start) || goal < 0) return -1;
  if (r.m_mdtile[start] == goal) return 0;
  std::vector<int32_t> parent(MAXRAILS, -2);
  std::vector<int32_t> queue{start};
  parent[start] = -1;
  for (size_t at = 0; at < queue.size(); at++) {
    int32_t cur = queue[at], succ[c_railLinkLimit];
    int32_t n = r.GetSuccessors(cur, succ, c_railLinkLimit);
    for (int32_t k = 0; k < n; k++) {
      int32_t s = succ[k];
      if (parent[s] != -2) continue;
      parent[s] = cur;
      if (r.m_mdtile[s] != goal) {
        queue.push_back(s);
        continue;
      }
      std::vector<int32_t> back;
      for (int32_t p = cur; p >= 0; p = parent[p]) back.push_back(p);
      if ((int)back.size() > MAXPATHLEN) return -1;
      std::reverse(back.begin(), back.end());
      std::copy(back.begin(), back.end(), path);
      *len = (int32_t)back.size();
      return *len;
    }
  }
  return -1;
}

// The planner the trains reach through `trainsPlanner`. Serving picks the first waiting train
// whose cool-off has run out (counting down the cool-offs it passes) and, unless held,
// publishes the result at once.
struct TestPlanner {
  static inline bool paused = false;  // nothing is submitted: requests stay pending
  static inline bool held = false;    // a submitted request is not published until Publish
  static inline int32_t searches = 0;
  static inline std::vector<int32_t> submitted;

  static void Publish(Trains* t) {
    int32_t nr = t->m_plan.nr;
    const World& w = *t->world;
    (void)w;
    t->m_plan.cost = TestPlanSearch(t->world->m_rails, t->m_dst[nr], t->m_pathgoal[nr].tile,
                                    t->m_plan.path, &t->m_plan.len);
    searches++;
    t->m_plan.ready.store(1, std::memory_order_release);
  }
  static int32_t Submit(Trains* t, float dt) {
    if (paused || t->m_requestInFlight) return -1;
    for (int32_t i = 0; i < t->m_cnt; i++) {
      if (!t->m_pathRequested[i] || t->m_pathFormulated[i]) continue;
      if (t->m_coolOffPeriod[i] > 0.0f) {
        t->m_coolOffPeriod[i] -= dt;
        continue;
      }
      t->m_plan.nr = i;
      t->m_requestInFlight = 1;
      submitted.push_back(i);
      if (!held) Publish(t);
      return i;
    }
    return -1;
  }
  static void Install() {
    paused = held = false;
    searches = 0;
    submitted.clear();
    trainsPlanner.submit = Submit;
    trainsPlanner.cancel = nullptr;
  }
};

struct TrainsFixture : testing::Test {
  Packet out;
  std::unique_ptr<SolarSystem> ss = SolarSystemPlanet4(&out);
  World& w = *ss->m_wlds[WORLD_PLANET];
  Trains& tr = w.m_trains;
  Rails& rails = w.m_rails;
  std::map<int32_t, int32_t> stationTiles;  // station number -> tile

  void SetUp() override {
    TestPlanner::Install();
    trainsRand = [] { return 0; };
    tr.m_links.owner = this;
    tr.m_links.stationTile = [](void* o, int32_t s) {
      auto& m = ((TrainsFixture*)o)->stationTiles;
      auto it = m.find(s);
      return it == m.end() ? -1 : it->second;
    };
  }
  void TearDown() override {
    trainsPlanner = TrainsPlanner{};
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
  // Runs ticks of 1/240 s as the World does, trains then rails.
  void Tick(int n = 1) { w.Update(n, 1.0f / 240.0f); }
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
