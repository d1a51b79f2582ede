// A World's globe built by the game's own new-game steps, headless: the planet-mesh builder on
// a shipped dump, its topology and tile frames set, then the cover a generated world carries.
// Shared by the sim tests, the fuzz targets and the benchmarks (no test framework here).
#pragma once
#include <cstdio>
#include <memory>
#include <string>

#include "engine/log.h"
#include "engine/matrix44.h"
#include "planet/cover.h"
#include "planet/extrude.h"
#include "planet/terraform.h"
#include "planet/tileframes.h"
#include "sim/solarsys.h"
#include "sim/wld.h"
#include "tests/support/temp_dir.h"

// Builds a world's surface as a new game does, from planet<planet>.dump of the build's data
// folder with the builder's land and sea for `variant` (always the planet palette, as the
// fixtures have used it), its files going to the process's temporary folder; false with a log
// line when a step fails.
inline bool WorldBuildGlobe(World& w, int planet, int variant) {
  FileFoldersScope folders(TempDirShared().path(), TestProgramFolder());
  TerraformWorld t = TerraformPlanetWorld(planet - 2, 0, variant, 1, 2);
  t.name = "testx";
  return WorldSurfaceBuild(w, t);
}

// A moon's surface built the same way with its own land and sea (variant 6), the moon placed
// where rockets fly to it: half the planet's size, 4.5 planet radii out along x.
inline bool WorldBuildMoon(World& moon, int planet) {
  moon.m_trf = Matrix44::MakeScale({0.5f, 0.5f, 0.5f});
  moon.m_trf.SetTranslation({4.5f, 0.0f, 0.0f});
  if (!WorldBuildGlobe(moon, planet, 6)) return false;
  moon.m_globe.m_radius = 0.5f;
  return true;
}

// Trees, rocks, deposits and cities as world generation lays them; the cities' generator
// restarts so every build gets the same city models.
inline bool WorldBuildCover(World& w, int32_t seed) {
  CitiesRngReset();
  return CoverLayPlanet(w.m_parts, seed);
}

// A full rail table: two-way pairs over every pair of edges of tile after tile from tile 12 on,
// until MAXRAILS pieces are laid (the benchmarks' network).
inline void WorldBuildFullRails(World& w) {
  const Globe& g = w.m_globe;
  // Each piece goes in with its reverse, as a player lays them: a pair, or neither.
  for (int32_t md = 12; md < g.m_sz && w.m_rails.m_cnt + 2 <= MAXRAILS; md++) {
    const TileNode& n = g.m_nodes[md];
    for (int i = 0; i < 6; i++) {
      for (int j = i + 1; j < 6 && w.m_rails.m_cnt + 2 <= MAXRAILS; j++) {
        const int32_t there = w.m_rails.AddPiece(n.neighbours[i], md, n.neighbours[j]);
        if (there < 0) continue;  // the world's own track holds that way already
        if (w.m_rails.AddPiece(n.neighbours[j], md, n.neighbours[i]) < 0) w.m_rails.Remove(there);
      }
    }
  }
}

// The menu's settings for a new game of planet size `size` and land and sea `variant`.
inline NewGameSettings WorldBuildSettings(int32_t size, int32_t variant) {
  NewGameSettings s;
  s.size = size;
  s.variant = variant;
  return s;
}

// A whole new game as the menu makes it; its world files go to the process's temporary folder.
// Null when it could not be built.
inline std::unique_ptr<SolarSystem> WorldBuildNewGame(int32_t size, int32_t variant) {
  FileFoldersScope folders(TempDirShared().path(), TestProgramFolder());
  return std::unique_ptr<SolarSystem>(SolarSystemGenerate(WorldBuildSettings(size, variant)));
}
