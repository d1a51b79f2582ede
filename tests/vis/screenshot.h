// A window of a fixed size with its GL context, for a test that draws the game through the
// real modules, keeps the picture in test-output/ of the build tree for a person to look at,
// and checks its pixels with y from the top, as the player sees them. The game it shows is
// planet4, extruded into the test's user folder.
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/files.h"
#include "planet/extrude.h"
#include "sim/wld.h"
#include "tests/engine/gl_context.h"
#include "tests/support/png_write.h"
#include "vis/vis.h"

struct ScreenshotWindow {
  const int w, h;
  const std::filesystem::path build;  // the build tree, the game's data folder
  const std::filesystem::path out;    // its test-output/
  std::filesystem::path user;  // the user folder Open set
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
  bool Open(const std::filesystem::path& userFolder) {
    if (!GLContextCreate(&gl, w, h)) return false;
    std::error_code error;
    std::filesystem::create_directories(out, error);
    user = userFolder;
    FileSetFolders(user.c_str(), build.c_str());
    return true;
  }
  // planet4 extruded into the user folder as plntx.geo and plntx.top (variant 5 without a moon:
  // the same picture every run) and its topology loaded into `world`. False when either fails.
  bool PlanetLoad(World& world) const {
    const std::string dump = (build / "data/planets/planet4.dump").string();
    const std::string geo = (user / "plntx.geo").string(), top = (user / "plntx.top").string();
    const char settings[3][c_extrudeSettingsLineBytes] = {"variant=5", "moon=0", ""};
    return extrude_planet(dump.c_str(), geo.c_str(), top.c_str(), settings) == 0 &&
           world.LoadTopology(top.c_str()) > 0;
  }
  // The Vis in the game over the planet PlanetLoad made: its surface loaded, the window's size
  // taken, the camera `distance` from the centre, unturned and settled. False when the
  // surface cannot be loaded.
  static bool GameView(Vis& vis, World& world, float distance) {
    if (vis.LoadGlobeModel(WORLD_PLANET, "plntx.geo", &world) != 1) return false;
    world.m_globe.SetTileTransforms(vis.m_globeTileFrames[WORLD_PLANET]);
    vis.Reset();
    vis.m_menuMode = VIS_MENU_GAME;
    vis.UpdateWindowSize();
    vis.m_camera.m_targetDistance = vis.m_camera.m_distance = distance;
    vis.m_camera.m_spinTarget = vis.m_camera.m_spin = Vec3{0, 0, 0};
    vis.m_camera.Update(1, 1.0f / 240, world.m_globe.m_radius);
    return true;
  }
  // Reads back the frame drawn and writes it to `file` in test-output/.
  bool Save(const char* file) {
    GLFrameRead(0, 0, w, h, GL_RGBA, rgba.data());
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
