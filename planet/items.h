// Items: the marker objects standing on tiles (a buoy on every sea, a summit marker on the
// highest tile of every landmass). A fixed table of MAXITEMS slots; nothing removes an item.
#pragma once
#include <cstddef>
#include <cstdint>

#include "engine/files.h"
#include "engine/fixedstring.h"
#include "planet/worldparts.h"

constexpr int MAXITEMS = 90;
constexpr size_t ITEMS_RECORD_BYTES_PER_ITEM = 276;  // the saved record's bytes per item
constexpr int NUMITEMTYPES = 3;
constexpr int32_t ITEM_ANIMATED = 0x1;  // m_attr bit: the item bobs

// Row of a name is its item type: 0 "summitmarker", 1 "buoy", 2 "chest".
extern const char* const itemTypeNames[NUMITEMTYPES];

struct Items {
  int32_t m_cnt = 0;  // one past the highest slot ever filled
  WorldParts* world;
  int32_t m_loca[MAXITEMS];
  FixedString m_name[MAXITEMS];  // empty marks a free slot
  int32_t m_type[MAXITEMS];      // row in itemTypeNames, -1 when the name is not a type
  int32_t m_attr[MAXITEMS];
  float m_tphs[MAXITEMS];  // animation phase, 0 up to 1
  float m_tspe[MAXITEMS];  // phases per second

  explicit Items(WorldParts* parts);
  ~Items();
  Items(const Items&) = delete;
  Items& operator=(const Items&) = delete;

  int32_t Add(const char* name, int32_t tile, int32_t bits);  // slot, or -1 when full
  int32_t CountEarlierOnTile(int32_t slot) const;
  void Update(float dt);  // seconds
  size_t Serialize(FileHandle file, bool writing);
  // The saved tiles fit a globe of sz tiles (the record is read before the globe's).
  bool TilesWithin(int32_t sz) const;
  void Clear();
};
