// The instanced draw in a real GL context: what pass 0 records for each model and what pass 1
// then draws, with both worlds of a frame sharing one instance area per model.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>

#include "engine/files.h"
#include "engine/geo.h"
#include "engine/graphics.h"
#include "sim/wld.h"
#include "tests/engine/gl_context.h"
#include "tests/sim/world_build.h"
#include "tests/vis/instance_view.h"
#include "vis/vis.h"
#include "vis/vis_instances.h"
#include "vis/vis_uniforms.h"

namespace fs = std::filesystem;

namespace {

TEST(VisDrawModels, CountsAreClampedRecordedPerWorldAndEmptyModelsDrawNothing) {
  GLContext gl;
  ASSERT_TRUE(GLContextCreate(&gl, 320, 200));
  const fs::path build = fs::path(QM_TEST_DATA_DIR).parent_path();
  FileSetFolders(TempDirShared().path().c_str(), build.c_str());
  {
    auto full = std::make_unique<World>(WORLD_PLANET, "plntx", nullptr);
    auto empty = std::make_unique<World>(WORLD_MOON, "moonx", nullptr);
    ASSERT_TRUE(WorldBuildGlobe(*full, 4, 0));
    ASSERT_TRUE(WorldBuildGlobe(*empty, 4, 6));
    ASSERT_TRUE(WorldBuildCover(*full, 7));
    ASSERT_GT(full->m_trees.m_count[TREE_PINE], 0);

    Vis vis(1920, 1080);
    vis.Reset();
    const int32_t pine = vis.m_treeModels[TREE_PINE], rock = vis.m_rockModels[0];
    ASSERT_GE(pine, 0);
    ASSERT_GE(rock, 0);
    vis.ProgramSelect(VIS_PR_INST_MODEL);
    while (glGetError() != GL_NO_ERROR) {
    }

    // More rocks of one type than the model holds: the first 512 are drawn.
    Rocks& rocks = full->m_rocks;
    delete[] rocks.m_trfs[0];
    rocks.m_trfs[0] = new Matrix44[600];
    for (int i = 0; i < 600; i++) rocks.m_trfs[0][i].MakeIdentity();
    rocks.m_counts[0] = 600;

    vis.m_drawCalls = 0;
    vis.DrawTrees(full.get(), TREE_PINE, pine, 0);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << "trees";
    vis.DrawRocks(full.get(), 0, rock, 0);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << "rocks";
    EXPECT_EQ(vis.m_instanceCounts[pine], full->m_trees.m_count[TREE_PINE]);
    EXPECT_EQ(vis.m_instanceCounts[rock], 512);
    EXPECT_EQ(vis.m_drawCalls, 2u);
    vis.ProgramSelect(VIS_PR_INST_LINE);
    vis.DrawTrees(full.get(), TREE_PINE, pine, 1);
    vis.DrawRocks(full.get(), 0, rock, 1);
    EXPECT_EQ(vis.m_drawCalls, 4u);
    vis.ProgramSelect(VIS_PR_INST_MODEL);

    // The other world of the frame has none: its pass 0 records 0 and its pass 1 draws
    // nothing of the first world's instances.
    vis.m_drawCalls = 0;
    vis.DrawTrees(empty.get(), TREE_PINE, pine, 0);
    vis.DrawRocks(empty.get(), 0, rock, 0);
    vis.DrawTrees(empty.get(), TREE_PINE, pine, 1);
    vis.DrawRocks(empty.get(), 0, rock, 1);
    EXPECT_EQ(vis.m_instanceCounts[pine], 0);
    EXPECT_EQ(vis.m_instanceCounts[rock], 0);
    EXPECT_EQ(vis.m_drawCalls, 0u);

    // No model, an unknown kind or pass: nothing happens.
    vis.DrawTrees(full.get(), TREE_PINE, -1, 0);
    vis.DrawRocks(full.get(), 12, rock, 0);
    vis.DrawTrains(full.get(), -1, 0);
    vis.DrawRails(full.get(), vis.m_trackModels[0], 0x1F1, 0x20, 2);
    vis.DrawBuildings(full.get(), -1, "data/buildings/depot.geo", 0);
    EXPECT_EQ(vis.m_drawCalls, 0u);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
  }
  GLContextDestroy(&gl);
}

// Seen from afar, instances whose outlines would be lines shorter than a pixel are drawn
// without them, their faces in the outlines' shade, those a few pixels across as the model's
// far mesh, and specks not at all: pass 0 writes the outlined ones first, then the bare ones,
// then the far ones, each group in its order, and pass 1 draws the lines of the first alone.
TEST(VisDrawModels, FarInstancesComeLastAndLoseTheirOutlines) {
  GLContext gl;
  ASSERT_TRUE(GLContextCreate(&gl, 320, 200));
  const fs::path build = fs::path(QM_TEST_DATA_DIR).parent_path();
  FileSetFolders(TempDirShared().path().c_str(), build.c_str());
  {
    auto world = std::make_unique<World>(WORLD_PLANET, "plntx", nullptr);
    ASSERT_TRUE(WorldBuildGlobe(*world, 4, 0));
    Vis vis(1920, 1080);
    vis.Reset();
    const int32_t rock = vis.m_rockModels[0];
    ASSERT_GE(rock, 0);
    ModelEntry& e = vis.m_modelDB.m_models[rock];
    ASSERT_GT(e.lineLength, 0.0f);
    ASSERT_GT(e.farTriangleCount, 0);
    ASSERT_LT(e.farTriangleCount, e.triangleCount);
    const float lineLength = e.lineLength;

    // Rocks across the face of the globe seen from 5 units out, in turn near (tens of pixels
    // across), a few pixels across, and a speck.
    constexpr int c_rocks = 9;
    const float scales[3] = {0.05f, 0.005f, 1e-5f};
    Rocks& rocks = world->m_rocks;
    delete[] rocks.m_trfs[0];
    rocks.m_trfs[0] = new Matrix44[c_rocks];
    rocks.m_counts[0] = c_rocks;
    for (int i = 0; i < c_rocks; i++) {
      Matrix44& m = rocks.m_trfs[0][i];
      m = Matrix44::MakeScale(Vec3{scales[i % 3], scales[i % 3], scales[i % 3]});
      m.SetTranslation(Vec3{0.05f * float(i - 4), 0.0f, 1.0f});
    }
    InstanceViewFromAfar(vis.m_instanceView);

    const struct {
      const char* what;
      float lineLength;  // the model's, for the case
      int32_t outlined, far;
      uint32_t drawCalls;  // both passes
    } cases[] = {
        // outlined faces, far meshes; the outlines
        {"the near ones outlined", lineLength, 3, 3, 3},
        // bare faces, far meshes; no outline pass
        {"outlines too fine to show on any", 1e-4f, 0, 3, 2},
    };
    const int order[6] = {0, 3, 6, 1, 4, 7};  // near ones first, then the few-pixel ones
    GLuint triangles = 0;
    glGenQueries(1, &triangles);
    for (const auto& c : cases) {
      SCOPED_TRACE(c.what);
      e.lineLength = c.lineLength;
      vis.ProgramSelect(VIS_PR_INST_MODEL);
      vis.m_drawCalls = 0;
      glBeginQuery(GL_PRIMITIVES_GENERATED, triangles);
      vis.DrawRocks(world.get(), 0, rock, 0);
      glEndQuery(GL_PRIMITIVES_GENERATED);
      GLuint drawn = 0;
      glGetQueryObjectuiv(triangles, GL_QUERY_RESULT, &drawn);
      // The near ones whole, the few-pixel ones as the far mesh.
      EXPECT_EQ(drawn, GLuint(3 * e.triangleCount + 3 * e.farTriangleCount));
      EXPECT_EQ(vis.m_instanceCounts[rock], 6);  // not the specks
      EXPECT_EQ(vis.m_outlineCounts[rock], c.outlined);
      EXPECT_EQ(vis.m_farCounts[rock], c.far);
      VBufferBind(e.vertexBuffer);
      Matrix44 written[6];
      glGetBufferSubData(GL_ARRAY_BUFFER, GLintptr(e.vertexDataSize), sizeof written, written);
      for (int k = 0; k < 6; k++) {
        EXPECT_EQ(memcmp(&written[k], &rocks.m_trfs[0][order[k]], sizeof(Matrix44)), 0)
            << "record " << k << " should be rock " << order[k];
      }
      vis.ProgramSelect(VIS_PR_INST_LINE);
      vis.DrawRocks(world.get(), 0, rock, 1);
      EXPECT_EQ(vis.m_drawCalls, c.drawCalls);
    }
    e.lineLength = lineLength;
    glDeleteQueries(1, &triangles);

    // Only specks: nothing is drawn.
    for (int i = 0; i < c_rocks; i++) rocks.m_trfs[0][i] = Matrix44::MakeScale(Vec3{1e-5f, 1e-5f, 1e-5f});
    vis.ProgramSelect(VIS_PR_INST_MODEL);
    vis.m_drawCalls = 0;
    vis.DrawRocks(world.get(), 0, rock, 0);
    vis.ProgramSelect(VIS_PR_INST_LINE);
    vis.DrawRocks(world.get(), 0, rock, 1);
    EXPECT_EQ(vis.m_instanceCounts[rock], 0);
    EXPECT_EQ(vis.m_drawCalls, 0u);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    vis.m_instanceView.on = false;
  }
  GLContextDestroy(&gl);
}

// A roof: two black faces meeting at a ridge along y (outside up, normals (-1, 0, 1) and
// (1, 0, 1) unnormalised), the ridge's line red and the left eave's (beside one face only) blue.
std::vector<GeoVertex> DrawModelsRoof() {
  const GeoVertex ridgeA = {0, -0.5f, 0, 0, 0, 0, 255}, ridgeB = {0, 0.5f, 0, 0, 0, 0, 255};
  const GeoVertex leftA = {-1, -0.5f, -1, 0, 0, 0, 255}, leftB = {-1, 0.5f, -1, 0, 0, 0, 255};
  const GeoVertex rightA = {1, -0.5f, -1, 0, 0, 0, 255}, rightB = {1, 0.5f, -1, 0, 0, 0, 255};
  auto tinted = [](GeoVertex v, uint8_t r, uint8_t b) {
    v.r = r;
    v.b = b;
    return v;
  };
  return {ridgeA, leftB,  leftA,  ridgeA, ridgeB, leftB,   // the left face, normal (-1, 0, 1)
          ridgeA, rightA, rightB, ridgeA, rightB, ridgeB,  // the right face, normal (1, 0, 1)
          tinted(ridgeA, 255, 0), tinted(ridgeB, 255, 0),
          tinted(leftA, 0, 255), tinted(leftB, 0, 255)};
}

// Outlines between two faces that both turn their backs to the camera lie behind their model
// and are clipped before they are set up; a line beside one face is always drawn. Which way a
// face turns is the model's own: through the instance's stretch and mirroring.
TEST(VisDrawModels, LinesBetweenTwoFacesTurnedAwayAreNotDrawn) {
  constexpr int c_size = 160;
  GLContext gl;
  ASSERT_TRUE(GLContextCreate(&gl, c_size, c_size));
  const fs::path build = fs::path(QM_TEST_DATA_DIR).parent_path();
  FileSetFolders(TempDirShared().path().c_str(), build.c_str());
  {
    Vis vis(c_size, c_size);
    vis.Reset();
    ModelDB& db = vis.m_modelDB;
    const std::vector<GeoVertex> roof = DrawModelsRoof();
    const int32_t model = db.m_modelCount;
    ASSERT_TRUE(db.LoadGeoFrom("roof.geo", roof.data(), 4, 2, true, 4, model, 16, true));
    db.m_modelCount++;
    ASSERT_NE(db.m_models[model].lineFacesBuffer, 0u);

    // The camera 5 units up z, looking down at the origin.
    const Vec3 eye = {0.0f, 0.0f, 5.0f};
    CBMeshPerFrameVS frameVS = {};
    frameVS.mvp = Matrix44::MakePerspective(0.8f, 1.0f, 0.1f, 20.0f) *
                  Matrix44::MakeTranslation(eye).Inverse();
    frameVS.camPos = eye;
    CBMeshPerFramePS framePS = {};
    framePS.lightDir = {0.0f, 0.0f, 1.0f};
    VisWorldStateBegin(vis);
    CBufferUpdate(vis.m_cbuffers[VIS_CB_FRAME_VS], sizeof frameVS, &frameVS);
    CBufferUpdate(vis.m_cbuffers[VIS_CB_FRAME_PS], sizeof framePS, &framePS);

    auto identity = [] {
      Matrix44 m;
      m.MakeIdentity();
      return m;
    };
    auto turned = [&](float radians, float stretchX) {  // about y
      const float c = cosf(radians), s = sinf(radians);
      Matrix44 m = identity();
      m.SetXAxis(Vec3{c, 0.0f, -s} * stretchX);
      m.SetZAxis(Vec3{s, 0.0f, c});
      return m;
    };
    Matrix44 mirrored = identity();
    mirrored.SetXAxis(Vec3{-1.0f, 0.0f, 0.0f});
    Matrix44 underside = identity();  // turned over about y
    underside.SetXAxis(Vec3{-1.0f, 0.0f, 0.0f});
    underside.SetZAxis(Vec3{0.0f, 0.0f, -1.0f});
    const struct {
      const char* what;
      Matrix44 transform;
      bool ridge;
    } cases[] = {
        {"seen from above", identity(), true},
        {"seen from below", underside, false},
        // Turned by 120 degrees, the camera's direction in the model's space is (-s, 0, c),
        // with x stretched twice (-s / 2, 0, c): the left face turns to it, then away.
        {"turned, the left face towards the camera", turned(2.0944f, 1.0f), true},
        {"turned and stretched, both faces away", turned(2.0944f, 2.0f), false},
        {"turned the other way, the right face towards the camera", turned(-2.0944f, 1.0f), true},
        {"mirrored, seen from above", mirrored, true},
    };
    for (const auto& k : cases) {
      SCOPED_TRACE(k.what);
      GraphicsClear(0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0, false);
      vis.ProgramSelect(VIS_PR_INST_MODEL);
      VisInstancedDrawOne(vis, model, &k.transform, int32_t(sizeof(Matrix44)), 0);
      vis.ProgramSelect(VIS_PR_INST_LINE);
      VisInstancedDrawOne(vis, model, &k.transform, int32_t(sizeof(Matrix44)), 1);
      std::vector<uint8_t> pixels(size_t(c_size) * c_size * 4);
      GLFrameRead(0, 0, c_size, c_size, GL_RGBA, pixels.data());
      int red = 0, blue = 0;
      for (size_t i = 0; i < pixels.size(); i += 4) {
        red += pixels[i] > 30 && pixels[i + 1] < 20 && pixels[i + 2] < 20;
        blue += pixels[i + 2] > 30 && pixels[i] < 20 && pixels[i + 1] < 20;
      }
      EXPECT_EQ(red > 20, k.ridge) << red << " pixels of the ridge";
      EXPECT_GT(blue, 20) << "the eave";
    }
    VisWorldStateEnd(vis);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
  }
  GLContextDestroy(&gl);
}

}  // namespace
