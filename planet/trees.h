// Trees: per tile, the trees of each type, planted by noise when a world is generated and
// felled (leaving stumps) when something is built there.
#pragma once
#include <cstddef>
#include <cstdint>

#include "engine/files.h"
#include "planet/worldparts.h"

constexpr int NUMTREETYPES = 5;
constexpr int TREE_STUMP = 0;
constexpr int TREE_PINE = 1;
constexpr int TREE_MAPLE = 2;
constexpr int TREE_APPLE = 3;
constexpr int TREE_SEEDLING = 4;
// Noise of at most 1 plants at most 13 trees of one type on a tile; felling them leaves a
// stump for each, so a tile holds at most four types' worth, stumps included.
constexpr int32_t TREES_PER_TYPE_MOST = 13;
constexpr int32_t TREES_PER_TILE_MOST = 4 * TREES_PER_TYPE_MOST;

struct Trees {
  WorldParts* world;
  int32_t* m_density[NUMTREETYPES] = {};  // per tile; a null array counts as 0 everywhere
  int32_t m_count[NUMTREETYPES] = {};     // sum of each density array
  uint8_t* m_grove = nullptr;             // saved and restored, not otherwise used
  int32_t* m_ages = nullptr;              // same

  explicit Trees(WorldParts* parts);
  ~Trees();
  Trees(const Trees&) = delete;
  Trees& operator=(const Trees&) = delete;

  void Generate(int32_t seed);
  // Types 1..4: that type on the tile; -1: types 1..4 together; anything else (stumps) 0.
  int32_t CountOnTile(int32_t tile, int32_t type) const;
  int32_t CountAll(int32_t tile) const;  // stumps and seedlings included
  int32_t ClearTile(int32_t tile);       // fells types 1..4, each leaving a stump; the count
  int32_t FindPatches(int32_t type, uint8_t* map, int32_t* sizes, int32_t max) const;
  size_t Serialize(FileHandle file, bool writing);
  void Clear();
  int32_t Total() const;
};
