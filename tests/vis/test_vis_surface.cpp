// The checks of a world's surface model from the user folder: the builder's own surface fits
// its globe; one vertex off the grid, or a tile whose first side gives its frame no axis, is
// refused, so no frame and no camera radius is taken from it.
#include "vis/vis_surface.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "planet/tileframes.h"
#include "tests/sim/world_build.h"

TEST(VisSurface, TheBuildersSurfaceFitsAndDamagedOnesAreRefused) {
  World w(WORLD_PLANET, "plntx", nullptr);
  ASSERT_TRUE(WorldBuildGlobe(w, 2, 5));
  GeoHeader header;
  std::vector<GeoVertex> good;
  ASSERT_TRUE(GeoRead((TempDirShared() / "testx.geo").c_str(), &header, &good));
  const Globe& g = w.m_globe;
  ASSERT_TRUE(VisSurfaceFitsGlobe(g, good.data(), header.triangles));
  float inner, outer;
  VisSurfaceRadii(good.data(), header.triangles, &inner, &outer);
  EXPECT_GT(inner, 0.99f);
  EXPECT_LE(outer, GLOBE_TILE_HIGHEST);
  EXPECT_LE(inner, outer);

  const float nan = std::numeric_limits<float>::quiet_NaN();
  const int64_t last = 3 * int64_t(header.triangles) - 1;
  const struct {
    const char* name;
    int64_t vertex;
    Vec3 at;
  } cases[] = {
      {"a wall vertex far out but finite", last, {1e30f, 0.0f, 0.0f}},
      {"a wall vertex NaN", last, {nan, 0.0f, 0.0f}},
      {"a tile top at the centre", 200, {0.0f, 0.0f, 0.0f}},
      {"tile 0's second vertex straight under its first along the tile's normal", 1,
       Vec3{good[0].x, good[0].y, good[0].z} - 0.01f * Normalize(g.m_nodes[0].pos)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<GeoVertex> bad = good;
    bad[c.vertex].x = c.at.x;
    bad[c.vertex].y = c.at.y;
    bad[c.vertex].z = c.at.z;
    EXPECT_FALSE(VisSurfaceFitsGlobe(g, bad.data(), header.triangles));
  }
}
