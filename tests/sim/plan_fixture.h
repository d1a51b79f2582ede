// Track copies for the search and planning tests: hand-made ones whose tiles need not
// neighbour each other (the search only follows the tile triples), and random networks laid
// on a generated tile grid, with a breadth-first search as the independent measure.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <deque>
#include <memory>
#include <random>
#include <set>
#include <vector>

#include "sim/astar.h"
#include "tests/planet/planet_fixture.h"

// A track copy built piece by piece. By default every tile sits at its own point of a line and
// the tile width is huge, so the heuristic is 1 off the goal tile and 0 on it.
struct PlanTrackBuild {
  std::vector<Vec3> centres;
  std::unique_ptr<PlanTrack> track = std::make_unique<PlanTrack>();

  explicit PlanTrackBuild(int tiles, float hexw = 1e6f) {
    for (int i = 0; i < tiles; i++) centres.push_back(Vec3{(float)i, 0.0f, 0.0f});
    Bind(hexw);
  }
  PlanTrackBuild(std::vector<Vec3> c, float hexw) : centres(std::move(c)) { Bind(hexw); }
  void Bind(float hexw) {
    track->m_sz = (int32_t)centres.size();
    track->m_hexw = hexw;
    track->centres = centres.data();
  }
  int Add(int fr, int md, int to) {
    int s = track->m_cnt++;
    track->fr[s] = fr;
    track->md[s] = md;
    track->to[s] = to;
    track->live[s] = 1;
    track->mdattrib[s] = 0;
    return s;
  }
  void Free(int s) {
    track->live[s] = 0;
    track->fr[s] = track->md[s] = track->to[s] = -1;
  }
  // A chain of n pieces over tiles first, first+1, ...: piece k is (first+k, first+k+1,
  // first+k+2). Returns the first piece.
  int Chain(int first, int n) {
    int p0 = track->m_cnt;
    for (int k = 0; k < n; k++) Add(first + k, first + k + 1, first + k + 2);
    return p0;
  }
  const PlanTrack& operator*() const { return *track; }
};

// Successors straight from the definition, without the search's index.
inline std::vector<int> PlanSuccessorsScan(const PlanTrack& t, int n) {
  std::vector<int> out;
  for (int s = 0; s < t.m_cnt; s++) {
    if (t.live[s] && t.fr[s] == t.md[n] && t.md[s] == t.to[n]) out.push_back(s);
  }
  return out;
}

// Steps from `start` to the nearest piece on the goal tile; -1 when none is reachable.
inline int PlanDistanceBfs(const PlanTrack& t, int start, int goaltile) {
  std::vector<int> dist(t.m_cnt, -1);
  std::deque<int> queue{start};
  dist[start] = 0;
  while (!queue.empty()) {
    int n = queue.front();
    queue.pop_front();
    if (t.md[n] == goaltile) return dist[n];
    for (int s : PlanSuccessorsScan(t, n)) {
      if (dist[s] < 0) {
        dist[s] = dist[n] + 1;
        queue.push_back(s);
      }
    }
  }
  return -1;
}

// Checks that path[0..len) drives from start, piece to next piece, up to a piece that is
// followed by one on the goal tile, and touches the goal tile nowhere before.
inline ::testing::AssertionResult PlanPathIsChain(const PlanTrack& t, int start, int goaltile,
                                                  const int* path, int len) {
  if (len == 0) {
    if (t.md[start] == goaltile) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "empty path but the start is off the goal tile";
  }
  if (path[0] != start) return ::testing::AssertionFailure() << "path starts at " << path[0];
  for (int k = 0; k < len; k++) {
    if (path[k] < 0 || path[k] >= t.m_cnt || !t.live[path[k]])
      return ::testing::AssertionFailure() << "piece " << path[k] << " at " << k << " not in use";
    if (t.md[path[k]] == goaltile)
      return ::testing::AssertionFailure() << "piece " << k << " already on the goal tile";
    std::vector<int> next = PlanSuccessorsScan(t, path[k]);
    bool linked = false;
    for (int s : next) {
      linked |= k + 1 < len ? s == path[k + 1] : t.md[s] == goaltile;
    }
    if (!linked) return ::testing::AssertionFailure() << "no link after piece " << k;
  }
  return ::testing::AssertionSuccess();
}

// A generated tile grid as the search sees it: unit-sphere centres, neighbours, and the
// tile width as the builder defines it (mean distance between opposite hexagon corners).
struct PlanGrid {
  DumpGrid grid;
  std::vector<Vec3> centres;
  float hexw = 0.0f;

  explicit PlanGrid(int planet) : grid(DumpGridLoad(planet)) {
    double sum = 0;
    int count = 0;
    for (int t = 0; t < grid.Size(); t++) {
      centres.push_back(grid.Centre(t));
      if (t < 12) continue;
      for (int k = 0; k < 3; k++) {
        sum += (grid.verts[grid.corners[t][k]] - grid.verts[grid.corners[t][k + 3]]).Length();
        count++;
      }
    }
    hexw = count ? (float)(sum / count) : 0.0f;
  }
  int Neighbour(int t, uint32_t k) const { return grid.nbrs[t][k % (uint32_t)grid.nbrCount[t]]; }
  int Cardinality(int t) const { return grid.nbrCount[t]; }

  // A random network of `pieces` pieces: random walks that lay each piece one way, most of
  // them both ways, and free a few slots afterwards. No piece is laid twice.
  void RandomNetwork(PlanTrackBuild& b, int pieces, uint32_t seed) const {
    std::mt19937 rng(seed);
    std::set<std::array<int, 3>> laid;
    auto lay = [&](int fr, int md, int to) {
      if (b.track->m_cnt < pieces && laid.insert({fr, md, to}).second) b.Add(fr, md, to);
    };
    while (b.track->m_cnt < pieces) {
      // Most walks branch off the end of a piece already laid, so the network hangs
      // together with junctions; some start afresh and stay apart.
      int prev = (int)(rng() % grid.Size());
      int cur = Neighbour(prev, rng());
      if (b.track->m_cnt > 0 && rng() % 10 < 8) {
        int s = (int)(rng() % b.track->m_cnt);
        prev = b.track->md[s];
        cur = b.track->to[s];
      }
      int steps = 5 + (int)(rng() % 60);
      for (int i = 0; i < steps && b.track->m_cnt < pieces; i++) {
        int next = Neighbour(cur, rng());
        if (next == prev) continue;
        lay(prev, cur, next);
        if (rng() % 10 < 7) lay(next, cur, prev);
        prev = cur;
        cur = next;
      }
    }
    for (int k = 0; k < pieces / 50; k++) b.Free((int)(rng() % b.track->m_cnt));
  }
};
