// The planet components of one world, wired together as the World wires them, for the tests,
// benchmarks and fuzz targets of the planet modules (it needs no gtest). The cover a new
// world carries is the game's own (planet/cover.h).
#pragma once
#include "engine/noise.h"
#include "planet/cover.h"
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
