#include "engine/depthread.h"

#include "tests/engine/gl_context.h"
#include "tests/engine/log_capture.h"

#include <gtest/gtest.h>

namespace {

class DepthRead : public ::testing::Test {
 protected:
  GLContext gl;
  void SetUp() override {
    ASSERT_TRUE(GLContextCreate(&gl));
    glViewport(0, 0, 1920, 1080);
  }
  void TearDown() override { GLContextDestroy(&gl); }
};

// Clears the frame to depth `rest`, and the pixel (x, y) alone to `at`.
void FrameClear(float rest, int x, int y, float at) {
  glDisable(GL_SCISSOR_TEST);
  GraphicsClear(0, 0, 0, 1, rest, 0, false);
  glEnable(GL_SCISSOR_TEST);
  glScissor(x, y, 1, 1);
  GraphicsClear(0, 0, 0, 1, at, 0, false);
  glDisable(GL_SCISSOR_TEST);
}

// The read comes from the default frame buffer with 4 samples, as the game's window has.
TEST_F(DepthRead, CollectGivesFarPlaneFirstThenThePreviousFramesPixel) {
  GLint samples = 0;
  glGetIntegerv(GL_SAMPLES, &samples);
  EXPECT_EQ(samples, 4);
  DepthReadInit();

  FrameClear(0.5f, 10, 20, 0.25f);
  DepthReadRequest(10, 20, false);
  EXPECT_EQ(DepthReadCollect(false), 1.0f) << "no answer yet";
  WindowSwap();

  FrameClear(0.5f, 30, 40, 0.75f);
  DepthReadRequest(30, 40, false);
  EXPECT_NEAR(DepthReadCollect(false), 0.25f, 1e-6);
  WindowSwap();

  FrameClear(0.5f, 30, 40, 0.125f);
  DepthReadRequest(30, 40, false);
  EXPECT_NEAR(DepthReadCollect(false), 0.75f, 1e-6);

  glClearColor(0, 0, 0, 0.6f);
  glClear(GL_COLOR_BUFFER_BIT);
  DepthReadRequest(5, 5, true);
  DepthReadRequest(5, 5, true);
  EXPECT_NEAR(DepthReadCollect(true), 153.0f / 255.0f, 1e-6);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));

  DepthReadExit();
  DepthReadRequest(5, 5, false);
  EXPECT_EQ(DepthReadCollect(false), 1.0f) << "after exit nothing is read";
}

// Without its buffers (before the first init, after exit) a request must not reach GL: with no
// pack buffer bound, glReadPixels would write through the null pointer and the buffer calls
// raise errors; a collect must not map nothing and fail its assertion.
TEST_F(DepthRead, WithoutBuffersNothingReachesGLAndNothingAsserts) {
  DepthReadExit();  // the state of a program that has not made them yet
  while (glGetError() != GL_NO_ERROR) {
  }
  LogCapture log;
  const auto unread = [&](const char* when) {
    for (bool alpha : {false, true}) {
      DepthReadRequest(10, 20, alpha);
      EXPECT_EQ(DepthReadCollect(alpha), 1.0f) << when;
      EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << when;
    }
    EXPECT_TRUE(log.asserts.empty()) << when << ": " << log.asserts[0];
  };
  unread("before init");

  DepthReadInit();
  FrameClear(0.5f, 10, 20, 0.25f);
  DepthReadRequest(10, 20, false);
  DepthReadRequest(10, 20, false);
  EXPECT_NEAR(DepthReadCollect(false), 0.25f, 1e-6);
  DepthReadExit();
  GLint bound = -1;
  glGetIntegerv(GL_PIXEL_PACK_BUFFER_BINDING, &bound);
  EXPECT_EQ(bound, 0);
  unread("after exit");
}

}  // namespace
