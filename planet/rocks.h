// Rocks: up to ROCKSLOTS rock formations of NUMROCKTYPES types per tile, with the drawing
// transforms of each type. Also the table of placement offsets that spreads the objects
// standing on one tile.
#pragma once
#include <cstddef>
#include <cstdint>

#include "engine/files.h"
#include "engine/matrix44.h"
#include "planet/worldparts.h"

constexpr int NUMROCKTYPES = 10;
constexpr int ROCKSLOTS = 24;
constexpr int NUMTILESLOTS = 1024;

struct TileSlotOffset {
  float x, y;  // x within -1..1, y within -sqrt(3)/2..sqrt(3)/2
};
// Halton points (bases 2 and 3) thinned to a hexagon-like disc; objects on one tile take
// consecutive rows.
extern const TileSlotOffset (&tileSlotOffsets)[NUMTILESLOTS];

// The rocks generation puts on a land tile where the noise is n and `trees` trees stand, and
// the type of the rock in a slot: a tile's rocks and trees never exceed its slots, and the
// types of successive slots and tiles step through all ten, 7 apart.
int32_t RockCountFor(float n, int32_t trees);
int8_t RockTypeFor(int32_t tile, int32_t slot);

// A drawn object's transform (a rock, a deposit) as read from a saved game: its tile's frame
// scaled by scale x hexw, standing within reach x hexw of a tile top.
bool CoverFrameIsSound(const Matrix44& m, float hexw, float scale, float reach);

struct Rocks {
  WorldParts* world;
  int8_t* m_formations = nullptr;          // ROCKSLOTS per tile: -1 empty, else the type
  int32_t m_counts[NUMROCKTYPES] = {};     // rocks of each type
  Matrix44* m_trfs[NUMROCKTYPES] = {};     // m_counts[t] transforms, tile order then slot

  explicit Rocks(WorldParts* parts);
  ~Rocks();
  Rocks(const Rocks&) = delete;
  Rocks& operator=(const Rocks&) = delete;

  void Generate(int32_t seed);  // reads the trees' counts: plant the trees first
  int32_t CountOnTile(int32_t tile, int32_t type) const;  // type -1: any rock
  void RemoveRock(int32_t tile, int32_t slot);
  int32_t ClearTile(int32_t tile);  // the rocks removed
  int32_t FindPatches(uint8_t* map, int32_t* sizes, int32_t max) const;
  void UpdateTransforms();
  size_t Serialize(FileHandle file, bool writing);
  void Clear();
  int32_t Total() const;

 private:
  void EmptySlot(int32_t tile, int32_t slot);
};
