#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "tools/gen_buildings.h"

namespace {

// Each building the stations and depots place, as the build wrote it: it reads back, stands
// on its tile (z from 0, inside the tile's width), has outlines, and its solids enclose a
// positive volume, which only triangles running counter-clockwise seen from outside give.
TEST(GenBuildings, EveryStationBuildingReadsBackStandingOnItsTile) {
  for (int i = 0; i < c_buildingCount; i++) {
    const std::string path =
        std::string(QM_TEST_DATA_DIR) + "/buildings/" + c_buildingNames[i] + ".geo";
    GeoHeader h;
    std::vector<GeoVertex> v;
    ASSERT_TRUE(GeoRead(path.c_str(), &h, &v)) << path;
    EXPECT_GT(h.triangles, 0) << path;
    EXPECT_GT(h.lines, 0) << path;
    int32_t t = 0, l = 0;
    EXPECT_EQ(v.size(), GenBuildingModel(i, &t, &l).size()) << path;
    double volume = 0.0;
    for (int32_t k = 0; k < h.triangles; k++) {
      const GeoVertex& a = v[3 * k];
      const GeoVertex& b = v[3 * k + 1];
      const GeoVertex& c = v[3 * k + 2];
      volume += (a.x * (b.y * c.z - b.z * c.y) - a.y * (b.x * c.z - b.z * c.x) +
                 a.z * (b.x * c.y - b.y * c.x)) /
                6.0;
    }
    EXPECT_GT(volume, 0.0) << path;
    for (const GeoVertex& p : v) {
      ASSERT_GE(p.z, 0.0f) << path;
      ASSERT_LE(std::max(std::abs(p.x), std::abs(p.y)), 0.5f * c_buildingTile) << path;
    }
  }
}

}  // namespace
