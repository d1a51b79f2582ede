// A World's globe built as a new game builds it, headless and without files: the planet-mesh
// builder on a generated dump, its topology read back through a memory file, the tile frames
// taken from its surface model, then the cover a generated world carries. Shared by the sim
// tests, the fuzz targets and the benchmarks (no test framework here).
#pragma once
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/log.h"
#include "planet/extrude.h"
#include "planet/terraform.h"
#include "planet/tileframes.h"
#include "tests/planet/planet_world.h"
#include "sim/wld.h"

inline bool WorldBuildTextRead(const std::string& path, std::string* text) {
  FILE* f = fopen(path.c_str(), "rb");
  if (!f) return false;
  char buf[65536];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) text->append(buf, n);
  fclose(f);
  return true;
}

// planet<planet>.dump of the build's data folder; false with a log line when it is missing or
// refused.
inline bool WorldBuildDumpRead(int planet, PlanetDump* dump) {
  std::string text;
  std::string path =
      std::string(QM_TEST_DATA_DIR) + "/planets/planet" + std::to_string(planet) + ".dump";
  const char* reason = nullptr;
  if (!WorldBuildTextRead(path, &text) ||
      !PlanetDumpParse(text.data(), text.size(), dump, &reason)) {
    LOGE("Test world: no dump '%s'", path.c_str());
    return false;
  }
  return true;
}

// The builder on the dump with the current settings, its topology read back through a memory
// file and the tile frames taken from its surface model.
inline bool WorldBuildFromDump(World& w, const PlanetDump& dump) {
  ExtrudeResult built;
  if (!ExtrudeBuild(dump, &built)) return false;
  int fd = memfd_create("topology", 0);
  bool ok = fd >= 0 && write(fd, built.top.data(), built.top.size()) == (ssize_t)built.top.size();
  std::string top = "/proc/self/fd/" + std::to_string(fd);
  ok = ok && w.LoadTopology(top.c_str()) == dump.numtiles;
  if (fd >= 0) close(fd);
  std::vector<Matrix44> frames(dump.numtiles);
  ok = ok && TileFramesCompute(w.m_globe, built.geo.data(), built.triangles, frames.data()) == 1;
  if (ok) w.m_globe.SetTileTransforms(frames.data());
  return ok;
}

// Loads planet<planet>.dump of the build's data folder into the World with the builder's
// land and sea for `variant`; false with a log line when a step fails.
inline bool WorldBuildGlobe(World& w, int planet, int variant) {
  PlanetDump dump;
  if (!WorldBuildDumpRead(planet, &dump)) return false;
  char settings[3][c_extrudeSettingsLineBytes] = {};
  snprintf(settings[0], sizeof settings[0], "variant=%d", variant);
  snprintf(settings[1], sizeof settings[1], "moon=0");
  ExtrudeSettingsApply(settings);
  return WorldBuildFromDump(w, dump);
}

// Builds the world the generation driver would build for `use` (all six of its settings; the
// builder keeps settings between calls) into the World; false with a log line when a step
// fails.
inline bool WorldBuildTerraformed(World& w, const TerraformWorld& use) {
  TerraformJob job;
  if (!TerraformJobMake("/tmp", "/tmp", use, &job)) return false;
  PlanetDump dump;
  if (!WorldBuildDumpRead(use.size + 2, &dump)) return false;
  ExtrudeSettingsApply(job.settings);
  return WorldBuildFromDump(w, dump);
}

// Trees, rocks, deposits and cities as world generation lays them; the cities' generator
// restarts so every build gets the same city models.
inline bool WorldBuildCover(World& w, int32_t seed) {
  CitiesRngReset();
  return PlanetCoverLay(w.m_parts, seed);
}

// A full rail table: two-way pairs over every pair of edges of tile after tile from tile 12 on,
// until MAXRAILS pieces are laid (the benchmarks' network).
inline void WorldBuildFullRails(World& w) {
  const Globe& g = w.m_globe;
  for (int32_t md = 12; md < g.m_sz && w.m_rails.m_cnt < MAXRAILS; md++) {
    const TileNode& n = g.m_nodes[md];
    for (int i = 0; i < 6; i++) {
      for (int j = i + 1; j < 6 && w.m_rails.m_cnt < MAXRAILS; j++) {
        w.m_rails.AddPiece(n.neighbours[i], md, n.neighbours[j]);
        w.m_rails.AddPiece(n.neighbours[j], md, n.neighbours[i]);
      }
    }
  }
}
