#include "planet/extrude.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>

#include "engine/log.h"
#include "engine/noise.h"
#include "tests/engine/log_capture.h"
#include "tests/support/file_faults.h"
#include "tests/support/file_text.h"
#include "tests/support/temp_dir.h"
#include "planet/globe.h"
#include "planet/terraform.h"
#include "tools/gen_planets.h"

namespace {

namespace fs = std::filesystem;

std::string DumpPath(int32_t d) {
  return std::string(QM_TEST_DATA_DIR) + "/planets/planet" + std::to_string(d) + ".dump";
}

PlanetDump DumpLoad(int32_t d) {
  std::string text = FileText(DumpPath(d));
  PlanetDump dump;
  const char* reason = nullptr;
  EXPECT_TRUE(PlanetDumpParse(text.data(), text.size(), &dump, &reason)) << reason;
  return dump;
}

// All six settings as the driver writes them (the builder keeps settings between calls).
TerraformJob Job(const std::string& out, int32_t variant, int32_t land, int32_t landhue,
                 int32_t seahue, bool moon) {
  TerraformJob job;
  TerraformWorld w{"world", 0, land, variant, landhue, seahue, moon};
  EXPECT_TRUE(TerraformJobMake("", out.c_str(), w, &job));
  return job;
}

struct Top {
  int32_t sz = 0;
  float hexw = 0;
  size_t headerBytes = 0;
  std::vector<std::array<uint8_t, 88>> recs;
  int32_t I32(int32_t t, int off) const {
    int32_t v;
    memcpy(&v, &recs[t][off], 4);
    return v;
  }
  float F32(int32_t t, int off) const {
    float v;
    memcpy(&v, &recs[t][off], 4);
    return v;
  }
  int8_t Height(int32_t t) const { return int8_t(recs[t][37]); }
  uint8_t Terrain(int32_t t) const { return recs[t][36]; }
};

Top TopRead(const std::string& path) {
  Top top;
  std::string text = FileText(path);
  size_t eol = text.find('\n');
  EXPECT_NE(eol, std::string::npos);
  EXPECT_EQ(sscanf(text.c_str(), "planet sz=%d hexw=%f", &top.sz, &top.hexw), 2);
  top.headerBytes = eol + 1;
  EXPECT_EQ(text.size(), top.headerBytes + 88 * size_t(top.sz));
  top.recs.resize(top.sz);
  for (int32_t t = 0; t < top.sz && top.headerBytes + 88 * size_t(t + 1) <= text.size(); ++t)
    memcpy(top.recs[t].data(), text.data() + top.headerBytes + 88 * size_t(t), 88);
  return top;
}

// Runs the builder on planet<d>.dump into a fresh folder; the files stay for the test to read.
class Extrude : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { NoiseInit(); }
  static void TearDownTestSuite() { NoiseExit(); }
  void SetUp() override { ASSERT_TRUE(dir); }

  TerraformJob Run(int32_t d, int32_t variant, int32_t land, int32_t landhue, int32_t seahue,
                   bool moon) {
    TerraformJob job = Job(out, variant, land, landhue, seahue, moon);
    EXPECT_EQ(extrude_planet(DumpPath(d).c_str(), job.geoPath, job.topPath, job.settings), 0);
    return job;
  }

  // A build with its dump and both files read back.
  struct Built {
    PlanetDump dump;
    Top top;
    GeoHeader h;
    std::vector<GeoVertex> v;
  };
  Built Build(int32_t d, int32_t variant, int32_t land, int32_t landhue, int32_t seahue, bool moon) {
    TerraformJob job = Run(d, variant, land, landhue, seahue, moon);
    Built b{DumpLoad(d), TopRead(job.topPath), GeoHeader{}, {}};
    EXPECT_TRUE(GeoRead(job.geoPath, &b.h, &b.v));
    return b;
  }

  TempDir dir{"qm_extrude"};
  std::string out = dir.path();
};

TEST_F(Extrude, WritesEveryTriangleLineAndTileOfTheGrid) {
  TerraformJob job = Run(2, 3, 0, 1, 2, false);
  PlanetDump dump = DumpLoad(2);
  const int32_t n = dump.numtiles, e = dump.numedges;
  Top top = TopRead(job.topPath);
  EXPECT_EQ(top.sz, n);
  GeoHeader h;
  std::vector<GeoVertex> v;
  ASSERT_TRUE(GeoRead(job.geoPath, &h, &v));
  EXPECT_EQ(h.triangles, 36 + 4 * (n - 12) + 2 * e);
  EXPECT_EQ(h.lines, 60 + 6 * (n - 12) + 2 * e);
  EXPECT_EQ(int64_t(fs::file_size(job.geoPath)), GeoFileBytes(h.triangles, h.lines));
  ExtrudeResult r;
  ASSERT_TRUE(ExtrudeBuild(dump, &r));
  EXPECT_EQ(r.faces, n + e);

  // The tile width is the mean corner 0 to corner 3 distance, stored with six decimals.
  double sum = 0;
  for (int32_t t = 12; t < n; ++t) {
    int32_t a = dump.corners[6 * t], b = dump.corners[6 * t + 3];
    sum += std::hypot(dump.x[a] - dump.x[b], dump.y[a] - dump.y[b], dump.z[a] - dump.z[b]);
  }
  EXPECT_NEAR(top.hexw, sum / (n - 12), 2e-6);

  for (int32_t t = 0; t < n; ++t) {
    EXPECT_EQ(top.I32(t, 16), t);
    EXPECT_EQ(top.recs[t][38], t < 12 ? 5 : 6);
    EXPECT_EQ(top.Terrain(t), top.Height(t) < 1 ? 1 : 2);
    int32_t slot5 = top.I32(t, 40 + 20);
    EXPECT_EQ(slot5 == -1, t < 12);
  }
}

TEST_F(Extrude, SameDumpAndSettingsGiveIdenticalFiles) {
  TerraformJob a = Run(2, 5, 0, 3, 4, false);
  std::string geo = FileText(a.geoPath), top = FileText(a.topPath);
  Run(2, 6, 0, 3, 4, false);  // another variant in between must not leave state behind
  std::string otherTop = FileText(a.topPath);
  Run(2, 5, 0, 3, 4, false);
  EXPECT_TRUE(FileText(a.geoPath) == geo);
  EXPECT_TRUE(FileText(a.topPath) == top);
  EXPECT_FALSE(otherTop == top) << "a variant shifts the noise field";
  Run(2, 5, 17, 3, 4, false);
  EXPECT_TRUE(FileText(a.geoPath) == geo) << "the land setting changes nothing";
  EXPECT_TRUE(FileText(a.topPath) == top);
}

// Tile tops come first, 9 or 12 vertices per tile from corner 0 in dump order, each raised
// 0.006 per step of height; water stays on the unit sphere. Then the walls and the lines.
TEST_F(Extrude, GeometryKeepsTheFixedOrderAndTheHeights) {
  for (bool moon : {false, true}) {
    const auto [dump, top, h, v] = Build(2, 7, 0, 1, 2, moon);
    int32_t water = 0;
    for (int32_t t = 0; t < dump.numtiles; ++t) {
      int32_t height = top.Height(t);
      if (moon) {
        EXPECT_GE(height, 0) << t;
      }
      EXPECT_EQ(top.Terrain(t), height < 1 ? 1 : 2) << t;  // height 0 is water
      water += height < 1;
      const float s = 1.0f + 0.006f * float(std::max(height, 0));
      const int32_t first = 9 * std::min(t, 12) + 12 * std::max(t - 12, 0);
      const int32_t n = t < 12 ? 5 : 6;
      // Fan (c0, ck, ck+1): vertex 3(k-1) is c0, 3(k-1)+1 is ck, 3(k-1)+2 is ck+1.
      for (int32_t k = 1; k + 1 < n; ++k) {
        for (int32_t i = 0; i < 3; ++i) {
          int32_t corner = dump.corners[6 * t + (i == 0 ? 0 : k + i - 1)];
          const GeoVertex& g = v[first + 3 * (k - 1) + i];
          EXPECT_FLOAT_EQ(g.x, dump.x[corner] * s);
          EXPECT_FLOAT_EQ(g.y, dump.y[corner] * s);
          EXPECT_FLOAT_EQ(g.z, dump.z[corner] * s);
          if (height < 1) {
            EXPECT_NEAR(std::sqrt(g.x * g.x + g.y * g.y + g.z * g.z), 1.0, 1e-6);
          }
          EXPECT_EQ(g.a, 255);
        }
      }
      // The centre stored in the topology file is the raised tile top's.
      float cy = 0;
      for (int32_t k = 0; k < n; ++k) cy += dump.y[dump.corners[6 * t + k]] * s;
      EXPECT_NEAR(top.F32(t, 24), cy / n, 1e-6);
    }
    EXPECT_GT(water, 0);
    EXPECT_LT(water, dump.numtiles);
    for (int32_t i = 3 * h.triangles; i < int32_t(v.size()); ++i) {
      EXPECT_EQ(v[i].r, 40);
      EXPECT_EQ(v[i].g, 40);
      EXPECT_EQ(v[i].b, 40);
      EXPECT_EQ(v[i].a, 255);
    }
  }
}

struct V3 {
  double x, y, z;
};
V3 Pos(const GeoVertex& g) { return {g.x, g.y, g.z}; }
V3 Sub(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V3 Cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double Dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
V3 Normal(const GeoVertex* tri) { return Cross(Sub(Pos(tri[1]), Pos(tri[0])), Sub(Pos(tri[2]), Pos(tri[0]))); }

// Drawing culls back faces: every tile top must be counter-clockwise from outside, and every
// wall must face the lower of its two tiles, over planets and moons of every shipped size.
TEST_F(Extrude, EveryTriangleFacesOutwardOrTowardTheLowerTile) {
  LogCapture log;
  for (int32_t d = 2; d <= 7; ++d) {
    for (bool moon : {false, true}) {
      const auto [dump, top, h, v] = Build(d, d * 3 + moon, 0, 1, 2, moon);
      const int32_t tops = 36 + 4 * (dump.numtiles - 12);
      int32_t inward = 0, wrongWalls = 0, walls = 0;
      for (int32_t k = 0; k < tops; ++k) {
        const GeoVertex* tri = &v[3 * k];
        inward += Dot(Normal(tri), Pos(tri[0])) <= 0.0;
      }
      for (int32_t e = 0; e < dump.numedges; ++e) {
        int32_t t0 = dump.edges[4 * e], t1 = dump.edges[4 * e + 1];
        int32_t h0 = std::max<int32_t>(top.Height(t0), 0), h1 = std::max<int32_t>(top.Height(t1), 0);
        if (h0 == h1) continue;  // a wall of no height
        ++walls;
        V3 c0{top.F32(t0, 20), top.F32(t0, 24), top.F32(t0, 28)};
        V3 c1{top.F32(t1, 20), top.F32(t1, 24), top.F32(t1, 28)};
        V3 towardLower = h0 < h1 ? Sub(c0, c1) : Sub(c1, c0);
        for (int32_t i = 0; i < 2; ++i) wrongWalls += Dot(Normal(&v[3 * (tops + 2 * e + i)]), towardLower) <= 0.0;
      }
      EXPECT_EQ(inward, 0) << "planet" << d << " moon " << moon;
      WorldParts parts;
      Globe globe(&parts);
      parts.globe = &globe;
      EXPECT_EQ(globe.LoadTopology((out + "/world.top").c_str()), dump.numtiles);
      EXPECT_NEAR(globe.m_hexw, top.hexw, 1e-6);
      EXPECT_GT(walls, 0);
      EXPECT_EQ(wrongWalls, 0) << "planet" << d << " moon " << moon;
    }
  }
  EXPECT_TRUE(log.asserts.empty());
}

// Colours: every tile-top corner has the palette colour of its tile's height, shaded by how
// far its two other tiles stand above it; every wall has the colour of height 1.
TEST_F(Extrude, TopsAndWallsTakeTheirPaletteAndShade) {
  const auto [dump, top, h, v] = Build(2, 11, 0, 4, 1, false);
  const ExtrudeSettings& s = ExtrudeSettingsGet();
  ASSERT_EQ(s.landhue, 4);
  ASSERT_FLOAT_EQ(s.ambientocclusion, 0.6f);
  float palette[c_extrudePaletteEntries][3];
  ExtrudePaletteBuild(s, palette);
  std::vector<std::vector<int32_t>> tilesAt(dump.numvertices);
  for (int32_t t = 0; t < dump.numtiles; ++t)
    for (int32_t k = 0; k < (t < 12 ? 5 : 6); ++k) tilesAt[dump.corners[6 * t + k]].push_back(t);
  auto same = [](const GeoVertex& g, const uint8_t c[3]) { return g.r == c[0] && g.g == c[1] && g.b == c[2]; };
  int32_t wrong = 0, darkened = 0;
  for (int32_t t = 0; t < dump.numtiles; ++t) {
    const int32_t first = 9 * std::min(t, 12) + 12 * std::max(t - 12, 0);
    const int32_t n = t < 12 ? 5 : 6;
    for (int32_t k = 1; k + 1 < n; ++k) {
      for (int32_t i = 0; i < 3; ++i) {
        int32_t corner = dump.corners[6 * t + (i == 0 ? 0 : k + i - 1)];
        int32_t other[2], o = 0;
        for (int32_t u : tilesAt[corner])
          if (u != t) other[o++] = u;
        float shade = ExtrudeCornerShade(top.Height(t), top.Height(other[0]), top.Height(other[1]), 0.6f);
        darkened += shade < 1.0f;
        uint8_t c[3];
        ExtrudeColour(palette[top.Height(t) + 19], shade, c);
        wrong += !same(v[first + 3 * (k - 1) + i], c);
      }
    }
  }
  EXPECT_EQ(wrong, 0);
  EXPECT_GT(darkened, 0);
  uint8_t upper[3], foot[3];
  ExtrudeColour(palette[20], 1.0f - 0.2f * 0.6f, upper);
  ExtrudeColour(palette[20], 1.0f - 0.45f * 0.6f, foot);
  const int32_t tops = 36 + 4 * (dump.numtiles - 12);
  for (int32_t i = 3 * tops; i < 3 * h.triangles; ++i) wrong += !same(v[i], upper) && !same(v[i], foot);
  EXPECT_EQ(wrong, 0);
}

// Neighbour slots in dump edge order, as the builder keeps them, and each tile's neighbours
// in geometric ring order (the tile across side k, from corner k to corner k + 1).
TEST(ExtrudeBreak, CountsLandRunsRoundTheRingWhateverTheSlotOrder) {
  const PlanetDump d = DumpLoad(2);
  std::vector<int32_t> slots(6 * d.numtiles, -1), count(d.numtiles, 0);
  for (int32_t e = 0; e < d.numedges; ++e) {
    int32_t a = d.edges[4 * e], b = d.edges[4 * e + 1];
    slots[6 * a + count[a]++] = b;
    slots[6 * b + count[b]++] = a;
  }
  auto across = [&](int32_t t, int32_t k) {
    const int32_t n = t < 12 ? 5 : 6;
    int32_t c0 = d.corners[6 * t + k], c1 = d.corners[6 * t + (k + 1) % n];
    for (int32_t u = 0; u < d.numtiles; ++u) {
      if (u == t) continue;
      const int32_t* c = &d.corners[6 * u];
      if (std::count(c, c + 6, c0) && std::count(c, c + 6, c1)) return u;
    }
    return -1;
  };
  const struct {
    int32_t tile;
    const char* ring;  // land (L) or water (W) across each side in turn
    int32_t changes;
  } cases[] = {
      {100, "LLLWWW", 2},  // a coast
      {100, "LWLWWW", 4},  // a neck between two runs of land
      {200, "LWLWLW", 6},
      {300, "LLLLLL", 0},
      {5, "LWLWW", 4},     // a pentagon
      {7, "WWWWL", 2},
  };
  for (const auto& c : cases) {
    std::vector<int32_t> heights(d.numtiles, 3);
    for (int32_t k = 0; c.ring[k]; ++k) heights[across(c.tile, k)] = c.ring[k] == 'L' ? 2 : -1;
    EXPECT_EQ(ExtrudeRingChanges(slots.data(), heights.data(), c.tile), c.changes)
        << c.tile << " " << c.ring;
  }
}

TEST(ExtrudeColours, CornerShadeDarkensPerStepAboveUpToFour) {
  const struct {
    int32_t h, h1, h2;
    float ao, shade;
  } cases[] = {
      {0, 5, 5, 0.6f, 1.0f - 0.6f},            // two tiles 5 above: each capped at 4 steps
      {0, 5, 5, 0.3f, 1.0f - 0.3f},
      {-3, 2, 0, 1.0f, 1.0f - 2 * 0.125f},     // water counts as height 0
      {3, 1, -2, 1.0f, 1.0f},                  // lower neighbours cast no shade
      {2, 3, 4, 0.6f, 1.0f - 3 * 0.6f * 0.125f},
  };
  for (const auto& c : cases)
    EXPECT_FLOAT_EQ(ExtrudeCornerShade(c.h, c.h1, c.h2, c.ao), c.shade) << c.h << " " << c.h1 << " " << c.h2;
}

TEST(ExtrudeColours, SandBelowThreeLandHueAboveSeaHueBelowOne) {
  ExtrudeSettings a, b;
  a.landhue = 1;
  a.seahue = 2;
  b.landhue = 4;
  b.seahue = 0;
  float pa[c_extrudePaletteEntries][3], pb[c_extrudePaletteEntries][3];
  ExtrudePaletteBuild(a, pa);
  ExtrudePaletteBuild(b, pb);
  for (int32_t h = -19; h <= 19; ++h) {
    bool same = memcmp(pa[h + 19], pb[h + 19], sizeof pa[0]) == 0;
    EXPECT_EQ(same, h == 1 || h == 2) << "height " << h;
  }
  // Sand: hue 50 degrees, so red above green above blue.
  EXPECT_GT(pa[20][0], pa[20][1]);
  EXPECT_GT(pa[20][1], pa[20][2]);
  // Hue 93 degrees (landhue 1) is green-dominant.
  EXPECT_GT(pa[22][1], pa[22][0]);
  EXPECT_GT(pa[22][1], pa[22][2]);
  EXPECT_FLOAT_EQ(extrude_hue(2), 228.0f / 360.0f);
  EXPECT_EQ(extrude_hue(6), 0.0f);
  EXPECT_EQ(extrude_hue(-1), 0.0f);
}

TEST(ExtrudeColours, BytesStayInRangeAtThePaletteEnds) {
  for (bool moon : {false, true}) {
    ExtrudeSettings s;
    s.moon = moon;
    float p[c_extrudePaletteEntries][3];
    ExtrudePaletteBuild(s, p);
    // Planet height 19 has a saturation above 1, so a channel falls below 0.
    if (!moon) {
      EXPECT_LT(std::min({p[38][0], p[38][1], p[38][2]}), 0.0f);
    }
    for (int32_t e : {0, 38}) {
      uint8_t c[3];
      ExtrudeColour(p[e], 1.0f, c);
      for (int32_t i = 0; i < 3; ++i) {
        int expect = int(std::clamp(p[e][i] * 255.999f, 0.0f, 255.0f));
        EXPECT_EQ(c[i], expect) << "entry " << e << " channel " << i;
      }
    }
  }
  const float over[3] = {1.2f, 0.5f, -0.1f};
  uint8_t c[3];
  ExtrudeColour(over, 1.0f, c);
  EXPECT_EQ(c[0], 255);
  EXPECT_EQ(c[1], 127);  // in range: the same byte as the plain conversion
  EXPECT_EQ(c[2], 0);
  ExtrudeColour(over, 0.0f, c);  // fully shaded: the dark blue
  EXPECT_EQ(c[0], 10);
  EXPECT_EQ(c[2], 56);
}

TEST_F(Extrude, ASettingLineThatMatchesNothingChangesNothing) {
  Run(2, 9, 2, 3, 5, true);
  char lines[4][128] = {"variant=", "moon=abc", "ambient=0.9", ""};
  ExtrudeSettingsApply(lines);
  const ExtrudeSettings& s = ExtrudeSettingsGet();
  EXPECT_EQ(s.variant, 9);
  EXPECT_EQ(s.land, 2);
  EXPECT_EQ(s.landhue, 3);
  EXPECT_EQ(s.seahue, 5);
  EXPECT_EQ(s.moon, 1);
  EXPECT_FLOAT_EQ(s.ambientocclusion, 0.3f);
}

// Bad dumps and unwritable files end the process through the builder's own failure path:
// one error line, exit code 1, and for a refused dump no file at all.
class ExtrudeFailure : public Extrude {
 protected:
  std::string DumpWith(const std::string& text) {
    std::string path = out + "/bad.dump";
    FileTextPut(path, text);
    return path;
  }
  // Runs the builder in a child whose standard output (the log) goes to standard error.
  void ExpectExit(const std::string& dump, const std::string& geo, const std::string& top,
                  const char* message) {
    TerraformJob job = Job(out, 1, 0, 1, 2, false);
    EXPECT_EXIT(
        {
          dup2(STDERR_FILENO, STDOUT_FILENO);
          extrude_planet(dump.c_str(), geo.c_str(), top.c_str(), job.settings);
          LOGI("Terrain extruded.");
          exit(0);
        },
        ::testing::ExitedWithCode(1), message);
  }
};

std::string Replace(std::string text, const std::string& anchor, const std::string& from,
                    const std::string& to) {
  size_t at = text.find(from, text.find(anchor));
  EXPECT_NE(at, std::string::npos) << anchor << " " << from;
  return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

TEST_F(ExtrudeFailure, RefusesMalformedDumpsAndWritesNothing) {
  const std::string good = FileText(DumpPath(2));
  // The twelve-tile grid (frequency 1) is a sound dump without a hexagon to measure.
  std::string twelve;
  ASSERT_TRUE(PlanetGridText(1, &twelve));
  const struct {
    const char* what;
    std::string text;
  } cases[] = {
      {"body line missing a field", Replace(good, "hexagon id=40 ", " v3=", " ")},
      {"tile corner out of range", Replace(good, "hexagon id=41 ", " v2=", " v2=99999")},
      {"edge tile out of range", Replace(good, "edge id=17 ", " t1=", " t1=-")},
      {"edge joining a tile to itself", Replace(good, "edge id=17 ", " t1=", " t1=0 x=")},
      {"seventh edge on a hexagon", Replace(good, "edge id=30 ", " t0=", " t0=12 x=")},
      {"twelve tiles", twelve},
      {"vertex count off", Replace(good, "sphere", "numvertices=1280", "numvertices=1279")},
      {"edge count off", Replace(good, "sphere", "numedges=1920", "numedges=1921")},
      {"truncated", good.substr(0, good.size() / 2)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string geo = out + "/bad.geo", top = out + "/bad.top";
    ExpectExit(DumpWith(c.text), geo, top, "ERR File .*bad.dump has invalid planet dump format\\.");
    EXPECT_FALSE(fs::exists(geo));
    EXPECT_FALSE(fs::exists(top));
  }
  ExpectExit(out + "/missing.dump", out + "/a.geo", out + "/a.top", "ERR Cannot open .*missing.dump for reading\\.");
}

TEST_F(ExtrudeFailure, AFileThatCannotBeWrittenWhollyEndsTheBuild) {
  const std::string dump = DumpPath(2);
  // A socket stands where a file goes, as a device would: it is no file to replace.
  ASSERT_TRUE(SocketFileMake(out + "/socket.geo"));
  ASSERT_TRUE(SocketFileMake(out + "/socket.top"));
  ExpectExit(dump, out + "/socket.geo", out + "/w.top", "ERR Cannot write .*/socket.geo for writing\\.");
  EXPECT_EQ(fs::file_size(out + "/w.top"), FileText(out + "/w.top").size());
  ExpectExit(dump, out + "/w.geo", out + "/socket.top", "ERR Cannot open .*/socket.top for writing\\.");
  EXPECT_EQ(fs::status(out + "/socket.geo").type(), fs::file_type::socket);
  EXPECT_EQ(fs::status(out + "/socket.top").type(), fs::file_type::socket);
  ExpectExit(dump, out + "/no/such/folder/w.geo", out + "/w.top", "ERR Cannot write .*/no/such/folder/w.geo for writing\\.");
  ExpectExit(dump, out + "/w.geo", out + "/no/such/folder/w.top", "ERR Cannot open .*/no/such/folder/w.top for writing\\.");
}

}  // namespace

namespace {

struct WorldUse {
  int32_t dump;
  bool moon;
};

// Every world the menu can make: planets of sizes 3 to 5 and moons of sizes 2 to 4, each in
// all 24 variants, must load into the Globe (at most 250 seas and landmasses), and the
// builder must not report a failed assertion on any of them. (The limits of the cover that
// world generation puts on a loaded Globe are checked with world generation.)
class ExtrudeWorlds : public ::testing::TestWithParam<WorldUse> {
 protected:
  static void SetUpTestSuite() { NoiseInit(); }
  static void TearDownTestSuite() { NoiseExit(); }
};

TEST_P(ExtrudeWorlds, EveryVariantStaysWithinTheGlobesLimits) {
  const WorldUse use = GetParam();
  const PlanetDump dump = DumpLoad(use.dump);
  const int32_t n = dump.numtiles, e = dump.numedges;
  LogCapture log;
  int32_t most = 0;
  const std::string path = TempDirShared() / "worlds.top";
  for (int32_t variant = 0; variant < 24; ++variant) {
    TerraformJob job = Job(TempDirShared().path(), variant, 0, 1, 2, use.moon);
    ExtrudeSettingsApply(job.settings);
    ExtrudeResult r;
    ASSERT_TRUE(ExtrudeBuild(dump, &r));
    EXPECT_EQ(r.triangles, 36 + 4 * (n - 12) + 2 * e);
    EXPECT_EQ(r.lines, 60 + 6 * (n - 12) + 2 * e);
    int32_t land = 0;
    for (int32_t h : r.heights) {
      land += h >= 1;
      EXPECT_GE(h, use.moon ? 0 : -19);
      EXPECT_LE(h, 19);
    }
    EXPECT_GT(land, 0) << "variant " << variant;
    EXPECT_LT(land, n) << "variant " << variant;
    ASSERT_TRUE(FileTextPut(path, r.top));
    WorldParts parts;
    Globe globe(&parts);
    parts.globe = &globe;
    EXPECT_EQ(globe.LoadTopology(path.c_str()), n) << "variant " << variant;
    EXPECT_LE(globe.m_numcontinents, MAXCONTINENTS);
    most = std::max(most, globe.m_numcontinents);
  }
  std::remove(path.c_str());
  EXPECT_TRUE(log.asserts.empty()) << log.asserts.size() << " failed assertions, first " << log.asserts[0];
  RecordProperty("most_continents", most);
}

INSTANTIATE_TEST_SUITE_P(MenuWorlds, ExtrudeWorlds,
                         ::testing::Values(WorldUse{5, false}, WorldUse{6, false}, WorldUse{7, false},
                                           WorldUse{4, true}, WorldUse{5, true}, WorldUse{6, true}),
                         [](const ::testing::TestParamInfo<WorldUse>& info) {
                           return std::string(info.param.moon ? "moon" : "planet") + std::to_string(info.param.dump);
                         });

}  // namespace
