// A new world's contents from its seed: the cover (planet/cover.h), then the stations,
// depots, loopings and the spaceport with its launch tower, placed where they fit. Every
// random choice comes from the generator below, reseeded per world, so one seed on one
// topology always gives the same world.
#include <cmath>
#include <vector>

#include "engine/log.h"
#include "engine/rng.h"
#include "planet/cover.h"
#include "planet/patches.h"
#include "sim/wld.h"

static Rng wldRng;

// At most this many random tiles per tile of the globe for one station, depot or looping
// before it is given up with a log line; on any playable world the first few draws succeed.
constexpr int64_t c_generateDrawsPerTile = 64;
constexpr int32_t c_generatePatchesRecorded = 250;
constexpr float c_generateDepotSpacing = 1.1f;  // between the depots of one call

static int64_t GenerateDrawLimit(const Globe& g) { return c_generateDrawsPerTile * g.m_sz; }

static int32_t GenerateDraw(const Globe& g) { return (int32_t)wldRng.NextBelow((uint64_t)g.m_sz); }

void World::GeneratePlanet(int32_t seed) {
  wldRng.SeedPlanet(seed);
  CoverLayPlanet(m_parts, seed);
  PlaceFarms(3);
  PlaceSawmills(TREE_PINE, 2);
  PlaceSawmills(TREE_MAPLE, 2);
  PlaceMines(0, SK_COALMINE, 6);
  PlaceMines(1, SK_IRONMINE, 3);
  PlaceMines(2, SK_COPPERMINE, 3);
  PlaceIndustries(SK_SMELTER, 3);
  PlaceIndustries(SK_WAREHOUSE, 3);
  PlaceIndustries(SK_BAKERY, 3);
  PlaceIndustries(SK_UNIVERSITY, 1);
  PlaceTerminals(6);
  PlaceDepots(4);
  for (int32_t c = 0; c < m_globe.m_numcontinents; c++) {
    int32_t n[8];
    if (!m_globe.CountContinent(c, n)) continue;
    LOGI("Continent %d has %d tiles. pine=%d mapl=%d appl=%d rock=%d coal=%d iron=%d copp=%d "
         "grai=%d",
         c, m_globe.m_contsizes[c], n[0], n[1], n[2], n[3], n[4], n[5], n[6], n[7]);
  }
}

void World::GenerateMoon(int32_t seed) {
  wldRng.SeedMoon(seed);
  CoverLayRocks(m_parts, seed);
  PlaceQuarries(5);
  PlaceIndustries(SK_MOONLAB, 1);
  PlaceDepots(2);
  if (seed == 0) PlaceLoopings(2);
}

void World::RegenerateRocks(int32_t seed) {
  wldRng.SeedMoon(seed);
  CoverLayRocks(m_parts, seed);
}

// ---------------------------------------------------------------------------------------------
// Patch placements: farms, sawmills, mines, terminals and quarries go on the patches of their
// raw material, the largest patch first, each station using up `perStation` of its patch.

namespace {
struct PatchMember {
  int32_t kind;
  bool neighbours;     // candidates: each neighbour of a patch tile, else the tile itself
  uint64_t refused;    // a candidate with any of these bits is passed over
  const char* patches;  // in "Found %d grain patches."
  const char* station;  // in "Approximately %d tiles per farm."
  const char* failed;   // in "Failed to place farm nr %d on patch %d"
};
}  // namespace

// The recorded patch with the largest remaining size (the first of equal ones), or -1.
static int32_t PatchLargest(const int32_t* sizes, int32_t recorded) {
  int32_t best = -1;
  for (int32_t p = 0; p < recorded; p++) {
    if (sizes[p] > 0 && (best < 0 || sizes[p] > sizes[best])) best = p;
  }
  return best;
}

static bool PatchCandidateFits(const Globe& g, const PatchMember& m, int32_t tile) {
  return g.IsTile(tile) && g.m_nodes[tile].height > 0 && !(g.m_nodes[tile].attrib & m.refused);
}

// Offers the candidates of `tile` to the stations; true once one took a station.
static bool PatchTryTile(World& w, const PatchMember& m, int32_t tile) {
  const TileNode& node = w.m_globe.m_nodes[tile];
  if (!m.neighbours) {
    return PatchCandidateFits(w.m_globe, m, tile) && w.m_stations.AddStation(m.kind, tile) >= 0;
  }
  for (int32_t e = 0; e < node.cardinality; e++) {
    int32_t c = node.neighbours[e];
    if (PatchCandidateFits(w.m_globe, m, c) && w.m_stations.AddStation(m.kind, c) >= 0) {
      return true;
    }
  }
  return false;
}

// `map` and `sizes` as the member's patch search left them, `patches` its result and `count`
// the member's own count (deposits, trees, cities or rocky tiles).
static void PatchPlace(World& w, const PatchMember& m, const std::vector<uint8_t>& map,
                       int32_t* sizes, int32_t patches, int32_t count, int32_t n) {
  LOGI("Found %d %s.", patches, m.patches);
  const int32_t perStation = (int32_t)roundf((float)count / (float)n);
  LOGI("Approximately %d tiles per %s.", perStation, m.station);
  const int32_t recorded = patches < c_generatePatchesRecorded ? patches : c_generatePatchesRecorded;
  std::vector<int32_t> tiles;
  for (int32_t i = 0; i < n; i++) {
    const int32_t p = PatchLargest(sizes, recorded);
    tiles.clear();
    for (int32_t t = 0; p >= 0 && t < w.m_globe.m_sz; t++) {
      if (map[t] == p) tiles.push_back(t);
    }
    bool placed = false;
    if (!tiles.empty()) {
      const size_t start = (size_t)wldRng.NextBelow(tiles.size());
      for (size_t k = 0; k < tiles.size() && !placed; k++) {
        placed = PatchTryTile(w, m, tiles[(start + k) % tiles.size()]);
      }
    }
    if (!placed) LOGE("Failed to place %s nr %d on patch %d", m.failed, i, p);
    if (p >= 0) sizes[p] -= perStation;
  }
}

void World::PlaceFarms(int32_t n) {
  static const PatchMember farms = {SK_FARM, true, TA_URBAN | TA_GRAINFIELD,
                                    "grain patches", "farm", "farm"};
  std::vector<uint8_t> map(m_globe.m_sz);
  int32_t sizes[c_generatePatchesRecorded];
  int32_t patches = m_minerals.FindPatches(3, map.data(), sizes, c_generatePatchesRecorded);
  PatchPlace(*this, farms, map, sizes, patches, m_minerals.m_counts[3], n);
}

void World::PlaceSawmills(int32_t type, int32_t n) {
  static const PatchMember mills = {SK_SAWMILL, true, TA_WOODY | TA_URBAN,
                                    "tree patches", "mill", "sawmill"};
  if (!ASSERT(type >= 0 && type < NUMTREETYPES, "tree type %d", type)) return;
  std::vector<uint8_t> map(m_globe.m_sz);
  int32_t sizes[c_generatePatchesRecorded];
  int32_t patches = m_trees.FindPatches(type, map.data(), sizes, c_generatePatchesRecorded);
  PatchPlace(*this, mills, map, sizes, patches, m_trees.m_count[type], n);
}

void World::PlaceMines(int32_t mineral, int32_t kind, int32_t n) {
  const PatchMember mines = {kind, false, TA_URBAN, "mineral patches", "mine", "mine"};
  if (!ASSERT(mineral >= 0 && mineral < NUMMINERALS, "mineral %d", mineral)) return;
  std::vector<uint8_t> map(m_globe.m_sz);
  int32_t sizes[c_generatePatchesRecorded];
  int32_t patches = m_minerals.FindPatches(mineral, map.data(), sizes, c_generatePatchesRecorded);
  PatchPlace(*this, mines, map, sizes, patches, m_minerals.m_counts[mineral], n);
}

void World::PlaceTerminals(int32_t n) {
  static const PatchMember terminals = {SK_CITY, true, TA_URBAN | TA_STATION,
                                        "metropolitan areas", "terminal",
                                        "passenger terminal"};
  std::vector<uint8_t> map(m_globe.m_sz);
  int32_t sizes[c_generatePatchesRecorded];
  int32_t patches = m_cities.FindRegions(map.data(), sizes, c_generatePatchesRecorded);
  PatchPlace(*this, terminals, map, sizes, patches, m_cities.m_cnt, n);
}

void World::PlaceQuarries(int32_t n) {
  static const PatchMember quarries = {SK_QUARRY, false, TA_URBAN, "rock patches", "mine", "mine"};
  std::vector<uint8_t> map(m_globe.m_sz);
  int32_t sizes[c_generatePatchesRecorded];
  int32_t patches = m_rocks.FindPatches(map.data(), sizes, c_generatePatchesRecorded);
  int32_t rocky = 0;
  for (int32_t t = 0; t < m_globe.m_sz; t++) rocky += (m_globe.m_nodes[t].attrib & TA_ROCKY) != 0;
  PatchPlace(*this, quarries, map, sizes, patches, rocky, n);
}

// ---------------------------------------------------------------------------------------------
// Random placements: industries, depots and loopings take random tiles until one fits.

void World::PlaceIndustries(int32_t kind, int32_t n) {
  const int64_t limit = GenerateDrawLimit(m_globe);
  for (int32_t i = 0; i < n; i++) {
    bool placed = false;
    for (int64_t d = 0; d < limit && !placed; d++) {
      const int32_t t = GenerateDraw(m_globe);
      const TileNode& node = m_globe.m_nodes[t];
      placed = node.height > 0 && !(node.attrib & TA_URBAN) && m_stations.AddStation(kind, t) >= 0;
    }
    if (!placed) {
      // Every tile has had its chance many times over: the others would fail alike.
      LOGE("Failed to place %s nr %d of %d.", stationKindNames[kind], i, n);
      return;
    }
  }
}

// A depot on t with its main line from a through t to b; false, with nothing left behind,
// when the tiles do not fit or the rails or depots refuse.
static bool DepotTry(World& w, int32_t t, int32_t a, int32_t b) {
  const Globe& g = w.m_globe;
  if (!g.IsTile(a) || !g.IsTile(b)) return false;
  const int32_t tiles[4] = {a, b, g.GetOppositeNeighbour(t, a), g.GetOppositeNeighbour(t, b)};
  for (int32_t x : tiles) {
    if (!g.IsTile(x) || (g.m_nodes[x].attrib & TA_URBAN)) return false;
  }
  const int8_t h = g.m_nodes[t].height;
  if (g.m_nodes[a].height > h || g.m_nodes[b].height > h) return false;
  const int32_t piece = w.m_rails.AddPiece(a, t, b);
  if (piece < 0) return false;
  if (w.m_depots.Add(t) >= 0) return true;
  w.m_rails.Remove(piece);
  return false;
}

void World::PlaceDepots(int32_t n) {
  const int64_t limit = GenerateDrawLimit(m_globe);
  std::vector<int32_t> placed;
  while ((int32_t)placed.size() < n) {
    bool stands = false;
    for (int64_t d = 0; d < limit && !stands; d++) {
      const int32_t t = GenerateDraw(m_globe);
      const TileNode& node = m_globe.m_nodes[t];
      if (node.height <= 0 || (node.attrib & TA_URBAN)) continue;
      bool spaced = true;
      for (int32_t other : placed) {
        Vec3 gap = m_globe.GetTilePos(t) - m_globe.GetTilePos(other);
        spaced = spaced && gap.Length() >= c_generateDepotSpacing;
      }
      if (!spaced) continue;
      stands = DepotTry(*this, t, node.neighbours[3], node.neighbours[0]) ||
               DepotTry(*this, t, node.neighbours[4], node.neighbours[1]);
      if (stands) placed.push_back(t);
    }
    if (!stands) {
      LOGE("Failed to place depot nr %d of %d.", (int32_t)placed.size(), n);
      return;
    }
  }
}

// A looping fits through t between its slot-0 and slot-3 neighbours on hexagons of land,
// none urban, t at least as high as both.
static bool LoopingFits(const Globe& g, int32_t t, int32_t a, int32_t b) {
  if (!g.IsTile(a) || !g.IsTile(b)) return false;
  for (int32_t x : {a, t, b}) {
    const TileNode& n = g.m_nodes[x];
    if (n.cardinality != 6 || n.height < 1 || (n.attrib & TA_URBAN)) return false;
  }
  return g.m_nodes[t].height >= g.m_nodes[a].height && g.m_nodes[t].height >= g.m_nodes[b].height;
}

void World::PlaceLoopings(int32_t n) {
  const int64_t limit = GenerateDrawLimit(m_globe);
  for (int32_t i = 0; i < n; i++) {
    bool laid = false;
    for (int64_t d = 0; d < limit && !laid; d++) {
      const int32_t t = GenerateDraw(m_globe);
      const int32_t a = m_globe.m_nodes[t].neighbours[0], b = m_globe.m_nodes[t].neighbours[3];
      if (!LoopingFits(m_globe, t, a, b)) continue;
      const int32_t r0 = m_rails.AddPiece(a, t, b);
      if (r0 < 0) continue;
      const int32_t r1 = m_rails.AddPiece(b, t, a);
      if (r1 < 0) {
        m_rails.Remove(r0);  // never leave half a looping behind
        continue;
      }
      for (int32_t r : {r0, r1}) {
        m_rails.m_attrib[r] = (m_rails.m_attrib[r] | RA_LOOPING) & ~(RA_ONEWAY | RA_FENCED | RA_BRIDGE);
      }
      laid = true;
    }
    if (!laid) {
      LOGE("Failed to place looping nr %d of %d.", i, n);
      return;
    }
  }
}
