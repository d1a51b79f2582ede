// The camera: its piece-wise linear tracks, the smoothed zoom, the spin, the tilt and the
// fly-to, including points where "north" is no direction (the poles, the centre).
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>

#include "engine/rng.h"
#include "tests/engine/log_capture.h"
#include "tests/sim/world_build.h"
#include "vis/vis_cam.h"

namespace {

constexpr float c_dt = 1.0f / 240.0f;

TEST(PwlTrack, ZoomTrackValues) {
  Camera cam;
  struct Case {
    float x, want;
  };
  const Case cases[] = {{0.0f, 0.35f}, {0.2f, 0.35f},  {0.75f, 0.525f}, {1.3f, 0.7f},
                        {4.65f, 0.35f}, {8.0f, 0.0f}, {100.0f, 0.0f},  {-5.0f, 0.35f}};
  for (const Case& c : cases) EXPECT_NEAR(cam.m_zoomTrack->Evaluate(c.x), c.want, 1e-6f) << c.x;
}

TEST(PwlTrack, OneKeyIsFlatAndKeysHitTheirValuesExactly) {
  PwlTrack one;
  one.AddKey(3.0f, 7.0f);
  for (float x : {-1e9f, 0.0f, 3.0f, 1e9f}) EXPECT_EQ(one.Evaluate(x), 7.0f);
  PwlTrack two;
  two.AddKey(1.0f, 10.0f);
  two.AddKey(2.0f, 20.0f);
  EXPECT_EQ(two.Evaluate(1.0f), 10.0f);
  EXPECT_EQ(two.Evaluate(2.0f), 20.0f);
  EXPECT_FLOAT_EQ(two.Evaluate(1.25f), 12.5f);
}

TEST(PwlTrack, RefusesASeventeenthKeyAndReportsDisorder) {
  LogCapture log;
  PwlTrack t;
  for (int i = 0; i < PWLMAXKEYS; i++) t.AddKey(float(i), float(i));
  EXPECT_TRUE(log.asserts.empty());
  t.AddKey(100.0f, 1.0f);
  EXPECT_EQ(t.m_cnt, PWLMAXKEYS);
  EXPECT_EQ(log.asserts.size(), 1u);
  PwlTrack backwards;
  backwards.AddKey(2.0f, 0.0f);
  backwards.AddKey(1.0f, 0.0f);  // reported, still kept
  EXPECT_EQ(backwards.m_cnt, 2);
  EXPECT_EQ(log.asserts.size(), 2u);
  PwlTrack empty;
  EXPECT_EQ(empty.Evaluate(1.0f), 0.0f);
  EXPECT_EQ(log.asserts.size(), 3u);
}

TEST(Camera, ZoomClosesOnTheTargetWithoutAKick) {
  Camera cam;
  float previous = cam.m_distance;
  cam.Update(1, c_dt, 1.0f);
  // The first step has no history, so no derivative term: only the proportional and
  // integral parts, (5 + 0.25) x 8 per second.
  EXPECT_NEAR(previous - cam.m_distance, 42.0f * c_dt, 1e-4f);
  // The integral carries it a little past the target (under 4 %) before it settles.
  for (int frame = 0; frame < 2000; frame++) {
    cam.Update(4, c_dt, 1.0f);
    ASSERT_GE(cam.m_distance, 3.84f);
  }
  EXPECT_NEAR(cam.m_distance, 4.0f, 0.01f);
}

TEST(Camera, TiltRunsFromFullAtTheSurfaceToAlmostNothingFarOut) {
  Camera cam;
  cam.m_distance = cam.m_targetDistance = 0.3f;
  cam.Update(0, c_dt, 1.0f);
  EXPECT_FLOAT_EQ(cam.m_tilt, cam.m_tiltMax);
  cam.m_distance = cam.m_targetDistance = 12.0f;
  cam.Update(0, c_dt, 1.0f);
  EXPECT_NEAR(cam.m_tilt, cam.m_tiltMax * 0.0024788f, 1e-6f);
  // The camera stands radius x (1 + distance) from the orbit centre.
  cam.m_orbitCentre = Vec3{4.5f, 0, 0};
  cam.Update(0, c_dt, 0.5f);
  EXPECT_NEAR(cam.GetOffset().Length(), 0.5f * 13.0f, 1e-4f);
}

TEST(Camera, SpinApproachesItsTargetAndTurnsTheOrbit) {
  Camera cam;
  cam.m_distance = cam.m_targetDistance;
  cam.m_spinTarget = Vec3{0.02f, 0.1f, 0.0f};
  cam.Update(100, c_dt, 1.0f);
  // 0.99^100: about 63 % of the way after 100 steps.
  EXPECT_NEAR(cam.m_spin.y / 0.1f, 1.0f - powf(0.99f, 100.0f), 1e-4f);
  Vec3 zBefore = cam.m_orientation.GetZAxis();
  float rate = cam.m_spin.Length();
  cam.Update(10, c_dt, 1.0f);
  float turned = acosf(fminf(1.0f, Dot(zBefore, cam.m_orientation.GetZAxis())));
  EXPECT_GT(turned, 0.0f);
  EXPECT_LT(turned, 10.0f * c_dt * rate * 1.2f);
}

TEST(Camera, FlyToTakesATenthOfTheAngleAndEndsOnTime) {
  Camera cam;
  cam.FocusOn(Vec3{0, 0, 2.0f});  // straight ahead already
  EXPECT_EQ(cam.m_flyDuration, 0.0f);
  EXPECT_EQ(cam.m_flyRemaining, 0.0f);

  cam.FocusOn(Vec3{0, 0, -1.0f});  // the opposite side: half a turn
  EXPECT_NEAR(cam.m_flyDuration, 0.31416f, 1e-4f);
  for (int steps : {1, 6}) {
    Camera c;
    c.FocusOn(Vec3{0, 0, -1.0f});
    int updates = 0;
    while (c.m_flyRemaining > 0.0f && updates < 1000) c.Update(steps, c_dt, 1.0f), updates++;
    EXPECT_EQ(updates, 76) << steps << " steps per frame";
    EXPECT_LT(c.m_orientation.GetZAxis().z, -0.99f);
  }
}

// The fly-to must give an orthonormal orientation (and never a NaN) for any point, above all
// where the usual "north" hint is parallel to the direction.
void ExpectSoundFlight(Camera& cam, Vec3 point) {
  LogCapture log;
  cam.FocusOn(point);
  for (int i = 0; i < 200 && cam.m_flyRemaining > 0.0f; i++) cam.Update(3, c_dt, 1.0f);
  for (int i = 0; i < 16; i++) ASSERT_TRUE(std::isfinite(cam.m_transform.m[i])) << i;
  for (int i = 0; i < 16; i++) ASSERT_TRUE(std::isfinite(cam.m_orientation.m[i])) << i;
  ASSERT_TRUE(log.asserts.empty()) << log.asserts[0];
  if (point.Length() >= 1e-6f) {
    // It looks at the point from above it, tilted by at most the zoom track's most.
    float facing = Dot(cam.m_orientation.GetZAxis(), Normalize(point));
    EXPECT_GT(facing, cosf(0.71f)) << point.x << " " << point.y << " " << point.z;
  }
}

TEST(Camera, FlyToAnyPointIncludingThePolesAndTheCentreStaysFinite) {
  Camera cam;
  ExpectSoundFlight(cam, Vec3{0, 0, -1});
  ExpectSoundFlight(cam, Vec3{0, 0, 1});
  ExpectSoundFlight(cam, Vec3{0, 0, -1});
  Matrix44 before = cam.m_orientation;
  ExpectSoundFlight(cam, Vec3{0, 0, 0});  // no direction: ignored
  for (int i = 0; i < 16; i++) EXPECT_EQ(cam.m_orientation.m[i], before.m[i]);

  // Tile 289 of the tutorial world lies exactly on -Z.
  World world(0, "plntx", nullptr);
  ASSERT_TRUE(WorldBuildGlobe(world, 4, 5));
  Vec3 tile289 = world.m_globe.GetTilePos(289);
  EXPECT_NEAR(fabsf(tile289.x) + fabsf(tile289.y), 0.0f, 1e-6f);
  EXPECT_LT(tile289.z, 0.0f);
  ExpectSoundFlight(cam, tile289);

  std::mt19937 gen(17);
  std::uniform_int_distribution<int> tile(0, world.m_globe.m_sz - 1);
  std::uniform_real_distribution<float> distance(0.3f, 12.0f);
  for (int i = 0; i < 300; i++) {
    SCOPED_TRACE(i);
    cam.m_distance = distance(gen);
    ExpectSoundFlight(cam, world.m_globe.GetTilePos(tile(gen)));
  }
}

TEST(Camera, ResetKeepsAFlightUnderWay) {
  Camera cam;
  cam.m_targetDistance = 1.0f;
  cam.m_tiltMax = 0.1f;
  cam.FocusOn(Vec3{1, 0, 0});
  cam.Reset();
  EXPECT_EQ(cam.m_distance, 12.0f);
  EXPECT_EQ(cam.m_targetDistance, 4.0f);
  EXPECT_FLOAT_EQ(cam.m_tiltMax, 0.79168135f);
  EXPECT_GT(cam.m_flyRemaining, 0.0f);
}

}  // namespace
