/*
 * Checks the frame computed for each tile from the globe's tile centres and the corners of the
 * model's tile tops. FrameExpectSound holds the geometric rules, applied both to a world from the
 * mesh builder and to vertices made in memory. The remaining tests cover models that are too
 * short, an empty globe and reading the model from a file.
 */
#include <gtest/gtest.h>

#include "planet_fixture.h"
#include "tests/engine/log_capture.h"

namespace {
// firstCorner and secondCorner are the first two vertices of the tile's top, which fix how the
// frame is turned about its Z axis.
void FrameExpectSound(const Matrix44& f, Vec3 centre, Vec3 firstCorner, Vec3 secondCorner) {
  Vec3 x = f.GetXAxis(), y = f.GetYAxis(), z = f.GetZAxis();
  EXPECT_NEAR(x.Length(), 1.0f, 1e-5f);
  EXPECT_NEAR(y.Length(), 1.0f, 1e-5f);
  EXPECT_NEAR(z.Length(), 1.0f, 1e-5f);
  EXPECT_NEAR(Dot(x, y), 0.0f, 1e-5f);
  EXPECT_NEAR(Dot(y, z), 0.0f, 1e-5f);
  EXPECT_NEAR(Dot(x, z), 0.0f, 1e-5f);
  EXPECT_NEAR((Cross(x, y) - z).Length(), 0.0f, 1e-5f);  // right-handed
  EXPECT_NEAR((z - Normalize(centre)).Length(), 0.0f, 1e-6f);
  EXPECT_EQ(f.GetTranslation().x, centre.x);
  EXPECT_EQ(f.GetTranslation().y, centre.y);
  EXPECT_EQ(f.GetTranslation().z, centre.z);
  // Y points from the second corner of the first triangle towards the first.
  Vec3 hint = Normalize(firstCorner - secondCorner);
  // The corner edge may lean out of the tile plane, so Y need not match it exactly; 0.9 allows
  // about 26 degrees. X must still be square to the edge, which leaves Y as the edge with its Z
  // part removed.
  EXPECT_GT(Dot(y, hint), 0.9f);
  EXPECT_NEAR(Dot(x, hint), 0.0f, 1e-5f);
}
}  // namespace

// On a world from the planet-mesh builder: tile 12's top starts at vertex 108 and tile 13's
// at 120, and every frame is a right-handed unit frame on the tile's centre.
TEST(TileFrames, FramesOfABuilderMadeWorld) {
  auto w = TestWorldMake();
  ExtrudeResult built;
  ASSERT_TRUE(BuiltWorldLoad(*w, GridDump(4), TerraformPlanetWorld(3, 0, 2, 1, 2), "frames_built",
                             &built));
  auto corner = [&](int v) { return Vec3{built.geo[v].x, built.geo[v].y, built.geo[v].z}; };
  for (int t = 0; t < w->globe.m_sz; t++) {
    SCOPED_TRACE(t);
    // Tiles 0 to 11 are pentagons of 3 triangles, or 9 vertices, and the others are hexagons of 4
    // triangles, or 12 vertices. Tile 5 starts at 45 and tile 14 at 108 + 24 = 132.
    int v0 = t < 12 ? 9 * t : 108 + 12 * (t - 12);
    FrameExpectSound(w->globe.m_trfs[t], w->globe.m_nodes[t].pos, corner(v0), corner(v0 + 1));
  }
}

TEST(TileFrames, FramesFollowTheTileTopsOfTheModel) {
  DumpGrid g = DumpGridLoad(2);
  std::vector<int> h = RollingHeights(g);
  auto w = TestWorldMake();
  ASSERT_EQ(w->globe.LoadTopology(TopologyWrite(g, h, "frames").c_str()), 642);
  std::vector<uint8_t> verts = TileTopVertices(g, h);
  // Twelve pentagons give 36 triangles and 630 hexagons give 2520. Each triangle takes 48 bytes,
  // three vertices of 16.
  ASSERT_EQ(verts.size(), 48u * (36 + 4 * 630));
  std::vector<Matrix44> frames(642);
  ASSERT_EQ(TileFramesCompute(w->globe, verts.data(), (int64_t)verts.size() / 48, frames.data()), 1);
  auto vertex = [&](int v) {
    Vec3 p;
    // The position is the first 12 bytes of a 16-byte vertex.
    memcpy(&p, verts.data() + 16 * v, 12);
    return p;
  };
  for (int t = 0; t < 642; t++) {
    int v0 = t < 12 ? 9 * t : 108 + 12 * (t - 12);
    SCOPED_TRACE(t);
    FrameExpectSound(frames[t], w->globe.m_nodes[t].pos, vertex(v0), vertex(v0 + 1));
  }
  // Tile 12 starts at vertex 108 and tile 13 at 120: moving those corners turns only them.
  std::vector<uint8_t> moved = verts;
  for (int v : {108, 120}) {
    // The third corner replaces the first, so the edge that turns the frame now runs from the
    // second corner to the third.
    Vec3 p = vertex(v + 2);
    memcpy(moved.data() + 16 * v, &p, 12);
  }
  std::vector<Matrix44> turned(642);
  TileFramesCompute(w->globe, moved.data(), (int64_t)moved.size() / 48, turned.data());
  for (int t = 0; t < 642; t++) {
    bool same = memcmp(&frames[t], &turned[t], sizeof(Matrix44)) == 0;
    EXPECT_EQ(same, t != 12 && t != 13) << t;
  }
  // The heights follow the frames once they are set.
  w->globe.SetTileTransforms(frames.data());
  EXPECT_FLOAT_EQ(w->globe.m_heights[40], w->globe.m_nodes[40].pos.Length());
}

TEST(TileFrames, ModelsThatDoNotCoverTheGlobeAreRefused) {
  DumpGrid g = DumpGridLoad(2);
  std::vector<int> h(642, 1);
  auto w = TestWorldMake();
  ASSERT_EQ(w->globe.LoadTopology(TopologyWrite(g, h, "frames_short").c_str()), 642);
  std::vector<uint8_t> verts = TileTopVertices(g, h);
  std::vector<Matrix44> frames(642);
  // A known fill shows any write: the refused calls below must leave the output as it was.
  memset(frames.data(), 0x5a, sizeof(Matrix44) * 642);
  std::vector<Matrix44> untouched = frames;
  LogCapture log;
  // The count is in triangles, and one fewer than the 2556 needed is already refused.
  EXPECT_EQ(TileFramesCompute(w->globe, verts.data(), 36 + 4 * 630 - 1, frames.data()), -1);
  EXPECT_TRUE(log.Saw("does not cover a globe of 642 tiles"));
  auto empty = TestWorldMake();
  EXPECT_EQ(TileFramesCompute(empty->globe, verts.data(), 1000, frames.data()), -1);
  EXPECT_EQ(memcmp(frames.data(), untouched.data(), sizeof(Matrix44) * 642), 0);

  // From a file: a whole model gives the frames, a cut one is refused.
  auto geo = [&](size_t keep) {
    std::string path = TempPath("frames.geo");
    FILE* f = fopen(path.c_str(), "wb");
    // The header states the full triangle count whatever keep is, so a smaller keep makes a file
    // whose data ends before its header says.
    int32_t counts[2] = {(int32_t)(verts.size() / 48), 0};
    fwrite("geo ", 1, 4, f);
    fwrite(counts, 4, 2, f);
    fwrite(verts.data(), 1, keep, f);
    fclose(f);
    return path;
  };
  std::vector<Matrix44> fromFile(642), direct(642);
  ASSERT_EQ(TileFramesLoad(w->globe, geo(verts.size()).c_str(), fromFile.data()), 1);
  TileFramesCompute(w->globe, verts.data(), (int64_t)verts.size() / 48, direct.data());
  EXPECT_EQ(memcmp(fromFile.data(), direct.data(), sizeof(Matrix44) * 642), 0);
  // Drops 16 bytes, the last vertex.
  EXPECT_EQ(TileFramesLoad(w->globe, geo(verts.size() - 16).c_str(), fromFile.data()), -1);
  EXPECT_TRUE(log.Saw("too short for"));
  EXPECT_EQ(TileFramesLoad(w->globe, "/nonexistent.geo", fromFile.data()), -1);
}
