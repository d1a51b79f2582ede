#include "planet/items.h"

#include <cmath>
#include <cstring>

#include "engine/log.h"
#include "planet/record.h"

const char* const itemTypeNames[NUMITEMTYPES] = {"summitmarker", "buoy", "chest"};

Items::Items(WorldParts* parts) : world(parts) { Clear(); }

Items::~Items() {
  LOGI("Cleaned up %d items.", m_cnt);
  m_cnt = 0;
}

void Items::Clear() {
  m_cnt = 0;
  for (int i = 0; i < MAXITEMS; i++) {
    m_loca[i] = -1;
    m_name[i].Clear();
    m_type[i] = -1;
    m_attr[i] = 0;
    m_tphs[i] = 0.0f;
    m_tspe[i] = 0.0f;
  }
}

int32_t Items::Add(const char* name, int32_t tile, int32_t bits) {
  int slot = 0;
  while (slot < MAXITEMS && m_name[slot].length != 0) slot++;
  if (slot == MAXITEMS) {
    LOGE("Too many(%d) items in the world(%s). Cannot add a %s.", MAXITEMS,
         world ? world->name : "", name);
    return -1;
  }
  m_loca[slot] = tile;
  m_name[slot].Assign(name);
  m_type[slot] = -1;
  for (int k = 0; k < NUMITEMTYPES; k++) {
    if (strcmp(name, itemTypeNames[k]) == 0) m_type[slot] = k;
  }
  if (m_type[slot] < 0) LOGI("No Type for '%s'", name);
  m_attr[slot] = bits;
  if (m_cnt < slot + 1) m_cnt = slot + 1;
  return slot;
}

int32_t Items::CountEarlierOnTile(int32_t slot) const {
  if (!ASSERT(slot >= 0 && slot < MAXITEMS)) return 0;
  int32_t n = 0;
  for (int i = 0; i < slot; i++) {
    if (m_loca[i] == m_loca[slot]) n++;
  }
  return n;
}

void Items::Update(float dt) {
  for (int i = 0; i < m_cnt; i++) {
    if (!(m_attr[i] & ITEM_ANIMATED)) continue;
    m_tspe[i] = 2.0f;
    m_tphs[i] = fmodf(m_tphs[i] + m_tspe[i] * dt, 1.0f);
  }
}

size_t Items::Serialize(FileHandle file, bool writing) {
  RecordIo io(file, writing, "items");
  if (!writing) Clear();
  int32_t cnt = m_cnt;
  io.Value(cnt, "written == sizeof(m_cnt)");
  io.Check(cnt >= 0 && cnt <= MAXITEMS, "item count outside the table");
  if (!io.failed && cnt > 0) {
    size_t n = (size_t)cnt;
    io.Raw(m_loca, n * sizeof(m_loca[0]), "written == m_cnt*sizeof(m_loca[0])");
    io.Raw(m_name, n * sizeof(m_name[0]), "written == m_cnt*sizeof(m_name[0])");
    io.Raw(m_type, n * sizeof(m_type[0]), "written == m_cnt*sizeof(m_type[0])");
    io.Raw(m_attr, n * sizeof(m_attr[0]), "written == m_cnt*sizeof(m_attr[0])");
    io.Raw(m_tphs, n * sizeof(m_tphs[0]), "written == m_cnt*sizeof(m_tphs[0])");
    io.Raw(m_tspe, n * sizeof(m_tspe[0]), "written == m_cnt*sizeof(m_tspe[0])");
  }
  for (int i = 0; i < cnt && !io.failed && !writing; i++) {
    io.Check(FixedStringIsSound(m_name[i]), "an item name is not terminated");
    io.Check(m_type[i] >= -1 && m_type[i] < NUMITEMTYPES, "an item type outside the table");
    io.Check(m_loca[i] >= -1, "an item stands on a negative tile");
  }
  if (!writing && io.failed) {
    Clear();
    return 0;
  }
  if (!writing) m_cnt = cnt;
  LOGI("Serialized %zu bytes for %d items %s disk.", io.bytes, m_cnt, writing ? "to" : "from");
  return io.bytes;
}

bool Items::TilesWithin(int32_t sz) const {
  for (int i = 0; i < m_cnt; i++) {
    if (m_loca[i] >= sz || (m_loca[i] < 0 && m_name[i].length != 0)) return false;
  }
  return true;
}
