/*
 * Keeps a count of trees per tile and type in m_density and the sum of each type in m_count; the
 * two must change together. Generate plants from noise on the globe's land tiles, so the terrain
 * has to be set first. ClearTile turns standing trees into stumps, and Serialize saves the maps or
 * reads them back and checks them. A type's array may be null before one of these allocates it,
 * which is why the counting methods test for that.
 */
#include "planet/trees.h"

#include <cstring>

#include "engine/log.h"
#include "engine/noise.h"
#include "planet/globe.h"
#include "planet/patches.h"
#include "planet/record.h"

Trees::Trees(WorldParts* parts) : world(parts) {}

Trees::~Trees() {
  // Logged before Clear, which sets the counts behind Total to zero.
  LOGI("Cleaned up %d trees.", Total());
  Clear();
}

// Resets every pointer and count, so it may run on an empty object or twice in a row; Generate and
// a loading Serialize both start with it.
void Trees::Clear() {
  for (int t = 0; t < NUMTREETYPES; t++) {
    delete[] m_density[t];
    m_density[t] = nullptr;
    m_count[t] = 0;
  }
  delete[] m_grove;
  delete[] m_ages;
  m_grove = nullptr;
  m_ages = nullptr;
}

int32_t Trees::Total() const {
  int32_t n = 0;
  for (int t = 0; t < NUMTREETYPES; t++) n += m_count[t];
  return n;
}

// Each type has its own shifted noise field, so forests of different kinds overlap only in
// part; a tile holds at most TREES_PER_TYPE_MOST trees of one type.
void Trees::Generate(int32_t seed) {
  Clear();
  const Globe& globe = *world->globe;
  int32_t sz = globe.m_sz;
  float s = (float)seed;
  m_grove = new uint8_t[sz]();
  m_ages = new int32_t[sz]();
  // All five types get a zeroed array, although only pine, maple and apple are planted below.
  for (int type = 0; type < NUMTREETYPES; type++) m_density[type] = new int32_t[sz]();
  for (int type = TREE_PINE; type <= TREE_APPLE; type++) {
    float k = (float)type;
    for (int t = 0; t < sz; t++) {
      const TileNode& node = globe.m_nodes[t];
      if (!TerrainIsLand(node.terrain)) continue;
      // The shift grows with the type: with seed 5, type 2 samples the noise at an offset of
      // (-6.6, 16.2, 5.4) from the tile's position.
      float n = NoiseOctaves3((1.7f - s) * k + node.pos.x, (s + 3.1f) * k + node.pos.y,
                              (7.7f - s) * k + node.pos.z);
      if (n > 0.4f) {
        // The fraction is dropped: noise 0.7 plants 6 trees (6.6), noise 1 plants 13 (13.2), and
        // noise just above 0.4 plants none.
        int32_t trees = (int32_t)((n - 0.4f) * 22.0f);
        m_density[type][t] = trees;
        m_count[type] += trees;
      }
    }
  }
}

int32_t Trees::CountOnTile(int32_t tile, int32_t type) const {
  if (!ASSERT(tile >= 0 && tile < world->globe->m_sz)) return 0;
  if (type == -1) {
    int32_t n = 0;
    for (int t = TREE_PINE; t <= TREE_SEEDLING; t++) n += m_density[t] ? m_density[t][tile] : 0;
    return n;
  }
  if (type < TREE_PINE || type > TREE_SEEDLING || !m_density[type]) return 0;
  return m_density[type][tile];
}

// Differs from CountOnTile with type -1 by the stumps: once 5 trees are felled on a bare tile,
// that gives 0 and this gives 5.
int32_t Trees::CountAll(int32_t tile) const {
  if (!ASSERT(tile >= 0 && tile < world->globe->m_sz)) return 0;
  int32_t n = 0;
  for (int t = 0; t < NUMTREETYPES; t++) n += m_density[t] ? m_density[t][tile] : 0;
  return n;
}

// With 4 pines, 3 maples and 2 old stumps on the tile, this returns 7 and leaves 9 stumps.
int32_t Trees::ClearTile(int32_t tile) {
  Globe& globe = *world->globe;
  if (!ASSERT(tile >= 0 && tile < globe.m_sz)) return 0;
  int32_t felled = 0;
  for (int type = TREE_PINE; type <= TREE_SEEDLING; type++) {
    if (!m_density[type]) continue;
    felled += m_density[type][tile];
    m_count[type] -= m_density[type][tile];
    m_density[type][tile] = 0;
  }
  // A tile without standing trees keeps its attributes, and no stump array is allocated for it.
  if (felled == 0) return 0;
  // Every felled tree leaves a stump; the tile holds no standing tree any more.
  if (!m_density[TREE_STUMP]) m_density[TREE_STUMP] = new int32_t[globe.m_sz]();
  m_density[TREE_STUMP][tile] += felled;
  m_count[TREE_STUMP] += felled;
  globe.m_nodes[tile].attrib &= ~TA_WOODY;
  return felled;
}

namespace {
// The context is the density array itself, as FindPatches passes it.
bool TreeIsMember(const void* ctx, int32_t tile) { return ((const int32_t*)ctx)[tile] != 0; }
}  // namespace

int32_t Trees::FindPatches(int32_t type, uint8_t* map, int32_t* sizes, int32_t max) const {
  // An unknown type or one without an array searches with PatchNoMember, so TreeIsMember never
  // sees a null array.
  const int32_t* density = type >= 0 && type < NUMTREETYPES ? m_density[type] : nullptr;
  int32_t n = PatchSearch(*world->globe, density ? TreeIsMember : PatchNoMember, density, map,
                          sizes, max, -1);
  LOGI("This globe has %d patches of tree type %d", n, type);
  return n;
}

// The first fault of type's density map as read, formatted into text, or null: trees stand
// on land only, at most as many on a tile as generation plants or felling leaves, and the
// map sums to the type's count.
static const char* TreesDensityFault(const Globe& g, const int32_t* density, int type,
                                     int32_t count, FixedString* text) {
  // A stump count may reach 52, since all four felled types pile up in it; any other type stops at
  // 13.
  const int32_t most = type == TREE_STUMP ? TREES_PER_TILE_MOST : TREES_PER_TYPE_MOST;
  int64_t sum = 0;
  for (int t = 0; t < g.m_sz; t++) {
    if (density[t] < 0 || density[t] > most) {
      return text->Format("m_density[%d][%d] is outside 0..%d", type, t, most);
    }
    if (density[t] > 0 && !TerrainIsLand(g.m_nodes[t].terrain)) {
      return text->Format("m_density[%d][%d] stands on water", type, t);
    }
    sum += density[t];
  }
  if (sum != count) return text->Format("m_count[%d] does not match m_density[%d]", type, type);
  return nullptr;
}

// The per-tile arrays exist when any tree (stumps included) does; a type without trees is
// not stored. Read counts must match the maps they sum.
size_t Trees::Serialize(FileHandle file, bool writing) {
  RecordIo io(file, writing, "trees");
  if (!writing) Clear();
  int32_t sz = world->globe->m_sz;
  // The counts come first in the file because they decide which maps follow.
  io.Raw(m_count, sizeof m_count, "written == 5*sizeof(m_count[0])");
  int64_t total = 0;
  for (int t = 0; t < NUMTREETYPES; t++) {
    io.Check(m_count[t] >= 0, "m_count has a negative count");
    total += m_count[t];
  }
  if (total > 0) {
    io.Check(sz > 0, "trees on a globe without tiles");
    if (writing) ASSERT(sz > 0);
  }
  if (!writing && !io.failed && total > 0) {
    // Five bytes per tile cover m_grove (1) and m_ages (4), and each type with trees adds four.
    // With 100 tiles and two such types that is 500 + 800 = 1300 bytes, announced before anything
    // is allocated.
    size_t need = (size_t)sz * 5;
    for (int t = 0; t < NUMTREETYPES; t++) need += m_count[t] ? 4 * (size_t)sz : 0;
    io.Expect(need);
    if (!io.failed) {
      m_grove = new uint8_t[sz]();
      m_ages = new int32_t[sz]();
      for (int t = 0; t < NUMTREETYPES; t++) m_density[t] = new int32_t[sz]();
    }
  }
  for (int t = 0; t < NUMTREETYPES && !io.failed; t++) {
    if (m_count[t] == 0) continue;
    io.Raw(m_density[t], sizeof(int32_t) * (size_t)sz, "written == sz*sizeof(m_density[t][0])");
    if (!writing) {
      FixedString text;
      const char* fault = TreesDensityFault(*world->globe, m_density[t], t, m_count[t], &text);
      io.Check(fault == nullptr, fault);
    }
  }
  // Has to wait until all maps are read. The limits per type alone would let 52 stumps and 4 * 13
  // trees, 104 in all, onto one tile.
  for (int t = 0; t < sz && !writing && !io.failed && total > 0; t++) {
    if (CountAll(t) > TREES_PER_TILE_MOST) {
      FixedString text;
      io.Check(false, text.Format("m_density holds more than %d trees on tile %d",
                                  TREES_PER_TILE_MOST, t));
    }
  }
  if (total > 0 && !io.failed && m_grove && m_ages) {
    io.Raw(m_grove, (size_t)sz, "written == sz*sizeof(m_grove[0])");
    io.Raw(m_ages, sizeof(int32_t) * (size_t)sz, "written == sz*sizeof(m_ages[0])");
  }
  // A failed load drops whatever was read, so no unchecked map stays behind; a failed write leaves
  // the trees as they are.
  if (!writing && io.failed) {
    Clear();
    return 0;
  }
  LOGI("Serialized %zu bytes for %d trees %s disk.", io.bytes, Total(), writing ? "to" : "from");
  return io.bytes;
}
