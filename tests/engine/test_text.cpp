/*
 * Draws text with the game's own shaders into an OpenGL context of 800 by 600 and checks the
 * result by reading back vertex buffers and pixels. A fixture makes the context and then the
 * program, and takes them down in reverse, since the program's objects need a live context.
 * Positions are in clip space from -1 to 1 with y upwards, as the transform is the identity. One
 * test uses meshes owned by the caller, another the mesh that TextDraw keeps between calls.
 */
#include "engine/text.h"

#include "engine/vectorfont.h"
#include "tests/engine/gl_context.h"
#include "tests/engine/log_capture.h"
#include "tests/support/file_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <string>
#include <vector>

namespace {

std::string ShaderSource(const char* name) {
  return FileText(std::string(QM_TEST_DATA_DIR) + "/shaders/" + name);
}

// The text program of the game's data with its uniform block at point 3.
struct TextProgram {
  GraphicsId program = 0, block = 0;
  struct Block {
    float transform[16];
    float colour[4];
  } data = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, {1, 1, 1, 1}};
  static_assert(sizeof(Block) == 80, "mat4 and vec4 under std140");

  bool Create() {
    const std::string vs = ShaderSource("text_vs.glsl"), ps = ShaderSource("text_ps.glsl");
    GraphicsId shaders[2] = {ShaderCompile(SHADER_VERTEX, vs.c_str(), int(vs.size())),
                             ShaderCompile(SHADER_FRAGMENT, ps.c_str(), int(ps.size()))};
    program = ProgramLink(2, shaders);
    // A linked program no longer needs its shader objects. They are deleted before the check, so a
    // failed link does not leak them.
    ShaderDelete(shaders[0]);
    ShaderDelete(shaders[1]);
    if (!program) return false;
    // The 3 has to match the point in CBufferBind in Use, or the shader would not see the block.
    ProgramBindBlock(program, "CBTextPerInstVS", 3);
    block = CBufferCreate(sizeof data, &data, true);
    return true;
  }
  void Use(float r, float g, float b) {
    // Alpha keeps its 1 from the initial data.
    data.colour[0] = r, data.colour[1] = g, data.colour[2] = b;
    CBufferUpdate(block, sizeof data, &data);
    CBufferBind(block, 3);
    ProgramUse(program);
  }
  void Delete() {
    CBufferDelete(block);
    ProgramDelete(program);
  }
};

class Text : public ::testing::Test {
 protected:
  GLContext gl;
  TextProgram text;
  void SetUp() override {
    ASSERT_TRUE(GLContextCreate(&gl, 800, 600));
    ASSERT_TRUE(text.Create());
    glEnable(GL_CULL_FACE);  // the game draws text with back faces culled
    glCullFace(GL_BACK);
    glFrontFace(GL_CCW);
    glDisable(GL_DEPTH_TEST);
  }
  void TearDown() override {
    // Must come before the context goes, as deleting these objects needs it.
    text.Delete();
    GLContextDestroy(&gl);
  }
};

// The points a mesh holds, read back from its buffer.
std::vector<float> MeshPoints(const TextMesh& mesh) {
  // Two floats a point, x and y.
  std::vector<float> p(size_t(mesh.vertexCount) * 2);
  VBufferBind(mesh.vbuf);
  glGetBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(p.size() * sizeof(float)), p.data());
  return p;
}

TEST_F(Text, AlignmentWordsMoveTheMeshByItsSize) {
  const float pos[2] = {0.1f, 0.2f}, size[2] = {0.1f, 0.2f};
  float w = 0, h = 0;
  static float scratch[4096];
  // Lays the same text out at the origin to get the width and height that the offsets in the table
  // are built from.
  VectorFontLayout("LT\nL", scratch, int(sizeof scratch), 0, 0, size[0], size[1], &w, &h);
  struct Case {
    const char *h, *v;
    // Centring moves the mesh left by half its width and up by half its height. The match is for
    // whole words in lower case: "leftbottom", "Center" and "BOTTOM" move nothing, and neither
    // does null.
    float dx, dy;
  } cases[] = {
      {"left", "top", 0, 0},          {"center", "center", -w / 2, h / 2},
      {"right", "bottom", -w, h},     {"leftbottom", "center", 0, h / 2},
      {"Center", "BOTTOM", 0, 0},     {nullptr, nullptr, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.h ? c.h : "null") + "/" + (c.v ? c.v : "null"));
    TextMesh mesh;
    ASSERT_TRUE(TextPrepare("LT\nL", pos, size, &mesh, c.h, c.v));
    EXPECT_NEAR(mesh.width, w, 1e-6f);
    EXPECT_NEAR(mesh.height, h, 1e-6f);
    std::vector<float> p = MeshPoints(mesh);
    ASSERT_FALSE(p.empty());
    float minX = FLT_MAX, maxY = -FLT_MAX, minY = FLT_MAX;
    // The outermost points give the box of the text. An empty mesh would leave the starting limits
    // in place, hence the check above.
    for (size_t i = 0; i < p.size(); i += 2) {
      minX = std::min(minX, p[i]);
      maxY = std::max(maxY, p[i + 1]);
      minY = std::min(minY, p[i + 1]);
    }
    EXPECT_NEAR(minX, pos[0] + c.dx, 1e-5f);
    EXPECT_NEAR(maxY, pos[1] + c.dy, 1e-5f) << "top of the first line";
    EXPECT_NEAR(minY, pos[1] + c.dy - h, 1e-5f) << "baseline of the last line";
    TextMeshDelete(&mesh);
    EXPECT_EQ(mesh.vbuf, 0u);
    EXPECT_EQ(mesh.vlay, 0u);
  }
}

TEST_F(Text, DrawKeepsTheSharedMeshUntilReleasedAndFillsTheGlyphs) {
  GraphicsClear(0, 0, 0, 1, 1, 0, false);
  // A capital L in the left half: its stem covers x -0.8 .. -0.7 from y -0.4 to 0.4.
  const float pos[2] = {-0.8f, 0.4f}, size[2] = {0.5f, 0.8f};
  // Black on a black background: this draw cannot be seen, so any colour read below comes from the
  // second draw.
  text.Use(0, 0, 0);
  // The true asks for a mesh to be prepared and the false keeps it after drawing. The width comes
  // back here; a draw without prepare returns -1.
  const float width = TextDraw("L", pos, size, "left", "top", true, false);
  EXPECT_NEAR(width, 0.4f, 1e-6f);
  text.Use(1, 1, 0);  // the second draw of the kept mesh, another colour
  // With no prepare the text arguments are not needed and may be null; the last true releases the
  // mesh after this draw.
  EXPECT_EQ(TextDraw(nullptr, nullptr, nullptr, nullptr, nullptr, false, true), -1.0f);

  // Clip x -0.75 is pixel (1 - 0.75) * 400 = 100 and y 0 is row 300, in the middle of the stem.
  const GLPixel stem = GLPixelRead(int((1 - 0.75f) * 400), 300);
  EXPECT_EQ(stem.r, 255);
  EXPECT_EQ(stem.g, 255);
  EXPECT_EQ(stem.b, 0);
  // Pixel 200 is x -0.5, and 60 rows above the middle is y 60 / 300 = 0.2, where the L is open.
  const GLPixel counter = GLPixelRead(int((1 - 0.5f) * 400), 300 + 60);  // right of the stem
  EXPECT_EQ(counter.r, 0);
  // y -0.36 is close to row 192, just above the baseline at -0.4. With back faces culled,
  // triangles wound the wrong way would be missing here.
  const GLPixel foot = GLPixelRead(int((1 - 0.5f) * 400), int((1 - 0.36f) * 300));
  EXPECT_EQ(foot.r, 255) << "the foot faces the viewer too";

  // Once released, a draw without prepare reports and draws nothing.
  LogCapture log;
  GraphicsClear(0, 0, 0, 1, 1, 0, false);
  // Valid text does not help: without prepare it is not laid out, and the kept mesh is gone.
  EXPECT_EQ(TextDraw("L", pos, size, "left", "top", false, false), -1.0f);
  EXPECT_FALSE(log.asserts.empty());
  EXPECT_EQ(GLPixelRead(int((1 - 0.75f) * 400), 300).r, 0);
}

TEST_F(Text, EmptyTextMakesADrawableMeshOfNoTriangles) {
  const float pos[2] = {0, 0}, size[2] = {1, 1};
  TextMesh mesh;
  ASSERT_TRUE(TextPrepare("", pos, size, &mesh, "center", "center"));
  EXPECT_NE(mesh.vbuf, 0u);
  EXPECT_NE(mesh.vlay, 0u);
  EXPECT_EQ(mesh.vertexCount, 0);
  LogCapture log;
  // The buffer and layout exist even with 0 vertices, so a caller can draw empty text without a
  // special case.
  TextMeshDraw(mesh);
  EXPECT_TRUE(log.asserts.empty());
  // OpenGL holds an error until it is asked, so this covers making the empty buffer as well as
  // drawing it.
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
  TextMeshDelete(&mesh);
}

}  // namespace
