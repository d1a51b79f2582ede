/*
 * Checks the graphics wrapper against a real OpenGL context: what goes in through its create,
 * bind, update and delete calls is read back through raw GL queries, pixels or the captured log.
 * Much of it concerns the wrapper's cache of current bindings, which skips a bind it believes is
 * already in place and so must be corrected whenever GL drops or changes a binding. The fixture
 * gives each of its tests a context of its own, and each test deletes the objects it makes before
 * that context goes. The last two tests run without the fixture, because one needs to start with
 * no context and the other needs none.
 */
#include "engine/graphics.h"

#include "tests/engine/gl_context.h"
#include "tests/engine/log_capture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace {

// An ASSERT that fails in SetUp skips the test body, but googletest still runs TearDown, so
// GLContextDestroy is also reached after a failed create.
class Graphics : public ::testing::Test {
 protected:
  GLContext gl;
  void SetUp() override { ASSERT_TRUE(GLContextCreate(&gl)); }
  void TearDown() override { GLContextDestroy(&gl); }
};

// Starts at -1 so that a query GL rejects cannot pass for a real object name or for 0. Use it only
// for states with a single value: GL_VIEWPORT writes four integers and would overrun v.
GLint Integer(GLenum name) {
  GLint v = -1;
  glGetIntegerv(name, &v);
  return v;
}

// Reads the buffer at one indexed uniform slot. This is separate from the general
// GL_UNIFORM_BUFFER_BINDING that Integer can read, although glBindBufferBase sets both.
GLint UniformSlotBinding(int slot) {
  GLint v = -1;
  glGetIntegeri_v(GL_UNIFORM_BUFFER_BINDING, GLuint(slot), &v);
  return v;
}

// Four floats make 16 bytes, one vec4 of a uniform block and a size that meets CBufferCreate's
// multiple-of-16 check.
struct Colour {
  float r, g, b, a;
};

// A counter-clockwise triangle on the left half of the screen and a clockwise one on the
// right half, both centred on the row y = -0.1.
const float c_twoTriangles[] = {
    -0.9f, -0.5f, -0.1f, -0.5f, -0.5f, 0.5f,  // CCW: faces the viewer
    0.1f,  -0.5f, 0.5f,  0.5f,  0.9f,  -0.5f,  // CW: faces away
};
// Clip coordinates map to pixels as (c + 1) / 2 * size on the 1920 x 1080 drawable: -0.5 gives
// 480, 0.5 gives 1440, and y = -0.1 gives 0.45 * 1080 = 486, counted from the bottom row.
const int c_leftX = 480, c_rightX = 1440, c_centreY = 486;  // pixels at (-0.5|0.5, -0.1)

TEST_F(Graphics, WindowDrawsFrontFacingTriangleAndCullsBackFacingOne) {
  // The profile mask is a bit field, so the core bit is tested with & and not by equality.
  EXPECT_TRUE(Integer(GL_CONTEXT_PROFILE_MASK) & GL_CONTEXT_CORE_PROFILE_BIT);
  GLint viewport[4] = {};
  glGetIntegerv(GL_VIEWPORT, viewport);
  // The pixel constants above hold only at this size, so a different drawable must stop the test
  // here rather than fail later as a wrong colour.
  ASSERT_EQ(viewport[2], 1920) << "the viewport starts as the drawable";
  ASSERT_EQ(viewport[3], 1080);

  GraphicsId program = GLColourProgramCreate();
  ASSERT_NE(program, 0u);
  Colour red = {1, 0, 0, 1};
  GraphicsId colour = CBufferCreate(sizeof red, &red, true);
  GraphicsId vbuf = VBufferCreate(sizeof c_twoTriangles, c_twoTriangles, false);
  const VLayoutAttrib pos = VLAYOUT_FLOAT2;
  // One attribute of two floats gives the stride of 8 bytes; the three zeros ask for no
  // per-instance columns.
  GraphicsId layout = VLayoutCreate(vbuf, 8, 1, &pos, 0, 0, 0);
  ASSERT_NE(layout, 0u);

  // Clears to blue before each draw, so a pixel no triangle covers reads b = 255 and r = 0. That
  // is how the checks below tell a culled triangle from a drawn one.
  auto draw = [&] {
    GraphicsClear(0, 0, 1, 1, 1.0f, 0, false);
    ProgramUse(program);
    CBufferBind(colour, 0);
    VLayoutBind(layout);
    glDrawArrays(GL_TRIANGLES, 0, 6);
  };
  // The front face is left at GL's default, counter-clockwise, which the order of the vertices
  // above relies on.
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  draw();
  GLPixel front = GLPixelRead(c_leftX, c_centreY);
  GLPixel back = GLPixelRead(c_rightX, c_centreY);
  EXPECT_EQ(front.r, 255);
  EXPECT_EQ(front.b, 0);
  EXPECT_EQ(back.r, 0) << "the clockwise triangle faces away and is culled";
  EXPECT_EQ(back.b, 255);
  GLPixel outside = GLPixelRead(10, 10);
  EXPECT_EQ(outside.b, 255);

  // Without culling the same data shows both, in the colour of the updated uniform buffer.
  Colour green = {0, 1, 0, 1};
  // Only the buffer's contents change. The second draw binds the same id to slot 0, so it must
  // show green even if the cache skips that bind.
  CBufferUpdate(colour, sizeof green, &green);
  glDisable(GL_CULL_FACE);
  draw();
  EXPECT_EQ(GLPixelRead(c_leftX, c_centreY).g, 255);
  EXPECT_EQ(GLPixelRead(c_rightX, c_centreY).g, 255);
  // Swapping comes after the last pixel read because the back buffer's contents are undefined once
  // it has been swapped.
  WindowSwap();
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));

  VLayoutDelete(layout);
  VBufferDelete(vbuf);
  CBufferDelete(colour);
  ProgramDelete(program);
}

// The GUI makes its index buffer before its layout and binds both for every draw.
TEST_F(Graphics, IndexBufferMadeBeforeItsLayoutIsBoundToItAtDraw) {
  GraphicsId ibuf = IBufferCreate(64, nullptr, true);
  GraphicsId vbuf = VBufferCreate(256, nullptr, true);
  const VLayoutAttrib attribs[] = {VLAYOUT_FLOAT2, VLAYOUT_FLOAT2, VLAYOUT_UBYTE4};
  GraphicsId layout = VLayoutCreate(vbuf, 20, 3, attribs, 0, 0, 0);

  // The element buffer binding is part of the vertex array's state, so the layout has to be bound
  // before the index buffer. The other way round, the index buffer would be attached to whichever
  // layout was bound before.
  VLayoutBind(layout);
  VBufferBind(vbuf);
  IBufferBind(ibuf);
  EXPECT_EQ(Integer(GL_VERTEX_ARRAY_BINDING), GLint(layout));
  EXPECT_EQ(Integer(GL_ELEMENT_ARRAY_BUFFER_BINDING), GLint(ibuf));
  void* indices = IBufferMap(ibuf);
  ASSERT_NE(indices, nullptr);
  memset(indices, 0, 64);
  IBufferUnmap(ibuf);

  // Switching to another layout and back must bind the index buffer again.
  GraphicsId other = VLayoutCreate(vbuf, 20, 3, attribs, 0, 0, 0);
  // The same index buffer is now bound in a second layout, which is then deleted while current. A
  // cache that compared only the index buffer's id would skip the last IBufferBind, although the
  // first layout is a different vertex array.
  VLayoutBind(other);
  IBufferBind(ibuf);
  VLayoutDelete(other);
  VLayoutBind(layout);
  IBufferBind(ibuf);
  EXPECT_EQ(Integer(GL_ELEMENT_ARRAY_BUFFER_BINDING), GLint(ibuf));

  VLayoutDelete(layout);
  IBufferDelete(ibuf);
  VBufferDelete(vbuf);
}

// Deleting the bound layout takes its element binding with it: the cache must forget the index
// buffer too, or a later map would skip the bind and map nothing.
TEST_F(Graphics, IndexBufferMapsAfterTheLayoutItWasBoundInIsDeleted) {
  GraphicsId vbuf = VBufferCreate(256, nullptr, true);
  const VLayoutAttrib attribs[] = {VLAYOUT_FLOAT2};
  GraphicsId layout = VLayoutCreate(vbuf, 8, 1, attribs, 0, 0, 0);
  VLayoutBind(layout);
  // Made and bound while the layout is current, so that the element binding lives in the layout
  // about to be deleted.
  GraphicsId ibuf = IBufferCreate(64, nullptr, true);
  IBufferBind(ibuf);
  VLayoutDelete(layout);

  void* indices = IBufferMap(ibuf);
  EXPECT_NE(indices, nullptr);
  // Unmaps only what was mapped, so a failure above is reported once and the clean-up can go on.
  if (indices) IBufferUnmap(ibuf);
  IBufferDelete(ibuf);
  VBufferDelete(vbuf);
}

TEST_F(Graphics, BindBehindTheCacheIsSkippedUntilReset) {
  GraphicsId b = CBufferCreate(16, nullptr, false);
  GraphicsId foreign = CBufferCreate(16, nullptr, false);
  CBufferBind(b, 3);
  ASSERT_EQ(UniformSlotBinding(3), GLint(b));

  // Raw GL changes slot 3 without the wrapper knowing. The next CBufferBind must have no effect,
  // which proves that repeats are skipped; after GraphicsResetState the same call must reach GL
  // again.
  glBindBufferBase(GL_UNIFORM_BUFFER, 3, GLuint(foreign));
  CBufferBind(b, 3);
  EXPECT_EQ(UniformSlotBinding(3), GLint(foreign)) << "the cache believes b is still there";
  GraphicsResetState();
  CBufferBind(b, 3);
  EXPECT_EQ(UniformSlotBinding(3), GLint(b));

  CBufferDelete(b);
  CBufferDelete(foreign);
}

// Mesa hands out fresh names unless told to reuse them, as other drivers do at once.
class GraphicsReusedNames : public Graphics {
 protected:
  // The variable has to be set before the base class creates the context, since the driver reads
  // it while opening the display.
  void SetUp() override {
    setenv("force_gl_names_reuse", "true", 1);
    Graphics::SetUp();
  }
  void TearDown() override {
    Graphics::TearDown();
    unsetenv("force_gl_names_reuse");
  }
};

// Deleting a bound buffer empties its GL binding. If the cache kept the old id for slot 5, a new
// buffer with the same number would look already bound, the bind would be skipped and the slot
// would stay empty.
TEST_F(GraphicsReusedNames, UniformBufferRecreatedWithRecycledIdBindsToItsSlot) {
  GraphicsId b = CBufferCreate(16, nullptr, false);
  CBufferBind(b, 5);
  CBufferDelete(b);
  GraphicsId c = CBufferCreate(16, nullptr, false);
  // The driver reads the option when it first opens the display, so in a process that
  // already had a context the name may still be fresh.
  if (c != b) GTEST_SKIP() << "the driver did not reuse the name; run this test alone";
  CBufferBind(c, 5);
  EXPECT_EQ(UniformSlotBinding(5), GLint(c));
  EXPECT_EQ(Integer(GL_UNIFORM_BUFFER_BINDING), GLint(c));
  CBufferDelete(c);
}

TEST_F(Graphics, UniformBufferSlotsRebindOnlyOnChangeAndOverflowStillBinds) {
  LogCapture log;
  GraphicsId b = CBufferCreate(16, nullptr, false);
  GraphicsId c = CBufferCreate(16, nullptr, false);
  // Counts are taken as differences because creating the buffers may itself have bound something.
  // The repeated bind of b adds nothing, then c and b again add one each: 1, then 3.
  uint64_t before = GraphicsBindCount();
  CBufferBind(b, 3);
  CBufferBind(b, 3);
  EXPECT_EQ(GraphicsBindCount() - before, 1u);
  CBufferBind(c, 3);
  CBufferBind(b, 3);
  EXPECT_EQ(GraphicsBindCount() - before, 3u);
  EXPECT_EQ(UniformSlotBinding(3), GLint(b));

  // Slot numbers start at 0, so c_cbufferSlotLimit itself, 28, is the first slot past the limit.
  // GL must offer more than 28 slots, or the bind below would be an error in GL and say nothing
  // about the wrapper.
  ASSERT_GT(Integer(GL_MAX_UNIFORM_BUFFER_BINDINGS), c_cbufferSlotLimit);
  CBufferBind(c, c_cbufferSlotLimit);
  EXPECT_TRUE(log.Saw("Exceeded c_cbufferSlotLimit(28)"));
  EXPECT_EQ(UniformSlotBinding(c_cbufferSlotLimit), GLint(c));
  EXPECT_EQ(Integer(GL_UNIFORM_BUFFER_BINDING), GLint(c));

  CBufferDelete(b);
  CBufferDelete(c);
}

// An id from a 64-bit field that is 0 or does not fit 32 bits must not reach OpenGL, where
// it would be truncated onto a live buffer.
TEST_F(Graphics, UniformBufferUpdateRefusesNoneAndWideIds) {
  LogCapture log;
  const float original[4] = {1, 2, 3, 4};
  const float changed[4] = {9, 9, 9, 9};
  GraphicsId b = CBufferCreate(sizeof original, original, false);
  // The middle id has b in its low 32 bits: cut to a GLuint it would be exactly b, and the update
  // would overwrite the live buffer. The last one does not fit 32 bits either. Each must raise one
  // assert, hence the clear on every pass.
  for (GraphicsId bad : {GraphicsId(0), (GraphicsId(1) << 32) | b, ~GraphicsId(0)}) {
    log.Clear();
    CBufferUpdate(bad, sizeof changed, changed);
    EXPECT_EQ(log.asserts.size(), 1u) << bad;
  }
  float now[4] = {};
  // Reads the buffer back through raw GL, so the comparison shows what the driver holds and not
  // what the wrapper believes.
  glBindBuffer(GL_UNIFORM_BUFFER, GLuint(b));
  glGetBufferSubData(GL_UNIFORM_BUFFER, 0, sizeof now, now);
  EXPECT_EQ(memcmp(now, original, sizeof now), 0);

  log.Clear();
  // 100 % 16 is 4, so the size check asserts, yet the buffer is still made and has to be deleted.
  GraphicsId odd = CBufferCreate(100, nullptr, false);
  EXPECT_NE(odd, 0u);
  ASSERT_EQ(log.asserts.size(), 1u);
  EXPECT_EQ(log.asserts[0], "bufferSize % 16 == 0");
  CBufferDelete(odd);
  CBufferDelete(b);
}

TEST_F(Graphics, FrameOfRepeatedBindsIssuesEachBindOnce) {
  GraphicsId program = GLColourProgramCreate();
  GraphicsId cbuf = CBufferCreate(16, nullptr, true);
  GraphicsId vbuf = VBufferCreate(64, nullptr, false);
  const VLayoutAttrib pos = VLAYOUT_FLOAT2;
  GraphicsId layout = VLayoutCreate(vbuf, 8, 1, &pos, 0, 0, 0);
  unsigned char texel[4] = {};
  GraphicsId texture = TextureCreate(1, 1, 4, TEXFMT_BGRA8, false, 0, texel);
  // Creating the objects may leave some of them bound and cached. The reset makes the first pass
  // of the loop issue all five binds, and the other 99 passes must add none.
  GraphicsResetState();

  uint64_t before = GraphicsBindCount();
  for (int i = 0; i < 100; i++) {
    ProgramUse(program);
    CBufferBind(cbuf, 1);
    VLayoutBind(layout);
    VBufferBind(vbuf);
    TextureBind(texture, false);
  }
  EXPECT_EQ(GraphicsBindCount() - before, 5u);
  EXPECT_EQ(Integer(GL_CURRENT_PROGRAM), GLint(program));
  EXPECT_EQ(UniformSlotBinding(1), GLint(cbuf));
  EXPECT_EQ(Integer(GL_VERTEX_ARRAY_BINDING), GLint(layout));
  EXPECT_EQ(Integer(GL_ARRAY_BUFFER_BINDING), GLint(vbuf));
  EXPECT_EQ(Integer(GL_TEXTURE_BINDING_2D), GLint(texture));

  TextureBind(texture, true);
  EXPECT_EQ(GraphicsBindCount() - before, 6u) << "a forced texture bind always reaches GL";

  TextureDelete(texture);
  VLayoutDelete(layout);
  VBufferDelete(vbuf);
  CBufferDelete(cbuf);
  ProgramDelete(program);
}

TEST_F(Graphics, ShaderAndProgramFailuresReturnZeroAndLog) {
  LogCapture log;
  static const char broken[] = "#version 330 core\nvoid main() { gl_Position = oops; }\n";
  // The length leaves out the terminating NUL that sizeof counts. The undeclared name oops is what
  // makes the compile fail.
  EXPECT_EQ(ShaderCompile(SHADER_VERTEX, broken, int(sizeof broken - 1)), 0u);
  EXPECT_TRUE(log.Saw("SHADER COMPILE FAILED: "));
  EXPECT_EQ(ShaderCompile(SHADER_VERTEX, nullptr, 0), 0u);

  // The source need not end in a NUL: only length bytes are read.
  static const char vsPadded[] = "#version 330 core\nvoid main() { gl_Position = vec4(0); }\n#";
  // Taking 2 off sizeof drops both the NUL and the trailing '#', so the byte after the source is
  // '#' and a read past length would not meet a terminator there.
  GraphicsId vs = ShaderCompile(SHADER_VERTEX, vsPadded, int(sizeof vsPadded - 2));
  ASSERT_NE(vs, 0u);

  // A count of 2 with no array must be turned down before any shader id is read.
  EXPECT_EQ(ProgramLink(2, nullptr), 0u);
  // A function declared but defined nowhere compiles and fails to link.
  static const char fs[] =
      "#version 330 core\nvec4 shade();\nout vec4 c;\nvoid main() { c = shade(); }\n";
  GraphicsId frag = ShaderCompile(SHADER_FRAGMENT, fs, int(sizeof fs - 1));
  ASSERT_NE(frag, 0u);
  GraphicsId pair[2] = {vs, frag};
  log.Clear();
  EXPECT_EQ(ProgramLink(2, pair), 0u);
  EXPECT_TRUE(log.Saw("SHADER LINK FAILED: "));

  GraphicsId program = GLColourProgramCreate();
  ASSERT_NE(program, 0u);
  log.Clear();
  ProgramBindBlock(program, "CBNotThere", 1);
  EXPECT_TRUE(log.Saw("Failed to get 'CBNotThere' block for program"));
  EXPECT_EQ(log.asserts, std::vector<std::string>{"index != GL_INVALID_INDEX"});
  EXPECT_EQ(ProgramUniformLocation(program, "notThere"), -1);
  EXPECT_TRUE(log.Saw("glGetUniformLocation() failed for 'notThere'. Nr of active uniforms"));

  // GL only marks a program for deletion while it is in use and keeps it current. Reading 0 here
  // therefore needs ProgramDelete to release the program from use as well.
  ProgramUse(program);
  ProgramDelete(program);
  EXPECT_EQ(Integer(GL_CURRENT_PROGRAM), 0);
  ShaderDelete(vs);
  ShaderDelete(frag);
}

// The first five fields stand in the order in which the check fills v[0] to v[4]. The offset is
// apart because GL returns it as a pointer through a different query.
struct AttribExpect {
  GLint size, type, normalized, stride, divisor;
  uintptr_t offset;
};

TEST_F(Graphics, VertexLayoutPacksAttributesAndAddsInstanceColumns) {
  GraphicsId vbuf = VBufferCreate(4096, nullptr, true);
  const VLayoutAttrib attribs[] = {VLAYOUT_FLOAT3, VLAYOUT_FLOAT3, VLAYOUT_FLOAT2, VLAYOUT_UBYTE4};
  // Gives 36 bytes. Attributes are packed without gaps, so they start at 0, 12, 24 and 32, the
  // offsets expected below.
  const int stride = 12 + 12 + 8 + 4;
  // Attribute queries read the bound vertex array, so the layout is bound first. All 16 attributes
  // that GL guarantees are visited, so one enabled by mistake beyond the expected list fails too.
  auto check = [](GraphicsId layout, const std::vector<AttribExpect>& want) {
    VLayoutBind(layout);
    for (size_t i = 0; i < 16; i++) {
      GLint enabled = 0;
      glGetVertexAttribiv(GLuint(i), GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
      EXPECT_EQ(enabled != 0, i < want.size()) << "attribute " << i;
      if (i >= want.size()) continue;
      GLint v[5];
      glGetVertexAttribiv(GLuint(i), GL_VERTEX_ATTRIB_ARRAY_SIZE, &v[0]);
      glGetVertexAttribiv(GLuint(i), GL_VERTEX_ATTRIB_ARRAY_TYPE, &v[1]);
      glGetVertexAttribiv(GLuint(i), GL_VERTEX_ATTRIB_ARRAY_NORMALIZED, &v[2]);
      glGetVertexAttribiv(GLuint(i), GL_VERTEX_ATTRIB_ARRAY_STRIDE, &v[3]);
      glGetVertexAttribiv(GLuint(i), GL_VERTEX_ATTRIB_ARRAY_DIVISOR, &v[4]);
      void* offset = nullptr;
      glGetVertexAttribPointerv(GLuint(i), GL_VERTEX_ATTRIB_ARRAY_POINTER, &offset);
      const AttribExpect& e = want[i];
      EXPECT_EQ(v[0], e.size) << i;
      EXPECT_EQ(v[1], e.type) << i;
      EXPECT_EQ(v[2], e.normalized) << i;
      EXPECT_EQ(v[3], e.stride) << i;
      EXPECT_EQ(v[4], e.divisor) << i;
      EXPECT_EQ(uintptr_t(offset), e.offset) << i;
    }
  };
  const std::vector<AttribExpect> perVertex = {
      {3, GL_FLOAT, 0, stride, 0, 0},
      {3, GL_FLOAT, 0, stride, 0, 12},
      {2, GL_FLOAT, 0, stride, 0, 24},
      {4, GL_UNSIGNED_BYTE, 1, stride, 0, 32},
  };
  // With an instance count of 1 no instance columns may appear, even though an offset and 16
  // floats are given.
  GraphicsId single = VLayoutCreate(vbuf, stride, 4, attribs, 1, 1000, 16);
  check(single, perVertex);

  std::vector<AttribExpect> instanced = perVertex;
  // 16 floats per instance become four vec4 columns with a stride of 16 * 4 = 64 bytes, at offsets
  // 1000, 1016, 1032 and 1048. Divisor 1 moves them on once per instance instead of once per
  // vertex.
  for (uintptr_t k = 0; k < 4; k++) instanced.push_back({4, GL_FLOAT, 0, 64, 1, 1000 + 16 * k});
  GraphicsId matrices = VLayoutCreate(vbuf, stride, 4, attribs, 2, 1000, 16);
  check(matrices, instanced);
  EXPECT_EQ(Integer(GL_VERTEX_ARRAY_BINDING), GLint(matrices));

  LogCapture log;
  // 18 % 4 is 2, which does not divide into whole vec4 columns, so no layout is made and 0 comes
  // back.
  EXPECT_EQ(VLayoutCreate(vbuf, stride, 4, attribs, 2, 1000, 18), 0u);
  EXPECT_EQ(log.asserts, std::vector<std::string>{"numFloatsPerInst % 4 == 0"});

  VLayoutDelete(single);
  VLayoutDelete(matrices);
  VBufferDelete(vbuf);
}

TEST_F(Graphics, TextureUploadSwapsBgraInPlaceAndSetsFilters) {
  unsigned char pixel[4] = {10, 20, 30, 40};
  GraphicsId texture = TextureCreate(1, 1, sizeof pixel, TEXFMT_BGRA8, false, 2, pixel);
  const unsigned char rgba[4] = {30, 20, 10, 40};
  EXPECT_EQ(memcmp(pixel, rgba, 4), 0) << "the caller's buffer is swapped";
  unsigned char stored[4] = {};
  // glGetTexImage reads the texture bound at the moment, so this relies on TextureCreate leaving
  // its new texture bound.
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, stored);
  EXPECT_EQ(memcmp(stored, rgba, 4), 0);
  TextureDelete(texture);

  // Filter numbers 1 and 2 both give linear filtering, while 0 and the out-of-range 7 give
  // nearest. The minifying filter must not be a mipmap one, because a texture without all its
  // levels would then be incomplete.
  struct {
    int filter;
    GLint want;
  } filters[] = {{0, GL_NEAREST}, {1, GL_LINEAR}, {2, GL_LINEAR}, {7, GL_NEAREST}};
  for (auto f : filters) {
    GraphicsId t = TextureCreateEmpty(f.filter);
    GLint minF = 0, magF = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minF);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &magF);
    EXPECT_EQ(minF, f.want) << "filter " << f.filter;
    EXPECT_EQ(magF, f.want) << "filter " << f.filter;
    TextureDelete(t);
  }
}

TEST_F(Graphics, TextureUploadRefusesPixelsShorterThanTheImage) {
  LogCapture log;
  // Rows of 3 RGB bytes are padded to 4, so 1x2 needs 4 + 3 bytes.
  unsigned char pixels[7] = {1, 2, 3, 0, 4, 5, 6};
  // The size given is one byte short. A texture id still comes back and stays bound, but it holds
  // no image, so level 0 has width 0.
  GraphicsId texture = TextureCreate(1, 2, 6, TEXFMT_RGB8, false, 0, pixels);
  GLint width = -1;
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
  EXPECT_EQ(width, 0) << "nothing uploaded";
  EXPECT_TRUE(log.Saw("needs 7 bytes, 6 given"));

  TextureUpload(texture, TEXFMT_RGB8, false, 0, 1, 2, sizeof pixels, pixels);
  // Rows are padded to 4 bytes on reading too, so two rows take 8 bytes and the second starts at
  // index 4. Finding 4 and 6 at indices 4 and 6 shows that the padding in the source was skipped
  // and not taken for pixels.
  unsigned char stored[8] = {};
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, stored);
  EXPECT_EQ(stored[4], 4);
  EXPECT_EQ(stored[6], 6);
  TextureDelete(texture);
}

// Models draw their instances from the tail of their own vertex buffer, written each frame
// through a mapped range.
TEST_F(Graphics, InstancesDrawFromTheMappedTailOfTheVertexBuffer) {
  static const char vs[] =
      "#version 330 core\n"
      "layout(location = 0) in vec2 pos;\n"
      "layout(location = 1) in vec4 offset;\n"
      "void main() { gl_Position = vec4(pos + offset.xy, 0.5, 1.0); }\n";
  GraphicsId program = GLColourProgramCreate(vs);
  ASSERT_NE(program, 0u);
  const float white[4] = {1, 1, 1, 1};
  GraphicsId colour = CBufferCreate(sizeof white, white, false);
  const float triangle[] = {-0.1f, -0.1f, 0.1f, -0.1f, 0.0f, 0.1f};
  // The triangle takes 6 * 4 = 24 bytes, so the instances start at byte 24, and two of them at 16
  // bytes each bring the buffer to 56.
  const size_t instanceOffset = sizeof triangle;
  GraphicsId vbuf = VBufferCreate(instanceOffset + 2 * 16, nullptr, true);
  void* vertices = VBufferMap(vbuf, 0, sizeof triangle);
  ASSERT_NE(vertices, nullptr);
  memcpy(vertices, triangle, sizeof triangle);
  VBufferUnmap(vbuf);
  const VLayoutAttrib pos = VLAYOUT_FLOAT2;
  // Two instances of 4 floats give a single vec4 column, which follows pos and so lands at
  // location 1, where the shader reads its offset.
  GraphicsId layout = VLayoutCreate(vbuf, 8, 1, &pos, 2, int(instanceOffset), 4);
  VLayoutLabel(layout, "markers");
  char label[32] = {};
  glGetObjectLabel(GL_VERTEX_ARRAY, GLuint(layout), sizeof label, nullptr, label);
  EXPECT_STREQ(label, "markers");

  // Rewrites only the tail and unmaps it before drawing, because GL refuses to draw from a buffer
  // that is mapped in the ordinary way. The ASSERT inside leaves only this lambda, not the whole
  // test.
  auto frame = [&](const float (&offsets)[8]) {
    void* instances = VBufferMap(vbuf, instanceOffset, sizeof offsets);
    ASSERT_NE(instances, nullptr);
    memcpy(instances, offsets, sizeof offsets);
    VBufferUnmap(vbuf);
    GraphicsClear(0, 0, 0, 1, 1.0f, 0, false);
    ProgramUse(program);
    CBufferBind(colour, 0);
    VLayoutBind(layout);
    glDrawArraysInstanced(GL_TRIANGLES, 0, 3, 2);
  };
  // Pixel rows 523 and 793 hold the triangles' centroids at y = -0.03 and 0.47.
  frame({-0.5f, 0, 0, 0, 0.5f, 0, 0, 0});
  EXPECT_EQ(GLPixelRead(480, 523).r, 255);
  EXPECT_EQ(GLPixelRead(1440, 523).r, 255);
  EXPECT_EQ(GLPixelRead(960, 523).r, 0);
  // The first instance moves from (-0.5, 0) to (0, 0.5) and the second stays put. Column 480 must
  // therefore go black, while column 960, the middle of the screen, lights up in the upper row.
  frame({0, 0.5f, 0, 0, 0.5f, 0, 0, 0});
  EXPECT_EQ(GLPixelRead(480, 523).r, 0) << "last frame's instance is gone";
  EXPECT_EQ(GLPixelRead(960, 793).r, 255);
  EXPECT_EQ(GLPixelRead(1440, 523).r, 255);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));

  VLayoutDelete(layout);
  VBufferDelete(vbuf);
  CBufferDelete(colour);
  ProgramDelete(program);
}

// One 4x4 block of each compressed format, all texels pure red.
TEST_F(Graphics, CompressedTexturesUploadWithTheAskedEncoding) {
  // Colour endpoints red (565: 0xF800) and black, every index 0.
  unsigned char dxt1[8] = {0x00, 0xF8, 0x00, 0x00, 0, 0, 0, 0};
  // Alpha endpoints 255 and 255 with every index 0, then the colour block as above.
  unsigned char dxt5[16] = {255, 255, 0, 0, 0, 0, 0, 0, 0x00, 0xF8, 0x00, 0x00, 0, 0, 0, 0};
  struct {
    TextureFormat format;
    bool sRGB;
    GLint internal;
  } cases[] = {
      {TEXFMT_DXT1, false, GL_COMPRESSED_RGBA_S3TC_DXT1_EXT},
      {TEXFMT_DXT1, true, GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT1_EXT},
      {TEXFMT_DXT5, false, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT},
      {TEXFMT_DXT5, true, GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT5_EXT},
  };
  // The same blocks serve the linear and the sRGB formats. The texel checks hold for both because
  // 0 and 255 are the same in either encoding; index 63 is the alpha of the sixteenth and last
  // texel.
  for (const auto& c : cases) {
    unsigned char* block = c.format == TEXFMT_DXT1 ? dxt1 : dxt5;
    size_t size = c.format == TEXFMT_DXT1 ? sizeof dxt1 : sizeof dxt5;
    GraphicsId t = TextureCreate(4, 4, size, c.format, c.sRGB, 0, block);
    GLint internal = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &internal);
    EXPECT_EQ(internal, c.internal) << c.format << " sRGB " << c.sRGB;
    unsigned char texels[16 * 4] = {};
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
    EXPECT_EQ(texels[0], 255);
    EXPECT_EQ(texels[1], 0);
    EXPECT_EQ(texels[63], 255);
    TextureDelete(t);
  }

  LogCapture log;
  // A format value outside the known ones must give one message for sRGB and another without it.
  // Comparing the whole list of lines also shows that nothing else is logged.
  GraphicsId t = TextureCreate(4, 4, sizeof dxt1, TextureFormat(-3), true, 0, dxt1);
  GraphicsId u = TextureCreate(4, 4, sizeof dxt1, TextureFormat(-3), false, 0, dxt1);
  EXPECT_EQ(log.lines, (std::vector<std::string>{"sRGB compressed texture is unsupported.",
                                                 "compressed texture is unsupported."}));
  TextureDelete(t);
  TextureDelete(u);
}

TEST(GraphicsInit, LogsDriverAndFramebufferEncodingOrFailsWithoutContext) {
  LogCapture log;
  // Needs a thread with no current context, so any earlier test in the process must have destroyed
  // its own.
  EXPECT_FALSE(GraphicsInit()) << "no context is current";
  EXPECT_TRUE(log.Saw("glewInit failed: "));

  log.Clear();
  GLContext gl;
  // The test does not call GraphicsInit a second time, so the driver lines looked for below have
  // to be logged while the context is being created.
  ASSERT_TRUE(GLContextCreate(&gl));
  for (const char* line :
       {"GL_VENDOR   ", "GL_RENDERER ", "GL_VERSION  ", "GL_SHADING_LANGUAGE_VERSION "})
    EXPECT_TRUE(log.Saw(line)) << line;
  EXPECT_TRUE(log.Saw("Framebuffer attachment color encoding is"));
  GLContextDestroy(&gl);
}

// Calls the callback directly, as a plain function, so no context is needed and each field can be
// chosen freely.
TEST(GraphicsDebugCallback, LogsMessagesNamedByTablesButDropsUsageHints) {
  LogCapture log;
  const char hint[] = "Buffer object 3 usage hint is GL_STATIC_DRAW, but used otherwise";
  GraphicsDebugCallback(GL_DEBUG_SOURCE_API, GL_DEBUG_TYPE_PERFORMANCE, 1,
                        GL_DEBUG_SEVERITY_NOTIFICATION, GLsizei(strlen(hint)), hint, nullptr);
  EXPECT_TRUE(log.lines.empty());

  // Source, type and severity match the dropped message; only the wording after "usage hint"
  // differs. The filter must therefore go by the text, and not drop every performance
  // notification.
  const char near[] = "Buffer object 3 usage hint: GL_STATIC_DRAW";
  GraphicsDebugCallback(GL_DEBUG_SOURCE_API, GL_DEBUG_TYPE_PERFORMANCE, 1,
                        GL_DEBUG_SEVERITY_NOTIFICATION, GLsizei(strlen(near)), near, nullptr);
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_EQ(log.lines[0], std::string("[API][Performance]{Notification}: ") + near);

  log.Clear();
  const char text[] = "invalid enum and more";
  // The length 12 covers just "invalid enum", so the rest of the text must not appear: the message
  // ends at its length and not at the NUL.
  GraphicsDebugCallback(GL_DEBUG_SOURCE_SHADER_COMPILER, GL_DEBUG_TYPE_ERROR, 2,
                        GL_DEBUG_SEVERITY_HIGH, 12, text, nullptr);
  // Values found in none of the tables must come out as Unknown in all three places, and the
  // message must still be logged.
  GraphicsDebugCallback(0x1234, 0x1234, 3, 0x1234, 12, text, nullptr);
  ASSERT_EQ(log.lines.size(), 2u);
  EXPECT_EQ(log.lines[0], "[Shader Compiler][Error]{High}: invalid enum");
  EXPECT_EQ(log.lines[1], "[Unknown][Unknown]{Unknown}: invalid enum");
}

}  // namespace
