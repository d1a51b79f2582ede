// Fixtures for the planet tests: a world's planet components wired together as the World
// wires them, grids taken from the generated planet dumps, topology files written from them
// with chosen heights, and saved records kept in memory.
#pragma once
#include <sys/mman.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/files.h"
#include "engine/noise.h"
#include "planet/buildings.h"
#include "planet/cities.h"
#include "planet/globe.h"
#include "planet/items.h"
#include "planet/minerals.h"
#include "planet/rocks.h"
#include "planet/tileframes.h"
#include "planet/trees.h"
#include "planet_world.h"
#include "tests/support/temp_dir.h"

using TestWorld = PlanetWorld;

inline std::unique_ptr<TestWorld> TestWorldMake() { return std::make_unique<TestWorld>(); }

// A tile grid as a generated dump describes it: corners counter-clockwise from outside and
// neighbours in the dump's order.
struct DumpGrid {
  std::vector<Vec3> verts;
  std::vector<std::array<int, 6>> corners;  // -1 in a pentagon's sixth
  std::vector<std::array<int, 6>> nbrs;
  std::vector<int> nbrCount;
  int Size() const { return (int)corners.size(); }
  Vec3 Centre(int t) const {
    Vec3 c{0, 0, 0};
    int n = t < 12 ? 5 : 6;
    for (int k = 0; k < n; k++) c += verts[corners[t][k]];
    return Normalize(c);
  }
};

// A file name in this test program's own temporary folder, removed when the program ends.
inline std::string TempPath(const std::string& name) { return TempDirShared() / name; }

inline std::string DataPath(const std::string& rel) { return std::string(QM_TEST_DATA_DIR) + "/" + rel; }

inline DumpGrid DumpGridLoad(int planet) {
  DumpGrid g;
  std::string path = DataPath("planets/planet" + std::to_string(planet) + ".dump");
  FILE* f = fopen(path.c_str(), "rb");
  if (!f) return g;
  int nt = 0, nv = 0, ne = 0, id;
  if (fscanf(f, "sphere numtiles=%d numvertices=%d numedges=%d ", &nt, &nv, &ne) != 3) {
    fclose(f);
    return g;
  }
  g.verts.resize(nv);
  for (auto& v : g.verts) {
    if (fscanf(f, "vert id=%d x=%f y=%f z=%f ", &id, &v.x, &v.y, &v.z) != 4) break;
  }
  g.corners.assign(nt, {-1, -1, -1, -1, -1, -1});
  g.nbrs.assign(nt, {-1, -1, -1, -1, -1, -1});
  g.nbrCount.assign(nt, 0);
  for (int t = 0; t < nt; t++) {
    auto& c = g.corners[t];
    if (t < 12) {
      if (fscanf(f, "pentagon id=%d v0=%d v1=%d v2=%d v3=%d v4=%d ", &id, &c[0], &c[1], &c[2],
                 &c[3], &c[4]) != 6) break;
    } else if (fscanf(f, "hexagon id=%d v0=%d v1=%d v2=%d v3=%d v4=%d v5=%d ", &id, &c[0], &c[1],
                      &c[2], &c[3], &c[4], &c[5]) != 7) {
      break;
    }
  }
  for (int e = 0; e < ne; e++) {
    int t0, t1, v0, v1;
    if (fscanf(f, "edge id=%d t0=%d t1=%d v0=%d v1=%d ", &id, &t0, &t1, &v0, &v1) != 5) break;
    g.nbrs[t0][g.nbrCount[t0]++] = t1;
    g.nbrs[t1][g.nbrCount[t1]++] = t0;
  }
  fclose(f);
  return g;
}

// Writes a topology file of the grid, each tile raised to heights[t] steps (terrain from the
// height unless `terrain` overrides it), as the builder lays its records out.
inline std::string TopologyWrite(const DumpGrid& g, const std::vector<int>& heights,
                                 const std::string& name,
                                 const std::vector<int>& terrain = {}) {
  std::string path = TempPath(name + ".top");
  FILE* f = fopen(path.c_str(), "wb");
  fprintf(f, "planet sz=%d hexw=%f\n", g.Size(), 0.05);
  for (int t = 0; t < g.Size(); t++) {
    TileNode n{};
    n.nr = t;
    n.pos = g.Centre(t) * (1.0f + HEIGHT_STEP * (float)heights[t]);
    n.height = (int8_t)heights[t];
    n.terrain = terrain.empty() ? (heights[t] < 1 ? TERRAIN_WATER : TERRAIN_LAND) : terrain[t];
    n.cardinality = (int8_t)(t < 12 ? 5 : 6);
    for (int k = 0; k < 6; k++) n.neighbours[k] = g.nbrs[t][k];
    fwrite(&n, sizeof n, 1, f);
  }
  fclose(f);
  return path;
}

// The tile tops of the grid as a surface model's vertex records: each face a fan from its
// first corner, pentagons first, as generated worlds are written.
inline std::vector<uint8_t> TileTopVertices(const DumpGrid& g, const std::vector<int>& heights) {
  std::vector<uint8_t> out;
  for (int t = 0; t < g.Size(); t++) {
    int n = t < 12 ? 5 : 6;
    float r = 1.0f + HEIGHT_STEP * (float)heights[t];
    for (int k = 1; k + 1 < n; k++) {
      for (int c : {0, k, k + 1}) {
        uint8_t rec[16] = {};
        Vec3 p = g.verts[g.corners[t][c]] * r;
        memcpy(rec, &p, 12);
        out.insert(out.end(), rec, rec + 16);
      }
    }
  }
  return out;
}

// Loads the grid with the given heights into the world and sets its tile frames; false when
// either step fails.
inline bool WorldLoad(TestWorld& w, const DumpGrid& g, const std::vector<int>& heights,
                      const std::string& name, const std::vector<int>& terrain = {}) {
  if (w.globe.LoadTopology(TopologyWrite(g, heights, name, terrain).c_str()) != g.Size()) {
    return false;
  }
  std::vector<uint8_t> verts = TileTopVertices(g, heights);
  std::vector<Matrix44> frames(g.Size());
  if (TileFramesCompute(w.globe, verts.data(), (int64_t)verts.size() / 48, frames.data()) != 1) {
    return false;
  }
  w.globe.SetTileTransforms(frames.data());
  return true;
}

// A saved record in memory: written through the same file calls the game uses.
struct MemFile {
  int fd = memfd_create("record", 0);
  ~MemFile() { close(fd); }
  FileHandle Handle() const { return FileHandle{fd}; }
  void Rewind() { lseek(fd, 0, SEEK_SET); }
  std::vector<uint8_t> Bytes() {
    off_t end = lseek(fd, 0, SEEK_END);
    std::vector<uint8_t> b((size_t)end);
    if (pread(fd, b.data(), b.size(), 0) != (ssize_t)b.size()) b.clear();
    return b;
  }
  // Replaces the content with bytes and rewinds.
  void Set(const std::vector<uint8_t>& b) {
    if (ftruncate(fd, 0) != 0) return;
    if (pwrite(fd, b.data(), b.size(), 0) != (ssize_t)b.size()) return;
    Rewind();
  }
};

// The record as `serialize` writes it.
template <class F>
std::vector<uint8_t> RecordBytes(F serialize) {
  MemFile m;
  serialize(m.Handle());
  return m.Bytes();
}

// Heights that follow a smooth field over the sphere: land where the field is positive.
inline std::vector<int> HeightsFrom(const DumpGrid& g, const std::function<int(Vec3)>& f) {
  std::vector<int> h(g.Size());
  for (int t = 0; t < g.Size(); t++) h[t] = f(g.Centre(t));
  return h;
}

// Seas and several landmasses with heights about -4..6.
inline std::vector<int> RollingHeights(const DumpGrid& g) {
  return HeightsFrom(g, [](Vec3 c) {
    return (int)floorf(4.0f * (sinf(3.0f * c.x + 1.0f) * cosf(2.0f * c.z) + 0.5f * sinf(5.0f * c.y)));
  });
}

// A world on the planet2 grid (642 tiles) with rolling heights, its frames set.
inline std::unique_ptr<TestWorld> RollingWorldMake(const std::string& name) {
  static const DumpGrid grid = DumpGridLoad(2);
  auto w = TestWorldMake();
  if (!WorldLoad(*w, grid, RollingHeights(grid), name)) return nullptr;
  return w;
}

// The tiles of the world for which pred holds.
template <class P>
std::vector<int> TilesWhere(const Globe& g, P pred) {
  std::vector<int> out;
  for (int t = 0; t < g.m_sz; t++) {
    if (pred(g.m_nodes[t])) out.push_back(t);
  }
  return out;
}

// Reads bytes as the record of one component of world w (pick returns its Serialize result
// for a file); returns the world and the bytes the read reported.
template <class Pick>
std::pair<std::unique_ptr<TestWorld>, size_t> RecordRead(std::unique_ptr<TestWorld> w,
                                                         const std::vector<uint8_t>& bytes,
                                                         Pick pick) {
  MemFile m;
  m.Set(bytes);
  size_t got = pick(*w, m.Handle());
  return {std::move(w), got};
}

// The record's bytes with one change made.
inline std::vector<uint8_t> BytesEdit(std::vector<uint8_t> b,
                                      const std::function<void(std::vector<uint8_t>&)>& f) {
  f(b);
  return b;
}

// ---------------------------------------------------------------------------------------------
// Worlds made the way the game makes them: a grid through the planet-mesh builder, its
// topology loaded by the Globe and its frames taken from the surface model.

#include "planet/extrude.h"
#include "planet/terraform.h"
#include "tools/gen_planets.h"

inline PlanetDump ShippedDump(int d) {
  PlanetDump dump;
  FILE* f = fopen(DataPath("planets/planet" + std::to_string(d) + ".dump").c_str(), "rb");
  if (!f) return dump;
  std::string text;
  char buf[65536];
  for (size_t n; (n = fread(buf, 1, sizeof buf, f)) > 0;) text.append(buf, n);
  fclose(f);
  const char* reason = nullptr;
  if (!PlanetDumpParse(text.data(), text.size(), &dump, &reason)) dump = PlanetDump();
  return dump;
}

inline PlanetDump GridDump(int m) {
  PlanetDump dump;
  PlanetGridBuild(m, &dump);
  return dump;
}

// Builds the world with the settings of `use` (the builder keeps settings between calls, so
// all six are passed every time) and loads it into w. False when any step fails.
inline bool BuiltWorldLoad(TestWorld& w, const PlanetDump& dump, const TerraformWorld& use,
                           const std::string& name, ExtrudeResult* built = nullptr) {
  TerraformJob job;
  if (!TerraformJobMake(TempDirShared().c_str(), TempDirShared().c_str(), use, &job)) return false;
  ExtrudeSettingsApply(job.settings);
  ExtrudeResult local;
  ExtrudeResult& r = built ? *built : local;
  if (!ExtrudeBuild(dump, &r)) return false;
  std::string path = TempPath(name + ".top");
  FILE* f = fopen(path.c_str(), "wb");
  fwrite(r.top.data(), 1, r.top.size(), f);
  fclose(f);
  if (w.globe.LoadTopology(path.c_str()) != dump.numtiles) return false;
  std::vector<Matrix44> frames(dump.numtiles);
  if (TileFramesCompute(w.globe, r.geo.data(), r.triangles, frames.data()) != 1) return false;
  w.globe.SetTileTransforms(frames.data());
  return true;
}

// FNV-1a over every tile's six neighbour slots: pins the sorted order that saved games and
// the tutorial's slot numbers rely on.
inline uint64_t NeighbourChecksum(const Globe& g) {
  uint64_t h = 1469598103934665603ull;
  for (int t = 0; t < g.m_sz; t++) {
    for (int k = 0; k < 6; k++) {
      uint32_t v = (uint32_t)g.m_nodes[t].neighbours[k];
      for (int b = 0; b < 4; b++) h = (h ^ ((v >> (8 * b)) & 0xff)) * 1099511628211ull;
    }
  }
  return h;
}
