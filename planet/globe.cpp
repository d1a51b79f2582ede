// The Globe's record, its topology loading (neighbour sort and edge costs), the tile frames,
// the saved record and the basic tile accessors.
#include "planet/globe.h"

#include <locale.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/files.h"
#include "engine/log.h"
#include "planet/buildings.h"
#include "planet/items.h"
#include "planet/record.h"

Globe::Globe(WorldParts* parts) : world(parts) {}

Globe::~Globe() {
  LOGI("Cleaned up globe with %d tiles.", m_sz);
  Clear();
}

void Globe::FreeContinents() {
  for (int c = 0; c < MAXCONTINENTS; c++) {
    delete[] m_continents[c];
    m_continents[c] = nullptr;
    m_contsizes[c] = 0;
  }
  m_numcontinents = 0;
}

void Globe::Clear() {
  FreeContinents();
  delete[] m_nodes;
  delete[] m_trfs;
  delete[] m_heights;
  m_nodes = nullptr;
  m_trfs = nullptr;
  m_heights = nullptr;
  m_sz = 0;
  m_hexw = 0.0f;
  m_raisecount++;
}

int32_t EdgeCostForStep(int32_t d) {
  static const int32_t costs[11] = {25, 20, 12, 6, 2, 2, 4, 8, 14, 22, 28};
  if (d < -5 || d > 5) return 1000;
  return costs[d + 5];
}

// ---------------------------------------------------------------------------------------------
// Topology file

// The header "planet sz=%d hexw=%f\n", read under the C numeric locale whatever the
// process's locale is. Returns the header's length including its line feed, or 0.
static size_t TopologyHeaderParse(const char* data, size_t size, int* sz, float* hexw) {
  if (size == 0) return 0;
  const char* lf = (const char*)memchr(data, '\n', size < 128 ? size : 128);
  if (!lf) return 0;
  char line[129];
  size_t len = (size_t)(lf - data);
  memcpy(line, data, len);
  line[len] = 0;
  static locale_t cLocale = newlocale(LC_NUMERIC_MASK, "C", (locale_t)0);
  locale_t old = uselocale(cLocale);
  int matched = sscanf(line, "planet sz=%d hexw=%f", sz, hexw);
  uselocale(old);
  return matched == 2 ? len + 1 : 0;
}

// A record the rest of the game can follow: its own number, 5 or 6 neighbours that are other
// tiles of the grid, -1 in a pentagon's sixth slot, a known terrain and attributes, and a
// centre on the grid. Returns the fault or null.
static const char* TileNodeFault(const TileNode& node, int32_t index, int32_t sz) {
  if (node.nr != index) return "its number differs from its place";
  if (node.cardinality != 5 && node.cardinality != 6) return "it has neither 5 nor 6 sides";
  for (int k = 0; k < node.cardinality; k++) {
    int32_t n = node.neighbours[k];
    if (n < 0 || n >= sz) return "a neighbour lies outside the grid";
    if (n == index) return "it neighbours itself";
  }
  if (node.cardinality == 5 && node.neighbours[5] != -1) return "a pentagon fills slot 5";
  if (node.terrain < TERRAIN_WATER || node.terrain > 3) return "its terrain is outside 1..3";
  if (node.attrib >> TA_NUMBITS) return "its attrib has unknown bits";
  if (!GlobePointWithin(node.pos, 0.0f)) return "its pos lies outside the globe";
  return nullptr;
}

// Tile t's neighbours, each named once and each naming t back (every edge is seen from both
// of its tiles); the records are sound (TileNodeFault). Returns the fault or null.
static const char* TileLinksFault(const TileNode* nodes, int32_t t) {
  const TileNode& n = nodes[t];
  for (int k = 0; k < n.cardinality; k++) {
    const TileNode& other = nodes[n.neighbours[k]];
    bool back = false;
    for (int j = 0; j < other.cardinality; j++) back = back || other.neighbours[j] == t;
    if (!back) return "a neighbour does not name it back";
    for (int j = 0; j < k; j++) {
      if (n.neighbours[j] == n.neighbours[k]) return "it names a neighbour twice";
    }
  }
  return nullptr;
}

// The tile records of a topology file's bytes, each checked, with the count and tile width
// of its header; null with a log line when the header or any record is unsound.
static TileNode* TopologyNodesRead(const char* data, size_t size, const char* path, int* sz,
                                   float* hexw) {
  size_t header = TopologyHeaderParse(data, size, sz, hexw);
  const size_t want = sizeof(TileNode) * (size_t)*sz;
  if (header == 0) {
    LOGE("Failed to load planet signature from '%s'", path);
  } else if (*sz <= 0 || *sz > MAXTILES) {
    LOGE("Topology '%s' claims %d tiles, outside 1..%d.", path, *sz, MAXTILES);
  } else if (!(*hexw > 0.0f && *hexw < 2.0f)) {  // a tile is far narrower than the unit sphere
    LOGE("Topology '%s' has an impossible tile width %f.", path, *hexw);
  } else if (size - header < want) {
    LOGE("Failed to load %d gridnodes (%zu bytes) from '%s'", *sz, want, path);
  } else if (size - header > want) {
    LOGE("Topology '%s' has %zu bytes after its %d gridnodes.", path, size - header - want, *sz);
  } else {
    TileNode* nodes = new TileNode[*sz];
    memcpy((void*)nodes, data + header, want);
    for (int pass = 0; pass < 2; pass++) {
      for (int t = 0; t < *sz; t++) {
        const char* fault = pass == 0 ? TileNodeFault(nodes[t], t, *sz) : TileLinksFault(nodes, t);
        if (fault) {
          LOGE("Topology '%s' has a bad tile %d: %s.", path, t, fault);
          delete[] nodes;
          return nullptr;
        }
      }
    }
    return nodes;
  }
  return nullptr;
}

int32_t Globe::LoadTopology(const char* path) {
  Clear();
  // A topology is at most a few MB: its header line and MAXTILES records.
  std::vector<uint8_t> bytes;
  if (!FileReadWhole(path, 128 + sizeof(TileNode) * (size_t)MAXTILES, &bytes)) {
    LOGE("Failed to open topology '%s'", path);
    return -1;
  }
  return LoadTopologyFrom(bytes.data(), bytes.size(), path);
}

int32_t Globe::LoadTopologyFrom(const uint8_t* bytes, size_t size, const char* path) {
  Clear();
  int sz = 0;
  float hexw = 0.0f;
  m_nodes = TopologyNodesRead((const char*)bytes, size, path, &sz, &hexw);
  if (!m_nodes) {
    Clear();
    return -1;
  }
  m_sz = sz;
  m_hexw = hexw;
  LOGI("Read %d nodes from '%s' hexw=%f", m_sz, path, m_hexw);
  m_trfs = new Matrix44[m_sz]();
  m_heights = new float[m_sz]();
  for (int t = 0; t < m_sz; t++) SortNeighbours(t);
  for (int t = 0; t < m_sz; t++) {
    TileNode& node = m_nodes[t];
    for (int e = 0; e < 6; e++) {
      if (node.neighbours[e] >= 0) SetEdge(t, node.neighbours[e], e);
    }
  }
  if (FindContinents() < 0) {
    Clear();
    return -1;
  }
  return m_sz;
}

// Sorted in double from the stored floats: on the grid's mirror lines a neighbour lies at
// exactly +-pi from slot 0, and only a computation that depends on nothing but the stored
// values gives every load, build and machine the same slots.
void Globe::SortNeighbours(int32_t tile) {
  if (!ASSERT(IsTile(tile))) return;
  TileNode& node = m_nodes[tile];
  int c = node.cardinality;
  if (c < 1) return;
  if (!ASSERT(c <= 6, "tile %d has cardinality %d", tile, c)) return;
  auto unit = [](Vec3 p, double out[3]) {
    double l = std::sqrt((double)p.x * p.x + (double)p.y * p.y + (double)p.z * p.z);
    out[0] = p.x / l;
    out[1] = p.y / l;
    out[2] = p.z / l;
  };
  double n[3], d[6][3];
  unit(node.pos, n);
  for (int k = 0; k < c; k++) {
    if (!ASSERT(IsTile(node.neighbours[k]))) return;
    unit(m_nodes[node.neighbours[k]].pos, d[k]);
    for (int i = 0; i < 3; i++) d[k][i] -= n[i];
  }
  double l0 = std::sqrt(d[0][0] * d[0][0] + d[0][1] * d[0][1] + d[0][2] * d[0][2]);
  double e1[3] = {d[0][0] / l0, d[0][1] / l0, d[0][2] / l0};
  double e2[3] = {n[1] * e1[2] - n[2] * e1[1], n[2] * e1[0] - n[0] * e1[2],
                  n[0] * e1[1] - n[1] * e1[0]};
  double angle[6];
  for (int k = 0; k < c; k++) {
    double y = e2[0] * d[k][0] + e2[1] * d[k][1] + e2[2] * d[k][2];
    double x = e1[0] * d[k][0] + e1[1] * d[k][1] + e1[2] * d[k][2];
    angle[k] = std::atan2(y, x);
  }
  int32_t sorted[6];
  bool taken[6] = {};
  for (int i = 0; i < c; i++) {
    int lowestIdx = -1;
    for (int k = 0; k < c; k++) {
      if (!taken[k] && (lowestIdx < 0 || angle[k] < angle[lowestIdx])) lowestIdx = k;
    }
    ASSERT(lowestIdx >= 0);
    taken[lowestIdx] = true;
    sorted[i] = node.neighbours[lowestIdx];
  }
  for (int i = 0; i < c; i++) node.neighbours[i] = sorted[i];
}

void Globe::SetEdge(int32_t fr, int32_t to, int32_t e) {
  if (!ASSERT(fr >= 0 && fr < m_sz, "invalid fr: %d", fr)) return;
  if (!ASSERT(to >= 0 && to < m_sz, "invalid to: %d", to)) return;
  if (!ASSERT(e >= 0 && e < 6)) return;
  TileNode& node = m_nodes[fr];
  node.neighbours[e] = to;
  if (m_nodes[to].terrain < 2) {
    node.edgecost[e] = -1;
  } else {
    node.edgecost[e] = EdgeCostForStep((int32_t)m_nodes[to].height - node.height);
  }
}

void Globe::SetTileTransforms(const Matrix44* frames) {
  for (int t = 0; t < m_sz; t++) {
    m_trfs[t] = frames[t];
    m_heights[t] = frames[t].GetTranslation().Length();
  }
  LOGI("Set %d tile transforms.", m_sz);
}

// ---------------------------------------------------------------------------------------------
// Saved record

// The record opens with the counts and the continent sizes that size every allocation:
// m_sz, m_radius, m_hexw, m_numcontinents, m_contsizes. Their first fault, or null.
static const char* GlobeHeaderFault(int32_t sz, float radius, float hexw, int32_t numcont,
                                    const int32_t* contsizes, FixedString* text) {
  if (sz <= 0 || sz > MAXTILES) return RecordBoundFault(text, "m_sz", 1, MAXTILES);
  if (numcont <= 0 || numcont > MAXCONTINENTS) {
    return RecordBoundFault(text, "m_numcontinents", 1, MAXCONTINENTS);
  }
  if (!(radius > 0.0f) || !std::isfinite(radius)) return "m_radius is not a positive number";
  // A tile is far narrower than the unit sphere the grid lies on.
  if (!(hexw > 0.0f && hexw < 2.0f)) return "m_hexw is outside 0..2";
  int64_t total = 0;
  for (int c = 0; c < numcont; c++) {
    if (contsizes[c] <= 0) return text->Format("m_contsizes[%d] is not positive", c);
    total += contsizes[c];
  }
  if (total != sz) return "m_contsizes do not add up to m_sz";
  return nullptr;
}

bool GlobePointWithin(Vec3 p, float reach) {
  const float r = p.Length();
  return FloatsAreFinite(&p.x, 3) && r >= GLOBE_TILE_LOWEST && r <= GLOBE_TILE_HIGHEST + reach;
}

// Edge costs the loader can give a step (EdgeCostForStep, or -1 onto water).
static bool EdgeCostIsStep(int32_t cost) {
  if (cost == -1 || cost == 1000) return true;
  for (int d = -5; d <= 5; d++) {
    if (cost == EdgeCostForStep(d)) return true;
  }
  return false;
}

// The first fault of tile t's record as the game reads it beyond TileNodeFault (which every
// record passed), formatted into text, or null: every neighbour names the tile back, the
// continents follow the terrain, the edge costs are steps, the frame is a unit frame at the
// tile top with Z outward and the height is its distance.
static const char* GlobeTileFault(const Globe& g, int32_t t, FixedString* text) {
  const TileNode& n = g.m_nodes[t];
  if (const char* fault = TileLinksFault(g.m_nodes, t)) {
    return text->Format("m_nodes[%d] is no grid tile: %s", t, fault);
  }
  if (n.continent >= g.m_numcontinents) {
    return text->Format("m_nodes[%d].continent is outside 0..%d", t, g.m_numcontinents - 1);
  }
  const float top = n.pos.Length();
  for (int k = 0; k < n.cardinality; k++) {
    const int32_t nb = n.neighbours[k];
    if (g.m_nodes[nb].terrain == n.terrain && g.m_nodes[nb].continent != n.continent) {
      return text->Format("m_nodes[%d].continent differs from a neighbour's on its terrain", t);
    }
    if (!EdgeCostIsStep(n.edgecost[k])) {
      return text->Format("m_nodes[%d].edgecost[%d] is no step cost", t, k);
    }
  }
  const Matrix44& f = g.m_trfs[t];
  if (!FrameIsRigid(f, 1.0f) || (f.GetTranslation() - n.pos).Length() > 1e-4f ||
      Dot(f.GetZAxis(), n.pos) < 0.999f * top) {
    return text->Format("m_trfs[%d] is not the frame of the tile's top", t);
  }
  const float h = g.m_heights[t];
  if (!std::isfinite(h) || std::fabs(h - f.GetTranslation().Length()) > 1e-4f) {
    return text->Format("m_heights[%d] is not its frame's distance", t);
  }
  return nullptr;
}

// The first fault of the tables read in place, formatted into text, or null: every tile
// record sound and in a continent, every continent listing its own tiles in rising order,
// and no item or building read before the globe standing off it.
static const char* GlobeRecordFault(const Globe& g, FixedString* text) {
  for (int t = 0; t < g.m_sz; t++) {
    if (const char* fault = TileNodeFault(g.m_nodes[t], t, g.m_sz)) {
      return text->Format("m_nodes[%d] is no grid tile: %s", t, fault);
    }
  }
  for (int t = 0; t < g.m_sz; t++) {
    if (const char* fault = GlobeTileFault(g, t, text)) return fault;
  }
  for (int c = 0; c < g.m_numcontinents; c++) {
    for (int i = 0; i < g.m_contsizes[c]; i++) {
      int32_t t = g.m_continents[c][i];
      if (t < 0 || t >= g.m_sz || g.m_nodes[t].continent != c ||
          (i > 0 && t <= g.m_continents[c][i - 1])) {
        return text->Format("m_continents[%d][%d] is not a tile of its own", c, i);
      }
    }
  }
  const WorldParts* w = g.world;
  if (w && w->items && !w->items->TilesWithin(g.m_sz)) return "an item stands off the grid";
  if (w && w->buildings && !w->buildings->TilesWithin(g.m_sz)) {
    return "a building stands off the grid";
  }
  return nullptr;
}

size_t Globe::Serialize(FileHandle file, bool writing) {
  RecordIo io(file, writing, "globe");
  if (io.reading()) Clear();
  if (writing) {
    ASSERT(m_numcontinents > 0);
    ASSERT(m_sz > 0);
  }
  // Header: the counts, then the continent sizes, which the counts bound.
  int32_t sz = m_sz, numcont = m_numcontinents;
  io.Value(sz, "written == sizeof(m_sz)");
  io.Value(m_radius, "written == sizeof(m_radius)");
  io.Value(m_hexw, "written == sizeof(m_hexw)");
  io.Value(numcont, "written == sizeof(m_numcontinents)");
  if (numcont > 0 && numcont <= MAXCONTINENTS) {
    io.Raw(m_contsizes, sizeof(int32_t) * (size_t)numcont,
           "written == m_numcontinents*sizeof(m_contsizes[0])");
  }
  if (io.reading() && !io.failed) {
    FixedString text;
    const char* fault = GlobeHeaderFault(sz, m_radius, m_hexw, numcont, m_contsizes, &text);
    io.Check(fault == nullptr, fault);
  }
  io.Expect((sizeof(TileNode) + sizeof(Matrix44) + 2 * sizeof(float)) * (size_t)sz);
  // Allocate: only counts the header check passed, only as much as the file still holds.
  if (io.reading() && !io.failed) {
    m_sz = sz;
    m_numcontinents = numcont;
    m_nodes = new TileNode[sz];
    m_trfs = new Matrix44[sz];
    m_heights = new float[sz];
    for (int c = 0; c < numcont; c++) m_continents[c] = new int32_t[m_contsizes[c]];
  }
  // Arrays.
  if (!io.failed) {
    io.Raw(m_nodes, sizeof(TileNode) * (size_t)sz, "written == m_sz*sizeof(m_nodes[0])");
    io.Raw(m_trfs, sizeof(Matrix44) * (size_t)sz, "written == m_sz*sizeof(m_trfs[0])");
    io.Raw(m_heights, sizeof(float) * (size_t)sz, "written == m_sz*sizeof(m_heights[0])");
    for (int c = 0; c < numcont; c++) {
      io.Raw(m_continents[c], sizeof(int32_t) * (size_t)m_contsizes[c],
             "written == m_contsizes[c]*sizeof(m_continents[c][0])");
    }
  }
  // Fault check.
  if (!RecordTableSound(io, [this](FixedString* text) { return GlobeRecordFault(*this, text); })) {
    Clear();
    m_radius = 1.0f;
    return 0;
  }
  LOGI("Serialized %zu bytes for globe with %d tiles %s disk.", io.bytes, m_sz,
       writing ? "to" : "from");
  return io.bytes;
}

// ---------------------------------------------------------------------------------------------
// Accessors

Vec3 Globe::GetTilePos(int32_t nr) const {
  if (!ASSERT(nr < m_sz && nr >= 0, "index %d out of bounds for [0,%d)", nr, m_sz)) {
    return {0.0f, 0.0f, 0.0f};
  }
  return m_trfs[nr].GetTranslation();
}

int32_t Globe::FindEdge(int32_t a, int32_t b) const {
  if (!IsTile(a)) return -1;
  const TileNode& node = m_nodes[a];
  for (int e = 0; e < node.cardinality && e < 6; e++) {
    if (node.neighbours[e] == b) return e;
  }
  return -1;
}

int32_t Globe::GetRotatedNeighbour(int32_t t, int32_t nb, int32_t delta) const {
  int32_t e = FindEdge(t, nb);
  if (e < 0) return -1;
  int32_t c = m_nodes[t].cardinality;
  int32_t i = c + e + delta;
  if (!ASSERT(i >= 0)) return -1;
  return m_nodes[t].neighbours[i % c];
}

int Globe::FormatAttrib(uint64_t bits, char* buffer, int size) {
  static const char* const names[TA_NUMBITS] = {
      "coast",    "woody",   "rocky",    "urban",    "buildable", "coaldeposit", "irondeposit",
      "coppdeposit", "grainfield", "rails", "disjoint", "station", "platform", "depot",
      "city",     "junction", "tunnelin", "tunnelex", "launchtower"};
  if (size <= 0) return 0;
  int len = 0;
  buffer[0] = 0;
  bool first = true;
  for (int b = 0; b < TA_NUMBITS; b++) {
    if (!(bits & (1ull << b))) continue;
    const char* parts[2] = {first ? "" : "|", names[b]};
    first = false;
    for (const char* p : parts) {
      for (; *p && len < size - 1; p++) buffer[len++] = *p;
    }
  }
  buffer[len] = 0;
  return len;
}
