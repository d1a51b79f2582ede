// The world drawing's instance builders on a small generated globe with hand-placed trees,
// items, buildings, track, trains and signals, writing into plain arrays as they write into
// mapped GPU memory in the game.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "sim/wld.h"
#include "tests/sim/world_build.h"
#include "tests/vis/instance_view.h"
#include "vis/vis.h"
#include "vis/vis_instances.h"

namespace {

constexpr float c_eps = 1e-5f;

struct DrawWorld : ::testing::Test {
  World w{WORLD_PLANET, "plntx", nullptr};
  void SetUp() override {
    ASSERT_TRUE(WorldBuildGlobe(w, 4, 0));
    // No cover: every tree density zero, so each test places exactly what it counts.
    for (int t = 0; t < NUMTREETYPES; t++) {
      delete[] w.m_trees.m_density[t];
      w.m_trees.m_density[t] = new int32_t[size_t(w.m_globe.m_sz)]();
      w.m_trees.m_count[t] = 0;
    }
  }
  void Plant(int32_t tile, int32_t type, int32_t n) {
    w.m_trees.m_density[type][tile] += n;
    w.m_trees.m_count[type] += n;
  }
  // Where an object in tile slot k of the tile stands.
  Vec3 SlotPos(int32_t tile, int32_t k) const {
    float d = 0.4f * w.m_globe.m_hexw;
    return w.m_globe.m_trfs[tile].TransformPoint(
        {tileSlotOffsets[k].x * d, tileSlotOffsets[k].y * d, 0.0f});
  }
  // A hexagon tile with six hexagon neighbours, at or after `from`.
  int32_t HexTile(int32_t from) const {
    const Globe& g = w.m_globe;
    for (int32_t t = from; t < g.m_sz; t++) {
      bool ok = g.m_nodes[t].cardinality == 6;
      for (int i = 0; ok && i < 6; i++) ok = g.m_nodes[g.m_nodes[t].neighbours[i]].cardinality == 6;
      if (ok) return t;
    }
    return -1;
  }
};

void ExpectNear(Vec3 a, Vec3 b) {
  EXPECT_NEAR(a.x, b.x, c_eps);
  EXPECT_NEAR(a.y, b.y, c_eps);
  EXPECT_NEAR(a.z, b.z, c_eps);
}

TEST_F(DrawWorld, TreesThenItemsTakeConsecutiveSlotsOfTheirTile) {
  const int32_t a = 40, b = 41;
  Plant(a, TREE_PINE, 3);
  Plant(b, TREE_STUMP, 1);
  Plant(b, TREE_PINE, 1);
  ASSERT_GE(w.m_items.Add("chest", a, 0), 0);
  ASSERT_GE(w.m_items.Add("oldchest", a, 0), 0);  // matched by containing the stem
  ASSERT_GE(w.m_items.Add("buoy", a, 0), 0);

  Matrix44 out[8];
  ASSERT_EQ(VisTreeInstances(w, TREE_PINE, out, 8), 4);
  for (int k = 0; k < 3; k++) ExpectNear(out[k].GetTranslation(), SlotPos(a, k));
  ExpectNear(out[3].GetTranslation(), SlotPos(b, 1));  // after the stump in slot 0
  EXPECT_NEAR(out[0].GetXAxis().Length(), 1.9f * w.m_globe.m_hexw, c_eps);

  ASSERT_EQ(VisItemInstances(w, "chest", out, 8), 2);
  ExpectNear(out[0].GetTranslation(), SlotPos(a, 3));
  ExpectNear(out[1].GetTranslation(), SlotPos(a, 4));
  EXPECT_NEAR(out[0].GetZAxis().Length(), 0.7f * w.m_globe.m_hexw, c_eps);
  EXPECT_EQ(VisItemInstances(w, "", out, 8), 0);

  // The buffer's room bounds the writing: the first pines in tile order.
  Matrix44 two[2];
  EXPECT_EQ(VisTreeInstances(w, TREE_PINE, two, 2), 2);
  ExpectNear(two[1].GetTranslation(), SlotPos(a, 1));
}

TEST_F(DrawWorld, AnimatedItemsBounceAndItemsOffTheGlobeStandNowhere) {
  int32_t i = w.m_items.Add("chest", 50, ITEM_ANIMATED);
  int32_t lost = w.m_items.Add("chest", 51, 0);
  ASSERT_GE(i, 0);
  ASSERT_GE(lost, 0);
  w.m_items.m_loca[lost] = w.m_globe.m_sz + 7;  // as a damaged table could hold it
  float s = 0.7f * w.m_globe.m_hexw;
  const struct {
    float phase, factor;
  } rows[] = {{0.52f, 132.3f * 0.0015f + 0.9f},  // the crest: 1.098
              {0.0f, 47.0f * 0.0015f + 0.9f},
              {1.0f, 47.6f * 0.0015f + 0.9f},
              {7.5f, 47.6f * 0.0015f + 0.9f},    // above 1 counts as 1
              {-3.0f, 47.0f * 0.0015f + 0.9f}};  // below 0 as 0
  for (const auto& r : rows) {
    w.m_items.m_tphs[i] = r.phase;
    Matrix44 out[4];
    ASSERT_EQ(VisItemInstances(w, "chest", out, 4), 1) << r.phase;
    EXPECT_NEAR(out[0].GetXAxis().Length(), r.factor * s, 1e-4f * s) << r.phase;
  }
  EXPECT_NEAR(VisItemBounce(133), 132.3f, 1e-4f);
  EXPECT_NEAR(VisItemBounce(16), 79.3f, 1e-4f);
  EXPECT_NEAR(VisItemBounce(192), 80.4f, 1e-4f);
}

TEST_F(DrawWorld, BuildingsMatchByTheBeginningOfTheirName) {
  Buildings& b = w.m_buildings;
  ASSERT_GE(b.Add("traindepot", 60, 0), 0);
  ASSERT_GE(b.Add("depot", 61, 0), 0);
  ASSERT_GE(b.Add("city01", 62, 0), 0);
  ASSERT_GE(b.Add("city02", 63, 0), 0);
  Matrix44 out[4];
  EXPECT_EQ(VisBuildingInstances(w, "depot", out, 4), 1);
  ExpectNear(out[0].GetTranslation(), b.m_trfs[1].GetTranslation());
  EXPECT_NEAR(out[0].GetXAxis().Length(), 0.5f * w.m_globe.m_hexw, c_eps);
  EXPECT_EQ(VisBuildingInstances(w, "traindepot", out, 4), 1);
  EXPECT_EQ(VisBuildingInstances(w, "city01", out, 4), 1);
  EXPECT_EQ(VisBuildingInstances(w, "city", out, 1), 1);  // room for one
}

TEST_F(DrawWorld, LaunchTowerAndTunnelsTakeTheTilesHeightAxis) {
  Buildings& b = w.m_buildings;
  int32_t t = w.m_globe.RaiseTile(70, 1);
  int32_t f = w.m_globe.RaiseTile(71, 1);
  ASSERT_GE(t, 0);
  ASSERT_GE(f, 0);
  b.m_name[t].Assign("tunnel");
  float hexw = w.m_globe.m_hexw, stretch = b.m_trfs[f].GetZAxis().Length();
  ASSERT_GT(std::fabs(stretch - 1.0f), 0.01f);  // the raise stretched both blocks
  Matrix44 out[2];
  ASSERT_EQ(VisBuildingInstances(w, "tunnel", out, 2), 1);
  EXPECT_NEAR(out[0].GetZAxis().Length(), 0.5f * hexw, c_eps);
  ASSERT_EQ(VisBuildingInstances(w, "foundationunit", out, 2), 1);
  EXPECT_NEAR(out[0].GetZAxis().Length(), 0.5f * hexw * stretch, c_eps);  // still to the raise
}

// Track: twin pairs, one-way, looping and tower selections, and the records' frames.
TEST_F(DrawWorld, TrackSelectionsGiveTheirInstances) {
  Rails& r = w.m_rails;
  int32_t md = HexTile(100);
  ASSERT_GE(md, 0);
  const TileNode& n = w.m_globe.m_nodes[md];
  // Five two-way pairs across the tile, one one-way piece, one looping pair.
  std::vector<int32_t> open;
  for (int i = 0; i < 3; i++) {
    int32_t p = r.AddTwinPieces(n.neighbours[i], md, n.neighbours[i + 3]);
    ASSERT_GE(p, 0);
    open.push_back(p);
  }
  for (int i = 0; i < r.m_cnt; i++) r.m_attrib[i] &= ~(RA_FENCED | RA_BRIDGE);
  int32_t md2 = HexTile(md + 40);
  ASSERT_GE(md2, 0);
  const TileNode& n2 = w.m_globe.m_nodes[md2];
  int32_t one = r.AddPiece(n2.neighbours[0], md2, n2.neighbours[3]);
  ASSERT_GE(one, 0);
  r.m_attrib[one] = (r.m_attrib[one] & ~(RA_FENCED | RA_BRIDGE)) | RA_ONEWAY;
  int32_t loop = r.AddTwinPieces(n2.neighbours[1], md2, n2.neighbours[4]);
  ASSERT_GE(loop, 0);
  for (int k : {loop, loop + 1}) r.m_attrib[k] = (r.m_attrib[k] & ~(RA_FENCED | RA_BRIDGE)) | RA_LOOPING;

  const uint32_t mask = 0x1F1, blink = 0x5F1;
  const struct {
    uint32_t mask, value;
    int32_t instances;
  } rows[] = {{mask, 0, 3}, {mask, RA_ONEWAY, 1}, {mask, RA_LOOPING, 3}, {mask, RA_FENCED, 0}};
  for (const auto& row : rows) {
    std::vector<WarpedInstance> out(8);
    EXPECT_EQ(VisRailInstanceCount(w, row.mask, row.value), row.instances) << row.value;
    EXPECT_EQ(VisRailInstances(w, row.mask, row.value, out.data(), 8), row.instances)
        << row.value;
  }
  // A conflicting one-way piece hides under the blinking mask.
  r.m_attrib[one] |= RA_CONFLICT;
  WarpedInstance rec[4];
  EXPECT_EQ(VisRailInstances(w, mask, RA_ONEWAY, rec, 4), 1);
  EXPECT_EQ(VisRailInstances(w, blink, RA_ONEWAY, rec, 4), 0);

  // One record per pair, drawn by the twin that runs from the lower tile: A zero, B the
  // entry, C the exit, (0, 0, 0, tile width).
  ASSERT_EQ(VisRailInstances(w, mask, 0, rec, 4), 3);
  int32_t drawn = r.m_frtile[open[0]] < r.m_totile[open[0]] ? open[0] : open[0] + 1;
  Quaternion q0, q1;
  Vec3 p0, p1;
  ASSERT_TRUE(r.GetEndFrames(drawn, &q0, &p0, &q1, &p1));
  ExpectNear(rec[0].b.pos, p0);
  ExpectNear(rec[0].c.pos, p1);
  EXPECT_EQ(rec[0].b.one, 1.0f);
  const float zero[8] = {};
  EXPECT_EQ(memcmp(&rec[0].a, zero, sizeof zero), 0);
  EXPECT_EQ(rec[0].param[0], 0.0f);
  EXPECT_EQ(rec[0].param[3], w.m_globe.m_hexw);

  // A tower piece: two instances; room for fewer writes fewer.
  r.m_attrib[one] = (r.m_attrib[one] & ~RA_CONFLICT) | RA_TOWER;
  EXPECT_EQ(VisRailInstances(w, mask, RA_ONEWAY | RA_TOWER, rec, 4), 2);
  EXPECT_EQ(VisRailInstances(w, mask, RA_ONEWAY | RA_TOWER, rec, 1), 1);
  // Deleted pieces never match.
  r.m_attrib[loop] |= RA_DELETED;
  r.m_attrib[loop + 1] |= RA_DELETED;
  EXPECT_EQ(VisRailInstances(w, mask, RA_LOOPING, rec, 4), 0);
}

TEST_F(DrawWorld, SignalsShowRedUntilGreenAtThePiecesExit) {
  Rails& r = w.m_rails;
  int32_t md = HexTile(200);
  ASSERT_GE(md, 0);
  const TileNode& n = w.m_globe.m_nodes[md];
  int32_t p = r.AddPiece(n.neighbours[0], md, n.neighbours[3]);
  ASSERT_GE(p, 0);
  r.m_attrib[p] |= RA_SIGNAL;
  const uint32_t mask = 0x1800, red = 0x800, green = 0x1800;
  Matrix44 out[2];
  ASSERT_EQ(VisSignalInstances(w, mask, red, out, 2), 1);
  EXPECT_EQ(VisSignalInstances(w, mask, green, out + 1, 1), 0);
  Quaternion q0, q1;
  Vec3 p0, p1;
  ASSERT_TRUE(r.GetEndFrames(p, &q0, &p0, &q1, &p1));
  ExpectNear(out[0].GetTranslation(), p1);
  float hexw = w.m_globe.m_hexw;
  ExpectNear(out[0].GetZAxis(), w.m_globe.m_trfs[md].GetZAxis() * hexw);
  // X leans from the middle tile's centre towards the exit.
  EXPECT_GT(Dot(out[0].GetXAxis(), p1 - w.m_globe.GetTilePos(md)), 0.0f);

  r.m_attrib[p] |= RA_GREEN;
  EXPECT_EQ(VisSignalInstances(w, mask, red, out, 2), 0);
  EXPECT_EQ(VisSignalInstances(w, mask, green, out, 2), 1);
  r.m_attrib[p] |= RA_DELETED;
  EXPECT_EQ(VisSignalInstances(w, mask, green, out, 2), 0);
}

TEST_F(DrawWorld, TrainRecordsCarryTheirCurveAndNoGarbage) {
  int32_t md = HexTile(300);
  ASSERT_GE(md, 0);
  // Three tiles in a straight line, track both ways through each.
  const Globe& g = w.m_globe;
  int32_t a = g.m_nodes[md].neighbours[0];
  int32_t line[5] = {g.GetOppositeNeighbour(md, a), a, md, g.GetOppositeNeighbour(a, md), -1};
  line[4] = g.GetOppositeNeighbour(line[2], line[3]);
  for (int i = 1; i < 4; i++) ASSERT_GE(w.m_rails.AddTwinPieces(line[i - 1], line[i], line[i + 1]), 0);
  int32_t nr = w.m_trains.AddTrain(md);
  ASSERT_GE(nr, 0);
  // The destination filled with a pattern: every byte of the record is written.
  std::vector<WarpedInstance> out(3);
  memset(out.data(), 0xA5, out.size() * sizeof(WarpedInstance));
  ASSERT_EQ(VisTrainInstances(w, out.data(), 3), 1);
  EXPECT_EQ(out[0].param[3], w.m_globe.m_hexw);
  EXPECT_EQ(out[0].b.one, 1.0f);
  EXPECT_EQ(out[0].c.one, 1.0f);
  // The record's middle frame lies on the train's track, near its position.
  Vec3 at = w.m_trains.GetPosition(nr);
  EXPECT_LT((out[0].b.pos - at).Length(), 1.5f * w.m_globe.m_hexw);
  const uint8_t* rest = reinterpret_cast<const uint8_t*>(&out[1]);
  EXPECT_EQ(rest[0], 0xA5);  // nothing past the trains
  EXPECT_EQ(VisTrainInstances(w, out.data(), 0), 0);
}

}  // namespace

namespace {

// The world drawing leaves out exactly the instances that cannot show: outside the view, or
// wholly behind the globe of radius 1 seen from 5 units out along z.
TEST(VisInstanceCull, LeavesOutWhatLiesOutsideTheViewOrBehindTheGlobe) {
  Vis vis(1920, 1080, VIS_START_HEADLESS);
  InstanceViewFromAfar(vis.m_instanceView);
  ModelEntry tree;
  tree.boundsLo[0] = tree.boundsLo[1] = -0.5f, tree.boundsLo[2] = 0.0f;
  tree.boundsHi[0] = tree.boundsHi[1] = 0.5f, tree.boundsHi[2] = 1.0f;
  ModelEntry track = tree;
  track.boundsLo[0] = 0.0f;
  ModelEntry reaching = tree;  // along the track beyond the piece's end

  const struct {
    Vec3 at;
    bool shows;
    const char* where;
  } cases[] = {
      {{0.0f, 0.0f, 1.0f}, true, "facing the camera"},
      {{0.0f, 0.0f, -1.0f}, false, "behind the globe"},
      {{0.999f, 0.0f, 0.06f}, true, "on the rim"},
      {{0.999f, 0.0f, -0.06f}, true, "just over the rim, its top in sight"},
      {{3.0f, 0.0f, 1.0f}, false, "beside the view"},
      {{0.0f, 0.0f, 5.5f}, false, "behind the camera"},
  };
  for (const auto& c : cases) {
    Matrix44 m = Matrix44::MakeScale(Vec3{0.05f, 0.05f, 0.05f});
    m.SetTranslation(c.at);
    EXPECT_EQ(VisInstanceShows(vis, tree, m), c.shows) << "a tree " << c.where;
    WarpedInstance piece;
    memset(&piece, 0, sizeof piece);
    piece.b.pos = c.at;
    piece.c.pos = c.at + Vec3{0.0f, 0.03f, 0.0f};
    piece.param[3] = 0.03f;
    EXPECT_EQ(VisInstanceShows(vis, track, piece), c.shows) << "a track piece " << c.where;
    EXPECT_TRUE(VisInstanceShows(vis, reaching, piece)) << "a bent model " << c.where;
  }
}

// Far off, a model's outlines are left out once its lines come out shorter than a pixel on
// average; a track piece keeps its rails, and with no pixel scale set everything is outlined.
TEST(VisInstanceCull, OutlinesOnlyWhereTheLinesReachAPixel) {
  Vis vis(1920, 1080, VIS_START_HEADLESS);
  VisInstanceView& v = vis.m_instanceView;
  const float pixelsPerUnit = InstanceViewFromAfar(v);
  ModelEntry tree;
  tree.boundsLo[0] = tree.boundsLo[1] = -0.5f, tree.boundsLo[2] = 0.0f;
  tree.boundsHi[0] = tree.boundsHi[1] = 0.5f, tree.boundsHi[2] = 1.0f;
  tree.lineLength = 0.2f;

  // On the globe's face 4 units from the camera, a line of 0.2 x scale spans
  // 0.2 x scale x 4260 / 4 pixels: 1.07 at scale 0.005, 0.85 at scale 0.004.
  const struct {
    float scale, pixelsPerUnit;
    bool outlined;
    const char* what;
  } cases[] = {
      {0.05f, pixelsPerUnit, true, "near, lines of 10 pixels"},
      {0.005f, pixelsPerUnit, true, "lines just over a pixel"},
      {0.004f, pixelsPerUnit, false, "lines just under a pixel"},
      {0.0005f, pixelsPerUnit, false, "a speck"},
      {0.0005f, 0.0f, true, "a speck with no pixel scale set"},
  };
  for (const auto& c : cases) {
    v.pixelsPerUnit = c.pixelsPerUnit;
    Matrix44 m = Matrix44::MakeScale(Vec3{c.scale, c.scale, c.scale});
    m.SetTranslation(Vec3{0.0f, 0.0f, 1.0f});
    EXPECT_EQ(VisInstanceOutlined(vis, tree, m), c.outlined) << c.what;
    WarpedInstance piece;
    memset(&piece, 0, sizeof piece);
    piece.c.pos = Vec3{0.0f, c.scale, 1.0f};
    piece.b.pos = Vec3{0.0f, 0.0f, 1.0f};
    piece.param[3] = c.scale;
    EXPECT_TRUE(VisInstanceOutlined(vis, tree, piece)) << "a track piece, " << c.what;
  }
  // A model behind the camera's plane is never judged too small.
  v.pixelsPerUnit = pixelsPerUnit;
  Matrix44 behind = Matrix44::MakeScale(Vec3{0.0005f, 0.0005f, 0.0005f});
  behind.SetTranslation(Vec3{0.0f, 0.0f, 6.0f});
  EXPECT_TRUE(VisInstanceOutlined(vis, tree, behind));
}

// By its size on the screen an instance is drawn with its outlines, without them, as its far
// mesh once it is a few pixels across (whatever its outlines), or not at all once it is a
// speck; a lamp goes once it is thinner than a pixel, whatever its height.
TEST(VisInstanceCull, DrawsEachInstanceByItsSizeOnTheScreen) {
  Vis vis(1920, 1080, VIS_START_HEADLESS);
  const float pixelsPerUnit = InstanceViewFromAfar(vis.m_instanceView);
  ModelEntry tree;  // a unit box: 1.73 across, outlines 0.2 long
  tree.boundsLo[0] = tree.boundsLo[1] = -0.5f, tree.boundsLo[2] = 0.0f;
  tree.boundsHi[0] = tree.boundsHi[1] = 0.5f, tree.boundsHi[2] = 1.0f;
  tree.lineLength = 0.2f;
  tree.farTriangleCount = 4;
  ModelEntry alone = tree;  // no far mesh
  alone.farTriangleCount = 0;
  ModelEntry coarse = tree;  // outlines 0.5 long
  coarse.lineLength = 0.5f;
  ModelEntry post = tree;  // 0.1 thick, 1 tall
  post.boundsLo[0] = post.boundsLo[1] = -0.05f;
  post.boundsHi[0] = post.boundsHi[1] = 0.05f;
  post.lineLength = 0.1f;

  // On the globe's face 4 units from the camera a length of 1 x scale spans 1065 x scale
  // pixels: the tree's diagonal 1845 x scale, its outlines 213 x scale; the post's breadth
  // 106 x scale.
  const Vec3 face = {0.0f, 0.0f, 1.0f}, back = {0.0f, 0.0f, -1.0f};
  const struct {
    const ModelEntry* model;
    float scale;
    Vec3 at;
    bool pixelScale;
    VisCull cull;
    VisDetail want;
    const char* what;
  } cases[] = {
      {&tree, 0.05f, face, true, VIS_CULL_HIDDEN, VIS_DETAIL_OUTLINED, "near, outlines of 10 pixels"},
      {&tree, 0.0045f, face, true, VIS_CULL_HIDDEN, VIS_DETAIL_BARE, "outlines under a pixel, 8.3 across"},
      {&tree, 0.004f, face, true, VIS_CULL_HIDDEN, VIS_DETAIL_FAR, "7.4 pixels across"},
      {&coarse, 0.004f, face, true, VIS_CULL_HIDDEN, VIS_DETAIL_FAR, "7.4 across, outlines of 2"},
      {&coarse, 0.0045f, face, true, VIS_CULL_HIDDEN, VIS_DETAIL_OUTLINED, "8.3 across, outlines of 2"},
      {&alone, 0.004f, face, true, VIS_CULL_HIDDEN, VIS_DETAIL_BARE, "7.4 across, no far mesh"},
      {&tree, 0.0006f, face, true, VIS_CULL_HIDDEN, VIS_DETAIL_FAR, "a speck 1.1 across"},
      {&tree, 0.0005f, face, true, VIS_CULL_HIDDEN, VIS_DETAIL_HIDDEN, "a speck 0.9 across"},
      {&tree, 0.0005f, face, false, VIS_CULL_HIDDEN, VIS_DETAIL_OUTLINED, "a speck, no pixel scale"},
      {&tree, 0.05f, back, true, VIS_CULL_HIDDEN, VIS_DETAIL_HIDDEN, "behind the globe"},
      {&post, 0.005f, face, true, VIS_CULL_HIDDEN, VIS_DETAIL_FAR, "a post 0.5 thick, 5.4 across"},
      {&post, 0.005f, face, true, VIS_CULL_LAMPS, VIS_DETAIL_HIDDEN, "a lamp 0.5 thick"},
      {&post, 0.01f, face, true, VIS_CULL_LAMPS, VIS_DETAIL_OUTLINED, "a lamp 1.1 thick"},
      {&post, 0.005f, face, false, VIS_CULL_LAMPS, VIS_DETAIL_OUTLINED, "a lamp, no pixel scale"},
  };
  for (const auto& c : cases) {
    vis.m_instanceView.pixelsPerUnit = c.pixelScale ? pixelsPerUnit : 0.0f;
    Matrix44 m = Matrix44::MakeScale(Vec3{c.scale, c.scale, c.scale});
    m.SetTranslation(c.at);
    EXPECT_EQ(VisInstanceDetail(vis, *c.model, m, c.cull), c.want) << c.what;
  }
}

}  // namespace

namespace {

// A track model's line i from (x0, y, z) to (x1, y, z), or across it from (x, y0, z0) to
// (x, y1, z1), in the grey of outlines.
GeoVertex VisInstancesTrackPoint(float x, float y, float z) { return {x, y, z, 90, 90, 90, 255}; }

// Which lines of a small track model stay far off: lengths of one band join into runs of half
// a piece where they meet, a line beside a band goes, a band farther out stays, and a line
// across the piece goes only where all of it lies by a band.
TEST(VisTrackFarLines, OneBandAcrossThePieceInHalfPieceRuns) {
  auto p = VisInstancesTrackPoint;
  const std::vector<GeoVertex> v = {
      p(0.25f, 0, 0.03f), p(0, 0, 0.03f),        // line 0: the rail, drawn backwards
      p(0.25f, 0, 0.03f), p(0.5f, 0, 0.03f),     // 1
      p(0.5f, 0, 0.03f), p(0.75f, 0, 0.03f),     // 2
      p(0.8f, 0, 0.03f), p(1, 0, 0.03f),         // 3: after a gap
      p(0, 0.05f, 0.02f), p(1, 0.05f, 0.02f),    // 4: beside the rail
      p(0, 0.25f, 0.07f), p(1, 0.25f, 0.07f),    // 5: a fence out of its reach
      p(0, -0.05f, 0.02f), p(0, 0.05f, 0.02f),   // 6: across, by the rail
      p(0.5f, 0.25f, 0), p(0.5f, 0.25f, 0.07f),  // 7: a post under the fence
      p(0.5f, 0, 0), p(0.5f, 0, -0.3f),          // 8: a pier reaching far below
  };
  std::vector<uint32_t> kept;
  const uint32_t first = 30;  // after ten triangles
  ASSERT_EQ(VisTrackFarLines(v.data(), int32_t(v.size() / 2), first, &kept), 5);
  const std::vector<uint32_t> expect = {
      first + 1, first + 3,   // the rail from 0 to 0.5: line 0 turned round, then line 1
      first + 4, first + 5,   // 0.5 to 0.75: the gap ends the run
      first + 6, first + 7,   // 0.8 to 1
      first + 10, first + 11, // the fence
      first + 16, first + 17, // the pier
  };
  EXPECT_EQ(kept, expect);
}

// Every track model the game draws keeps far off only lines along the piece, no longer than
// half a piece, and whatever it leaves out lies within c_trackFarCover of one it keeps; the
// rails stay whole, from one end of the piece to the other.
TEST(VisTrackFarLines, EveryTrackModelKeepsItsRailsAndLosesOnlyWhatLiesBeside) {
  for (const char* name : {"trackfenced", "trackopen", "trackbridge", "trackuni",
                           "trackfenceduni", "trackbridgeuni", "tracklooping", "tracktower"}) {
    SCOPED_TRACE(name);
    const std::string path = std::string(QM_TEST_DATA_DIR) + "/rails/" + name + ".geo";
    GeoHeader h;
    std::vector<GeoVertex> v;
    ASSERT_TRUE(GeoRead(path.c_str(), &h, &v));
    const uint32_t first = 3 * uint32_t(h.triangles);
    const GeoVertex* lines = v.data() + first;
    std::vector<uint32_t> kept;
    const int32_t n = VisTrackFarLines(lines, h.lines, first, &kept);
    EXPECT_GT(n, 0);
    EXPECT_LT(n, h.lines / 4);
    float railLength[2] = {0, 0};  // along y = -0.055 and 0.055
    for (int32_t k = 0; k < n; k++) {
      ASSERT_GE(kept[2 * k], first);
      ASSERT_LT(kept[2 * k + 1], v.size());
      const GeoVertex &a = v[kept[2 * k]], &b = v[kept[2 * k + 1]];
      if (a.y != b.y || a.z != b.z) continue;  // a line across that nothing covers
      EXPECT_LE(fabsf(b.x - a.x), c_trackFarRun + 1e-4f);
      for (int r = 0; r < 2; r++) {
        if (fabsf(a.y - (r ? 0.055f : -0.055f)) < 1e-4f) railLength[r] += fabsf(b.x - a.x);
      }
    }
    EXPECT_NEAR(railLength[0], 1.0f, 1e-4f);
    EXPECT_NEAR(railLength[1], 1.0f, 1e-4f);
    // Each point of a line left out lies near a line kept along the piece.
    std::vector<bool> keptWhole(size_t(h.lines), false);
    for (int32_t k = 0; k < n; k++) {
      const uint32_t l = (kept[2 * k] - first) / 2;
      keptWhole[l] = kept[2 * k] == first + 2 * l && kept[2 * k + 1] == first + 2 * l + 1;
    }
    for (int32_t l = 0; l < h.lines; l++) {
      if (keptWhole[size_t(l)]) continue;
      const GeoVertex &a = lines[2 * l], &b = lines[2 * l + 1];
      for (float t : {0.0f, 0.5f, 1.0f}) {
        const float y = a.y + t * (b.y - a.y), z = a.z + t * (b.z - a.z);
        float nearest = 1e9f;
        for (int32_t k = 0; k < n; k++) {
          const GeoVertex& q = v[kept[2 * k]];
          nearest = fminf(nearest, sqrtf((q.y - y) * (q.y - y) + (q.z - z) * (q.z - z)));
        }
        EXPECT_LT(nearest, c_trackFarCover) << "line " << l;
      }
    }
  }
}

// A piece takes the far lines where c_trackFarCover tile widths come out under
// c_trackFarPixels at its nearest: on the globe's face 4 units from the camera, tiles under
// 2 x 4 / (0.075 x 4260) = 0.025 units wide, 27 pixels.
TEST(VisTrackFarLines, APieceTakesThemWhereWhatTheyLeaveOutLiesWithinTwoPixels) {
  VisInstanceView v;
  const float pixelsPerUnit = InstanceViewFromAfar(v);
  const struct {
    float hexw, pixelsPerUnit, z;
    bool on, far;
    const char* what;
  } cases[] = {
      {0.03f, pixelsPerUnit, 1.0f, true, false, "tiles of 32 pixels"},
      {0.0265f, pixelsPerUnit, 1.0f, true, false, "tiles of 28 pixels"},
      {0.0235f, pixelsPerUnit, 1.0f, true, true, "tiles of 25 pixels"},
      {0.005f, pixelsPerUnit, 1.0f, true, true, "tiles of 5 pixels"},
      {0.005f, 0.0f, 1.0f, true, false, "no pixel scale set"},
      {0.005f, pixelsPerUnit, 1.0f, false, false, "the view off"},
      {0.005f, pixelsPerUnit, 6.0f, true, false, "behind the camera"},
  };
  for (const auto& c : cases) {
    v.on = c.on;
    v.pixelsPerUnit = c.pixelsPerUnit;
    WarpedInstance piece;
    memset(&piece, 0, sizeof piece);
    piece.b.pos = Vec3{0.0f, 0.0f, c.z};
    piece.c.pos = Vec3{c.hexw, 0.0f, c.z};
    piece.param[3] = c.hexw;
    EXPECT_EQ(VisTrackLinesFar(v, piece), c.far) << c.what;
  }
}

}  // namespace
