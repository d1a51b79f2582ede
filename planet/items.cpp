/*
 * Keeps a fixed table of named objects standing on tiles, as parallel arrays indexed by slot. Add
 * takes the first slot with an empty name and moves m_cnt up when needed; animation, the saved
 * record and its checks then cover the slots below m_cnt. A load is checked in two stages:
 * Serialize tests what the record shows by itself, and TilesWithin compares the tiles with the
 * globe's size once that is known.
 */
#include "planet/items.h"

#include <cmath>
#include <cstring>

#include "engine/log.h"
#include "planet/record.h"

const char* const itemTypeNames[NUMITEMTYPES] = {"summitmarker", "buoy", "chest"};

// The row of a name in itemTypeNames, -1 for none.
static int32_t ItemTypeOf(const char* name) {
  for (int k = 0; k < NUMITEMTYPES; k++) {
    if (strcmp(name, itemTypeNames[k]) == 0) return k;
  }
  return -1;
}

Items::Items(WorldParts* parts) : world(parts) { Clear(); }

Items::~Items() {
  LOGI("Cleaned up %d items.", m_cnt);
  m_cnt = 0;
}

// Resets all MAXITEMS slots, not just those below m_cnt: the constructor relies on this to give
// the arrays their first values, and Add searches the whole table for an empty name.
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
  m_type[slot] = ItemTypeOf(m_name[slot].text);
  if (m_type[slot] < 0) LOGI("No Type for '%s'", name);
  m_attr[slot] = bits;
  if (m_cnt < slot + 1) m_cnt = slot + 1;
  return slot;
}

// Ranks items that share a tile by slot: with tiles 7, 9, 7 in slots 0 to 2, slot 2 gets 1 and the
// others 0.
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
    // Wrapping keeps the phase below 1, as the record check demands: 0.9 with a dt of 0.1 gives
    // 1.1, stored as 0.1.
    m_tphs[i] = fmodf(m_tphs[i] + m_tspe[i] * dt, 1.0f);
  }
}

// Five four-byte fields take 20 of the 276 bytes, which leaves 256 for the name.
static_assert(ITEMS_RECORD_BYTES_PER_ITEM ==
              sizeof(Items::m_loca[0]) + sizeof(Items::m_name[0]) + sizeof(Items::m_type[0]) +
                  sizeof(Items::m_attr[0]) + sizeof(Items::m_tphs[0]) + sizeof(Items::m_tspe[0]));

// The first fault of a record read in place, formatted into text, or null. Tiles are checked
// against the globe once it is read (TilesWithin). A bobbing item's phase runs 0 up to 1 at
// 2 phases a second; a still one keeps 0 and 0.
static const char* ItemsRecordFault(const Items& items, FixedString* text) {
  for (int i = 0; i < items.m_cnt; i++) {
    if (!FixedStringIsSound(items.m_name[i])) {
      return text->Format("m_name[%d] is not a sound text", i);
    }
    if (items.m_type[i] != ItemTypeOf(items.m_name[i].text)) {
      return text->Format("m_type[%d] is not the row of its name", i);
    }
    // Only an unnamed slot may hold -1.
    if (items.m_loca[i] < (items.m_name[i].length == 0 ? -1 : 0)) {
      return text->Format("m_loca[%d] is no tile", i);
    }
    if (items.m_attr[i] & ~ITEM_ANIMATED) return text->Format("m_attr[%d] has unknown bits", i);
    // Written as a negated range so that NaN, which fails both comparisons, is refused too.
    if (!(items.m_tphs[i] >= 0.0f && items.m_tphs[i] < 1.0f)) {
      return text->Format("m_tphs[%d] is outside 0..1", i);
    }
    if (!(items.m_tspe[i] >= 0.0f && items.m_tspe[i] <= 2.0f)) {
      return text->Format("m_tspe[%d] is outside 0..2", i);
    }
  }
  return nullptr;
}

size_t Items::Serialize(FileHandle file, bool writing) {
  RecordIo io(file, writing, "items");
  if (io.reading()) Clear();
  // When reading, the count goes into a local first, so m_cnt stays 0 until RecordTableCount has
  // accepted it.
  int32_t cnt = m_cnt;
  io.Value(cnt, "written == sizeof(m_cnt)");
  if (RecordTableCount(io, cnt, MAXITEMS, ITEMS_RECORD_BYTES_PER_ITEM, "item")) {
    m_cnt = cnt;
    const size_t n = (size_t)cnt;
    RECORD_TABLE_ARRAY(io, m_loca, n);
    RECORD_TABLE_ARRAY(io, m_name, n);
    RECORD_TABLE_ARRAY(io, m_type, n);
    RECORD_TABLE_ARRAY(io, m_attr, n);
    RECORD_TABLE_ARRAY(io, m_tphs, n);
    RECORD_TABLE_ARRAY(io, m_tspe, n);
  }
  if (!RecordTableSound(io, [this](FixedString* text) { return ItemsRecordFault(*this, text); })) {
    Clear();
    return 0;
  }
  LOGI("Serialized %zu bytes for %d items %s disk.", io.bytes, m_cnt, writing ? "to" : "from");
  return io.bytes;
}

bool Items::TilesWithin(int32_t sz) const {
  for (int i = 0; i < m_cnt; i++) {
    if (m_loca[i] >= sz || (m_loca[i] < 0 && m_name[i].length != 0)) return false;
  }
  return true;
}
