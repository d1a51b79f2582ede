// The Vis in a real window under Xvfb: its programs and uniform blocks, the settings file,
// and pixels read back from frames of a generated planet4 world at the start camera.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "engine/files.h"
#include "engine/geo.h"
#include "engine/graphics.h"
#include "engine/keyval.h"
#include "engine/window.h"
#include "planet/extrude.h"
#include "planet/planetdump.h"
#include "sim/solarsys.h"
#include "tests/engine/gl_context.h"
#include "tests/engine/log_capture.h"
#include "tests/sim/world_build.h"
#include "tests/support/temp_dir.h"
#include "tests/vis/instance_view.h"
#include "vis/overlay.h"
#include "vis/vis.h"
#include "vis/vis_uniforms.h"

namespace fs = std::filesystem;

namespace {

constexpr int c_drawWidth = 640, c_drawHeight = 360;

// The build's data folder as the program folder, and a scratch user data folder.
struct Folders {
  TempDir dir{"qm-vis"};
  fs::path user = dir.path();
  Folders() { FileSetFolders(user.c_str(), fs::path(QM_TEST_DATA_DIR).parent_path().c_str()); }
  ~Folders() { FileClearUserFolder(); }
};

bool TextRead(const std::string& path, std::string* text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  text->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

void SettingsWrite(const char* text) {
  std::string bytes = std::string(text) + '\0';
  ASSERT_TRUE(FileWriteAtomic("settings.dat", true, bytes.data(), bytes.size(), nullptr));
}

std::string SettingsRead() {
  std::string text;
  EXPECT_TRUE(TextRead(FileGetUserFolder() + std::string("/settings.dat"), &text));
  return text;
}

// The planet4 surface written as the game writes a world: topology and geometry files in
// the user data folder, the topology read back into the World.
bool PlanetFilesWrite(World& world, const char* name, int planet = 4) {
  std::string text;
  PlanetDump dump;
  const char* reason = nullptr;
  std::string dumpPath =
      std::string(QM_TEST_DATA_DIR) + "/planets/planet" + std::to_string(planet) + ".dump";
  if (!TextRead(dumpPath, &text) ||
      !PlanetDumpParse(text.data(), text.size(), &dump, &reason))
    return false;
  char settings[3][c_extrudeSettingsLineBytes] = {};
  snprintf(settings[0], sizeof settings[0], "variant=5");
  snprintf(settings[1], sizeof settings[1], "moon=0");
  ExtrudeSettingsApply(settings);
  ExtrudeResult built;
  if (!ExtrudeBuild(dump, &built)) return false;
  std::string base = FileGetUserFolder() + std::string("/") + name;
  FILE* f = fopen((base + ".top").c_str(), "wb");
  if (!f) return false;
  fwrite(built.top.data(), 1, built.top.size(), f);
  fclose(f);
  if (!GeoWrite((base + ".geo").c_str(), built.geo.data(), built.triangles, built.lines))
    return false;
  return world.LoadTopology((base + ".top").c_str()) == dump.numtiles;
}

GLPixel Pixel(int x, int y) { return GLPixelRead(x, y); }

// The whole drawn frame, bottom row first, three bytes a pixel.
std::vector<unsigned char> VisDrawFrameRead() {
  std::vector<unsigned char> rgb(size_t(c_drawWidth) * c_drawHeight * 3);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  GLFrameRead(0, 0, c_drawWidth, c_drawHeight, GL_RGB, rgb.data());
  return rgb;
}

// The sky's (0.05, 0.05, 0.12): stored as is without sRGB, and with it cleared as the linear
// value that the framebuffer encodes back to the same bytes.
bool IsClear(GLPixel p) { return abs(p.r - 13) <= 1 && abs(p.g - 13) <= 1 && abs(p.b - 31) <= 1; }

void ScreenshotSave(const char* name, int width, int height) {
  std::vector<unsigned char> rgb(size_t(width) * height * 3);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  GLFrameRead(0, 0, width, height, GL_RGB, rgb.data());
  fs::create_directories(fs::path(QM_TEST_DATA_DIR).parent_path() / "screenshots");
  fs::path path = fs::path(QM_TEST_DATA_DIR).parent_path() / "screenshots" / name;
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) return;
  fprintf(f, "P6\n%d %d\n255\n", width, height);
  for (int y = height - 1; y >= 0; y--)
    fwrite(&rgb[size_t(y) * width * 3], 1, size_t(width) * 3, f);
  fclose(f);
}

class VisDraw : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folders = new Folders();
    gl = new GLContext();
    ASSERT_TRUE(GLContextCreate(gl, c_drawWidth, c_drawHeight));
  }
  static void TearDownTestSuite() {
    GLContextDestroy(gl);
    delete gl;
    delete folders;
  }
  void SetUp() override { ASSERT_TRUE(gl->open); }

  // A Vis over a solar system whose planet is planet4, at the start camera; frames are drawn
  // without the swap, so the back buffer can be read.
  void Start(const char* settings) {
    vis.reset();  // the old one writes its settings and frees its GL objects first
    ss.reset();
    if (settings) SettingsWrite(settings);
    vis = std::make_unique<Vis>(1920, 1080);
    ss = std::make_unique<SolarSystem>("Sol", false);
    ASSERT_TRUE(PlanetFilesWrite(*ss->m_wlds[WORLD_PLANET], "plntx"));
    ASSERT_EQ(vis->LoadGlobeModel(0, "plntx.geo", ss->m_wlds[WORLD_PLANET]), 1);
    vis->Reset();
    vis->m_menuMode = VIS_MENU_GAME;
    vis->m_camera.Update(0, 1.0f / 240.0f, 1.0f);
  }
  void Draw() { vis->Draw(ss.get(), nullptr); }

  // The moon's surface drawing built from a model of these triangles and lines.
  const VisGlobeDraw* SurfaceBuild(const std::vector<GeoVertex>& v, int32_t triangles,
                                   int32_t lines) {
    std::string path = FileGetUserFolder() + std::string("/moonx.geo");
    if (!GeoWrite(path.c_str(), v.data(), triangles, lines)) return nullptr;
    int32_t model = vis->m_modelDB.Load("moonx.geo", false, 1, 16);
    if (model < 0) return nullptr;
    vis->GlobeDrawBuild(1, model);
    return vis->m_globeDraw[1].model == model ? &vis->m_globeDraw[1] : nullptr;
  }
  // The first `count` corners of a surface drawing, through its index buffer.
  static std::vector<uint32_t> SurfaceCorners(const VisGlobeDraw& drawn, size_t count) {
    std::vector<uint32_t> corners(count);
    VLayoutBind(drawn.layout);
    glGetBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, GLsizeiptr(count * sizeof(uint32_t)),
                       corners.data());
    VLayoutBind(0);
    return corners;
  }

  static Folders* folders;
  static GLContext* gl;
  std::unique_ptr<Vis> vis;
  std::unique_ptr<SolarSystem> ss;
};

Folders* VisDraw::folders = nullptr;
GLContext* VisDraw::gl = nullptr;

TEST_F(VisDraw, EveryProgramLinksWithExactlyItsBlocksAtTheirSizes) {
  Start(nullptr);
  for (int p = 0; p < VIS_PROGRAM_COUNT; p++) {
    const VisProgramDef& def = visPrograms[p];
    SCOPED_TRACE(def.name);
    GLuint program = GLuint(vis->m_programs[p]);
    ASSERT_NE(program, 0u);
    for (int b = 0; b < VIS_CBUFFER_COUNT; b++) {
      bool listed = false;
      for (int k = 0; k < def.blockCount; k++) listed = listed || def.blocks[k] == b;
      GLuint index = glGetUniformBlockIndex(program, visBlocks[b].name);
      if (!listed) {
        EXPECT_EQ(index, GL_INVALID_INDEX) << visBlocks[b].name << " is used but not bound";
        continue;
      }
      ASSERT_NE(index, GL_INVALID_INDEX) << visBlocks[b].name << " is listed but not used";
      GLint size = 0, binding = -1;
      glGetActiveUniformBlockiv(program, index, GL_UNIFORM_BLOCK_DATA_SIZE, &size);
      glGetActiveUniformBlockiv(program, index, GL_UNIFORM_BLOCK_BINDING, &binding);
      EXPECT_EQ(size_t(size), visBlocks[b].bytes) << visBlocks[b].name;
      EXPECT_EQ(binding, visBlocks[b].binding) << visBlocks[b].name;
    }
  }
  if (GLEW_KHR_debug) {
    char label[16] = {};
    glGetObjectLabel(GL_BUFFER, GLuint(vis->m_starsVBuffer), sizeof label, nullptr, label);
    EXPECT_STREQ(label, "stars");
    glGetObjectLabel(GL_VERTEX_ARRAY, GLuint(vis->m_trajVLayout), sizeof label, nullptr, label);
    EXPECT_STREQ(label, "traject");
  }
  EXPECT_GE(vis->m_starsMatV, 0);
  EXPECT_GE(vis->m_starsMatP, 0);
  for (uint64_t b : vis->m_cbuffers) EXPECT_NE(b, 0u);
}

TEST_F(VisDraw, SettingsAreReadIntoTheOptionsAndWrittenBackWithTheFixedKeys) {
  SettingsWrite("\\Debug\\1\\VidSDOF\\1\\UIScale\\2\\AudMusic\\0.5\\SunCycle\\1");
  Start(nullptr);
  EXPECT_EQ(vis->m_overlay->m_debug, 1u);
  EXPECT_EQ(vis->m_overlay->m_SDOF, 0);
  EXPECT_EQ(vis->m_overlay->m_vsync, 1);  // defaults for the keys not in the file
  EXPECT_EQ(vis->m_overlay->m_sRGB, 1);
  EXPECT_FLOAT_EQ(vis->m_overlay->m_masterVolume, 1.0f);
  EXPECT_FLOAT_EQ(vis->m_overlay->m_musicVolume, 0.5f);
  vis.reset();
  EXPECT_EQ(SettingsRead(), std::string("\\Debug\\1\\VidVsync\\1\\VidSRGB\\1\\VidSDOF\\0"
                                        "\\ShowTicker\\0\\AudVolume\\1\\AudMusic\\0.5\\MusicFF\\1"
                                        "\\UIScale\\-1\\SunCycle\\1") +
                                '\0');

  FileRemove("settings.dat", true);
  Start(nullptr);
  EXPECT_FLOAT_EQ(vis->m_overlay->m_musicVolume, 0.38f);
  EXPECT_FLOAT_EQ(vis->m_overlay->m_masterVolume, 1.0f);
}

TEST_F(VisDraw, LoadingTheSameSurfaceAgainReusesItsSlot) {
  Start(nullptr);
  int32_t slot = vis->m_globeModels[0];
  std::vector<Matrix44> frames(vis->m_globeTileFrames[0],
                               vis->m_globeTileFrames[0] + ss->m_wlds[0]->m_globe.m_sz);
  LogCapture log;
  ASSERT_EQ(vis->LoadGlobeModel(0, "plntx.geo", ss->m_wlds[0]), 1);
  EXPECT_EQ(vis->m_globeModels[0], slot);
  EXPECT_TRUE(log.Saw("Refreshing slot"));
  EXPECT_EQ(memcmp(frames.data(), vis->m_globeTileFrames[0], frames.size() * sizeof(Matrix44)), 0);

  // The surface of a smaller world is refused: its frames must not reach the Globe.
  World small(1, "moonx", nullptr);
  ASSERT_TRUE(PlanetFilesWrite(small, "moonx", 3));
  EXPECT_EQ(vis->LoadGlobeModel(1, "moonx.geo", ss->m_wlds[0]), -1);
  EXPECT_EQ(vis->m_globeTileFrames[1], nullptr);
  EXPECT_EQ(vis->LoadGlobeModel(1, "nosuch.geo", ss->m_wlds[0]), -1);
  EXPECT_EQ(vis->m_globeModels[1], -1);
}

TEST_F(VisDraw, TheSkyIsTheClearColourWithAndWithoutSRGB) {
  for (bool sRGB : {true, false}) {
    SCOPED_TRACE(sRGB ? "sRGB" : "linear");
    Start(sRGB ? "\\VidSRGB\\1" : "\\VidSRGB\\0");
    ASSERT_EQ(vis->m_sRGB, sRGB && WindowFramebufferSRGB());
    GLint encoding = 0;
    // The window's drawing target, which the swap resolves into the window's buffers.
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                                          GL_FRAMEBUFFER_ATTACHMENT_COLOR_ENCODING, &encoding);
    if (vis->m_sRGB) {
      EXPECT_EQ(encoding, GL_SRGB);
    }
    Draw();
    GLPixel corner = Pixel(1, 1);
    EXPECT_TRUE(IsClear(corner)) << int(corner.r) << " " << int(corner.g) << " "
                                               << int(corner.b);
    GLPixel centre = Pixel(c_drawWidth / 2, c_drawHeight / 2);
    EXPECT_FALSE(IsClear(centre));
    if (sRGB) ScreenshotSave("vis_planet4_start.ppm", c_drawWidth, c_drawHeight);
  }
}

// The worlds' fragment stages encode sRGB by a fitted curve. A ramp over every linear value,
// drawn by the self-lit program with the fragment stage encoding and with the framebuffer
// encoding, comes out the same within a level everywhere (the framebuffer's own encoding
// is off the exact curve by up to two thirds of a level), and mostly exactly.
TEST_F(VisDraw, TheFragmentStagesSRGBCurveIsTheFramebuffersWithinALevel) {
  Start("\\VidSRGB\\1");
  if (!vis->m_sRGB) GTEST_SKIP() << "the X server offers no sRGB framebuffer";
  CBMeshPerFrameVS frame = {};
  frame.mvp.MakeIdentity();
  CBMeshPerInstVS inst = {};
  inst.transform.MakeIdentity();
  CBufferUpdate(vis->m_cbuffers[VIS_CB_FRAME_VS], sizeof frame, &frame);
  CBufferUpdate(vis->m_cbuffers[VIS_CB_INST_VS], sizeof inst, &inst);
  CBufferBind(vis->m_cbuffers[VIS_CB_FRAME_VS], VIS_BIND_FRAME_VS);
  CBufferBind(vis->m_cbuffers[VIS_CB_INST_VS], VIS_BIND_INST_VS);
  CBufferBind(vis->m_cbuffers[VIS_CB_FRAME_PS], VIS_BIND_FRAME_PS);
  // Black at the left edge to white at the right, counter-clockwise.
  const GeoVertex quad[6] = {{-1, -1, 0, 0, 0, 0, 255},     {1, -1, 0, 255, 255, 255, 255},
                             {1, 1, 0, 255, 255, 255, 255}, {-1, -1, 0, 0, 0, 0, 255},
                             {1, 1, 0, 255, 255, 255, 255}, {-1, 1, 0, 0, 0, 0, 255}};
  const GraphicsId vbuf = VBufferCreate(sizeof quad, quad, false);
  const GraphicsId layout = VisSurfaceLayoutCreate(vbuf);
  ASSERT_NE(layout, 0u);
  glViewport(0, 0, c_drawWidth, c_drawHeight);
  std::vector<unsigned char> ramps[2];
  for (int byFramebuffer = 0; byFramebuffer < 2; byFramebuffer++) {
    vis->m_encodeByFramebuffer = byFramebuffer != 0;
    VisWorldStateBegin(*vis);
    glDisable(GL_DEPTH_TEST);
    vis->ProgramSelect(VIS_PR_EMISSIVE_MODEL);
    VLayoutBind(layout);
    glDrawArrays(GL_TRIANGLES, 0, 6);
    VisWorldStateEnd(*vis);
    glEnable(GL_DEPTH_TEST);
    ramps[byFramebuffer] = VisDrawFrameRead();
  }
  vis->m_encodeByFramebuffer = false;
  VLayoutDelete(layout);
  VBufferDelete(vbuf);

  int differing = 0, worst = 0;
  for (size_t i = 0; i < ramps[0].size(); i++) {
    const int d = abs(int(ramps[0][i]) - int(ramps[1][i]));
    differing += d > 0;
    worst = std::max(worst, d);
  }
  EXPECT_LE(worst, 1);
  EXPECT_LT(differing, int(ramps[0].size() / 4)) << "the curve is off by a level or more";
}

TEST_F(VisDraw, CounterClockwiseFacesShowAndClockwiseFacesAreCulled) {
  Start(nullptr);
  // Two triangles in the plane z = 0.9, facing the camera on +Z: the left one wound
  // counter-clockwise as seen from the camera, the right one clockwise.
  std::vector<GeoVertex> v = {
      {-0.5f, -0.15f, 0.9f, 255, 255, 255, 255}, {-0.2f, -0.15f, 0.9f, 255, 255, 255, 255},
      {-0.35f, 0.15f, 0.9f, 255, 255, 255, 255}, {0.2f, -0.15f, 0.9f, 255, 255, 255, 255},
      {0.35f, 0.15f, 0.9f, 255, 255, 255, 255},  {0.5f, -0.15f, 0.9f, 255, 255, 255, 255}};
  std::string path = FileGetUserFolder() + std::string("/custom.geo");
  ASSERT_TRUE(GeoWrite(path.c_str(), v.data(), 2, 0));
  int32_t model = vis->m_modelDB.Load("custom.geo", false, 1, 16);
  ASSERT_GE(model, 0);
  vis->m_globeModels[0] = model;
  Draw();
  // Project the two centres as the frame did.
  Matrix44 mvp = vis->m_proj * vis->m_view;
  for (float x : {-0.35f, 0.35f}) {
    Vec3 ndc = mvp.TransformPoint(Vec3{x, -0.05f, 0.9f});
    int px = int((ndc.x * 0.5f + 0.5f) * c_drawWidth), py = int((ndc.y * 0.5f + 0.5f) * c_drawHeight);
    GLPixel p = Pixel(px, py);
    if (x < 0) {
      EXPECT_GT(p.r, 100) << "the counter-clockwise face is missing";
    } else {
      EXPECT_TRUE(IsClear(p)) << "the clockwise face was drawn";
    }
  }
}

// The help's text is drawn with the framebuffer's encoding off and its colours encoded once
// a draw: its gold (0.8, 0.7, 0.1) comes out as the framebuffer encodes it, (231, 218, 89),
// not raw (204, 178, 26) and not encoded twice.
TEST_F(VisDraw, TheHelpsGoldIsEncodedOnce) {
  Start("\\VidSRGB\\1");
  if (!vis->m_sRGB) GTEST_SKIP() << "the X server offers no sRGB framebuffer";
  vis->HelpShow(true);
  Draw();
  const std::vector<unsigned char> rgb = VisDrawFrameRead();
  auto near = [](const unsigned char* p, int r, int g, int b) {
    return abs(p[0] - r) <= 1 && abs(p[1] - g) <= 1 && abs(p[2] - b) <= 1;
  };
  int encoded = 0, raw = 0;
  for (size_t i = 0; i + 2 < rgb.size(); i += 3) {
    encoded += near(&rgb[i], 231, 218, 89);
    raw += near(&rgb[i], 204, 178, 26);
  }
  EXPECT_GT(encoded, 100);
  EXPECT_EQ(raw, 0);
  EXPECT_TRUE(glIsEnabled(GL_FRAMEBUFFER_SRGB)) << "the GUI after the frame needs the encoding";
}

// A pass whose lines are all opaque draws them without blending, to the same pixels; a
// translucent line keeps the blending, so a transparent one leaves the face behind it as it
// is. A white face behind a band of dense black lines, the lines opaque or transparent.
TEST_F(VisDraw, TransparentOutlinesStayBlendedAndOpaqueOnesCover) {
  for (uint8_t alpha : {uint8_t(255), uint8_t(0)}) {
    SCOPED_TRACE(int(alpha));
    Start(nullptr);
    std::vector<GeoVertex> v = {{-0.4f, -0.3f, 0.9f, 255, 255, 255, 255},
                                {0.4f, -0.3f, 0.9f, 255, 255, 255, 255},
                                {0.0f, 0.3f, 0.9f, 255, 255, 255, 255}};
    const int lines = 60;
    for (int i = 0; i < lines; i++) {
      const float y = -0.28f + 0.08f * float(i) / float(lines);
      v.push_back({-0.15f, y, 0.95f, 0, 0, 0, alpha});
      v.push_back({0.15f, y, 0.95f, 0, 0, 0, alpha});
    }
    std::string path = FileGetUserFolder() + std::string("/custom.geo");
    ASSERT_TRUE(GeoWrite(path.c_str(), v.data(), 1, lines));
    int32_t model = vis->m_modelDB.Load("custom.geo", false, 1, 16);
    ASSERT_GE(model, 0);
    EXPECT_EQ(vis->m_modelDB.m_models[model].linesOpaque, alpha == 255);
    vis->m_globeModels[0] = model;
    Draw();
    Vec3 ndc = (vis->m_proj * vis->m_view).TransformPoint(Vec3{0.0f, -0.24f, 0.9f});
    GLPixel p = Pixel(int((ndc.x * 0.5f + 0.5f) * c_drawWidth),
                      int((ndc.y * 0.5f + 0.5f) * c_drawHeight));
    if (alpha == 255) {
      EXPECT_LT(p.r, 40) << "the opaque lines do not cover the face";
    } else {
      EXPECT_GT(p.r, 100) << "the transparent lines hide the face";
    }
  }
}

// The sky is drawn by cells: a star outside its cell's cone could be left out of a view that
// shows it. Axes, cube edges and corners, cell borders and scattered directions.
TEST(VisCubeCells, EveryDirectionLiesWithinTheConeOfItsCell) {
  std::vector<Vec3> dirs = {{1, 0, 0},      {-1, 0, 0},        {0, 1, 0},    {0, -1, 0},
                            {0, 0, 1},      {0, 0, -1},        {1, 1, 0},    {-1, 0, 1},
                            {0, -1, -1},    {1, 1, 1},         {-1, -1, -1}, {1, -1, 1},
                            {1, 0.25f, 0},  {1, -0.75f, 0.5f}, {0.5f, 1, -0.999f}};
  uint32_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return float(seed >> 8) / float(1u << 24) * 2.0f - 1.0f;
  };
  for (int i = 0; i < 20000; i++) dirs.push_back({next(), next(), next()});
  int used[VIS_CUBE_CELLS] = {};
  std::vector<int> usedBySurfaces(VIS_SURFACE_CELLS, 0);  // the surfaces' finer cells
  for (Vec3 d : dirs) {
    if (d.Length() < 1e-3f) continue;
    const int32_t fine = VisCubeCellOf(d, VIS_SURFACE_CELL_SIDE);
    ASSERT_GE(fine, 0);
    ASSERT_LT(fine, VIS_SURFACE_CELLS);
    usedBySurfaces[size_t(fine)]++;
    int32_t cell = VisCubeCell(d);
    ASSERT_GE(cell, 0);
    ASSERT_LT(cell, VIS_CUBE_CELLS);
    used[cell]++;
    Vec3 centre;
    float cone = VisCubeCellCone(cell, &centre);
    float off = acosf(fminf(1.0f, Dot(Normalize(d), centre)));
    EXPECT_LE(off, cone + 1e-4f) << d.x << " " << d.y << " " << d.z << " in cell " << cell;
  }
  for (int c = 0; c < VIS_CUBE_CELLS; c++) EXPECT_GT(used[c], 0) << "cell " << c;
  for (int c = 0; c < VIS_SURFACE_CELLS; c++) EXPECT_GT(usedBySurfaces[size_t(c)], 0) << c;
}

// The stars of the cells in view must be every star the view shows: the frame's sky equals
// the whole star field drawn with the same camera, seen along the axes and between them.
TEST_F(VisDraw, TheSkyDrawnByCellsEqualsTheWholeStarField) {
  Start(nullptr);
  const Vec3 axes[] = {{0, 1, 0}, {1, 0, 0}, {1, 1, 0}, {0.3f, 1, 0.7f}};
  for (int k = 0; k < 4; k++) {
    SCOPED_TRACE(k);
    vis->m_camera.m_transform = Matrix44::MakeRotation(Normalize(axes[k]), 0.7f + float(k));
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
    vis->ProgramSelect(VIS_PR_STARS);
    GraphicsClear(0, 0, 0, 1, 1, 0, false);
    vis->DrawStars();
    std::vector<unsigned char> cells = VisDrawFrameRead();
    GraphicsClear(0, 0, 0, 1, 1, 0, false);
    glDrawArrays(GL_POINTS, 0, VIS_STAR_COUNT);  // the same program, uniforms and layout
    std::vector<unsigned char> whole = VisDrawFrameRead();
    int lit = 0, worst = 0;
    for (size_t i = 0; i < whole.size(); i++) {
      lit += whole[i] > 40;
      worst = std::max(worst, abs(int(whole[i]) - int(cells[i])));
    }
    EXPECT_GT(lit, 50);
    EXPECT_LE(worst, 2);  // the order of the additions may round differently
  }
  glDisable(GL_BLEND);
  glEnable(GL_DEPTH_TEST);
}

// The surface as drawn leaves out only what cannot show, and keeps the order of the rest,
// but for the triangles of steps' walls and the upright lines at their corners, which go
// after the others, the highest or longest first (a triangle's corners may turn, as the next
// test has it).
TEST_F(VisDraw, TheDrawnSurfaceDropsFlatTrianglesPointLinesAndRepeatedOpaqueLines) {
  Start(nullptr);
  // All in one cell, whose order the drawing keeps. x is 0.05 (called 0 below) or 0.06 (1).
  const GeoVertex a = {0.05f, 0.05f, 1, 10, 20, 30, 255}, b = {0.06f, 0.05f, 1, 10, 20, 30, 255},
                  c = {0.05f, 0.06f, 1, 10, 20, 30, 255}, d = {0.06f, 0.06f, 1, 10, 20, 30, 255};
  GeoVertex aOther = a, bClear = b, aClear = a;
  aOther.r = 99;
  aClear.a = bClear.a = 128;
  GeoVertex aLow = a, aHigh = a;  // a's direction from the centre, lower and higher
  aLow.x *= 0.99f, aLow.y *= 0.99f, aLow.z *= 0.99f;
  aHigh.x *= 1.02f, aHigh.y *= 1.02f, aHigh.z *= 1.02f;
  std::vector<GeoVertex> v = {
      a, b, aHigh,   // a wall: kept, last
      a, b, c,       // kept
      a, b, b,       // no area
      b, d, c,       // kept, turned to end on b (c holds the normal of a, b, c)
      aLow, a,       // upright, short: kept, last
      a, b,          // kept
      a, aHigh,      // upright, long: kept, after the lines lying on the surface
      b, a,          // the same line reversed
      c, c,          // no length
      aClear, bClear, bClear, aClear,  // translucent: drawn twice, both kept
      aOther, b,     // another colour: kept
      a, b,          // a third copy
      c, d,          // kept
  };
  const VisGlobeDraw* built = SurfaceBuild(v, 4, 10);
  ASSERT_NE(built, nullptr);
  const VisGlobeDraw& drawn = *built;
  EXPECT_EQ(drawn.triangles, 3);
  ASSERT_EQ(drawn.lines, 7);
  // The corners in drawing order, through the index buffer; each distinct vertex stored once.
  std::vector<uint32_t> corners = SurfaceCorners(drawn, 3 * 3 + 2 * 7);
  GLint vertexBytes = 0;
  glBindBuffer(GL_ARRAY_BUFFER, GLuint(drawn.vbuffer));
  glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &vertexBytes);
  EXPECT_EQ(vertexBytes, GLint(9 * sizeof(GeoVertex)));  // a, b, c, d, the clear, aOther, ...
  std::vector<GeoVertex> stored(size_t(vertexBytes) / sizeof(GeoVertex));
  glGetBufferSubData(GL_ARRAY_BUFFER, 0, vertexBytes, stored.data());
  std::vector<GeoVertex> got;
  for (uint32_t i : corners) {
    ASSERT_LT(i, stored.size());
    got.push_back(stored[i]);
  }
  const std::vector<std::pair<float, uint8_t>> expect = {  // (x, alpha) of each vertex in turn
      {0, 255}, {1, 255}, {0, 255}, {1, 255}, {0, 255}, {1, 255},          // flat triangles
      {0, 255}, {1, 255}, {aHigh.x, 255},                                  // the wall
      {0, 255}, {1, 255}, {0, 128}, {1, 128}, {1, 128}, {0, 128}, {0, 255}, {1, 255},
      {0, 255}, {1, 255}, {a.x, 255}, {aHigh.x, 255}, {aLow.x, 255}, {a.x, 255}};
  for (size_t i = 0; i < got.size(); i++) {
    const float x = expect[i].first == 0 ? a.x : expect[i].first == 1 ? b.x : expect[i].first;
    EXPECT_EQ(got[i].x, x) << "vertex " << i;
    EXPECT_EQ(got[i].a, expect[i].second) << "vertex " << i;
  }
  EXPECT_NE(got[15].r, got[17].r);  // the line of another colour
  const float aOut = sqrtf(a.x * a.x + a.y * a.y + a.z * a.z);
  const std::vector<float> uprights = {0, 0, 0, 0, 0, 0.02f * aOut, 0.01f * aOut};
  EXPECT_EQ(drawn.wallHeights, (std::vector<float>{0, 0, drawn.uprightLengths[5]}));
  ASSERT_EQ(drawn.uprightLengths.size(), uprights.size());
  for (size_t l = 0; l < uprights.size(); l++)
    EXPECT_NEAR(drawn.uprightLengths[l], uprights[l], 1e-6f) << "line " << l;
  vis->GlobeDrawDelete(1);
  EXPECT_EQ(vis->m_globeDraw[1].model, -1);
}

// The surface's faces are lit by their vertex stage from the normal on the vertex that ends
// each triangle's corners: every triangle ends on a vertex holding its own normal, its
// corners turned (winding kept) where the last one holds another face's, or on a copy of it
// where all three do.
TEST_F(VisDraw, EachSurfaceTriangleEndsOnAVertexHoldingItsOwnNormal) {
  Start(nullptr);
  // Four corners of a small tetrahedron, in one cell; no side upright.
  const GeoVertex a = {0.050f, 0.050f, 1.00f, 10, 20, 30, 255},
                  b = {0.060f, 0.050f, 1.00f, 10, 20, 30, 255},
                  c = {0.050f, 0.060f, 1.00f, 10, 20, 30, 255},
                  d = {0.055f, 0.055f, 1.01f, 10, 20, 30, 255};
  const std::vector<GeoVertex> v = {
      a, b, c,  // ends on c
      d, a, c,  // c holds abc's normal: turned to end on d
      a, d, b,  // ends on b
      b, d, c,  // b, c and d hold other normals: ends on a copy of c
      a, b,     // a line, to show the lines keep their corners
  };
  const VisGlobeDraw* built = SurfaceBuild(v, 4, 1);
  ASSERT_NE(built, nullptr);
  const VisGlobeDraw& drawn = *built;
  ASSERT_EQ(drawn.triangles, 4);
  ASSERT_EQ(drawn.lines, 1);
  const std::vector<uint32_t> corners = SurfaceCorners(drawn, 3 * 4 + 2);
  GLint vertexBytes = 0, normalBytes = 0;
  glBindBuffer(GL_ARRAY_BUFFER, GLuint(drawn.vbuffer));
  glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &vertexBytes);
  ASSERT_EQ(vertexBytes, GLint(5 * sizeof(GeoVertex)));  // a, b, c, d and the copy of c
  std::vector<GeoVertex> stored(5);
  glGetBufferSubData(GL_ARRAY_BUFFER, 0, vertexBytes, stored.data());
  glBindBuffer(GL_ARRAY_BUFFER, GLuint(drawn.nbuffer));
  glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &normalBytes);
  ASSERT_EQ(normalBytes, GLint(5 * sizeof(Vec3)));
  std::vector<Vec3> normals(5);
  glGetBufferSubData(GL_ARRAY_BUFFER, 0, normalBytes, normals.data());
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  for (uint32_t i : corners) ASSERT_LT(i, stored.size());
  auto at = [&](uint32_t i) { return Vec3{stored[i].x, stored[i].y, stored[i].z}; };
  // By position: the model's colours are stored as the framebuffer takes them.
  auto same = [](const GeoVertex& p, const GeoVertex& q) {
    return p.x == q.x && p.y == q.y && p.z == q.z;
  };
  const GeoVertex expect[4][3] = {{a, b, c}, {a, c, d}, {a, d, b}, {b, d, c}};
  for (int t = 0; t < 4; t++) {
    SCOPED_TRACE(testing::Message() << "triangle " << t);
    const uint32_t* k = &corners[3 * size_t(t)];
    for (int i = 0; i < 3; i++) EXPECT_TRUE(same(stored[k[i]], expect[t][i])) << "corner " << i;
    const Vec3 n = Normalize(Cross(at(k[1]) - at(k[0]), at(k[2]) - at(k[0])));
    EXPECT_NEAR(Dot(normals[k[2]], n), 1.0f, 1e-5f);
  }
  std::vector<uint32_t> ends = {corners[2], corners[5], corners[8], corners[11]};
  std::sort(ends.begin(), ends.end());
  EXPECT_EQ(std::unique(ends.begin(), ends.end()), ends.end()) << "a vertex ends two faces";
  EXPECT_TRUE(same(stored[corners[12]], a));
  EXPECT_TRUE(same(stored[corners[13]], b));
  vis->GlobeDrawDelete(1);
}

// A camera at the origin looking down -z through the world's lens at 16:9, near 0.1, far 30:
// the right edge of the view lies at x = 1.12 five units out.
TEST(VisSphereInView, KeepsWhatReachesIntoTheViewAndDropsTheRest) {
  Matrix44 viewProj = Matrix44::MakePerspective(0.25132743f, 16.0f / 9.0f, 0.1f, 30.0f);
  const struct {
    Vec3 centre;
    float radius;
    bool in;
  } cases[] = {
      {{0, 0, -5}, 0.1f, true},    {{0, 0, 5}, 1.0f, false},   {{0, 0, 0.5f}, 1.0f, true},
      {{3, 0, -5}, 0.5f, false},   {{1.5f, 0, -5}, 0.5f, true}, {{-1.5f, 0, -5}, 0.5f, true},
      {{0, 3, -5}, 0.5f, false},   {{0, -1, -5}, 0.5f, true},  {{0, 0, -40}, 1.0f, false},
      {{0, 0, -40}, 15.0f, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.centre.x << " " << c.centre.y << " " << c.centre.z);
    EXPECT_EQ(VisSphereInView(viewProj, c.centre, c.radius), c.in);
  }
}

// A world behind the camera costs nothing: its passes are skipped, and the view is sky.
TEST_F(VisDraw, AWorldOutsideTheViewIsNotDrawn) {
  Start(nullptr);
  vis->m_detailFull = true;  // the rim's cells keep their outlines: one draw of the faces
  Draw();
  uint32_t facing = vis->m_drawCalls;
  vis->m_camera.m_transform = Matrix44::MakeTranslation(Vec3{0, 0, 5}) *
                              Matrix44::MakeRotation(Vec3{0, 1, 0}, float(M_PI));
  Draw();
  EXPECT_EQ(vis->m_drawCalls + 2, facing);  // neither the surface nor its outlines
  EXPECT_TRUE(IsClear(Pixel(c_drawWidth / 2, c_drawHeight / 2)));
}

// The eye 3 units out on +z, the occluder of radius 1 about the origin: its rim lies 2.83
// units away, and it fills a cone of 19.5 degrees.
TEST(VisSphereOccluded, HidesOnlyWhatLiesWhollyBehindTheOccluder) {
  const Vec3 eye = {0, 0, 3};
  const struct {
    Vec3 centre;
    float radius;
    bool hidden;
  } cases[] = {
      {{0, 0, -1.5f}, 0.2f, true},   {{0, 0, 1.1f}, 0.05f, false}, {{1.2f, 0, -0.5f}, 0.1f, false},
      {{0, 0.3f, -1}, 0.2f, true},   {{0, 0, -1}, 2.0f, false},     {{0, 0, -4}, 0.5f, true},
      {{0, 2, -4}, 0.5f, false},     {{0, 0, 2.95f}, 0.1f, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.centre.x << " " << c.centre.y << " " << c.centre.z);
    EXPECT_EQ(VisSphereOccluded(eye, 1.0f, c.centre, c.radius), c.hidden);
  }
  EXPECT_FALSE(VisSphereOccluded({0, 0, 0.5f}, 1.0f, {0, 0, -0.9f}, 0.01f));  // eye inside
}

// The eye 3 units out on +z, the hiding sphere of radius 1: a point on it is seen up to
// acos(1/3) = 70.5 degrees from the eye's direction, one 1.1 out up to 95.1 degrees.
TEST(VisCellHidden, HidesACellOnlyWhenEveryPointOfItLiesBeyondTheHorizon) {
  const Vec3 eye = {0, 0, 3};
  auto at = [](float degrees) {  // the direction that many degrees off the eye's, towards +x
    const float a = degrees * float(M_PI) / 180.0f;
    return Vec3{sinf(a), 0.0f, cosf(a)};
  };
  const float deg = float(M_PI) / 180.0f;
  const struct {
    float off, spread, reach;
    bool hidden;
    const char* what;
  } cases[] = {
      {180, 10, 1.05f, true, "straight behind"},
      {90, 5, 1.0f, true, "on the sphere, 85 degrees off at its nearest"},
      {90, 5, 1.1f, false, "as high as 1.1: seen up to 95 degrees"},
      {80, 5, 1.0f, true, "75 degrees off at its nearest"},
      {80, 12, 1.0f, false, "wide enough to reach 68 degrees"},
      {0, 5, 1.0f, false, "facing the eye"},
      {180, 180, 1.0f, false, "a cell all round the centre"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(VisCellHidden(eye, 1.0f, at(c.off), c.spread * deg, c.reach), c.hidden) << c.what;
  }
  EXPECT_FALSE(VisCellHidden(eye, 0.0f, at(180), 0.1f, 1.0f)) << "nothing hides";
  EXPECT_FALSE(VisCellHidden({0, 0, 0.5f}, 1.0f, at(180), 0.1f, 1.0f)) << "eye inside";

  // The vertex stage's own test of a point (mesh_vs_head.glsl): the segment from the eye
  // passes through the sphere. Every point of a hidden cell must pass it, edges included.
  auto segmentHidden = [](Vec3 e, float occluder, Vec3 p) {
    const Vec3 d = p - e;
    const float t = fminf(1.0f, fmaxf(0.0f, -Dot(e, d) / fmaxf(Dot(d, d), 1e-20f)));
    const Vec3 q = e + d * t;
    return Dot(q, q) < occluder * occluder;
  };
  uint32_t seed = 777;
  auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return float(seed >> 8) / float(1u << 24);
  };
  int hiddenCells = 0;
  for (int i = 0; i < 3000; i++) {
    const Vec3 e = at(0) * (1.2f + 20.0f * next());
    const float occluder = 0.9f + 0.1f * next();
    const Vec3 axis = at(60.0f + 120.0f * next());
    const float spread = 0.3f * next(), reach = occluder + 0.15f * next();
    if (!VisCellHidden(e, occluder, axis, spread, reach)) continue;
    hiddenCells++;
    // Points on the cone's rim, turned about the axis, at the reach and just above the sphere.
    const Vec3 side = Normalize(Cross(axis, Vec3{0, 1, 0}));
    const Vec3 up = Cross(side, axis);
    for (int k = 0; k < 8; k++) {
      const float turn = float(k) * float(M_PI) / 4.0f;
      const Vec3 rim = axis * cosf(spread) + (side * cosf(turn) + up * sinf(turn)) * sinf(spread);
      for (float r : {reach, occluder * 1.0001f}) {
        EXPECT_TRUE(segmentHidden(e, occluder, rim * r))
            << "eye " << e.z << " axis " << axis.x << " " << axis.z << " spread " << spread;
      }
    }
  }
  EXPECT_GT(hiddenCells, 300);
}

// The surface drawn by cells, without what cannot show, is the surface as loaded: seen from
// near, far, and along the horizon.
// A surface cell keeps its tile outlines while they come out c_outlineMinPixels apart or more
// somewhere in it: by its nearest point and the most face-on turn of the globe's upright
// within it. The view is 5 units from a globe of radius 1, about 4260 pixels a unit at w 1.
TEST(VisCellOutlines, ShowWhereTheTilesComeOutTwoPixelsApartOrMore) {
  VisInstanceView v;
  const float pixelsPerUnit = InstanceViewFromAfar(v);
  const Vec3 face = {0.0f, 0.0f, 1.0f}, rim = {0.96f, 0.0f, 0.28f};  // 5 degrees inside the limb
  const struct {
    Vec3 centre;
    float radius, spacing, pixelsPerUnit;
    bool shows;
    const char* what;
  } cases[] = {
      {face, 0.01f, 0.002f, pixelsPerUnit, true, "face on, 2.1 pixels apart"},
      {face, 0.01f, 0.0018f, pixelsPerUnit, false, "face on, 1.9 pixels apart"},
      {rim, 0.01f, 0.02f, pixelsPerUnit, false, "tiles of 21 pixels seen edge on at the rim"},
      {rim, 0.01f, 0.0347f, pixelsPerUnit, true, "larger tiles at the rim, 2.9 pixels apart"},
      {rim, 0.3f, 0.02f, pixelsPerUnit, true, "a wide cell reaching round towards the camera"},
      {Vec3{0.0f, 0.0f, 5.05f}, 0.1f, 0.0001f, pixelsPerUnit, true, "a cell around the camera"},
      {face, 0.01f, 0.0001f, 0.0f, true, "specks with no pixel scale set"},
  };
  for (const auto& c : cases) {
    v.pixelsPerUnit = c.pixelsPerUnit;
    EXPECT_EQ(VisCellOutlinesShow(v, c.centre, c.radius, c.spacing), c.shows) << c.what;
  }
}

// An upright line (a step's corner) shows where it comes out c_outlineMinPixels long at the
// cell's nearest and most edge-on, a step's wall where it comes out c_wallHiddenPixels high:
// side on at the rim, foreshortened to a dot face on. The view is 5 units from a globe of
// radius 1, about 4260 pixels a unit at w 1.
TEST(VisCellUprights, ShowWhereTheyComeOutTwoPixelsLongAndWallsOneHigh) {
  VisInstanceView v;
  const float pixelsPerUnit = InstanceViewFromAfar(v);
  const Vec3 face = {0.0f, 0.0f, 1.0f}, rim = {0.96f, 0.0f, 0.28f};
  const float line = c_outlineMinPixels, wall = c_wallHiddenPixels;
  const struct {
    Vec3 centre;
    float radius, length, pixels, pixelsPerUnit;
    bool shows;
    const char* what;
  } cases[] = {
      {rim, 0.01f, 0.0024f, line, pixelsPerUnit, true, "side on at the rim, 2.2 pixels"},
      {rim, 0.01f, 0.0020f, line, pixelsPerUnit, false, "side on at the rim, 1.8 pixels"},
      {rim, 0.01f, 0.0012f, wall, pixelsPerUnit, true, "a wall 1.1 pixels high at the rim"},
      {rim, 0.01f, 0.0010f, wall, pixelsPerUnit, false, "a wall 0.9 pixels high at the rim"},
      {face, 0.01f, 0.1f, line, pixelsPerUnit, false, "face on, long but seen end on"},
      {face, 0.01f, 0.2f, line, pixelsPerUnit, true, "face on, long enough to lean into view"},
      {Vec3{0.0f, 0.0f, 5.05f}, 0.1f, 0.0001f, line, pixelsPerUnit, true, "around the camera"},
      {rim, 0.01f, 0.0001f, line, 0.0f, true, "no pixel scale set"},
  };
  for (const auto& c : cases) {
    v.pixelsPerUnit = c.pixelsPerUnit;
    EXPECT_EQ(c.length >= VisCellUprightLeast(v, c.centre, c.radius, c.pixels), c.shows)
        << c.what;
  }
}

TEST_F(VisDraw, TheSurfaceDrawnByCellsLooksAsTheWholeSurface) {
  Start(nullptr);
  // The same surface loaded as an ordinary model, drawn whole through a buffer of its own.
  const std::string folder = FileGetUserFolder();
  // The folder is the test program's own: another test may have left a custom.geo there.
  std::filesystem::copy_file(folder + "/plntx.geo", folder + "/custom.geo",
                             std::filesystem::copy_options::overwrite_existing);
  const int32_t whole = vis->m_modelDB.Load("custom.geo", false, 1, 16);
  ASSERT_GE(whole, 0);
  const int32_t surface = vis->m_globeModels[0];
  vis->m_detailFull = true;  // every cell's outlines, as the whole model draws them
  const struct {
    float distance, turn;
  } views[] = {{1.0f, 0.0f}, {4.0f, 1.0f}, {12.0f, 2.5f}};
  for (const auto& view : views) {
    SCOPED_TRACE(view.distance);
    Camera& cam = vis->m_camera;
    cam.m_distance = cam.m_targetDistance = view.distance;
    cam.m_orientation = Matrix44::MakeRotation(Normalize(Vec3{0.3f, 1, 0.2f}), view.turn);
    cam.Update(0, 1.0f / 240.0f, ss->m_wlds[WORLD_PLANET]->m_globe.m_radius);
    Draw();
    std::vector<unsigned char> cells = VisDrawFrameRead();
    vis->m_globeModels[0] = whole;
    Draw();
    std::vector<unsigned char> all = VisDrawFrameRead();
    vis->m_globeModels[0] = surface;
    int differ = 0;
    for (size_t i = 0; i < all.size(); i += 3)
      differ += abs(int(all[i]) - int(cells[i])) + abs(int(all[i + 1]) - int(cells[i + 1])) +
                    abs(int(all[i + 2]) - int(cells[i + 2])) > 24;
    EXPECT_LE(differ, c_drawWidth * c_drawHeight / 1000);  // a corner sample here and there
  }
}

// Stars are left out where the globe's surface paints over them: the frame keeps every byte
// of the one drawn with the whole star field, from near, from the start camera and from far.
TEST_F(VisDraw, StarsBehindTheGlobeAreLeftOutWithoutChangingAPixel) {
  Start(nullptr);
  const GraphicsId stars = vis->m_programs[VIS_PR_STARS];
  const int32_t hidden = vis->m_starsHidden;
  ASSERT_GE(hidden, 0);
  for (float distance : {1.0f, 4.0f, 12.0f}) {
    SCOPED_TRACE(distance);
    Camera& cam = vis->m_camera;
    cam.m_distance = cam.m_targetDistance = distance;
    cam.m_orientation = Matrix44::MakeRotation(Normalize(Vec3{0.3f, 1, 0.2f}), 0.5f * distance);
    cam.Update(0, 1.0f / 240.0f, ss->m_wlds[WORLD_PLANET]->m_globe.m_radius);
    vis->m_starsHidden = hidden;
    Draw();
    std::vector<unsigned char> left = VisDrawFrameRead();
    float planetCone[4] = {};  // the second cone: the moon comes first
    glGetUniformfv(GLuint(stars), ProgramUniformLocation(stars, "c_hidden[1]"), planetCone);
    EXPECT_GT(planetCone[3], 0.0f);  // the cone about the planet hides stars
    EXPECT_LT(planetCone[3], 1.0f);
    // The whole field: the cones emptied, and left alone by the frame.
    ProgramUse(stars);
    const float none[8] = {0, 0, 0, 2, 0, 0, 0, 2};
    glUniform4fv(hidden, 2, none);
    vis->m_starsHidden = -1;
    Draw();
    std::vector<unsigned char> whole = VisDrawFrameRead();
    vis->m_starsHidden = hidden;
    size_t differ = 0;
    for (size_t i = 0; i < whole.size(); i++) differ += whole[i] != left[i];
    EXPECT_EQ(differ, 0u);
  }
}

TEST_F(VisDraw, MouseDepthIsReadBackAFrameLaterOverTheGlobeAndIsFarOverTheSky) {
  Start(nullptr);
  EXPECT_EQ(vis->m_mouseDepth, 1.0f);
  vis->m_mouseX = c_drawWidth / 2;
  vis->m_mouseY = c_drawHeight / 2;
  Draw();
  Draw();
  EXPECT_LT(vis->m_mouseDepth, 1.0f);
  vis->m_mouseX = 2;
  vis->m_mouseY = 2;
  Draw();
  Draw();
  EXPECT_EQ(vis->m_mouseDepth, 1.0f);
}

// Frames that once crashed or misdrew: the tile-info labels with the mouse over the sky (no
// globe picked), and the screen text after the ticker strip left its viewport behind.
TEST_F(VisDraw, DebugLabelsOverTheSkyAndTextAfterTheTickerDrawSafely) {
  Start(nullptr);
  LogCapture log;
  vis->m_overlay->m_debug = 1u << OVERLAY_DEBUG_TILEINFO;
  vis->m_pickedGlobe = vis->m_pickedTile = -1;
  Draw();
  vis->m_pickedGlobe = 0;
  vis->m_pickedTile = 1 << 20;  // not a tile of the globe
  Draw();
  vis->m_overlay->m_showTicker = 1;
  vis->m_showHelp = 1;
  vis->m_overlay->m_debug = 1u << OVERLAY_DEBUG_FPS;
  Draw();
  GLint viewport[4];
  glGetIntegerv(GL_VIEWPORT, viewport);
  EXPECT_EQ(viewport[2], c_drawWidth);
  EXPECT_EQ(viewport[3], c_drawHeight);
  EXPECT_TRUE(log.asserts.empty()) << log.asserts[0];
}

TEST_F(VisDraw, AMinimisedWindowDrawsNothing) {
  Start(nullptr);
  vis->m_winWidth = 0;
  Draw();
  EXPECT_EQ(vis->m_drawCalls, 0u);
  vis->m_winWidth = c_drawWidth;
  Draw();
  EXPECT_GT(vis->m_drawCalls, 0u);
}

}  // namespace
