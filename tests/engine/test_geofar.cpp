#include "engine/geofar.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tests/engine/geo_shapes.h"

namespace {

struct GeoFarArea {
  double vector[3] = {0, 0, 0};  // the sum of the faces' area vectors
  double shadow[3] = {0, 0, 0};  // the area facing +x, +y, +z (a convex shape's shadows)
  double total = 0, volume = 0;
  double colour[4] = {0, 0, 0, 0};  // area-weighted mean of the corners' colours
};

GeoFarArea GeoFarAreaOf(const std::vector<GeoVertex>& v) {
  GeoFarArea a;
  for (size_t t = 0; t + 2 < v.size(); t += 3) {
    const GeoVertex &p = v[t], &q = v[t + 1], &r = v[t + 2];
    const double u[3] = {q.x - p.x, q.y - p.y, q.z - p.z}, w[3] = {r.x - p.x, r.y - p.y, r.z - p.z};
    const double n[3] = {0.5 * (u[1] * w[2] - u[2] * w[1]), 0.5 * (u[2] * w[0] - u[0] * w[2]),
                         0.5 * (u[0] * w[1] - u[1] * w[0])};
    const double area = sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    for (int k = 0; k < 3; k++) {
      a.vector[k] += n[k];
      a.shadow[k] += n[k] > 0 ? n[k] : 0.0;
    }
    a.total += area;
    a.volume += (p.x * (q.y * r.z - q.z * r.y) - p.y * (q.x * r.z - q.z * r.x) +
                 p.z * (q.x * r.y - q.y * r.x)) / 6.0;
    for (int k = 0; k < 4; k++)
      a.colour[k] += area * ((&p.r)[k] + (&q.r)[k] + (&r.r)[k]) / 3.0;
  }
  for (int k = 0; k < 4; k++) a.colour[k] /= a.total > 0 ? a.total : 1.0;
  return a;
}

// What a few pixels show of a model stays in its far mesh: the outline against the
// background (the shadows along each axis), the side each face is seen from, and the colours
// in their shares; the far mesh has the triangles asked for and stays within the model's box.
TEST(GeoFar, KeepsTheOutlineWindingAndColoursInFewerTriangles) {
  const struct {
    const char* what;
    std::vector<GeoVertex> model;
    int32_t target;
    float shadowTolerance;
  } cases[] = {
      {"a flat sheet, two-coloured, whose open border must stay", GeoShapeSheet(6), 18, 0.05f},
      {"a closed cube, its top another colour", GeoShapeCube(4), 24, 0.15f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const int32_t count = int32_t(c.model.size() / 3);
    std::vector<GeoVertex> far = {GeoVertex{9, 9, 9, 1, 2, 3, 4}};  // appended after this
    const int32_t made = GeoFarMeshBuild(c.model.data(), count, c.target, &far);
    ASSERT_GT(made, 0);
    EXPECT_LE(made, c.target);
    ASSERT_EQ(far.size(), size_t(1 + 3 * made));
    EXPECT_EQ(far[0].x, 9.0f);
    far.erase(far.begin());

    for (const GeoVertex& v : far) {
      for (float p : {v.x, v.y, v.z}) {
        EXPECT_GE(p, 0.0f);
        EXPECT_LE(p, 1.0f);
      }
    }
    const GeoFarArea was = GeoFarAreaOf(c.model), now = GeoFarAreaOf(far);
    for (int k = 0; k < 3; k++) {
      EXPECT_NEAR(now.shadow[k], was.shadow[k], c.shadowTolerance) << "axis " << k;
      EXPECT_NEAR(now.vector[k], was.vector[k], 0.02) << "facing, axis " << k;
    }
    EXPECT_GE(now.volume, 0.0);  // a closed far mesh keeps its outside out
    for (int k = 0; k < 4; k++) EXPECT_NEAR(now.colour[k], was.colour[k], 12.0) << "channel " << k;
  }
  // Every face of the sheet still faces up.
  std::vector<GeoVertex> sheet = GeoShapeSheet(6), far;
  ASSERT_GT(GeoFarMeshBuild(sheet.data(), 72, 18, &far), 0);
  for (size_t t = 0; t < far.size(); t += 3) {
    std::vector<GeoVertex> one(far.begin() + long(t), far.begin() + long(t) + 3);
    EXPECT_GT(GeoFarAreaOf(one).vector[2], 0.0) << "triangle " << t / 3;
  }
}

TEST(GeoFar, GivesNoneWhereItCannotSimplify) {
  std::vector<GeoVertex> point(36, GeoVertex{0.5f, 0.5f, 0.5f, 10, 20, 30, 255});
  std::vector<GeoVertex> large = GeoShapeSheet(23);  // 1058 triangles
  std::vector<GeoVertex> sheet = GeoShapeSheet(3);
  std::vector<GeoVertex> notANumber = sheet, outOfReach = sheet;
  notANumber[7].y = NAN;
  outOfReach[4].z = 1e30f;
  const struct {
    const char* what;
    const GeoVertex* model;
    int32_t count, target;
  } cases[] = {
      {"no model", nullptr, 18, 8},
      {"no triangles", sheet.data(), 0, 8},
      {"a target of none", sheet.data(), 18, 0},
      {"a target not below the model", sheet.data(), 18, 18},
      {"faces without area", point.data(), 12, 4},
      {"more triangles than it takes", large.data(), int32_t(large.size() / 3), 100},
      {"a corner that is not a number", notANumber.data(), 18, 8},
      {"a corner out of reach", outOfReach.data(), 18, 8},
  };
  ASSERT_GT(int32_t(large.size() / 3), c_geoFarMaxTriangles);
  for (const auto& c : cases) {
    std::vector<GeoVertex> out(2, GeoVertex{1, 2, 3, 4, 5, 6, 7});
    EXPECT_EQ(GeoFarMeshBuild(c.model, c.count, c.target, &out), 0) << c.what;
    EXPECT_EQ(out.size(), 2u) << c.what;
  }
}

}  // namespace
