// The planet-mesh builder on every dump the dump reader accepts: it builds or refuses, never
// reads or writes outside its tables, and what it builds is a world the game can load: its
// topology loads with one tile per dump tile, and its surface gives every tile a unit frame.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "engine/noise.h"
#include "fuzz_quiet.h"
#include "planet/extrude.h"
#include "planet/globe.h"
#include "planet/planetdump.h"
#include "planet/tileframes.h"
#include "tests/planet/planet_world.h"

static int fuzzFd = memfd_create("topology", 0);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static PlanetWorld* world = [] {
    FuzzQuiet();
    return new PlanetWorld("fuzz");
  }();
  PlanetDump dump;
  const char* reason = nullptr;
  if (!PlanetDumpParse(reinterpret_cast<const char*>(data), size, &dump, &reason)) return 0;
  ExtrudeResult built;
  if (!ExtrudeBuild(dump, &built)) return 0;
  if (ftruncate(fuzzFd, 0) != 0 ||
      pwrite(fuzzFd, built.top.data(), built.top.size(), 0) != (ssize_t)built.top.size()) {
    return 0;
  }
  char path[64];
  snprintf(path, sizeof path, "/proc/self/fd/%d", fuzzFd);
  Globe& g = world->globe;
  world->items.Clear();
  if (g.LoadTopology(path) != dump.numtiles) __builtin_trap();
  std::vector<Matrix44> frames(g.m_sz);
  if (TileFramesCompute(g, built.geo.data(), built.triangles, frames.data()) != 1) __builtin_trap();
  for (const Matrix44& f : frames) {
    if (!FrameIsRigid(f, 1.0f)) __builtin_trap();
  }
  return 0;
}
