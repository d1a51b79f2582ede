// Minerals: per tile and kind (coal, iron, copper, grain) whether the tile carries a deposit,
// the count of each kind and the transforms with which the drawing shows them.
#pragma once
#include <cstddef>
#include <cstdint>

#include "engine/files.h"
#include "engine/matrix44.h"
#include "planet/worldparts.h"

constexpr int NUMMINERALS = 4;
constexpr int MAXDEPOSITS = 1024;  // a saved game holds at most MAXDEPOSITS - 1 of one kind
constexpr int MINERAL_COAL = 0;
constexpr int MINERAL_IRON = 1;
constexpr int MINERAL_COPPER = 2;
constexpr int MINERAL_GRAIN = 3;

struct Minerals {
  WorldParts* world;
  int32_t m_counts[NUMMINERALS] = {};
  uint8_t* m_deposits[NUMMINERALS] = {};  // 1 per deposit tile; null when a kind has none
  Matrix44* m_trfs[NUMMINERALS] = {};     // one per deposit, tile order

  explicit Minerals(WorldParts* parts);
  ~Minerals();
  Minerals(const Minerals&) = delete;
  Minerals& operator=(const Minerals&) = delete;

  int32_t Generate(int32_t kind, int32_t seed, float threshold);  // the deposits laid
  bool RemoveDeposit(int32_t tile, int32_t kind);
  int32_t FindPatches(int32_t kind, uint8_t* map, int32_t* sizes, int32_t max) const;
  void UpdateTransforms(int32_t kind);
  int32_t HasDeposit(int32_t tile, int32_t kind) const;  // 0 or 1; a missing map reads 0
  size_t Serialize(FileHandle file, bool writing);
  void Clear();
};
