#include "planet/buildings.h"

#include <cmath>
#include <cstring>

#include "engine/log.h"
#include "planet/globe.h"
#include "planet/record.h"

Buildings::Buildings(WorldParts* parts) : world(parts) { Clear(); }

Buildings::~Buildings() {
  LOGI("Cleaned up %d buildings.", m_cnt);
  m_cnt = 0;
}

void Buildings::Clear() {
  m_cnt = 0;
  for (int i = 0; i < MAXBUILDINGS; i++) {
    m_name[i].Clear();
    m_loca[i] = 0;
  }
  memset(m_trfs, 0, sizeof m_trfs);
}

int32_t Buildings::Add(const char* name, int32_t tile, uint64_t tileBits) {
  Globe& globe = *world->globe;
  if (!ASSERT(tile >= 0 && tile < globe.m_sz)) return -1;
  int32_t slot = 0;
  while (slot < m_cnt && m_loca[slot] != -1) slot++;
  if (slot == m_cnt) {
    if (m_cnt >= MAXBUILDINGS) {
      LOGE("Exceeded maximum(%d) number of buildings.", MAXBUILDINGS);
      ASSERT(m_cnt < MAXBUILDINGS);
      return -1;
    }
    m_cnt++;
  }
  m_name[slot].Assign(name);
  m_loca[slot] = tile;
  m_trfs[slot] = globe.m_trfs[tile];
  globe.m_nodes[tile].attrib |= tileBits | TA_URBAN;
  return slot;
}

int32_t Buildings::Find(int32_t tile, const char* name) const {
  for (int i = 0; i < m_cnt; i++) {
    if (m_loca[i] == tile && (!name || strcmp(m_name[i].text, name) == 0)) return i;
  }
  return -1;
}

int32_t Buildings::CountWithPrefix(const char* prefix) const {
  size_t len = strlen(prefix);
  int32_t n = 0;
  for (int i = 0; i < m_cnt; i++) {
    if (m_loca[i] != -1 && strncmp(m_name[i].text, prefix, len) == 0) n++;
  }
  return n;
}

int32_t Buildings::Remove(int32_t slot) {
  if (!ASSERT(slot >= 0 && slot < m_cnt)) return -1;
  int32_t tile = m_loca[slot];
  m_name[slot].Clear();
  m_loca[slot] = -1;
  if (slot == m_cnt - 1) {
    while (m_cnt > 0 && m_loca[m_cnt - 1] == -1) m_cnt--;
  }
  return tile;
}

void Buildings::RemoveAtTile(int32_t tile) {
  for (int i = m_cnt - 1; i >= 0; i--) {
    if (m_loca[i] == tile && strcmp(m_name[i].text, "foundationunit") != 0) Remove(i);
  }
}

static_assert(BUILDINGS_RECORD_BYTES_PER_BUILDING ==
              sizeof(Buildings::m_name[0]) + sizeof(Buildings::m_loca[0]) +
                  sizeof(Buildings::m_trfs[0]));

// A building's frame is its tile's frame when it was placed, moved out with the tile since,
// and a "foundationunit" block's Z axis stretched to its raise: unit X and Y axes, Z along
// their cross product, on or over the grid.
static bool BuildingFrameIsSound(const Matrix44& m) {
  Matrix44 unit = m;
  const float z = m.GetZAxis().Length();
  if (!(z > 0.0f) || !std::isfinite(z)) return false;
  unit.SetZAxis(m.GetZAxis() * (1.0f / z));
  return FrameIsRigid(unit, 1.0f) && GlobePointWithin(m.GetTranslation(), 0.0f);
}

// The first fault of a record read in place, formatted into text, or null. Tiles are checked
// against the globe once it is read (TilesWithin). A free slot holds no name and tile -1.
static const char* BuildingsRecordFault(const Buildings& b, FixedString* text) {
  for (int i = 0; i < b.m_cnt; i++) {
    if (!FixedStringIsSound(b.m_name[i])) return text->Format("m_name[%d] is not a sound text", i);
    const bool free = b.m_name[i].length == 0;
    if (free ? b.m_loca[i] != -1 : b.m_loca[i] < 0) return text->Format("m_loca[%d] is no tile", i);
    if (!free && !BuildingFrameIsSound(b.m_trfs[i])) {
      return text->Format("m_trfs[%d] is no frame on the grid", i);
    }
  }
  return nullptr;
}

size_t Buildings::Serialize(FileHandle file, bool writing) {
  RecordIo io(file, writing, "buildings");
  if (io.reading()) Clear();
  int32_t cnt = m_cnt;
  io.Value(cnt, "written == sizeof(m_cnt)");
  if (RecordTableCount(io, cnt, MAXBUILDINGS, BUILDINGS_RECORD_BYTES_PER_BUILDING, "building")) {
    m_cnt = cnt;
    const size_t n = (size_t)cnt;
    RECORD_TABLE_ARRAY(io, m_name, n);
    RECORD_TABLE_ARRAY(io, m_loca, n);
    RECORD_TABLE_ARRAY(io, m_trfs, n);
  }
  if (!RecordTableSound(io, [this](FixedString* text) { return BuildingsRecordFault(*this, text); })) {
    Clear();
    return 0;
  }
  LOGI("Serialized %zu bytes for %d buildings %s disk.", io.bytes, m_cnt,
       writing ? "to" : "from");
  return io.bytes;
}

bool Buildings::TilesWithin(int32_t sz) const {
  for (int i = 0; i < m_cnt; i++) {
    if (m_loca[i] >= sz) return false;
  }
  return true;
}
