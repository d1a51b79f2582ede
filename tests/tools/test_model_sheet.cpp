// The contact sheets of the generated models: every model the drawing loads, read through
// the ModelDB into its instanced vertex buffer and drawn from a three-quarter view on a tile
// of grass, lit face by face, with its outlines. The pages are kept as PNG files in the
// test output folder for a person to look at; the test itself checks that every cell shows
// its model.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/files.h"
#include "engine/modeldb.h"
#include "tests/engine/gl_context.h"
#include "tests/support/png_write.h"
#include "tests/support/temp_dir.h"
#include "tools/gen_models.h"
#include "tools/genpalette.h"

namespace fs = std::filesystem;

namespace {

constexpr int c_width = 1920, c_height = 1080;

const char c_vs[] =
    "#version 330 core\n"
    "layout(location = 0) in vec3 pos;\n"
    "layout(location = 1) in vec4 col;\n"
    "layout(location = 2) in vec4 m0;\n"
    "layout(location = 3) in vec4 m1;\n"
    "layout(location = 4) in vec4 m2;\n"
    "layout(location = 5) in vec4 m3;\n"
    "uniform mat4 viewProj;\n"
    "out vec3 worldPos;\n"
    "out vec4 colour;\n"
    "void main() {\n"
    "  vec4 w = mat4(m0, m1, m2, m3) * vec4(pos, 1.0);\n"
    "  worldPos = w.xyz;\n"
    "  colour = col;\n"
    "  gl_Position = viewProj * w;\n"
    "}\n";

// Each triangle lit by its own normal, as the game's model shader does.
const char c_fs[] =
    "#version 330 core\n"
    "in vec3 worldPos;\n"
    "in vec4 colour;\n"
    "uniform int lines;\n"
    "out vec4 fragColour;\n"
    "void main() {\n"
    "  if (lines != 0) { fragColour = colour; return; }\n"
    "  vec3 n = normalize(cross(dFdx(worldPos), dFdy(worldPos)));\n"
    "  float light = 0.5 + 0.5 * max(dot(n, normalize(vec3(-0.4, -0.6, 0.9))), 0.0)\n"
    "              + 0.1 * max(dot(n, normalize(vec3(0.6, 0.3, 0.2))), 0.0);\n"
    "  fragColour = vec4(colour.rgb * light, 1.0);\n"
    "}\n";

// How the drawing scales each kind (tile widths per model unit) and, for the buildings that
// stand on a stretched block, how much it squashes their height on the large planet.
struct Placement {
  float scale, zScale;
  Vec3 offset;
};

Placement PlacementOf(const std::string& path) {
  auto has = [&](const char* s) { return path.find(s) != std::string::npos; };
  if (has("launchtower") || has("tunnel")) return {0.5f, 0.4f, {0, 0, 0}};
  if (has("rocketship")) return {0.5f, 1.0f, {0, 0, 0}};
  if (has("ziptrain")) return {1.0f, 1.0f, {0.5f, 0, 0}};
  if (has("rails/signal")) return {1.0f, 1.0f, {0.43f, 0, 0}};
  if (has("rails/")) return {1.0f, 1.0f, {-0.5f, 0, 0}};
  if (has("props/rock")) return {0.75f, 1.0f, {0, 0, 0}};
  if (has("field")) return {0.5f, 1.0f, {0, 0, 0}};
  if (has("buildings/")) return {0.5f, 1.0f, {0, 0, 0}};
  if (has("annotations/")) return {0.1f, 1.0f, {0, 0, 0.15f}};
  if (has("icosahedron")) return {1.0f, 1.0f, {0, 0, 0.15f}};
  if (has("stmp") || has("pine") || has("mapl") || has("appl") || has("seedling"))
    return {1.9f, 1.0f, {0, 0, 0}};
  return {0.7f, 1.0f, {0, 0, 0}};
}

Matrix44 LookAt(Vec3 eye, Vec3 at) {
  const Vec3 f = Normalize(at - eye);
  const Vec3 s = Normalize(Cross(f, {0, 0, 1}));
  const Vec3 u = Cross(s, f);
  Matrix44 m;
  m.MakeIdentity();
  m.m[0] = s.x, m.m[4] = s.y, m.m[8] = s.z;
  m.m[1] = u.x, m.m[5] = u.y, m.m[9] = u.z;
  m.m[2] = -f.x, m.m[6] = -f.y, m.m[10] = -f.z;
  m.m[12] = -Dot(s, eye), m.m[13] = -Dot(u, eye), m.m[14] = Dot(f, eye);
  return m;
}

// Bends a model that runs along x (track and train) round a left turn of 60 degrees across a
// tile one unit wide, the way the warped drawing bends it between two track frames: model x
// plus `shift` is the parameter along the curve, y and z are in tile widths.
std::vector<GeoVertex> Bend(std::vector<GeoVertex> v, float shift) {
  const float turn = 1.0471976f;
  const Vec3 p0{-0.5f, 0, 0}, p1{0.25f, 0.4330127f, 0};
  const Vec3 f0{1, 0, 0}, f1{cosf(turn), sinf(turn), 0};
  const float len = (p1 - p0).Length();
  for (GeoVertex& g : v) {
    const float u = g.x + shift, u2 = u * u, u3 = u2 * u;
    const Vec3 c = p0 * (2 * u3 - 3 * u2 + 1) + f0 * ((u3 - 2 * u2 + u) * len) + p1 * (3 * u2 - 2 * u3) +
                   f1 * ((u3 - u2) * len);
    const Vec3 side{-sinf(u * turn), cosf(u * turn), 0};
    const Vec3 p = c + side * g.y + Vec3{0, 0, 1} * g.z;
    g.x = p.x, g.y = p.y, g.z = p.z;
  }
  return v;
}

class ModelSheet : public ::testing::Test {
 protected:
  GLContext gl;
  GraphicsId program = 0;
  fs::path out;  // screenshots, named per test
  // Each test writes its generated meshes into its own folder, which is also the program folder
  // the model database reads from, with data/ linked to the build's: tests running side by side
  // must not write the same file.
  TempDir work{"qm-sheet"};
  ModelDB db;
  int tile = -1;

  void SetUp() override {
    ASSERT_TRUE(GLContextCreate(&gl, c_width, c_height));
    const fs::path build = fs::path(QM_TEST_DATA_DIR).parent_path();
    out = build / "test-output";
    fs::create_directories(out);
    ASSERT_TRUE(work);
    ASSERT_EQ(mkdir((work / "gen").c_str(), 0700), 0);
    ASSERT_EQ(symlink((build / "data").c_str(), (work / "data").c_str()), 0);
    FileSetFolders(work.c_str(), work.c_str());
    GraphicsId shaders[2] = {ShaderCompile(SHADER_VERTEX, c_vs, -1), ShaderCompile(SHADER_FRAGMENT, c_fs, -1)};
    program = ProgramLink(2, shaders);
    ShaderDelete(shaders[0]);
    ShaderDelete(shaders[1]);
    ASSERT_NE(program, 0u);
    // A tile of grass one tile width (the distance between tile centres) across.
    GenMesh grass;
    std::vector<Vec3> hex;
    for (const Vec2& p : GenNgon({0, 0}, 0.5774f, 6, 0.5236f)) hex.push_back({p.x, p.y, -0.003f});
    grass.Poly(hex, pal::grass);
    int32_t t = 0, l = 0;
    std::vector<GeoVertex> v = grass.Finish(&t, &l);
    ASSERT_TRUE(GeoWrite((work / "gen/sheet-tile.geo").c_str(), v.data(), t, l));
    tile = db.Load("gen/sheet-tile.geo", true, 2, 16);
    ASSERT_GE(tile, 0);
  }
  void TearDown() override {
    db.FreeAll();
    ProgramDelete(program);
    GLContextDestroy(&gl);
  }

  void Draw(int slot, const Matrix44& model, const Matrix44& viewProj) {
    const ModelEntry& e = db.m_models[slot];
    VLayoutBind(e.layout);
    VBufferBind(e.vertexBuffer);
    void* p = VBufferMap(e.vertexBuffer, e.vertexDataSize, sizeof(Matrix44));
    ASSERT_NE(p, nullptr);
    memcpy(p, model.m, sizeof(Matrix44));
    VBufferUnmap(e.vertexBuffer);
    glUniformMatrix4fv(ProgramUniformLocation(program, "viewProj"), 1, GL_FALSE, viewProj.m);
    glUniform1i(ProgramUniformLocation(program, "lines"), 0);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(1.0f, 1.0f);
    glDrawArraysInstanced(GL_TRIANGLES, 0, e.triangleCount * 3, 1);
    glDisable(GL_POLYGON_OFFSET_FILL);
    glUniform1i(ProgramUniformLocation(program, "lines"), 1);
    glDrawArraysInstanced(GL_LINES, e.triangleCount * 3, e.lineCount * 2, 1);
  }

  // One page: the models in a grid of cells, each framed to its own size (or all to the size
// of one tile, to compare them as the game shows them side by side). Returns how many
  // cells show something other than the background.
  int Page(const std::vector<GenModelDef>& defs, const std::string& name, bool tileFrame = false) {
    const int n = int(defs.size());
    int cols = 1;
    while (cols * ((cols * 9 + 15) / 16) < n) cols++;
    const int rows = (n + cols - 1) / cols;
    const int cw = c_width / cols, ch = c_height / rows;
    ProgramUse(program);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glViewport(0, 0, c_width, c_height);
    GraphicsClear(0.55f, 0.6f, 0.66f, 1.0f, 1.0f, 0, false);
    std::vector<int> slots;
    for (int i = 0; i < n; i++) {
      std::string file = std::string("data/") + defs[i].path + ".geo";
      const Placement pl = PlacementOf(defs[i].path);
      Matrix44 model = Matrix44::MakeTranslation(pl.offset) *
                       Matrix44::MakeScale({pl.scale, pl.scale, pl.scale * pl.zScale});
      Vec3 lo = model.TransformPoint(defs[i].lo), hi = model.TransformPoint(defs[i].hi);
      const std::string path = defs[i].path;
      const bool bends = path.rfind("rails/track", 0) == 0 || path == "rails/ziptrain";
      if (bends) {
        // Track and train are shown bent round a turn, as the drawing bends them.
        GeoHeader h;
        std::vector<GeoVertex> v;
        EXPECT_TRUE(GeoRead((fs::path(QM_TEST_DATA_DIR).parent_path() / file).c_str(), &h, &v));
        v = Bend(v, path == "rails/ziptrain" ? 1.0f : 0.0f);
        const std::string bent = "gen/bent-" + path.substr(6) + ".geo";
        EXPECT_TRUE(GeoWrite((work / bent).c_str(), v.data(), h.triangles, h.lines));
        file = bent;
        model.MakeIdentity();
        lo = {-0.65f, -0.45f, -0.3f};
        hi = {0.55f, 0.75f, 0.3f};
      }
      slots.push_back(db.Load(file.c_str(), true, 2, 16));
      EXPECT_GE(slots.back(), 0) << file;
      if (slots.back() < 0) continue;
      lo = {std::min(lo.x, hi.x), std::min(lo.y, hi.y), std::min(lo.z, hi.z)};
      hi = {std::max(lo.x, hi.x), std::max(lo.y, hi.y), std::max(lo.z, hi.z)};
      if (tileFrame) lo = {-0.55f, -0.55f, 0.0f}, hi = {0.55f, 0.55f, 0.4f};
      const Vec3 centre = (lo + hi) * 0.5f;
      const float radius = (hi - lo).Length() * 0.5f;
      const Matrix44 view = LookAt(centre + Vec3{0.55f, -1.0f, 0.8f} * (radius * 1.25f), centre);
      const Matrix44 proj = Matrix44::MakePerspective(0.7f, float(cw) / float(ch), 0.05f * radius, 10.0f * radius);
      const int col = i % cols, row = i / cols;
      glViewport(col * cw, c_height - (row + 1) * ch, cw, ch);
      glEnable(GL_SCISSOR_TEST);
      glScissor(col * cw, c_height - (row + 1) * ch, cw, ch);
      Matrix44 ground;
      ground.MakeIdentity();
      Draw(tile, ground, proj * view);
      Draw(slots.back(), model, proj * view);
    }
    glDisable(GL_SCISSOR_TEST);
    glFinish();
    std::vector<uint8_t> px(size_t(c_width) * c_height * 4);
    glViewport(0, 0, c_width, c_height);
    GLFrameRead(0, 0, c_width, c_height, GL_RGBA, px.data());
    EXPECT_TRUE(PngWriteBottomUp((out / name).string(), c_width, c_height, px));
    // A cell shows its model when some pixel is neither background nor grass.
    int shown = 0;
    for (int i = 0; i < n; i++) {
      const int col = i % cols, row = rows - 1 - i / cols;
      bool any = false;
      for (int y = row * ch; y < (row + 1) * ch && !any; y += 2) {
        for (int x = col * cw; x < (col + 1) * cw && !any; x += 2) {
          const uint8_t* p = &px[(size_t(y) * c_width + x) * 4];
          const bool background = std::abs(p[0] - 140) < 4 && std::abs(p[1] - 153) < 4 && std::abs(p[2] - 168) < 4;
          const bool grassy = p[1] > p[0] + 20 && p[1] > p[2] + 40 && std::abs(p[0] - 80) < 40;
          any = !background && !grassy;
        }
      }
      shown += any;
      EXPECT_TRUE(any) << defs[i].path;
    }
    // Freed slots stay counted: start the next page on an empty table.
    db.FreeAll();
    tile = db.Load("gen/sheet-tile.geo", true, 2, 16);
    return shown;
  }
};

// A small stretch of country at playing distance: a line through a station and a depot,
// with a train on it, a town, woods, rocks, a mine and a farm, all at the drawing's scales.
TEST_F(ModelSheet, ACountrysideReadsAtPlayingDistance) {
  struct Placed {
    const char* file;
    float q, r;     // hexagonal tile coordinates
    float dx, dy;   // offset on the tile, tile widths
    float turn;     // radians about the tile normal
  };
  std::vector<Placed> scene;
  for (int q = -4; q <= 4; q++) {
    for (int r = -3; r <= 3; r++) scene.push_back({"gen/sheet-tile.geo", float(q), float(r), 0, 0, 0});
  }
  for (int q = -4; q <= 3; q++) scene.push_back({q == 0 ? "data/rails/trackopen.geo" : "data/rails/trackfenced.geo", float(q), 0, -0.5f, 0, 0});
  scene.push_back({"data/buildings/trainstop.geo", 0, 0, 0, 0, 0});
  scene.push_back({"data/buildings/traindepot.geo", 2, 0, 0, 0, 0});
  scene.push_back({"data/buildings/barrierclosed.geo", 2, 0, 0, 0, 0});
  scene.push_back({"data/rails/signalred.geo", 0, 0, 0.5f, 0, 0});
  scene.push_back({"data/rails/signalgrn.geo", 0, 0, -0.5f, 0, 3.14159f});
  scene.push_back({"data/rails/ziptrain.geo", -1, 0, 0.3f, 0, 0});
  const float towns[4][2] = {{-1, 1}, {0, 1}, {-2, 2}, {-1, 2}};
  for (int i = 0; i < 4; i++) {
    static const char* const names[4] = {"data/buildings/city00.geo", "data/buildings/city01.geo",
                                         "data/buildings/city02.geo", "data/buildings/city03.geo"};
    scene.push_back({names[i], towns[i][0], towns[i][1], 0, 0, 0.3f * float(i)});
  }
  const char* const trees[3] = {"data/props/pine.geo", "data/props/mapl.geo", "data/props/appl.geo"};
  int n = 0;
  for (int q = -3; q <= 2; q++) {
    for (int r = -3; r <= -1; r++) {
      for (int k = 0; k < 5; k++, n++) {
        const float a = 2.4f * float(n), d = 0.12f + 0.05f * float(k);
        scene.push_back({trees[(q + r + k + 9) % 3 == 0 && r < -1 ? 1 : (r == -1 ? 2 * (k % 2) : 0)], float(q),
                         float(r), d * cosf(a), d * sinf(a), a});
      }
    }
  }
  scene.push_back({"data/props/rock0.geo", 3, -2, 0.1f, 0.1f, 0});
  scene.push_back({"data/props/rock2.geo", 3, -3, -0.1f, 0, 0});
  scene.push_back({"data/props/rock7.geo", 4, -3, 0, 0.1f, 0});
  scene.push_back({"data/props/coalfield.geo", 3, -1, 0, 0, 0});
  scene.push_back({"data/buildings/stacker.geo", 2, -1, 0, 0, 0});
  scene.push_back({"data/props/grainfield.geo", 1, 1, 0, 0, 0});
  scene.push_back({"data/props/grainfield.geo", 1, 2, 0, 0, 0});
  scene.push_back({"data/buildings/grainsilos.geo", 2, 1, 0, 0, 0});
  scene.push_back({"data/buildings/smelter.geo", -3, 1, 0, 0, 0});
  scene.push_back({"data/props/stmp.geo", -3, 2, 0.1f, 0.1f, 0});
  scene.push_back({"data/props/stmp.geo", -3, 2, -0.15f, 0.05f, 0});

  for (int view = 0; view < 2; view++) {
    ProgramUse(program);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
    glViewport(0, 0, c_width, c_height);
    GraphicsClear(0.05f, 0.07f, 0.16f, 1.0f, 1.0f, 0, false);
    const float dist = view == 0 ? 4.0f : 9.0f;
    const Matrix44 viewM = LookAt(Vec3{-0.6f, -1.0f, 0.9f} * dist, {0.2f, 0.0f, 0.0f});
    const Matrix44 proj = Matrix44::MakePerspective(0.6f, float(c_width) / float(c_height), 0.1f, 100.0f);
    for (const Placed& p : scene) {
      const int slot = db.Load(p.file, true, 2, 16);
      ASSERT_GE(slot, 0) << p.file;
      const std::string f = p.file;
      const Placement pl = PlacementOf(f.substr(5));
      const bool track = f.find("rails/track") != std::string::npos || f.find("ziptrain") != std::string::npos;
      const float scale = f.find("sheet-tile") != std::string::npos ? 1.0f : track ? 1.0f : pl.scale;
      const Vec3 at{p.q + 0.5f * p.r + p.dx, 0.866f * p.r + p.dy, 0};
      const Matrix44 m = Matrix44::MakeTranslation(at) * Matrix44::MakeRotation({0, 0, 1}, p.turn) *
                         Matrix44::MakeScale({scale, scale, scale * pl.zScale});
      Draw(slot, m, proj * viewM);
    }
    glFinish();
    std::vector<uint8_t> px(size_t(c_width) * c_height * 4);
    GLFrameRead(0, 0, c_width, c_height, GL_RGBA, px.data());
    EXPECT_TRUE(PngWriteBottomUp((out / (view == 0 ? "models-scene-near.png" : "models-scene-far.png")).string(),
                                 c_width, c_height, px));
    const uint8_t* mid = &px[(size_t(c_height / 2) * c_width + c_width / 2) * 4];
    EXPECT_FALSE(mid[0] < 20 && mid[1] < 25 && mid[2] > 30) << "the middle of the scene shows sky";
  }
}

// The spaceport: the launch tower on its raised block between two tunnel portals, the rocket
// standing on the pad with a train in its cradle, placed as the world places them (the
// tower's and tunnels' heights squashed as on the large planet, the rocket's long axis
// along the tile normal and its z axis against the track).
TEST_F(ModelSheet, TheSpaceportReadsAtPlayingDistance) {
  ProgramUse(program);
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_CULL_FACE);
  glViewport(0, 0, c_width, c_height);
  GraphicsClear(0.05f, 0.07f, 0.16f, 1.0f, 1.0f, 0, false);
  const Matrix44 view = LookAt({-2.2f, -3.2f, 2.4f}, {0.1f, 0.0f, 0.55f});
  const Matrix44 vp = Matrix44::MakePerspective(0.6f, float(c_width) / float(c_height), 0.1f, 100.0f) * view;
  auto draw = [&](const char* file, const Matrix44& m) {
    const int slot = db.Load(file, true, 2, 16);
    ASSERT_GE(slot, 0) << file;
    Draw(slot, m, vp);
  };
  for (int q = -2; q <= 2; q++) {
    for (int r = -2; r <= 2; r++)
      draw("gen/sheet-tile.geo", Matrix44::MakeTranslation({float(q) + 0.5f * float(r), 0.866f * float(r), 0}));
  }
  const Matrix44 squash = Matrix44::MakeScale({0.5f, 0.5f, 0.2f});
  draw("data/buildings/launchtower.geo", squash);
  draw("data/buildings/tunnel.geo", Matrix44::MakeTranslation({-1, 0, 0}) * squash);
  draw("data/buildings/tunnel.geo",
       Matrix44::MakeTranslation({1, 0, 0}) * Matrix44::MakeRotation({0, 0, 1}, 3.14159265f) * squash);
  Matrix44 rocket;
  rocket.MakeIdentity();
  rocket.SetXAxis({0, 0, 1});
  rocket.SetYAxis({0, 1, 0});
  rocket.SetZAxis({-1, 0, 0});
  draw("data/props/rocketship.geo", rocket * Matrix44::MakeScale({0.5f, 0.5f, 0.5f}));
  // The train rides the carried track from 0.1 to 1.5 tile widths up the rocket.
  draw("data/rails/ziptrain.geo", rocket * Matrix44::MakeTranslation({1.4f, 0, 0}) * Matrix44::MakeScale({1.2f, 1, 1}));
  glFinish();
  std::vector<uint8_t> px(size_t(c_width) * c_height * 4);
  GLFrameRead(0, 0, c_width, c_height, GL_RGBA, px.data());
  EXPECT_TRUE(PngWriteBottomUp((out / "models-spaceport.png").string(), c_width, c_height, px));
}

TEST_F(ModelSheet, EveryModelShowsOnItsContactSheet) {
  std::vector<GenModelDef> props, buildings, rest;
  for (const GenModelDef& d : GenModelList()) {
    const std::string p = d.path;
    if (p.rfind("buildings/", 0) == 0) {
      buildings.push_back(d);
    } else if (p.rfind("props/", 0) == 0) {
      props.push_back(d);
    } else {
      rest.push_back(d);
    }
  }
  EXPECT_EQ(Page(props, "models-props.png"), int(props.size()));
  EXPECT_EQ(Page(buildings, "models-buildings.png"), int(buildings.size()));
  EXPECT_EQ(Page(rest, "models-rails-signs.png"), int(rest.size()));
  std::vector<GenModelDef> onTiles;
  for (const GenModelDef& d : GenModelList()) {
    const std::string p = d.path;
    if (p.find("annotations/") == std::string::npos && p.find("rocketship") == std::string::npos &&
        p.find("foundation") == std::string::npos)
      onTiles.push_back(d);
  }
  EXPECT_EQ(Page(onTiles, "models-at-tile-scale.png", true), int(onTiles.size()));
}

}  // namespace
