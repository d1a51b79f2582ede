// The contact sheets of the generated models: every model the drawing loads, read through
// the ModelDB into its instanced vertex buffer and drawn from a three-quarter view on a tile
// of grass, lit face by face, with its outlines. The pages are kept as PNG files in the
// test output folder for a person to look at; the test itself checks that every cell shows
// its model.
#include <gtest/gtest.h>
#include <png.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/files.h"
#include "engine/modeldb.h"
#include "tests/engine/gl_context.h"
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

bool WritePng(const std::string& path, int w, int h, const std::vector<uint8_t>& rgba) {
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    fclose(f);
    return false;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, png_uint_32(w), png_uint_32(h), 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = h - 1; y >= 0; y--) png_write_row(png, rgba.data() + size_t(y) * size_t(w) * 4);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return fclose(f) == 0;
}

class ModelSheet : public ::testing::Test {
 protected:
  GLContext gl;
  GraphicsId program = 0;
  fs::path out;
  ModelDB db;
  int tile = -1;

  void SetUp() override {
    ASSERT_TRUE(GLContextCreate(&gl, c_width, c_height));
    const fs::path build = fs::path(QM_TEST_DATA_DIR).parent_path();
    out = build / "test-output";
    fs::create_directories(out);
    FileSetFolders(out.c_str(), build.c_str());
    GraphicsId shaders[2] = {ShaderCompile(SHADER_VERTEX, c_vs, -1), ShaderCompile(SHADER_FRAGMENT, c_fs, -1)};
    program = ProgramLink(2, shaders);
    ShaderDelete(shaders[0]);
    ShaderDelete(shaders[1]);
    ASSERT_NE(program, 0u);
    // A tile of grass one tile width across to stand things on.
    GenMesh grass;
    grass.Poly({{0.0f, -0.5f, -0.003f}, {0.433f, -0.25f, -0.003f}, {0.433f, 0.25f, -0.003f},
                {0.0f, 0.5f, -0.003f}, {-0.433f, 0.25f, -0.003f}, {-0.433f, -0.25f, -0.003f}},
               pal::grass);
    int32_t t = 0, l = 0;
    std::vector<GeoVertex> v = grass.Finish(&t, &l);
    ASSERT_TRUE(GeoWrite((out / "sheet-tile.geo").c_str(), v.data(), t, l));
    tile = db.Load("test-output/sheet-tile.geo", true, 2, 16);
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

  // One page: the models in a grid of cells, each framed to its own size. Returns how many
  // cells show something other than the background.
  int Page(const std::vector<GenModelDef>& defs, const std::string& name) {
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
      const std::string file = std::string("data/") + defs[i].path + ".geo";
      slots.push_back(db.Load(file.c_str(), true, 2, 16));
      EXPECT_GE(slots.back(), 0) << file;
      if (slots.back() < 0) continue;
      const Placement pl = PlacementOf(defs[i].path);
      Matrix44 model = Matrix44::MakeTranslation(pl.offset) *
                       Matrix44::MakeScale({pl.scale, pl.scale, pl.scale * pl.zScale});
      Vec3 lo = model.TransformPoint(defs[i].lo), hi = model.TransformPoint(defs[i].hi);
      lo = {std::min(lo.x, hi.x), std::min(lo.y, hi.y), std::min(lo.z, hi.z)};
      hi = {std::max(lo.x, hi.x), std::max(lo.y, hi.y), std::max(lo.z, hi.z)};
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
    glReadPixels(0, 0, c_width, c_height, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    EXPECT_TRUE(WritePng((out / name).string(), c_width, c_height, px));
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
    for (int s : slots) {
      if (s >= 0) db.FreeSlot(s);
    }
    return shown;
  }
};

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
}

}  // namespace
