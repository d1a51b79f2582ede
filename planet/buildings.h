// Buildings: every model placed on a tile (depots, stations, industries, tunnels, the launch
// tower, foundations under raised tiles, houses). Each is a name, a tile and a transform that
// starts as the tile's frame. Placing one marks its tile "urban".
#pragma once
#include <cstddef>
#include <cstdint>

#include "engine/files.h"
#include "engine/fixedstring.h"
#include "engine/matrix44.h"
#include "planet/worldparts.h"

constexpr int MAXBUILDINGS = 1000;
constexpr size_t BUILDINGS_RECORD_BYTES_PER_BUILDING = 324;  // saved bytes per building

struct Buildings {
  int32_t m_cnt = 0;  // one past the last occupied slot
  WorldParts* world;
  FixedString m_name[MAXBUILDINGS];  // empty for a free slot
  int32_t m_loca[MAXBUILDINGS];      // tile; -1 marks a free slot below m_cnt
  Matrix44 m_trfs[MAXBUILDINGS];

  explicit Buildings(WorldParts* parts);
  ~Buildings();
  Buildings(const Buildings&) = delete;
  Buildings& operator=(const Buildings&) = delete;

  // Reuses the lowest free slot first; -1 for a tile off the globe or a full table.
  int32_t Add(const char* name, int32_t tile, uint64_t tileBits);
  int32_t Find(int32_t tile, const char* name) const;  // null name: any building
  int32_t CountWithPrefix(const char* prefix) const;
  int32_t Remove(int32_t slot);     // the former tile, or -1; the tile's bits stay
  void RemoveAtTile(int32_t tile);  // all but the "foundationunit" blocks
  size_t Serialize(FileHandle file, bool writing);
  bool TilesWithin(int32_t sz) const;  // the record is read before the globe's
  void Clear();
};
