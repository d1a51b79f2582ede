/*
 * Lays cities on land tiles where seeded noise passes a threshold, and keeps each one as a table
 * entry, a building and tile bits that have to change together. Laying starts by taking down the
 * cities already there, so repeated calls replace each other instead of adding up. The table stays
 * dense: entries below the count are in use, and a removal fills its own gap. A saved record is
 * checked against the globe's tiles and their city bits, so the globe must be in place before the
 * cities are read.
 */
#include "planet/cities.h"

#include <cstring>

#include "engine/fixedstring.h"
#include "engine/log.h"
#include "engine/noise.h"
#include "engine/rng.h"
#include "planet/buildings.h"
#include "planet/globe.h"
#include "planet/patches.h"
#include "planet/record.h"
#include "planet/rocks.h"
#include "planet/trees.h"

// Never reseeded: the house models of a world depend on every city drawn before it in the
// same run of the program.
static Rng citiesRng;

void CitiesRngReset() { citiesRng = Rng(); }

Cities::Cities(WorldParts* parts) : world(parts) {
  memset(m_attrib, 0, sizeof m_attrib);
  memset(m_loc, 0, sizeof m_loc);
}

// The World destroys its buildings before its cities, so the houses are not removed one by
// one here: they go with the World.
Cities::~Cities() {
  LOGI("Cleaned up %d cities.", m_cnt);
  m_cnt = 0;
}

int32_t Cities::Generate(int32_t seed, float threshold) {
  RemoveAll();
  Globe& globe = *world->globe;
  float s = (float)seed;
  const uint64_t deposits = TA_COALDEPOSIT | TA_IRONDEPOSIT | TA_COPPDEPOSIT | TA_GRAINFIELD;
  for (int t = 0; t < globe.m_sz; t++) {
    TileNode& node = globe.m_nodes[t];
    if ((node.attrib & deposits) || !TerrainIsLand(node.terrain)) continue;
    float n = NoiseOctaves3(s - 1.2333f + node.pos.x, 3.4012f - s + node.pos.y,
                            s - 4.40922f + node.pos.z);
    // Written as a negated test so that a NaN from the noise is refused too.
    if (!(n > threshold)) continue;
    FixedString model;
    // Drawn before the remaining refusals, so a tile turned down for rails, a full table, its
    // shape or its height still uses up a draw. Moving this below those tests would change the
    // models of all later cities.
    model.Format("city%02d", citiesRng.NextOf4());
    if (node.attrib & (TA_RAILS | TA_STATION)) continue;
    if (m_cnt >= MAXCITIES || node.cardinality != 6 || node.height < 1) continue;
    m_attrib[m_cnt] = 0;
    m_loc[m_cnt] = t;
    m_cnt++;
    world->trees->ClearTile(t);
    world->rocks->ClearTile(t);
    world->buildings->Add(model.text, t, 0);
    node.attrib |= TA_CITY | TA_URBAN;
  }
  return m_cnt;
}

void Cities::RemoveAll() {
  Globe* globe = world ? world->globe : nullptr;
  if (!globe) {
    m_cnt = 0;
    return;
  }
  // Clears the city bit over the whole globe, so a tile that carries it without a table entry
  // loses it too; the urban bit goes only from listed tiles, as other buildings set it as well.
  for (int t = 0; t < globe->m_sz; t++) globe->m_nodes[t].attrib &= ~TA_CITY;
  for (int nr = m_cnt - 1; nr >= 0; nr--) {
    int32_t tile = m_loc[nr];
    if (tile >= 0 && tile < globe->m_sz) {
      world->buildings->RemoveAtTile(tile);
      globe->m_nodes[tile].attrib &= ~(TA_CITY | TA_URBAN);
    }
    m_cnt--;
  }
}

bool Cities::RemoveAt(int32_t tile) {
  int nr = 0;
  while (nr < m_cnt && m_loc[nr] != tile) nr++;
  if (nr == m_cnt) return false;
  Globe& globe = *world->globe;
  world->buildings->RemoveAtTile(tile);
  if (ASSERT(tile >= 0 && tile < globe.m_sz)) globe.m_nodes[tile].attrib &= ~(TA_CITY | TA_URBAN);
  // The last entry moves into the gap, so order is not kept: with 5 cities, removing entry 1 puts
  // entry 4 there and leaves 4. An index held across this call may then mean another city.
  if (nr != m_cnt - 1) {
    m_attrib[nr] = m_attrib[m_cnt - 1];
    m_loc[nr] = m_loc[m_cnt - 1];
  }
  m_cnt--;
  return true;
}

namespace {
bool CityIsMember(const void* ctx, int32_t tile) {
  return (((const Globe*)ctx)->m_nodes[tile].attrib & TA_CITY) != 0;
}
}  // namespace

int32_t Cities::FindRegions(uint8_t* map, int32_t* sizes, int32_t max) const {
  const Globe& globe = *world->globe;
  int32_t n = PatchSearch(globe, CityIsMember, &globe, map, sizes, max, -1);
  LOGI("This globe has %d cityregions", n);
  return n;
}

static_assert(CITIES_RECORD_BYTES_PER_CITY == sizeof(Cities::m_attrib[0]) + sizeof(Cities::m_loc[0]));

// The first fault of a record read in place, formatted into text, or null. Every city is
// created with attributes 0 on a tile of its own that carries the city bit.
static const char* CitiesRecordFault(const Cities& c, FixedString* text) {
  const Globe& g = *c.world->globe;
  for (int i = 0; i < c.m_cnt; i++) {
    if (c.m_attrib[i] != 0) return text->Format("m_attrib[%d] is not 0", i);
    const int32_t t = c.m_loc[i];
    if (t < 0 || t >= g.m_sz) return RecordBoundFault(text, "m_loc", 0, g.m_sz - 1);
    if (!(g.m_nodes[t].attrib & TA_CITY)) return text->Format("m_loc[%d] is no city tile", i);
    // Compares with the earlier entries only, which finds every pair once: at most 600 x 599 / 2 =
    // 179,700 comparisons for a full table.
    for (int j = 0; j < i; j++) {
      if (c.m_loc[j] == t) return text->Format("m_loc[%d] repeats a city's tile", i);
    }
  }
  return nullptr;
}

size_t Cities::Serialize(FileHandle file, bool writing) {
  RecordIo io(file, writing, "cities");
  int32_t cnt = m_cnt;
  if (io.reading()) m_cnt = 0;
  io.Value(cnt, "written == sizeof(m_cnt)");
  if (RecordTableCount(io, cnt, MAXCITIES, CITIES_RECORD_BYTES_PER_CITY, "city")) {
    // Set before the check below, because CitiesRecordFault walks m_cnt entries; a refused record
    // sets it back to 0.
    m_cnt = cnt;
    const size_t n = (size_t)cnt;
    RECORD_TABLE_ARRAY(io, m_attrib, n);
    RECORD_TABLE_ARRAY(io, m_loc, n);
  }
  if (!RecordTableSound(io, [this](FixedString* text) { return CitiesRecordFault(*this, text); })) {
    m_cnt = 0;
    return 0;
  }
  LOGI("Serialized %zu bytes for cities %s disk.", io.bytes, writing ? "to" : "from");
  return io.bytes;
}
