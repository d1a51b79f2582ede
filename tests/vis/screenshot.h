// A window of a fixed size with its GL context, for a test that draws the game through the
// real modules, keeps the picture in test-output/ of the build tree for a person to look at,
// and checks its pixels with y from the top, as the player sees them.
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/files.h"
#include "tests/engine/gl_context.h"
#include "tests/support/png_write.h"

struct ScreenshotWindow {
  const int w, h;
  const std::filesystem::path build;  // the build tree, the game's data folder
  const std::filesystem::path out;    // its test-output/
  GLContext gl;
  std::vector<uint8_t> rgba;  // the last picture read back, rows from the bottom

  ScreenshotWindow(int width, int height)
      : w(width),
        h(height),
        build(std::filesystem::path(QM_TEST_DATA_DIR).parent_path()),
        out(build / "test-output"),
        rgba(size_t(width) * size_t(height) * 4) {}
  ~ScreenshotWindow() { GLContextDestroy(&gl); }
  ScreenshotWindow(const ScreenshotWindow&) = delete;
  ScreenshotWindow& operator=(const ScreenshotWindow&) = delete;

  // Opens the window and makes `user` the user folder beside the build tree's data. False
  // when no window or context can be had. Whatever draws must be gone before this is.
  bool Open(const std::filesystem::path& user) {
    if (!GLContextCreate(&gl, w, h)) return false;
    std::error_code error;
    std::filesystem::create_directories(out, error);
    FileSetFolders(user.c_str(), build.c_str());
    return true;
  }
  // Reads back the frame drawn and writes it to `file` in test-output/.
  bool Save(const char* file) {
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    return PngWriteBottomUp((out / file).string(), w, h, rgba);
  }
  // The pixel (x, y) of the last picture, y from the top.
  const uint8_t* At(int x, int y) const {
    return rgba.data() + 4 * (size_t(h - 1 - y) * size_t(w) + size_t(x));
  }
  // How many pixels of the last picture in [x0, x1) x [y0, y1), y from the top, pass `test`
  // (a predicate on an RGBA pixel).
  template <class Test>
  int Count(int x0, int y0, int x1, int y1, Test test) const {
    int n = 0;
    for (int y = y0; y < y1; y++)
      for (int x = x0; x < x1; x++) n += test(At(x, y)) ? 1 : 0;
    return n;
  }
};
