/*
 * Scatters rocks over a globe's land tiles and keeps them in three linked forms: a type per tile
 * slot (m_formations), a count per type (m_counts) and a transform per rock (m_trfs). Generate
 * fills slots and counts from noise and the trees already standing. UpdateTransforms derives the
 * transforms from both, so it has to follow a change to either. Serialize stores all three and, on
 * reading, checks the counts against the slots and the transforms against the grid before keeping
 * them.
 */
#include "planet/rocks.h"

#include <cstring>

#include "engine/log.h"
#include "engine/noise.h"
#include "planet/globe.h"
#include "planet/patches.h"
#include "planet/record.h"
#include "planet/trees.h"

namespace {
struct SlotTable {
  TileSlotOffset rows[NUMTILESLOTS];
};

constexpr double RadicalInverse(int n, int base) {
  double inv = 1.0 / base, f = inv, r = 0.0;
  for (; n > 0; n /= base, f *= inv) r += f * (n % base);
  return r;
}

// Halton points n = 1, 2, ... mapped to -1..1, kept when they fall inside the unit disc and
// the band |y| <= sqrt(3)/2 that a hexagon's flat sides bound; n = 1..1383 gives 1024 rows.
constexpr SlotTable SlotTableMake() {
  SlotTable table{};
  int row = 0;
  for (int n = 1; row < NUMTILESLOTS; n++) {
    double x = 2.0 * RadicalInverse(n, 2) - 1.0, y = 2.0 * RadicalInverse(n, 3) - 1.0;
    if (x * x + y * y > 1.0 || y > 0.8660254037844386 || y < -0.8660254037844386) continue;
    table.rows[row++] = {(float)x, (float)y};
  }
  return table;
}

constexpr SlotTable slotTable = SlotTableMake();
}  // namespace

const TileSlotOffset (&tileSlotOffsets)[NUMTILESLOTS] = slotTable.rows;

Rocks::Rocks(WorldParts* parts) : world(parts) {}

Rocks::~Rocks() {
  // The total is read before Clear sets the counts to zero.
  LOGI("Cleaned up %d rocks.", Total());
  Clear();
}

void Rocks::Clear() {
  delete[] m_formations;
  m_formations = nullptr;
  for (int t = 0; t < NUMROCKTYPES; t++) {
    delete[] m_trfs[t];
    m_trfs[t] = nullptr;
    m_counts[t] = 0;
  }
}

int32_t Rocks::Total() const {
  int32_t n = 0;
  for (int t = 0; t < NUMROCKTYPES; t++) n += m_counts[t];
  return n;
}

int32_t RockCountFor(float n, int32_t trees) {
  // Written as a negation so that a NaN also yields no rocks. Above the threshold, n = 0.5 gives
  // 0.2 * 24 = 4.8, cut to 4, and the trees' share of the slots caps that; more trees than slots
  // end at 0.
  if (!(n > 0.3f)) return 0;
  int32_t count = (int32_t)((n - 0.3f) * 24.0f);
  if (count > ROCKSLOTS - trees) count = ROCKSLOTS - trees;
  return count < 0 ? 0 : count;
}

int8_t RockTypeFor(int32_t tile, int32_t slot) {
  // With ten types, 117 steps the type by 7 from slot to slot, so ten slots in a row get ten
  // different types: tile 3 starts with 351 % 10 = 1, then 468 % 10 = 8.
  return (int8_t)((117 * (tile + slot)) % NUMROCKTYPES);
}

void Rocks::Generate(int32_t seed) {
  Clear();
  const Globe& globe = *world->globe;
  int32_t sz = globe.m_sz;
  float s = (float)seed;
  m_formations = new int8_t[(size_t)ROCKSLOTS * sz];
  // Filling bytes works because a slot is one int8_t; -1 marks it empty.
  memset(m_formations, -1, (size_t)ROCKSLOTS * sz);
  for (int t = 0; t < sz; t++) {
    const TileNode& node = globe.m_nodes[t];
    if (!TerrainIsLand(node.terrain)) continue;
    int32_t trees = world->trees->CountOnTile(t, -1);
    float n = NoiseOctaves3(s - 5.1f + node.pos.x, s - 0.8f + node.pos.y, 12.01f - s + node.pos.z);
    int32_t count = RockCountFor(n, trees);
    for (int i = 0; i < count; i++) {
      int8_t type = RockTypeFor(t, i);
      m_formations[(size_t)ROCKSLOTS * t + i] = type;
      m_counts[type]++;
    }
  }
  UpdateTransforms();
}

int32_t Rocks::CountOnTile(int32_t tile, int32_t type) const {
  // Without formations the answer is 0 before the tile is even checked; type -1 below counts rocks
  // of any type.
  if (!m_formations || !ASSERT(tile >= 0 && tile < world->globe->m_sz)) return 0;
  const int8_t* slots = m_formations + (size_t)ROCKSLOTS * tile;
  int32_t n = 0;
  for (int k = 0; k < ROCKSLOTS; k++) {
    if (type == -1 ? slots[k] >= 0 : slots[k] == type) n++;
  }
  return n;
}

// The rocks stand on the tile's spots after those its trees take.
void Rocks::UpdateTransforms() {
  const Globe& globe = *world->globe;
  float w = globe.m_hexw;
  Matrix44 scale = Matrix44::MakeScale({0.75f * w, 0.75f * w, 0.75f * w});
  // Next free index per type, so each array runs in tile order, then slot order.
  int32_t written[NUMROCKTYPES] = {};
  for (int t = 0; t < NUMROCKTYPES; t++) {
    delete[] m_trfs[t];
    m_trfs[t] = m_counts[t] > 0 ? new Matrix44[m_counts[t]] : nullptr;
  }
  for (int tile = 0; m_formations && tile < globe.m_sz; tile++) {
    const int8_t* slots = m_formations + (size_t)ROCKSLOTS * tile;
    // -1 means not counted yet: the trees are asked for once per tile, and only if it has a rock
    // to place.
    int32_t trees = -1;
    for (int k = 0; k < ROCKSLOTS; k++) {
      int type = slots[k];
      // The last test keeps a count that is too low from overrunning its array; the assertion at
      // the end reports counts that are too high.
      if (type < 0 || type >= NUMROCKTYPES || written[type] >= m_counts[type]) continue;
      if (trees < 0) trees = world->trees->CountOnTile(tile, -1);
      // With 3 trees, the rock in slot 2 takes spot 5; past the table's end, rocks share the last
      // spot.
      int32_t j = trees + k < NUMTILESLOTS ? trees + k : NUMTILESLOTS - 1;
      Vec3 off = 0.38f * w * Vec3{tileSlotOffsets[j].x, tileSlotOffsets[j].y, 0.0f};
      m_trfs[type][written[type]++] =
          globe.m_trfs[tile] * Matrix44::MakeTranslation(off) * scale;
    }
  }
  for (int t = 0; t < NUMROCKTYPES; t++) {
    ASSERT(written[t] == m_counts[t], "numtrfs==m_counts[t]: %d of %d", written[t], m_counts[t]);
  }
}

// Leaves the transforms stale, so callers rebuild them afterwards; they also make sure beforehand
// that m_formations exists and the indices are in range.
void Rocks::EmptySlot(int32_t tile, int32_t slot) {
  int8_t& type = m_formations[(size_t)ROCKSLOTS * tile + slot];
  if (type < 0) return;
  m_counts[type]--;
  type = -1;
}

void Rocks::RemoveRock(int32_t tile, int32_t slot) {
  if (!m_formations || !ASSERT(tile >= 0 && tile < world->globe->m_sz)) return;
  if (!ASSERT(slot >= 0 && slot < ROCKSLOTS)) return;
  if (m_formations[(size_t)ROCKSLOTS * tile + slot] < 0) return;
  EmptySlot(tile, slot);
  UpdateTransforms();
  // The tile stays rocky until its last rock is gone.
  if (CountOnTile(tile, -1) == 0) world->globe->m_nodes[tile].attrib &= ~TA_ROCKY;
}

// Every slot of the tile is emptied and the transforms are rebuilt once: the same arrays as
// removing the rocks one by one, without a rebuild per rock.
int32_t Rocks::ClearTile(int32_t tile) {
  // This also returns 0 for a missing map or a bad tile, which guards the direct slot access
  // below.
  int32_t n = CountOnTile(tile, -1);
  if (n == 0) return 0;
  for (int k = 0; k < ROCKSLOTS; k++) EmptySlot(tile, k);
  UpdateTransforms();
  world->globe->m_nodes[tile].attrib &= ~TA_ROCKY;
  return n;
}

namespace {
bool RockIsMember(const void* ctx, int32_t tile) {
  const int8_t* slots = (const int8_t*)ctx + (size_t)ROCKSLOTS * tile;
  for (int k = 0; k < ROCKSLOTS; k++) {
    if (slots[k] >= 0) return true;
  }
  return false;
}
}  // namespace

int32_t Rocks::FindPatches(uint8_t* map, int32_t* sizes, int32_t max) const {
  // A null map needs the other test, as RockIsMember reads through its context without checking
  // it.
  int32_t n = PatchSearch(*world->globe, m_formations ? RockIsMember : PatchNoMember,
                          m_formations, map, sizes, max, -1);
  LOGI("This globe has %d patches of rocks", n);
  return n;
}

bool CoverFrameIsSound(const Matrix44& m, float hexw, float scale, float reach) {
  return FrameIsRigid(m, scale * hexw) &&
         GlobePointWithin(m.GetTranslation(), reach * hexw);
}

// The first transform that is no rock standing on the grid, formatted into text, or null.
static const char* RocksFramesFault(const Rocks& r, FixedString* text) {
  const float hexw = r.world->globe->m_hexw;
  for (int t = 0; t < NUMROCKTYPES; t++) {
    for (int i = 0; i < r.m_counts[t]; i++) {
      // These factors must equal the scale and offset in UpdateTransforms, or a game's own saves
      // would be refused on loading.
      if (!CoverFrameIsSound(r.m_trfs[t][i], hexw, 0.75f, 0.38f)) {
        return text->Format("m_trfs[%d][%d] is no rock on the grid", t, i);
      }
    }
  }
  return nullptr;
}

// The order in the file is counts, slots, then the transforms of each type that has any. Writing
// takes the arrays as they stand, so m_trfs must already match m_counts.
size_t Rocks::Serialize(FileHandle file, bool writing) {
  RecordIo io(file, writing, "rocks");
  if (!writing) Clear();
  int32_t sz = world->globe->m_sz;
  size_t slots = (size_t)ROCKSLOTS * (sz > 0 ? sz : 0);
  io.Raw(m_counts, sizeof m_counts, "written == 10*sizeof(m_counts[0])");
  for (int t = 0; t < NUMROCKTYPES; t++) io.Check(m_counts[t] >= 0, "m_counts has a negative count");
  io.Check(sz > 0, "rocks on a globe without tiles");
  if (writing) {
    ASSERT(sz > 0);
    if (m_formations) {
      io.Raw(m_formations, slots, "written == sz*sizeof(m_formations[0])");
    } else {  // a world without rocks still stores its empty slots
      int8_t* empty = new int8_t[slots];
      memset(empty, -1, slots);
      io.Raw(empty, slots, "written == sz*sizeof(m_formations[0])");
      delete[] empty;
    }
  } else if (!io.failed && io.Expect(slots)) {
    m_formations = new int8_t[slots];
    io.Raw(m_formations, slots, "");
    int32_t found[NUMROCKTYPES] = {};
    for (size_t i = 0; i < slots && !io.failed; i++) {
      int type = m_formations[i];
      // The range test comes first because type then indexes found.
      if (io.Check(type >= -1 && type < NUMROCKTYPES, "m_formations has a type outside -1..9") &&
          type >= 0) {
        found[type]++;
      }
    }
    for (int t = 0; t < NUMROCKTYPES; t++) {
      // Besides catching a mismatch, this bounds each count by the number of slots, and so the
      // size of the transform arrays allocated below.
      io.Check(found[t] == m_counts[t], "m_counts do not match m_formations");
    }
  }
  for (int t = 0; t < NUMROCKTYPES && !io.failed; t++) {
    if (m_counts[t] <= 0) continue;
    if (!writing) {
      delete[] m_trfs[t];
      m_trfs[t] = new Matrix44[m_counts[t]];
    }
    io.Raw(m_trfs[t], sizeof(Matrix44) * (size_t)m_counts[t],
           "written == m_counts[t]*sizeof(m_trfs[t][0])");
  }
  // Runs after the loop, when each type with a positive count has its full array to examine.
  RecordTableSound(io, [this](FixedString* text) { return RocksFramesFault(*this, text); });
  if (!writing && io.failed) {
    // Frees whatever was read before the failure, so a refused record leaves no rocks rather than
    // some.
    Clear();
    return 0;
  }
  LOGI("Serialized %zu bytes for rocks %s disk.", io.bytes, writing ? "to" : "from");
  return io.bytes;
}
