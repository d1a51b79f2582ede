// The checks of a world's surface model from the user folder, on damaged files: inputs follow
// the saved-record scheme of fuzz_record_input.h against the surface the planet-mesh builder
// wrote for a generated world. A surface the checks accept must give every tile a unit frame
// and the camera finite radii, inner within outer.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

#include "engine/geo.h"
#include "fuzz_quiet.h"
#include "fuzz_record_input.h"
#include "planet/tileframes.h"
#include "sim/wld.h"
#include "tests/sim/world_build.h"
#include "vis/vis_surface.h"

static int fuzzFd = memfd_create("surface", 0);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static World* world = [] {
    FuzzQuiet();
    World* w = new World(WORLD_PLANET, "plntx", nullptr);
    WorldBuildGlobe(*w, 2, 5);
    return w;
  }();
  static const std::vector<uint8_t> good = [] {
    std::ifstream in(TempDirShared() / "testx.geo", std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
  }();
  const Globe& g = world->m_globe;
  if (g.m_sz == 0 || good.empty()) return 0;
  if (!FuzzRecordInputApply(fuzzFd, data, size, good)) return 0;
  char path[64];
  snprintf(path, sizeof path, "/proc/self/fd/%d", fuzzFd);
  GeoHeader header;
  std::vector<GeoVertex> vertices;
  if (!GeoRead(path, &header, &vertices)) return 0;
  if (!VisSurfaceFitsGlobe(g, vertices.data(), header.triangles)) return 0;
  std::vector<Matrix44> frames(g.m_sz);
  if (TileFramesCompute(g, vertices.data(), header.triangles, frames.data()) != 1) return 0;
  for (const Matrix44& f : frames) {
    if (!FrameIsRigid(f, 1.0f)) __builtin_trap();
  }
  float inner, outer;
  VisSurfaceRadii(vertices.data(), header.triangles, &inner, &outer);
  if (!std::isfinite(inner) || !std::isfinite(outer) || !(inner <= outer)) __builtin_trap();
  return 0;
}
