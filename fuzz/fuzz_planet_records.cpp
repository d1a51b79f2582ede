// The saved-game readers of the planet components on arbitrary bytes. The first byte picks
// the record (globe, items, buildings, trees, rocks, minerals, cities); the per-tile records
// are read against a loaded 642-tile globe. A refused record must read nothing outside its
// arrays; an accepted one is used (counted, cleared, rebuilt) and written back.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/noise.h"
#include "fuzz_quiet.h"
#include "planet/buildings.h"
#include "planet/cities.h"
#include "planet/globe.h"
#include "planet/items.h"
#include "planet/minerals.h"
#include "planet/rocks.h"
#include "planet/trees.h"
#include "tests/planet/planet_world.h"

namespace {
using FuzzWorld = PlanetWorld;

// 642 six-sided records, each joined to the next six tiles: a grid the loader accepts and
// enough for every per-tile record.
void GridMake(Globe& g) {
  const int sz = 642;
  std::string top = "planet sz=642 hexw=0.050000\n";
  for (int t = 0; t < sz; t++) {
    TileNode n{};
    n.nr = t;
    n.pos = {(float)(t % 31) * 0.1f, (float)(t / 31) * 0.1f, 1.0f};
    n.terrain = t % 5 ? TERRAIN_LAND : TERRAIN_WATER;
    n.height = (int8_t)(t % 4);
    n.cardinality = 6;
    for (int k = 0; k < 6; k++) n.neighbours[k] = (t + 1 + k) % sz;
    top.append((const char*)&n, sizeof n);
  }
  int fd = memfd_create("grid", 0);
  if (write(fd, top.data(), top.size()) == (ssize_t)top.size()) {
    char path[64];
    snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
    g.LoadTopology(path);
    std::vector<Matrix44> frames(g.m_sz);
    for (auto& f : frames) f.MakeIdentity();
    g.SetTileTransforms(frames.data());
  }
  close(fd);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static FuzzWorld* tiles = [] {
    FuzzQuiet();
    FuzzWorld* w = new FuzzWorld("fuzz");
    GridMake(w->globe);
    return w;
  }();
  static FuzzWorld* blank = new FuzzWorld();
  if (size < 1 || tiles->globe.m_sz != 642) return 0;
  int in = memfd_create("record", 0), out = memfd_create("copy", 0);
  if (size > 1 && write(in, data + 1, size - 1) != (ssize_t)(size - 1)) size = 1;
  lseek(in, 0, SEEK_SET);
  FileHandle file{in}, copy{out};
  FuzzWorld& w = *tiles;
  switch (data[0] % 7) {
    case 0:
      if (blank->globe.Serialize(file, false)) {
        blank->globe.GetOppositeNeighbour(0, blank->globe.m_nodes[0].neighbours[0]);
        blank->globe.Serialize(copy, true);
      }
      break;
    case 1:
      if (w.items.Serialize(file, false)) {
        w.items.Update(0.1f);
        w.items.CountEarlierOnTile(w.items.m_cnt > 0 ? w.items.m_cnt - 1 : 0);
        w.items.Serialize(copy, true);
      }
      break;
    case 2:
      if (w.buildings.Serialize(file, false) && w.buildings.TilesWithin(w.globe.m_sz)) {
        w.buildings.RemoveAtTile(0);
        w.buildings.Serialize(copy, true);
      }
      break;
    case 3:
      if (w.trees.Serialize(file, false)) {
        for (int t = 0; t < w.globe.m_sz; t++) w.trees.ClearTile(t);
        w.trees.Serialize(copy, true);
      }
      break;
    case 4:
      if (w.rocks.Serialize(file, false)) {
        w.rocks.UpdateTransforms();
        w.rocks.ClearTile(1);
        w.rocks.Serialize(copy, true);
      }
      break;
    case 5:
      if (w.minerals.Serialize(file, false)) {
        for (int k = 0; k < NUMMINERALS; k++) w.minerals.RemoveDeposit(2, k);
        w.minerals.Serialize(copy, true);
      }
      break;
    case 6:
      if (w.cities.Serialize(file, false)) {
        w.cities.RemoveAt(w.cities.m_cnt > 0 ? w.cities.m_loc[0] : 0);
        w.cities.Serialize(copy, true);
      }
      break;
  }
  close(in);
  close(out);
  return 0;
}
