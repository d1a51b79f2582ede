// A Rails on a real tile grid: the planet components of the planet tests' fixture, loaded
// from a generated dump, with the rails built on them as the World builds them. Trains are
// stood on pieces through the rails' occupancy link, and events are collected.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "sim/rails.h"
#include "tests/planet/planet_fixture.h"

struct RailsWorld {
  std::unique_ptr<TestWorld> w = TestWorldMake();
  std::unique_ptr<Rails> rails;
  std::vector<RailTrainPlace> trains;
  std::vector<std::string> events;

  // planet: the dump number; heights: per tile (empty: every tile at height 1).
  explicit RailsWorld(int planet = 2, std::vector<int> heights = {}) {
    DumpGrid g = DumpGridLoad(planet);
    if (heights.empty()) heights.assign(g.Size(), 1);
    std::string name = "rails" + std::to_string(planet);
    bool loaded = WorldLoad(*w, g, heights, name);
    EXPECT_TRUE(loaded);
    rails = std::make_unique<Rails>(&w->parts);
    rails->m_links.sendEvent = [](void* o, const char* text) {
      ((RailsWorld*)o)->events.push_back(text);
    };
    rails->m_links.eventOwner = this;
    rails->m_links.trainPlaces = [](void* o, RailTrainPlace* out, int max) {
      auto& t = ((RailsWorld*)o)->trains;
      int n = 0;
      for (; n < (int)t.size() && n < max; n++) out[n] = t[n];
      return n;
    };
    rails->m_links.trainsOwner = this;
  }

  Globe& globe() { return w->globe; }
  Rails& r() { return *rails; }
  uint64_t Attrib(int tile) { return w->globe.m_nodes[tile].attrib; }
  int Card(int tile) { return w->globe.m_nodes[tile].cardinality; }
  int Nb(int tile, int e) { return w->globe.m_nodes[tile].neighbours[e]; }
  // The tile straight ahead of md coming from fr (on a hexagon the opposite neighbour).
  int Ahead(int fr, int md) { return w->globe.GetRotatedNeighbour(md, fr, 3); }
  // A straight run of n tiles starting with the step a -> b.
  std::vector<int> Line(int a, int b, int n) {
    std::vector<int> t{a, b};
    while ((int)t.size() < n) t.push_back(Ahead(t[t.size() - 2], t.back()));
    return t;
  }
  // Lays (t[k-1], t[k], t[k+1]) for every inner tile; both directions when twoWay.
  std::vector<int> LayLine(const std::vector<int>& t, bool twoWay) {
    std::vector<int> laid;
    for (size_t k = 1; k + 1 < t.size(); k++) {
      laid.push_back(r().AddPiece(t[k - 1], t[k], t[k + 1]));
      if (twoWay) laid.push_back(r().AddPiece(t[k + 1], t[k], t[k - 1]));
    }
    return laid;
  }
  // Fills the table with two-way pairs, tile by tile, until it holds `count` pieces (even).
  void Fill(int count) {
    for (int md = 12; md < w->globe.m_sz && r().m_cnt < count; md++) {
      for (int i = 0; i < 6; i++) {
        for (int j = i + 1; j < 6 && r().m_cnt < count; j++) {
          r().AddPiece(Nb(md, i), md, Nb(md, j));
          r().AddPiece(Nb(md, j), md, Nb(md, i));
        }
      }
    }
  }
  // Three straight pieces crossing on md: a junction.
  void Star(int md) {
    for (int e = 0; e < 3; e++) r().AddPiece(Nb(md, e), md, Nb(md, e + 3));
  }
  // The tiles within `rings` steps of centre.
  std::vector<int> Region(int centre, int rings) {
    std::set<int> region{centre};
    for (int ring = 0; ring < rings; ring++) {
      std::set<int> next = region;
      for (int t : region)
        for (int e = 0; e < Card(t); e++) next.insert(Nb(t, e));
      region = next;
    }
    return std::vector<int>(region.begin(), region.end());
  }
  // A hexagon far from every pentagon, with all its neighbours hexagons too.
  int Hexagon(int from = 12) {
    for (int t = from; t < w->globe.m_sz; t++) {
      bool ok = Card(t) == 6;
      for (int e = 0; e < 6 && ok; e++) {
        int n = Nb(t, e);
        ok = Card(n) == 6;
        for (int f = 0; f < 6 && ok; f++) ok = Card(Nb(n, f)) == 6;
      }
      if (ok) return t;
    }
    return -1;
  }
};
