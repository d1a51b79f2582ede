// The planet components of one world, wired together as the World wires them, and the steps
// of a new world's generation that lay its terrain cover, in the game's order. Tests,
// benchmarks and fuzz targets share it (it needs no gtest).
#pragma once
#include <cmath>

#include "engine/noise.h"
#include "planet/buildings.h"
#include "planet/cities.h"
#include "planet/globe.h"
#include "planet/items.h"
#include "planet/minerals.h"
#include "planet/rocks.h"
#include "planet/trees.h"

// Holds the noise tables while it exists, as a World does.
struct PlanetWorld {
  WorldParts parts;
  Globe globe{&parts};
  Items items{&parts};
  Trees trees{&parts};
  Rocks rocks{&parts};
  Minerals minerals{&parts};
  Buildings buildings{&parts};
  Cities cities{&parts};

  explicit PlanetWorld(const char* name = "testworld") {
    NoiseInit();
    parts = {&globe, &items, &trees, &rocks, &minerals, &buildings, &cities, name, nullptr,
             nullptr};
  }
  ~PlanetWorld() { NoiseExit(); }
};

// Deposit targets per kind and the city target for a globe of sz tiles.
inline int CoverTarget(int sz, float perTile) { return (int)ceilf((float)sz * perTile); }
constexpr float c_coverMineralShare[NUMMINERALS] = {0.0033f, 0.0017f, 0.0017f, 0.0022f};
constexpr float c_coverCityShare = 0.01f;

// Lowers the threshold from 0.65 by 0.015 until lay(threshold) reaches target; false when the
// threshold leaves the noise's range first (the game's loop would never end).
template <class Lay>
bool CoverLayUntil(int target, Lay lay) {
  for (float threshold = 0.65f; threshold > -1.5f; threshold -= 0.015f) {
    if (lay(threshold) >= target) return true;
  }
  return false;
}

// The planet: trees, rocks, the four deposit kinds, attributes, cities.
inline bool PlanetCoverLay(const WorldParts& w, int seed) {
  int sz = w.globe->m_sz;
  w.trees->Generate(seed);
  w.rocks->Generate(seed);
  bool ended = true;
  for (int k = 0; k < NUMMINERALS; k++) {
    ended &= CoverLayUntil(CoverTarget(sz, c_coverMineralShare[k]),
                           [&](float t) { return w.minerals->Generate(k, seed, t); });
  }
  w.globe->ComputeAttrib(true, true, true);
  ended &= CoverLayUntil(CoverTarget(sz, c_coverCityShare),
                         [&](float t) { return w.cities->Generate(seed, t); });
  return ended;
}

// The moon: rocks and their attribute only.
inline void MoonCoverLay(const WorldParts& w, int seed) {
  w.rocks->Generate(seed);
  w.globe->ComputeAttrib(false, true, false);
}
