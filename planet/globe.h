// The Globe: the tile grid of one World. Tiles are numbered 0..m_sz-1 (0..11 the pentagons);
// every other component addresses the surface by tile number and asks the Globe for
// neighbours, edges, positions and frames. Filled from a topology file (".top") written by the
// planet-mesh builder, then saved to and loaded from the saved game as a raw record.
#pragma once
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "engine/files.h"
#include "engine/matrix44.h"
#include "planet/worldparts.h"

// Tile attribute bits (TileNode::attrib); FormatAttrib names them in this order.
constexpr uint64_t TA_COAST = 0x1;
constexpr uint64_t TA_WOODY = 0x2;
constexpr uint64_t TA_ROCKY = 0x4;
constexpr uint64_t TA_URBAN = 0x8;
constexpr uint64_t TA_BUILDABLE = 0x10;
constexpr uint64_t TA_COALDEPOSIT = 0x20;
constexpr uint64_t TA_IRONDEPOSIT = 0x40;
constexpr uint64_t TA_COPPDEPOSIT = 0x80;
constexpr uint64_t TA_GRAINFIELD = 0x100;
constexpr uint64_t TA_RAILS = 0x200;
constexpr uint64_t TA_DISJOINT = 0x400;
constexpr uint64_t TA_STATION = 0x800;
constexpr uint64_t TA_PLATFORM = 0x1000;
constexpr uint64_t TA_DEPOT = 0x2000;
constexpr uint64_t TA_CITY = 0x4000;
constexpr uint64_t TA_JUNCTION = 0x8000;
constexpr uint64_t TA_TUNNELIN = 0x10000;
constexpr uint64_t TA_TUNNELEX = 0x20000;
constexpr uint64_t TA_LAUNCHTOWER = 0x40000;
constexpr int TA_NUMBITS = 19;

constexpr uint8_t TERRAIN_WATER = 1;
constexpr uint8_t TERRAIN_LAND = 2;  // 3 also counts as land wherever land is tested
inline bool TerrainIsLand(uint8_t terrain) { return terrain == 2 || terrain == 3; }

constexpr int MAXCONTINENTS = 250;       // seas and landmasses together
constexpr uint8_t CONTINENT_NONE = 255;  // a tile not yet numbered
constexpr int MAXTILES = 1 << 20;        // far beyond any grid we generate; bounds a file's claim
constexpr float HEIGHT_STEP = 0.006f;    // one height step moves a tile top this far out
// A tile top's distance from the centre: the grid lies on the unit sphere, a tile top no
// lower than half way in and no higher than the highest height byte with its last raise.
constexpr float GLOBE_TILE_LOWEST = 0.5f;
constexpr float GLOBE_TILE_HIGHEST = 1.0f + HEIGHT_STEP * (127 + 8);

// One tile: the same 88 bytes in memory, in the topology file and in the saved game.
struct TileNode {
  uint64_t reserved0;
  uint64_t attrib;    // TA_* bits
  int32_t nr;         // the tile's own number
  Vec3 pos;           // centre of the tile top, in the planet dump's scale
  uint32_t reserved1;
  uint8_t terrain;    // TERRAIN_WATER or land (2, 3)
  int8_t height;      // steps above the sea; below 1 is water
  int8_t cardinality; // 5 (pentagon) or 6 (hexagon)
  uint8_t continent;  // sea or landmass number; CONTINENT_NONE while unnumbered
  // Counter-clockwise about the tile's outward normal once loaded; slot e is edge e. A
  // pentagon holds -1 in slot 5.
  int32_t neighbours[6];
  int32_t edgecost[6];  // cost of stepping to the neighbour in the same slot; -1 impassable
};
static_assert(sizeof(TileNode) == 88 && std::is_trivially_copyable_v<TileNode>);
static_assert(offsetof(TileNode, attrib) == 8 && offsetof(TileNode, nr) == 16 &&
              offsetof(TileNode, pos) == 20 && offsetof(TileNode, reserved1) == 32 &&
              offsetof(TileNode, terrain) == 36 && offsetof(TileNode, height) == 37 &&
              offsetof(TileNode, cardinality) == 38 && offsetof(TileNode, continent) == 39 &&
              offsetof(TileNode, neighbours) == 40 && offsetof(TileNode, edgecost) == 64);

struct Globe {
  int32_t m_sz = 0;  // tiles; 0 while empty
  WorldParts* world;
  float m_radius = 1.0f;  // for drawing and flight; does not scale the stored positions
  float m_hexw = 0.0f;    // mean distance between opposite corners of a hexagon
  TileNode* m_nodes = nullptr;
  Matrix44* m_trfs = nullptr;  // tile frames: Z along the outward normal, translation = centre
  float* m_heights = nullptr;  // length of each frame's translation
  int32_t m_numcontinents = 0;
  int32_t m_contsizes[MAXCONTINENTS] = {};
  int32_t* m_continents[MAXCONTINENTS] = {};  // each continent's tiles in ascending order
  // Moves whenever tile centres may have changed (a tile raised, the grid emptied or
  // replaced), so a copy of the centres knows when to refresh itself. Not saved.
  uint32_t m_raisecount = 0;

  explicit Globe(WorldParts* parts);
  ~Globe();
  Globe(const Globe&) = delete;
  Globe& operator=(const Globe&) = delete;

  // Loads a topology file by its full path; returns m_sz, or -1 with the Globe left empty.
  int32_t LoadTopology(const char* path);
  // The same from the file's bytes in memory; `path` names them in the log lines.
  int32_t LoadTopologyFrom(const uint8_t* bytes, size_t size, const char* path);
  void SortNeighbours(int32_t tile);
  void SetEdge(int32_t fr, int32_t to, int32_t e);
  void SetTileTransforms(const Matrix44* frames);  // m_sz frames
  // Writes or reads the saved record; returns the bytes moved. A refused read returns 0 and
  // leaves the Globe empty.
  size_t Serialize(FileHandle file, bool writing);
  void Clear();  // frees everything; m_sz 0

  Vec3 GetTilePos(int32_t tile) const;  // the origin for a tile out of range
  int32_t FindEdge(int32_t a, int32_t b) const;
  int32_t GetRotatedNeighbour(int32_t t, int32_t nb, int32_t delta) const;
  bool IsTile(int32_t tile) const { return tile >= 0 && tile < m_sz; }

  // Continents, attributes, raising and the queries.
  int32_t FindContinents();  // the number of landmasses, or -1 past MAXCONTINENTS
  void ComputeAttrib(bool woody, bool rocky, bool deposits);
  // One more foundation step, up to three: the foundation building, or -1 with nothing changed.
  int32_t AddFoundation(int32_t tile);
  // Raises by deltah steps on a "foundationunit" block: the block, or -1 when the building
  // table is full (the tile is raised all the same).
  int32_t RaiseTile(int32_t tile, int32_t deltah);
  // Counts of a landmass: pine, maple, apple, rocks, coal, iron, copper, grain. 0 for a sea.
  int32_t CountContinent(int32_t cont, int32_t counts[8]) const;
  bool JoinEdges(int32_t a0, int32_t a1, int32_t b0, int32_t b1, int32_t* fr, int32_t* md,
                 int32_t* to) const;
  Vec3 GetEdgeMidpoint(int32_t tile, int32_t edge) const;
  int32_t GetOppositeNeighbour(int32_t fr, int32_t md) const;
  bool IsCounterClockwise(int32_t a, int32_t b) const;
  void AlignTile(int32_t fr, int32_t md, int32_t to);

  // Names of the set bits 0..18 joined by "|", cut to size - 1 characters; returns the length.
  static int FormatAttrib(uint64_t bits, char* buffer, int size);

 private:
  void FreeContinents();
  void MoveTileOut(int32_t tile, int32_t steps, int32_t building);
};

// A point read from a saved game that stands on or over the grid: finite, no nearer the centre
// than GLOBE_TILE_LOWEST and no farther than GLOBE_TILE_HIGHEST + reach (an object spread
// across a tile top stands off its centre).
bool GlobePointWithin(Vec3 p, float reach);

// Edge cost of a step of d height levels onto land (d = height(to) - height(fr)).
int32_t EdgeCostForStep(int32_t d);
