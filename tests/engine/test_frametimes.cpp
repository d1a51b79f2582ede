/*
 * Checks the frame time history from stored samples to its summary text, its graph points and the
 * pixels drawn. The samples live in state that outlasts a test, so each test starts from a reset,
 * directly or through Fill, before adding its own. Times go in as seconds and appear in the
 * summary as milliseconds.
 */
#include "engine/frametimes.h"

#include "tests/engine/gl_context.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

void Fill(const std::vector<float>& seconds) {
  FrameTimeReset();
  for (float s : seconds) FrameTimeAdd(s);
}

TEST(FrameTimes, RingKeepsTheLatest399Samples) {
  FrameTimeReset();
  for (int i = 0; i < 400; i++) FrameTimeAdd(float(i) / 1000.0f);
  EXPECT_EQ(FrameTimeCount(), 399);
  // Samples 1..399 ms remain: the first one was dropped.
  EXPECT_STREQ(FrameTimeStats(), "AVG: 200.00ms HI: 399.00ms");
  FrameTimeAdd(1.0f);
  EXPECT_EQ(FrameTimeCount(), 399);
  FrameTimeReset();
  EXPECT_EQ(FrameTimeCount(), 0);
}

TEST(FrameTimes, SummaryGivesMeanAndPeakInMilliseconds) {
  struct {
    std::vector<float> seconds;
    const char* text;
  } cases[] = {
      {{}, "AVG: 0.00ms HI: 0.00ms"},
      {{0.010f, 0.020f, 0.030f}, "AVG: 20.00ms HI: 30.00ms"},
      {{0.016f}, "AVG: 16.00ms HI: 16.00ms"},
  };
  for (const auto& c : cases) {
    Fill(c.seconds);
    EXPECT_STREQ(FrameTimeStats(), c.text) << c.seconds.size() << " samples";
  }
}

TEST(FrameTimes, GraphSkipsTheOldestSampleAndRunsRightToLeft) {
  static float xy[2 * c_frameTimePointsMax];
  struct {
    int samples;
    int points;
  } counts[] = {{0, 0}, {1, 0}, {2, 2}, {3, 4}, {399, 796}, {1000, 796}};
  // Each sample but the oldest gives one dash of two points, so 3 samples give 4 points and 399
  // give 796. Adding 1000 gives no more, since only 399 are kept.
  for (auto c : counts) {
    Fill(std::vector<float>(size_t(c.samples), 0.016f));
    EXPECT_EQ(FrameTimePointsBuild(xy), c.points) << c.samples << " samples";
  }

  Fill({0.010f, 0.020f, 0.030f});
  ASSERT_EQ(FrameTimePointsBuild(xy), 4);
  // Height is 30 times the seconds less 1: 0.030 gives -0.1 and 0.020 gives -0.4. x starts at the
  // right edge and falls by 0.0025 a point.
  const float want[] = {1.0f, -0.1f, 0.9975f, -0.1f, 0.995f, -0.4f, 0.9925f, -0.4f};
  for (int i = 0; i < 8; i++) EXPECT_NEAR(xy[i], want[i], 1e-6) << "float " << i;

  std::vector<float> varied;
  for (int i = 0; i < 399; i++) varied.push_back(float(i % 67) / 1000.0f);
  Fill(varied);
  int n = FrameTimePointsBuild(xy);
  ASSERT_EQ(n, 796);
  // The longest frame here, 66 ms, reaches 0.98, and the last point lies at 1 - 795 x 0.0025 =
  // -0.9875, so even a full graph stays within clip space.
  for (int i = 0; i < 2 * n; i++) {
    EXPECT_GE(xy[i], -1.0f) << i;
    EXPECT_LE(xy[i], 1.0f) << i;
  }
}

TEST(FrameTimes, DrawPutsTheNewestFramesAtTheRightEdge) {
  GLContext gl;
  ASSERT_TRUE(GLContextCreate(&gl));
  glViewport(0, 0, 1920, 1080);
  GraphicsId program = GLColourProgramCreate();
  const float white[4] = {1, 1, 1, 1};
  GraphicsId colour = CBufferCreate(sizeof white, white, false);
  ProgramUse(program);
  CBufferBind(colour, 0);
  GraphicsClear(0, 0, 0, 1, 1.0f, 0, false);

  // Frames of this length land on the centre of pixel row 540.
  const float t = (540.5f / 540.0f) / 30.0f;
  Fill({t, t, t, t, t});
  FrameTimeDraw();
  // Each frame is a dash of 0.0025 followed by a gap of the same width: pixels 1918-1919
  // hold the newest dash, 1916 a gap, 1904 the fourth and last dash.
  EXPECT_GT(GLPixelRead(1918, 540).r, 200);
  EXPECT_GT(GLPixelRead(1904, 540).r, 200);
  EXPECT_EQ(GLPixelRead(1916, 540).r, 0);
  EXPECT_EQ(GLPixelRead(1918, 530).r, 0);
  // A fifth dash would span about 1898.4 to 1900.8 and light this pixel.
  EXPECT_EQ(GLPixelRead(1900, 540).r, 0) << "only four frames are drawn";
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));

  CBufferDelete(colour);
  ProgramDelete(program);
  GLContextDestroy(&gl);
}

}  // namespace
