// The mouse's camera control and the unprojection of the point under the mouse, without GL.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "engine/input.h"
#include "vis/vis.h"

namespace {

TEST(VisUnprojectTable, WindowPointsAndDepthsGoBackToTheirPoints) {
  Matrix44 view = Matrix44::MakeTranslation(Vec3{0.1f, -0.2f, -3.0f});
  Matrix44 mvp = Matrix44::MakePerspective(0.25132743f, 16.0f / 9.0f, 0.1f, 20.0f) * view;
  const Vec3 points[] = {{0, 0, 0}, {0.3f, 0.1f, 0.5f}, {-0.2f, -0.1f, -0.8f}, {0.05f, 0.2f, 0.9f}};
  for (Vec3 p : points) {
    Vec3 ndc = mvp.TransformPoint(p);
    // Whole window points, as the mouse gives them: the point comes back within a pixel.
    float x = (ndc.x + 1.0f) * 0.5f * 1920.0f, y = (ndc.y + 1.0f) * 0.5f * 1080.0f;
    Vec3 back = VisUnproject(mvp, int32_t(lroundf(x)), int32_t(lroundf(y)), (ndc.z + 1.0f) * 0.5f,
                             1920, 1080);
    float pixel = 3.0f * 0.25132743f / 1080.0f * 2.0f;  // a pixel's width at the far point
    EXPECT_NEAR(back.x, p.x, pixel) << p.x;
    EXPECT_NEAR(back.y, p.y, pixel) << p.y;
    EXPECT_NEAR(back.z, p.z, 0.01f) << p.z;
  }
  // The corners in floats: 2 * 1 / 1920 - 1 is not -1, and the top right is not 0.
  Matrix44 identity;
  identity.MakeIdentity();
  const struct {
    int32_t x, y;
    float depth;
    Vec3 ndc;
  } corners[] = {
      {0, 0, 0.5f, {-1, -1, 0}},
      {1, 1, 1.0f, {2.0f / 1920 - 1, 2.0f / 1080 - 1, 1}},
      {1919, 1079, 0.0f, {2.0f * 1919 / 1920 - 1, 2.0f * 1079 / 1080 - 1, -1}},
      {960, 540, 0.25f, {0, 0, -0.5f}},
  };
  for (const auto& c : corners) {
    Vec3 p = VisUnproject(identity, c.x, c.y, c.depth, 1920, 1080);
    EXPECT_FLOAT_EQ(p.x, c.ndc.x);
    EXPECT_FLOAT_EQ(p.y, c.ndc.y);
    EXPECT_FLOAT_EQ(p.z, c.ndc.z);
  }
}

// A headless Vis is enough for the wheel and the buttons: they act on the camera.
TEST(VisMouseCamera, TheWheelZoomsInWholeStepsAndTheRightButtonOrbits) {
  Vis vis(1920, 1080, VIS_START_HEADLESS);
  const struct {
    float wheel, factor;
  } steps[] = {{3, 0.729f}, {-2, 1.0f / 0.81f}, {0.6f, 1.0f}, {-0.9f, 1.0f}, {1, 0.9f}};
  for (const auto& s : steps) {
    InputState state = {};
    state.m_wheelY = s.wheel;
    vis.m_camera.m_targetDistance = 4.0f;
    vis.PickUnderCursor(nullptr, state);
    EXPECT_NEAR(vis.m_camera.m_targetDistance, 4.0f * s.factor, 1e-5f) << s.wheel;
  }
  // Three notches in from the nearest distance: the next clamp keeps it at the limit.
  InputState in = {};
  in.m_wheelY = 3;
  vis.m_camera.m_targetDistance = 0.3f;
  vis.PickUnderCursor(nullptr, in);
  vis.InputClampCamera();
  EXPECT_EQ(vis.m_camera.m_targetDistance, 0.3f);

  InputState orbit = {};
  orbit.m_mouseDeltaX = 100.0f;
  vis.m_follow = 1;
  vis.m_camera.m_rightDown = 1;
  vis.m_mouseDepth = 0.5f;  // the globe under the mouse, yet a held button picks nothing
  Matrix44 before = vis.m_camera.m_orientation;
  vis.PickUnderCursor(nullptr, orbit);
  EXPECT_FALSE(vis.m_follow);
  EXPECT_EQ(vis.m_pickedTile, -1);
  EXPECT_GT((vis.m_camera.m_orientation.GetXAxis() - before.GetXAxis()).Length(), 0.1f);

  vis.m_camera.m_rightDown = 0;
  vis.m_camera.m_middleDown = 1;
  InputState middle = {};
  middle.m_mouseDeltaY = 50.0f;
  vis.m_camera.m_targetDistance = 2.0f;
  vis.PickUnderCursor(nullptr, middle);
  EXPECT_FLOAT_EQ(vis.m_camera.m_targetDistance, 2.5f);
}

}  // namespace
