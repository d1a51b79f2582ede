// The instanced draw in a real GL context: what pass 0 records for each model and what pass 1
// then draws, with both worlds of a frame sharing one instance area per model.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>

#include "engine/files.h"
#include "engine/graphics.h"
#include "sim/wld.h"
#include "tests/engine/gl_context.h"
#include "tests/sim/world_build.h"
#include "tests/vis/instance_view.h"
#include "vis/vis.h"
#include "vis/vis_instances.h"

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
// without them, their faces in the outlines' shade: pass 0 writes the outlined ones first,
// each group in its order, and pass 1 draws the lines of those alone.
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
    ASSERT_GT(vis.m_modelDB.m_models[rock].lineLength, 0.0f);

    // Rocks across the face of the globe seen from 5 units out: every third one a speck.
    constexpr int c_rocks = 9;
    Rocks& rocks = world->m_rocks;
    delete[] rocks.m_trfs[0];
    rocks.m_trfs[0] = new Matrix44[c_rocks];
    rocks.m_counts[0] = c_rocks;
    for (int i = 0; i < c_rocks; i++) {
      float s = i % 3 == 2 ? 1e-5f : 0.05f;
      Matrix44& m = rocks.m_trfs[0][i];
      m = Matrix44::MakeScale(Vec3{s, s, s});
      m.SetTranslation(Vec3{0.05f * float(i - 4), 0.0f, 1.0f});
    }
    InstanceViewFromAfar(vis.m_instanceView);

    vis.ProgramSelect(VIS_PR_INST_MODEL);
    vis.m_drawCalls = 0;
    vis.DrawRocks(world.get(), 0, rock, 0);
    EXPECT_EQ(vis.m_instanceCounts[rock], c_rocks);
    EXPECT_EQ(vis.m_outlineCounts[rock], 6);
    const ModelEntry& e = vis.m_modelDB.m_models[rock];
    VBufferBind(e.vertexBuffer);
    Matrix44 written[c_rocks];
    glGetBufferSubData(GL_ARRAY_BUFFER, GLintptr(e.vertexDataSize), sizeof written, written);
    const int order[c_rocks] = {0, 1, 3, 4, 6, 7, 2, 5, 8};
    for (int k = 0; k < c_rocks; k++) {
      EXPECT_EQ(memcmp(&written[k], &rocks.m_trfs[0][order[k]], sizeof(Matrix44)), 0)
          << "record " << k << " should be rock " << order[k];
    }
    vis.ProgramSelect(VIS_PR_INST_LINE);
    vis.DrawRocks(world.get(), 0, rock, 1);
    // The outlined rocks' faces, the specks' faces in their outlines' shade, the outlines.
    EXPECT_EQ(vis.m_drawCalls, 3u);

    // Only specks: the faces are drawn, no outline pass.
    for (int i = 0; i < c_rocks; i++) rocks.m_trfs[0][i].SetXAxis(Vec3{1e-5f, 0.0f, 0.0f});
    for (int i = 0; i < c_rocks; i++) rocks.m_trfs[0][i].SetYAxis(Vec3{0.0f, 1e-5f, 0.0f});
    for (int i = 0; i < c_rocks; i++) rocks.m_trfs[0][i].SetZAxis(Vec3{0.0f, 0.0f, 1e-5f});
    vis.ProgramSelect(VIS_PR_INST_MODEL);
    vis.m_drawCalls = 0;
    vis.DrawRocks(world.get(), 0, rock, 0);
    vis.ProgramSelect(VIS_PR_INST_LINE);
    vis.DrawRocks(world.get(), 0, rock, 1);
    EXPECT_EQ(vis.m_instanceCounts[rock], c_rocks);
    EXPECT_EQ(vis.m_outlineCounts[rock], 0);
    EXPECT_EQ(vis.m_drawCalls, 1u);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    vis.m_instanceView.on = false;
  }
  GLContextDestroy(&gl);
}

}  // namespace
