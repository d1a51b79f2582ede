// The rockets and their trails on screen, on a generated new game: the instances of none and
// of two rockets, a full trail ring in the vertex buffer and in one draw, and, under Xvfb,
// pictures read back from the real drawing of a rocket in flight with its trail and of the
// rocket landed on the moon. The pictures go to test-output/ of the build tree.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include "engine/files.h"
#include "engine/graphics.h"
#include "engine/packet.h"
#include "sim/rocketships.h"
#include "sim/sim.h"
#include "sim/solarsys.h"
#include "tests/engine/gl_context.h"
#include "tests/engine/log_capture.h"
#include "tests/sim/world_build.h"
#include "tests/support/png_write.h"
#include "tests/support/temp_dir.h"
#include "vis/vis.h"
#include "vis/vis_instances.h"

namespace fs = std::filesystem;

namespace {

constexpr int c_rocketsWidth = 1280, c_rocketsHeight = 720;
constexpr float c_tick = 1.0f / 240.0f;

// A second ship, from the moon's tower to the planet's, beside the new game's own.
int32_t SecondRocket(SolarSystem& ss) {
  Rocketships& r = ss.m_rocketships;
  const int32_t moonTower = r.FindLaunchTower(WORLD_MOON);
  const int32_t planetTower = r.FindLaunchTower(WORLD_PLANET);
  return r.AddRocket(WORLD_MOON, moonTower, WORLD_PLANET, planetTower);
}

TEST(VisRocketInstances, NoneForNoRocketAndTwoInShipOrderAtThePlanetsScale) {
  TempDir user{"qm-rocket-instances"};
  FileSetFolders(user.c_str(), QM_TEST_DATA_DIR "/..");
  std::unique_ptr<SolarSystem> ss = WorldBuildNewGame(3, 7);
  ASSERT_TRUE(ss);
  Rocketships& r = ss->m_rocketships;
  Matrix44 out[VIS_CAP_ROCKETS];
  const int32_t kept = r.m_cnt;
  r.m_cnt = 0;
  EXPECT_EQ(VisRocketInstances(*ss, out, VIS_CAP_ROCKETS), 0);
  r.m_cnt = kept;
  ASSERT_EQ(r.m_cnt, 1);
  ASSERT_EQ(SecondRocket(*ss), 1);
  ASSERT_EQ(VisRocketInstances(*ss, out, VIS_CAP_ROCKETS), 2);
  const float s = 0.5f * ss->m_wlds[WORLD_PLANET]->m_globe.m_hexw;  // also for the moon's ship
  for (int i = 0; i < 2; i++) {
    SCOPED_TRACE(i);
    const Matrix44& m = r.m_trfs[i];
    EXPECT_NEAR(out[i].GetXAxis().Length(), s * m.GetXAxis().Length(), 1e-6f);
    EXPECT_NEAR((out[i].GetZAxis() - m.GetZAxis() * s).Length(), 0.0f, 1e-6f);
    EXPECT_EQ(memcmp(&out[i].m[12], &m.m[12], 4 * sizeof(float)), 0) << "the ship's place";
  }
  EXPECT_GT((out[1].GetTranslation() - out[0].GetTranslation()).Length(), 3.0f)
      << "the second ship stands on the moon";
  EXPECT_EQ(VisRocketInstances(*ss, out, 1), 1) << "never more than the room given";
}

// A full Vis over a new game, the camera set by the test.
struct VisRockets : testing::Test {
  GLContext gl;
  std::unique_ptr<SolarSystem> ss;
  std::unique_ptr<Vis> vis;
  fs::path outDir;

  void SetUp() override {
    ASSERT_TRUE(GLContextCreate(&gl, c_rocketsWidth, c_rocketsHeight));
    const fs::path build = fs::path(QM_TEST_DATA_DIR).parent_path();
    outDir = build / "test-output";
    fs::create_directories(outDir);
    FileSetFolders(TempDirShared().path().c_str(), build.c_str());  // where the game is built
    ss = WorldBuildNewGame(3, 7);
    ASSERT_TRUE(ss);
    vis = std::make_unique<Vis>(1920, 1080);
    for (int g = 0; g < 2; g++)
      ASSERT_EQ(vis->LoadGlobeModel(g, g ? "moonx.geo" : "plntx.geo", ss->m_wlds[g]), 1);
    vis->Reset();
    vis->m_menuMode = VIS_MENU_GAME;
    vis->UpdateWindowSize();
    ASSERT_GE(vis->m_rocketModels[0], 0);
  }
  void TearDown() override {
    vis.reset();
    ss.reset();
    GLContextDestroy(&gl);
  }
  Rocketships& Rockets() { return ss->m_rocketships; }
  // The instance records the rocket model's buffer holds.
  std::vector<Matrix44> InstancesHeld(int32_t count) {
    const ModelEntry& e = vis->m_modelDB.m_models[vis->m_rocketModels[0]];
    std::vector<Matrix44> held(static_cast<size_t>(count));
    glBindBuffer(GL_ARRAY_BUFFER, GLuint(e.vertexBuffer));
    glGetBufferSubData(GL_ARRAY_BUFFER, GLintptr(e.vertexDataSize),
                       GLsizeiptr(count * sizeof(Matrix44)), held.data());
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    GraphicsResetState();
    return held;
  }
  // Flies every ship one tick at a time until ship 0 reaches the stage (false after `seconds`).
  bool FlyUntil(int32_t stage, float seconds) {
    for (int32_t t = 0; t < int32_t(seconds / c_tick); t++) {
      if (Rockets().m_stage[0] == stage) return true;
      Rockets().Update(c_tick);
    }
    return Rockets().m_stage[0] == stage;
  }
  // The camera over world g, looking at `at` (a direction from its centre) from `distance`
  // radii above its surface.
  void Look(int32_t g, Vec3 at, float distance) {
    vis->m_shownGlobe = g;
    Camera& cam = vis->m_camera;
    cam.m_orbitCentre = ss->m_wlds[g]->m_trf.GetTranslation();
    cam.m_orientation = Matrix44::MakeFrameZY(Vec3{0.0f, 0.0f, 1.0f}, Normalize(at));
    cam.m_distance = cam.m_targetDistance = distance;
    cam.m_tiltMax = 0.0f;
    cam.m_spin = cam.m_spinTarget = Vec3{0, 0, 0};
    cam.Update(1, c_tick, ss->m_wlds[g]->m_globe.m_radius);
  }
  // The frame drawn and read back, kept as a picture; rows from the top.
  std::vector<uint8_t> Shoot(const char* file) {
    vis->Draw(ss.get(), nullptr);
    std::vector<uint8_t> bottomUp(size_t(c_rocketsWidth) * c_rocketsHeight * 4);
    GLFrameRead(0, 0, c_rocketsWidth, c_rocketsHeight, GL_RGBA, bottomUp.data());
    EXPECT_TRUE(PngWriteBottomUp((outDir / file).string(), c_rocketsWidth, c_rocketsHeight, bottomUp));
    std::vector<uint8_t> rows(bottomUp.size());
    for (int y = 0; y < c_rocketsHeight; y++)
      memcpy(&rows[size_t(y) * c_rocketsWidth * 4], &bottomUp[size_t(c_rocketsHeight - 1 - y) * c_rocketsWidth * 4],
             size_t(c_rocketsWidth) * 4);
    return rows;
  }
  // Where a point of solar-system space lands in the last frame, in pixels from the top left.
  void ScreenOf(Vec3 p, int* x, int* y) {
    const Vec3 ndc = (vis->m_proj * vis->m_view).TransformPoint(p);
    *x = int((ndc.x * 0.5f + 0.5f) * c_rocketsWidth);
    *y = int((0.5f - ndc.y * 0.5f) * c_rocketsHeight);
  }
  template <class Test>
  static int Count(const std::vector<uint8_t>& rows, int x0, int y0, int x1, int y1, Test test) {
    int n = 0;
    for (int y = y0 < 0 ? 0 : y0; y < y1 && y < c_rocketsHeight; y++)
      for (int x = x0 < 0 ? 0 : x0; x < x1 && x < c_rocketsWidth; x++)
        n += test(&rows[(size_t(y) * c_rocketsWidth + size_t(x)) * 4]);
    return n;
  }
  static bool Yellow(const uint8_t* p) { return p[0] > 180 && p[1] > 180 && p[2] < 90; }
  static bool Sky(const uint8_t* p) { return p[0] < 40 && p[1] < 40 && p[2] < 60; }
};

TEST_F(VisRockets, NoRocketMapsAndDrawsNothingAndTwoGiveTwoInstancesInOrder) {
  const int32_t model = vis->m_rocketModels[0];
  LogCapture log;
  Rockets().m_cnt = 0;
  vis->m_drawCalls = 0;
  vis->DrawRockets(ss.get(), model, 0);
  vis->DrawRockets(ss.get(), model, 1);
  EXPECT_EQ(vis->m_drawCalls, 0u);
  EXPECT_LE(vis->m_instanceCounts[model], 0);

  Rockets().m_cnt = 1;
  ASSERT_EQ(SecondRocket(*ss), 1);
  vis->DrawRockets(ss.get(), model, 0);
  vis->DrawRockets(ss.get(), model, 1);
  EXPECT_EQ(vis->m_instanceCounts[model], 2);
  EXPECT_EQ(vis->m_drawCalls, 2u) << "one instanced draw per pass";
  Matrix44 want[VIS_CAP_ROCKETS];
  ASSERT_EQ(VisRocketInstances(*ss, want, VIS_CAP_ROCKETS), 2);
  const std::vector<Matrix44> held = InstancesHeld(2);
  for (int i = 0; i < 2; i++) EXPECT_EQ(memcmp(held[i].m, want[i].m, sizeof want[i].m), 0) << i;
  EXPECT_TRUE(log.asserts.empty());
}

TEST_F(VisRockets, AFullTrailRingMaps65504BytesAndDraws4094Vertices) {
  Trajectories& trail = Rockets().m_trajectories;
  trail.Clear();
  for (int32_t i = 0; i < MAXTRAJECT; i++) {
    const float a = 0.003f * float(i);
    trail.Add(Vec3{1.3f * cosf(a), 0.1f, 1.3f * sinf(a)},
              Vec3{1.3f * cosf(a + 0.0015f), 0.1f, 1.3f * sinf(a + 0.0015f)});
  }
  ASSERT_EQ(trail.Count(), 2047);
  std::vector<TrajectoryVertex> want(2 * 2047);
  ASSERT_EQ(trail.FillVertices(want.data()), 4094);
  ASSERT_EQ(want.size() * sizeof(TrajectoryVertex), 65504u);

  // The last 32 bytes of the buffer lie past the ring: a marker there must stay.
  std::vector<uint8_t> marker(VIS_TRAJ_BUFFER_BYTES, 0xA5);
  glBindBuffer(GL_ARRAY_BUFFER, GLuint(vis->m_trajVBuffer));
  glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(marker.size()), marker.data());
  GraphicsResetState();
  GLuint query = 0;
  glGenQueries(1, &query);
  vis->m_drawCalls = 0;
  vis->ProgramSelect(VIS_PR_EMISSIVE_MODEL);
  glBeginQuery(GL_PRIMITIVES_GENERATED, query);
  vis->DrawRocketTrails(ss.get());
  glEndQuery(GL_PRIMITIVES_GENERATED);
  GLuint lines = 0;
  glGetQueryObjectuiv(query, GL_QUERY_RESULT, &lines);
  glDeleteQueries(1, &query);
  EXPECT_EQ(vis->m_drawCalls, 1u);
  EXPECT_EQ(lines, 2047u) << "4094 vertices, two a line";

  std::vector<uint8_t> held(VIS_TRAJ_BUFFER_BYTES);
  glBindBuffer(GL_ARRAY_BUFFER, GLuint(vis->m_trajVBuffer));
  glGetBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(held.size()), held.data());
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  GraphicsResetState();
  EXPECT_EQ(memcmp(held.data(), want.data(), 65504), 0);
  for (size_t i = 65504; i < held.size(); i++) ASSERT_EQ(held[i], 0xA5) << i;

  // The ring is drawn anew every frame: the driver must not find the buffer's use a surprise
  // (it logs one "Performance" line per frame for a buffer declared static and rewritten).
  LogCapture log;
  for (int frame = 0; frame < 3; frame++) vis->DrawRocketTrails(ss.get());
  glFinish();
  for (const std::string& line : log.lines)
    EXPECT_EQ(line.find("Performance"), std::string::npos) << line;

  // An empty ring maps nothing and draws nothing.
  trail.Clear();
  vis->m_drawCalls = 0;
  vis->DrawRocketTrails(ss.get());
  EXPECT_EQ(vis->m_drawCalls, 0u);
}

// The new game's rocket lifts off from the planet's tower with a train aboard and climbs to
// orbit, leaving its yellow trail; then it flies on and lands on the moon.
TEST_F(VisRockets, PicturesOfARocketInFlightWithItsTrailAndLandedOnTheMoon) {
  ASSERT_EQ(Rockets().m_cnt, 1);
  Packet events;
  SimSetEventQueue(&events, ss.get());
  LogCapture log;
  World& planet = *ss->m_wlds[WORLD_PLANET];
  const int32_t train = planet.m_depots.ReleaseTrain(0);
  ASSERT_GE(train, 0);
  planet.m_trains.m_stage[train] = TS_ONROCKET;
  Rockets().m_payload[0] = train;
  Rockets().SetStage(0, RS_LIFTOFF);
  ASSERT_TRUE(FlyUntil(RS_DEPARTORBIT, 120.0f));
  for (int t = 0; t < 240 * 3; t++) Rockets().Update(c_tick);  // a stretch of orbit
  ASSERT_GT(Rockets().m_trajectories.Count(), 10);

  // From above the ship, the planet below it.
  const Vec3 ship = Rockets().m_trfs[0].GetTranslation();
  Look(WORLD_PLANET, ship, ship.Length() + 0.2f);
  std::vector<uint8_t> flight = Shoot("rocket-flight.png");
  int sx, sy;
  ScreenOf(ship, &sx, &sy);
  ASSERT_TRUE(sx > 0 && sx < c_rocketsWidth && sy > 0 && sy < c_rocketsHeight) << sx << ", " << sy;
  EXPECT_GT(Count(flight, sx - 12, sy - 12, sx + 12, sy + 12, [](const uint8_t* p) {
              return p[0] > 120 || p[1] > 120 || p[2] > 120;
            }),
            8)
      << "the ship at " << sx << ", " << sy;
  EXPECT_GT(Count(flight, 0, 0, c_rocketsWidth, c_rocketsHeight, Yellow), 100) << "the trail";

  ASSERT_TRUE(FlyUntil(RS_LANDED, 600.0f)) << "stage " << Rockets().m_stage[0];
  ASSERT_EQ(Rockets().m_wld_to[0], WORLD_MOON);
  const World& moon = *ss->m_wlds[WORLD_MOON];
  const Vec3 pad = Rockets().m_trfs[0].GetTranslation();
  const Vec3 up = Normalize(pad - moon.m_trf.GetTranslation());
  // From as far off the pad's zenith as keeps the pad well inside the picture (at most 40
  // degrees), the ship standing on the moon's curve.
  const Vec3 side = Normalize(Cross(up, Vec3{0, 0, 1}));
  for (float degrees : {40.0f, 30.0f, 20.0f, 10.0f, 0.0f}) {
    const float a = degrees * float(M_PI) / 180.0f;
    Look(WORLD_MOON, up * cosf(a) + side * sinf(a), 2.8f);
    vis->Draw(ss.get(), nullptr);
    ScreenOf(pad, &sx, &sy);
    if (sx > c_rocketsWidth / 5 && sx < 4 * c_rocketsWidth / 5 && sy > c_rocketsHeight / 5 && sy < 4 * c_rocketsHeight / 5)
      break;
  }
  std::vector<uint8_t> landed = Shoot("rocket-moon.png");
  ScreenOf(pad, &sx, &sy);
  ASSERT_TRUE(sx > 0 && sx < c_rocketsWidth && sy > 0 && sy < c_rocketsHeight) << sx << ", " << sy;
  EXPECT_FALSE(Sky(&landed[(size_t(c_rocketsHeight / 2) * c_rocketsWidth + c_rocketsWidth / 2) * 4])) << "the moon";
  EXPECT_GT(Count(landed, sx - 15, sy - 15, sx + 15, sy + 15,
                  [](const uint8_t* p) { return p[0] > 150 && p[1] > 150 && p[2] > 150; }),
            4)
      << "the white ship on its pad at " << sx << ", " << sy;
  EXPECT_TRUE(log.asserts.empty()) << log.asserts.front();
}

}  // namespace
