#include "engine/modeldb.h"

#include "engine/ddsfile.h"
#include "engine/files.h"
#include "engine/geo.h"
#include "engine/geofar.h"
#include "tests/engine/geo_shapes.h"
#include "tests/engine/gl_context.h"
#include "tests/engine/log_capture.h"
#include "tools/ddswrite.h"
#include "tools/genfile.h"
#include "tools/md2write.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A GL context and two scratch folders standing in for the program folder (with its
// data/props) and the user data folder.
class ModelDBTest : public ::testing::Test {
 protected:
  GLContext gl;
  TempDir dir{"qm-modeldb"};
  fs::path root = dir.path(), program, user;

  void SetUp() override {
    ASSERT_TRUE(GLContextCreate(&gl, 64, 64));
    ASSERT_TRUE(dir);
    program = root / "program";
    user = root / "user";
    fs::create_directories(program / "data/props");
    fs::create_directories(user);
    FileSetFolders(user.c_str(), program.c_str());
  }
  void TearDown() override { GLContextDestroy(&gl); }

  // A geometry file of t triangles and l lines whose vertex i sits at (i, 2i, 3i) with the
  // colour (255, 128, 10, 77).
  static std::vector<GeoVertex> Vertices(int t, int l) {
    std::vector<GeoVertex> v(size_t(3 * t + 2 * l));
    for (size_t i = 0; i < v.size(); i++) v[i] = {float(i), 2.0f * i, 3.0f * i, 255, 128, 10, 77};
    return v;
  }
  void WriteGeo(const fs::path& path, int t, int l) {
    std::vector<GeoVertex> v = Vertices(t, l);
    ASSERT_TRUE(GeoWrite(path.c_str(), v.data(), t, l));
  }
  void WriteBytes(const fs::path& path, const std::vector<uint8_t>& bytes) {
    ASSERT_TRUE(GenWriteFile(path.string(), bytes));
  }
  std::vector<uint8_t> GeoBytes(int32_t t, int32_t l, size_t vertexRecords) {
    std::vector<uint8_t> b = {'g', 'e', 'o', ' '};
    GenPutU32(&b, uint32_t(t));
    GenPutU32(&b, uint32_t(l));
    std::vector<GeoVertex> v = Vertices(int(vertexRecords), 0);
    GenPutBytes(&b, v.data(), vertexRecords * sizeof(GeoVertex));
    return b;
  }
};

std::vector<uint8_t> BufferRead(GLenum target, size_t size) {
  std::vector<uint8_t> out(size);
  glGetBufferSubData(target, 0, GLsizeiptr(size), out.data());
  return out;
}

GLint BufferSize(GLenum target) {
  GLint size = -1;
  glGetBufferParameteriv(target, GL_BUFFER_SIZE, &size);
  return size;
}

TEST_F(ModelDBTest, GeoLoadsIntoItsBufferWithInstanceRoom) {
  WriteGeo(program / "data/props/pine.geo", 1, 1);
  ModelDB db;
  int slot = db.Load("data/props/pine.geo", false, 2, 16);
  ASSERT_EQ(slot, 0);
  const ModelEntry& e = db.m_models[0];
  EXPECT_STREQ(e.name.text, "data/props/pine.geo");
  EXPECT_EQ(e.triangleCount, 1);
  EXPECT_EQ(e.lineCount, 1);
  EXPECT_EQ(e.vertCount, 5);
  EXPECT_EQ(e.vertexDataSize, 80u);
  EXPECT_EQ(e.indexBuffer, 0u);
  EXPECT_EQ(e.texture, 0u);
  std::vector<GeoVertex> want = Vertices(1, 1);
  EXPECT_EQ(memcmp(e.vertexData, want.data(), 80), 0);
  VBufferBind(e.vertexBuffer);
  EXPECT_EQ(BufferSize(GL_ARRAY_BUFFER), 80 + 2 * 16 * 4);
  std::vector<uint8_t> gpu = BufferRead(GL_ARRAY_BUFFER, 80);
  EXPECT_EQ(memcmp(gpu.data(), want.data(), 80), 0);
  // Colour is attribute 1 (four normalised bytes); the instance matrix follows it.
  VLayoutBind(e.layout);
  GLint normalised = 0, divisor = 0;
  glGetVertexAttribiv(1, GL_VERTEX_ATTRIB_ARRAY_NORMALIZED, &normalised);
  glGetVertexAttribiv(2, GL_VERTEX_ATTRIB_ARRAY_DIVISOR, &divisor);
  EXPECT_EQ(normalised, GL_TRUE);
  EXPECT_EQ(divisor, 1);
  VLayoutBind(0);
}

TEST_F(ModelDBTest, DroppingTheCopyInMemoryKeepsTheBufferAndTheCounts) {
  WriteGeo(program / "data/props/pine.geo", 1, 1);
  const std::vector<GeoVertex> want = Vertices(1, 1);
  for (const bool dataOnly : {false, true}) {
    SCOPED_TRACE(dataOnly ? "data only" : "with GL");
    ModelDB db;
    db.SetDataOnly(dataOnly);
    ASSERT_EQ(db.Load("data/props/pine.geo", false, 2, 16), 0);
    db.DropVertexData(0);
    db.DropVertexData(1);  // no such slot
    const ModelEntry& e = db.m_models[0];
    EXPECT_EQ(e.vertCount, 5);
    EXPECT_EQ(e.vertexDataSize, 80u);
    if (dataOnly) {
      // The copy is all there is: it stays.
      ASSERT_NE(e.vertexData, nullptr);
      EXPECT_EQ(memcmp(e.vertexData, want.data(), 80), 0);
      continue;
    }
    EXPECT_EQ(e.vertexData, nullptr);
    VBufferBind(e.vertexBuffer);
    std::vector<uint8_t> gpu = BufferRead(GL_ARRAY_BUFFER, 80);
    EXPECT_EQ(memcmp(gpu.data(), want.data(), 80), 0);
  }
}

TEST_F(ModelDBTest, SRGBFlagLinearisesColoursButNotAlpha) {
  WriteGeo(program / "data/props/rock.geo", 1, 0);
  ModelDB db;
  db.SetSRGB(1);
  ASSERT_EQ(db.Load("data/props/rock.geo", false, 0, 16), 0);
  const ModelEntry& e = db.m_models[0];
  const uint8_t want[4] = {255, 55, 0, 77};
  for (int v = 0; v < 3; v++) EXPECT_EQ(memcmp(e.vertexData + 16 * v + 12, want, 4), 0) << v;
  VBufferBind(e.vertexBuffer);
  std::vector<uint8_t> gpu = BufferRead(GL_ARRAY_BUFFER, 48);
  EXPECT_EQ(memcmp(gpu.data() + 12, want, 4), 0);
  EXPECT_EQ(ModelSRGBToLinear(0), 0);
  EXPECT_EQ(ModelSRGBToLinear(255), 255);
}

TEST_F(ModelDBTest, RefusesBrokenGeometryFilesBeforeAllocating) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    const char* message;
  };
  std::vector<uint8_t> badMagic = GeoBytes(1, 0, 3);
  badMagic[0] = 'G';
  const Case cases[] = {
      {"bad magic", badMagic, "Not a valid geometry file: 'data/props/bad.geo'"},
      {"three bytes", {'g', 'e', 'o'}, "Not a valid geometry file: 'data/props/bad.geo'"},
      {"no counts", {'g', 'e', 'o', ' ', 1, 0}, nullptr},
      {"negative triangles", GeoBytes(-1, 2, 4), nullptr},
      {"negative lines", GeoBytes(1, -2, 3), nullptr},
      {"one record short", GeoBytes(2, 1, 7), nullptr},
      {"counts past 32 bits", GeoBytes(0x7fffffff, 0x7fffffff, 3), nullptr},
      {"3T + 2L wrapping in 32 bits", GeoBytes(0x55555556, 0x7ffffffe, 3), nullptr},
  };
  for (const Case& c : cases) {
    WriteBytes(program / "data/props/bad.geo", c.bytes);
    LogCapture log;
    ModelDB db;
    EXPECT_EQ(db.Load("data/props/bad.geo", false, 4, 16), -1) << c.what;
    EXPECT_EQ(db.m_modelCount, 0) << c.what;
    EXPECT_EQ(db.m_models[0].vertexData, nullptr) << c.what;
    EXPECT_TRUE(log.Saw("Failed to load data/props/bad.geo")) << c.what;
    if (c.message) {
      EXPECT_TRUE(log.Saw(c.message)) << c.what;
    }
  }
  LogCapture log;
  ModelDB db;
  EXPECT_EQ(db.Load("data/props/none.geo", false, 0, 16), -1);
  EXPECT_TRUE(log.Saw("Cannot load geometry from file 'data/props/none.geo'"));
}

// The mean length of the lines, not of the triangles' sides nor the longest line: the drawing
// judges from it how long a far model's outlines come out on the screen.
TEST_F(ModelDBTest, GeoKeepsTheMeanLengthOfItsLines) {
  std::vector<GeoVertex> v(3 + 4, GeoVertex{0, 0, 0, 255, 255, 255, 255});
  v[1].x = 10.0f;  // a triangle with sides of 10 and more
  v[2].y = 10.0f;
  v[4].x = 1.0f;  // a line of 1 from the origin
  v[5].x = 1.0f;  // a line of 3 upwards
  v[6].x = 1.0f;
  v[6].z = 3.0f;
  ASSERT_TRUE(GeoWrite((program / "two.geo").c_str(), v.data(), 1, 2));
  WriteGeo(program / "tri.geo", 1, 0);
  ModelDB db;
  ASSERT_EQ(db.Load("two.geo", false, 0, 16), 0);
  ASSERT_EQ(db.Load("tri.geo", false, 0, 16), 1);
  EXPECT_FLOAT_EQ(db.m_models[0].lineLength, 2.0f);
  EXPECT_EQ(db.m_models[1].lineLength, 0.0f);
}

// Lines whose every vertex is opaque may be drawn without blending; one translucent end, or
// a transparent one, keeps it. Faces do not count.
TEST_F(ModelDBTest, GeoKnowsWhetherAllItsLinesAreOpaque) {
  const struct {
    const char* file;
    int vertex;     // the vertex given the alpha below, -1 none
    uint8_t alpha;
    bool opaque;
  } cases[] = {
      {"opaque.geo", -1, 0, true},
      {"translucentface.geo", 1, 128, true},
      {"translucentend.geo", 6, 254, false},
      {"transparentend.geo", 3, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    std::vector<GeoVertex> v(3 + 4, GeoVertex{0, 0, 0, 255, 255, 255, 255});
    if (c.vertex >= 0) v[size_t(c.vertex)].a = c.alpha;
    ASSERT_TRUE(GeoWrite((program / c.file).c_str(), v.data(), 1, 2));
    ModelDB db;
    ASSERT_EQ(db.Load(c.file, false, 0, 16), 0);
    EXPECT_EQ(db.m_models[0].linesOpaque, c.opaque);
  }
  WriteGeo(program / "tri.geo", 1, 0);  // no lines: none to blend
  ModelDB db;
  ASSERT_EQ(db.Load("tri.geo", false, 0, 16), 0);
  EXPECT_TRUE(db.m_models[0].linesOpaque);
}

// An instanced model's corners name the first vertex equal to each (all bytes, colour too),
// so the vertex stage shades a shared corner once; a model drawn alone gets no such buffer.
TEST_F(ModelDBTest, InstancedGeoIndexesEachCornerToTheFirstEqualVertex) {
  const GeoVertex a = {0, 0, 0, 9, 9, 9, 255}, b = {1, 0, 0, 9, 9, 9, 255};
  const GeoVertex c = {0, 1, 0, 9, 9, 9, 255}, d = {1, 1, 0, 9, 9, 9, 255};
  GeoVertex bRed = b;
  bRed.r = 200;
  const std::vector<GeoVertex> v = {a, b, c, b, d, c, a, b, bRed, d};  // 2 triangles, 2 lines
  ASSERT_TRUE(GeoWrite((program / "quad.geo").c_str(), v.data(), 2, 2));
  ModelDB db;
  ASSERT_EQ(db.Load("quad.geo", false, 4, 16), 0);
  const ModelEntry& e = db.m_models[0];
  ASSERT_NE(e.cornerBuffer, 0u);
  VLayoutBind(e.layout);
  EXPECT_EQ(BufferSize(GL_ELEMENT_ARRAY_BUFFER), GLint(v.size() * sizeof(uint32_t)));
  std::vector<uint8_t> bytes = BufferRead(GL_ELEMENT_ARRAY_BUFFER, v.size() * sizeof(uint32_t));
  VLayoutBind(0);
  std::vector<uint32_t> got(v.size());
  memcpy(got.data(), bytes.data(), bytes.size());
  EXPECT_EQ(got, (std::vector<uint32_t>{0, 1, 2, 1, 4, 2, 0, 1, 8, 4}));

  WriteGeo(program / "alone.geo", 2, 2);
  ASSERT_EQ(db.Load("alone.geo", false, 1, 16), 1);
  EXPECT_EQ(db.m_models[1].cornerBuffer, 0u);
}

// An instanced model drawn by a 4x4 transform carries, per vertex, the faces beside its lines
// as two attributes after the transform's, and a line vertex is shared only with one beside
// the same faces; a model whose records reach those attributes (a bent track's) gets none and
// shares its corners by their bytes alone.
TEST_F(ModelDBTest, InstancedGeoCarriesTheFacesBesideItsLines) {
  std::vector<GeoVertex> v = GeoShapeCube(1);
  const int32_t t = int32_t(v.size() / 3);
  v.insert(v.end(), {{0, 0, 1, 1, 2, 3, 255}, {1, 0, 1, 1, 2, 3, 255},    // top and front
                     {1, 0, 1, 1, 2, 3, 255}, {1, 1, 1, 1, 2, 3, 255}});  // top and right
  ASSERT_TRUE(GeoWrite((program / "cube.geo").c_str(), v.data(), t, 2));
  std::vector<uint64_t> want;
  GeoLineFacesBuild(v.data(), t, 2, &want);
  ASSERT_NE(want[size_t(3 * t)], want[size_t(3 * t + 2)]);

  const struct {
    int floatsPerInstance;
    bool faces;
  } cases[] = {{16, true}, {28, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.floatsPerInstance);
    ModelDB db;
    ASSERT_EQ(db.Load("cube.geo", false, 4, c.floatsPerInstance), 0);
    const ModelEntry& e = db.m_models[0];
    const size_t vertices = size_t(e.vertCount) + 3 * size_t(e.farTriangleCount);
    VLayoutBind(e.layout);
    std::vector<uint8_t> raw = BufferRead(GL_ELEMENT_ARRAY_BUFFER, vertices * sizeof(uint32_t));
    GLint type = 0;  // a track's instance record reaches the attribute as floats
    glGetVertexAttribiv(c_modelLineFacesAttrib + 1, GL_VERTEX_ATTRIB_ARRAY_TYPE, &type);
    VLayoutBind(0);
    std::vector<uint32_t> corners(vertices);
    memcpy(corners.data(), raw.data(), raw.size());
    // The second line starts where the first ends, in the same colour.
    EXPECT_EQ(corners[size_t(3 * t + 2)], c.faces ? uint32_t(3 * t + 2) : uint32_t(3 * t + 1));
    EXPECT_EQ(type == GL_BYTE, c.faces);
    if (!c.faces) {
      EXPECT_EQ(e.lineFacesBuffer, 0u);
      continue;
    }
    ASSERT_NE(e.lineFacesBuffer, 0u);
    VBufferBind(e.lineFacesBuffer);
    EXPECT_EQ(BufferSize(GL_ARRAY_BUFFER), GLint(vertices * sizeof(uint64_t)));
    std::vector<uint8_t> bytes = BufferRead(GL_ARRAY_BUFFER, vertices * sizeof(uint64_t));
    std::vector<uint64_t> got(vertices);
    memcpy(got.data(), bytes.data(), bytes.size());
    want.resize(vertices, 0);  // the far mesh has no lines
    EXPECT_EQ(got, want);
  }
}

// An instanced model's buffer holds its far mesh between its lines and the instance room,
// where the corner indices reach it; a model drawn alone, or one with no more triangles than a
// far mesh keeps, has none and keeps the layout it had.
TEST_F(ModelDBTest, InstancedGeoCarriesItsFarMeshBeforeTheInstanceRoom) {
  std::vector<GeoVertex> sheet = GeoShapeSheet(6);  // 72 triangles
  sheet.push_back({0, 0, 0, 1, 2, 3, 255});
  sheet.push_back({1, 0, 0, 1, 2, 3, 255});  // and a line
  ASSERT_TRUE(GeoWrite((program / "sheet.geo").c_str(), sheet.data(), 72, 1));
  std::vector<GeoVertex> small = GeoShapeSheet(2);  // 8 triangles: as few as a far mesh has
  ASSERT_TRUE(GeoWrite((program / "small.geo").c_str(), small.data(), 8, 0));
  std::vector<GeoVertex> want;
  const int32_t wantFar =
      GeoFarMeshBuild(sheet.data(), 72, std::max(c_geoFarMinTriangles, 72 / c_geoFarShare), &want);
  ASSERT_GT(wantFar, 0);

  const struct {
    const char* file;
    int instances;
    int32_t far;
  } cases[] = {{"sheet.geo", 3, wantFar}, {"sheet.geo", 1, 0}, {"small.geo", 3, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.file) + (c.instances > 1 ? " instanced" : " alone"));
    ModelDB db;
    ASSERT_EQ(db.Load(c.file, false, c.instances, 16), 0);
    const ModelEntry& e = db.m_models[0];
    const size_t vertices = size_t(e.vertCount), farVertices = 3 * size_t(c.far);
    EXPECT_EQ(e.farTriangleCount, c.far);
    EXPECT_EQ(e.vertexDataSize, (vertices + farVertices) * sizeof(GeoVertex));
    VBufferBind(e.vertexBuffer);
    EXPECT_EQ(BufferSize(GL_ARRAY_BUFFER), GLint(e.vertexDataSize + c.instances * 64u));
    std::vector<uint8_t> gpu = BufferRead(GL_ARRAY_BUFFER, size_t(e.vertexDataSize));
    const std::vector<GeoVertex>& model = c.file[1] == 'h' ? sheet : small;
    EXPECT_EQ(memcmp(gpu.data(), model.data(), vertices * sizeof(GeoVertex)), 0);
    if (c.far == 0) continue;
    EXPECT_EQ(e.farFirst, e.vertCount);
    EXPECT_EQ(memcmp(gpu.data() + vertices * sizeof(GeoVertex), want.data(),
                     farVertices * sizeof(GeoVertex)), 0);
    // Each far corner's index names a vertex equal to it.
    VLayoutBind(e.layout);
    const size_t indices = vertices + farVertices;
    EXPECT_EQ(BufferSize(GL_ELEMENT_ARRAY_BUFFER), GLint(indices * sizeof(uint32_t)));
    std::vector<uint8_t> bytes = BufferRead(GL_ELEMENT_ARRAY_BUFFER, indices * sizeof(uint32_t));
    VLayoutBind(0);
    for (size_t i = vertices; i < indices; i++) {
      uint32_t first;
      memcpy(&first, bytes.data() + i * sizeof first, sizeof first);
      ASSERT_LT(first, indices);
      EXPECT_EQ(memcmp(gpu.data() + first * sizeof(GeoVertex), gpu.data() + i * sizeof(GeoVertex),
                       sizeof(GeoVertex)), 0) << "corner " << i;
    }
  }
}

// Extra corners go after the model's own, name the first vertex equal to the one asked for,
// and replace those put there before; a vertex outside the model, a model drawn alone or one
// whose copy in memory is gone gets none and keeps its buffer.
TEST_F(ModelDBTest, ExtraCornersFollowTheModelsOwnAndReplaceEarlierOnes) {
  const GeoVertex a = {0, 0, 0, 9, 9, 9, 255}, b = {1, 0, 0, 9, 9, 9, 255};
  const GeoVertex c = {0, 1, 0, 9, 9, 9, 255}, d = {1, 1, 0, 9, 9, 9, 255};
  const std::vector<GeoVertex> v = {a, b, c, b, d, c, a, b, c, d};  // 2 triangles, 2 lines
  ASSERT_TRUE(GeoWrite((program / "quad.geo").c_str(), v.data(), 2, 2));
  ModelDB db;
  ASSERT_EQ(db.Load("quad.geo", false, 4, 16), 0);
  auto corners = [&db] {
    VLayoutBind(db.m_models[0].layout);
    const GLint bytes = BufferSize(GL_ELEMENT_ARRAY_BUFFER);
    std::vector<uint8_t> raw = BufferRead(GL_ELEMENT_ARRAY_BUFFER, size_t(bytes));
    VLayoutBind(0);
    std::vector<uint32_t> got(raw.size() / sizeof(uint32_t));
    memcpy(got.data(), raw.data(), got.size() * sizeof(uint32_t));
    return got;
  };
  const std::vector<uint32_t> own = {0, 1, 2, 1, 4, 2, 0, 1, 2, 4};
  const uint32_t diagonal[2] = {7, 8};  // b of the first line to c of the second
  EXPECT_EQ(db.SetExtraCorners(0, diagonal, 2), 10);
  std::vector<uint32_t> expect = own;
  expect.insert(expect.end(), {1, 2});
  EXPECT_EQ(corners(), expect);
  const uint32_t again[4] = {6, 9, 9, 3};
  EXPECT_EQ(db.SetExtraCorners(0, again, 4), 10);
  expect = own;
  expect.insert(expect.end(), {0, 4, 4, 1});
  EXPECT_EQ(corners(), expect);

  const uint32_t outside[1] = {10};
  EXPECT_EQ(db.SetExtraCorners(0, outside, 1), -1);
  EXPECT_EQ(corners(), expect);
  WriteGeo(program / "alone.geo", 2, 2);
  ASSERT_EQ(db.Load("alone.geo", false, 1, 16), 1);
  EXPECT_EQ(db.SetExtraCorners(1, diagonal, 2), -1);
  db.DropVertexData(0);
  EXPECT_EQ(db.SetExtraCorners(0, diagonal, 2), -1);
  EXPECT_EQ(corners(), expect);

  // A model with a far mesh keeps its far corners; the extra ones come after them.
  std::vector<GeoVertex> sheet = GeoShapeSheet(6);  // 72 triangles
  ASSERT_TRUE(GeoWrite((program / "sheet.geo").c_str(), sheet.data(), 72, 0));
  ASSERT_EQ(db.Load("sheet.geo", false, 3, 16), 2);
  const ModelEntry& e = db.m_models[2];
  ASSERT_GT(e.farTriangleCount, 0);
  const size_t sheetOwn = size_t(e.vertCount) + 3 * size_t(e.farTriangleCount);
  VLayoutBind(e.layout);
  const std::vector<uint8_t> before =
      BufferRead(GL_ELEMENT_ARRAY_BUFFER, sheetOwn * sizeof(uint32_t));
  VLayoutBind(0);
  EXPECT_EQ(db.SetExtraCorners(2, diagonal, 2), int32_t(sheetOwn));
  VLayoutBind(e.layout);
  EXPECT_EQ(BufferSize(GL_ELEMENT_ARRAY_BUFFER), GLint((sheetOwn + 2) * sizeof(uint32_t)));
  EXPECT_EQ(BufferRead(GL_ELEMENT_ARRAY_BUFFER, sheetOwn * sizeof(uint32_t)), before);
  VLayoutBind(0);
}

TEST_F(ModelDBTest, EmptyAndLinesOnlyModelsLoad) {
  WriteGeo(program / "empty.geo", 0, 0);
  WriteGeo(program / "lines.geo", 0, 2);
  LogCapture log;
  ModelDB db;
  EXPECT_EQ(db.Load("empty.geo", false, 0, 16), 0);
  ASSERT_EQ(log.asserts.size(), 1u);
  EXPECT_EQ(log.asserts[0], "vertCount > 0");
  EXPECT_EQ(db.m_models[0].vertCount, 0);
  EXPECT_EQ(db.Load("lines.geo", false, 0, 16), 1);
  EXPECT_EQ(db.m_models[1].vertCount, 4);
  EXPECT_EQ(db.m_models[1].lineCount, 2);
  EXPECT_EQ(db.m_models[1].triangleCount, 0);
  EXPECT_EQ(log.asserts.size(), 1u);
}

TEST_F(ModelDBTest, SlotsAreFoundByNameAndBoundedByKindAndCapacity) {
  WriteGeo(program / "a.geo", 1, 0);
  ModelDB db;
  LogCapture log;
  {
    std::string name = "a.geo";  // the table keeps its own copy of the name
    EXPECT_EQ(db.Load(name.c_str(), false, 0, 16), 0);
    name = "zzzzz";
  }
  GraphicsId vb = db.m_models[0].vertexBuffer;
  EXPECT_EQ(db.Load("a.geo", true, 100, 28), 0);
  EXPECT_EQ(db.m_modelCount, 1);
  EXPECT_EQ(db.m_models[0].vertexBuffer, vb);

  EXPECT_EQ(db.Load(nullptr, false, 0, 16), -1);
  EXPECT_EQ(db.Load("x.md", false, 0, 16), -1);
  EXPECT_TRUE(log.Saw("nameLen (4) invalid for x.md"));
  EXPECT_EQ(db.Load(std::string(300, 'a').c_str(), false, 0, 16), -1);
  EXPECT_TRUE(log.Saw("nameLen (300) invalid"));
  EXPECT_EQ(db.Load("model.GEO", false, 0, 16), -1);
  EXPECT_TRUE(log.Saw("Unkown file extension for model.GEO"));
  EXPECT_EQ(db.m_modelCount, 1);

  for (int i = 1; i < c_modelDBCapacity; i++) {
    std::string name = "m" + std::to_string(i) + ".geo";
    WriteGeo(program / name, 1, 0);
    ASSERT_EQ(db.Load(name.c_str(), false, 0, 16), i);
  }
  WriteGeo(program / "last.geo", 1, 0);
  EXPECT_EQ(db.Load("last.geo", false, 0, 16), -1);
  EXPECT_TRUE(log.Saw("ModelDB is full. Cannot load 'last.geo'"));
  EXPECT_EQ(db.m_modelCount, c_modelDBCapacity);
  EXPECT_EQ(db.Load("m7.geo", false, 0, 16), 7);
  db.FreeAll();
  EXPECT_EQ(db.m_modelCount, 0);
  EXPECT_TRUE(log.Saw("Freeing 102 models from ModelDB."));
}

TEST_F(ModelDBTest, WorldSurfacesComeFromTheUserFolder) {
  WriteGeo(user / "plntx.geo", 2, 0);
  WriteGeo(program / "data/props/plntx.geo", 1, 0);
  ModelDB db;
  ASSERT_EQ(db.Load("plntx.geo", false, 0, 16), 0);
  ASSERT_EQ(db.Load("data/props/plntx.geo", false, 0, 16), 1);
  EXPECT_EQ(db.m_models[0].triangleCount, 2);
  EXPECT_EQ(db.m_models[1].triangleCount, 1);
}

TEST_F(ModelDBTest, ReloadKeepsTheSlotAndAFailedOneLeavesItEmpty) {
  WriteGeo(user / "plntx.geo", 1, 0);
  WriteGeo(user / "moonx.geo", 1, 0);
  WriteGeo(program / "tree.geo", 1, 0);
  ModelDB db;
  LogCapture log;
  ASSERT_EQ(db.Reload("plntx.geo", false, 0), 0);
  EXPECT_FALSE(log.Saw("Refreshing"));
  ASSERT_EQ(db.Load("tree.geo", false, 0, 16), 1);
  WriteGeo(user / "plntx.geo", 3, 1);
  EXPECT_EQ(db.Reload("plntx.geo", false, 0), 0);
  EXPECT_TRUE(log.Saw("Refreshing slot 0 of modeldb."));
  EXPECT_EQ(db.m_models[0].triangleCount, 3);
  EXPECT_EQ(db.m_models[0].vertCount, 11);
  EXPECT_EQ(db.Reload("moonx.geo", false, 0), 2);

  WriteBytes(user / "plntx.geo", {'n', 'o', 'p', 'e'});
  EXPECT_EQ(db.Reload("plntx.geo", false, 0), -1);
  EXPECT_EQ(db.m_modelCount, 3);
  EXPECT_EQ(db.m_models[0].name.length, 0);
  EXPECT_EQ(db.m_models[0].vertexBuffer, 0u);
  WriteGeo(user / "plntx.geo", 1, 0);
  EXPECT_EQ(db.Load("plntx.geo", false, 0, 16), 3);
}

// Two triangles over four vertices, frames stand01..03 and run01..02; frame f is raised by
// f units and its vertex i sits at x = 10 i.
Md2Mesh SquareMesh(const std::string& skin) {
  Md2Mesh m;
  m.skinWidth = 4;
  m.skinHeight = 4;
  m.skins = {skin};
  m.st = {0, 0, 4, 0, 4, 4, 0, 4};
  m.tris = {{{0, 1, 2}, {0, 1, 2}}, {{0, 2, 3}, {0, 2, 3}}};
  const char* names[] = {"stand01", "stand02", "stand03", "run01", "run02"};
  for (int f = 0; f < 5; f++) {
    std::vector<float> pos;
    for (int i = 0; i < 4; i++) pos.insert(pos.end(), {10.0f * i, 5.0f * (i % 2), 50.0f + f + i});
    m.frames.push_back(Md2FrameQuantise(names[f], pos));
  }
  return m;
}

std::vector<uint8_t> Rgba8Dds(int w, int h, int mips, const std::vector<uint8_t>& levels) {
  DdsDesc d;
  d.width = w;
  d.height = h;
  d.mipCount = mips;
  return DdsWrite(d, levels);
}

TEST_F(ModelDBTest, Md2FramesCarryTheirNextFrameAndRestOnTheGround) {
  WriteBytes(program / "data/props/sq.md2", Md2Write(SquareMesh("sq.pcx")));
  WriteBytes(program / "data/props/sq.dds", Rgba8Dds(1, 1, 1, {30, 20, 10, 255}));
  ModelDB db;
  db.SetFolder("data/props");
  ASSERT_EQ(db.Load("data/props/sq.md2", false, 3, 16), 0);
  const ModelEntry& e = db.m_models[0];
  EXPECT_EQ(e.indexCount, 6);
  EXPECT_EQ(e.triangleCount, 2);
  EXPECT_EQ(e.vertCount, 4);
  EXPECT_EQ(e.vertexDataSize, 32u * 4 * 5);
  EXPECT_NE(e.texture, 0u);
  ASSERT_EQ(e.animCount, 2);
  EXPECT_STREQ(e.anims[0].name, "stand");
  EXPECT_EQ(e.anims[0].firstFrame, 0);
  EXPECT_EQ(e.anims[0].frameCount, 3);
  EXPECT_STREQ(e.anims[1].name, "run");
  EXPECT_EQ(e.anims[1].firstFrame, 3);
  EXPECT_EQ(e.anims[1].frameCount, 2);

  const float* v = reinterpret_cast<const float*>(e.vertexData);
  auto vert = [&](int frame, int pair) { return v + (size_t(frame) * 4 + pair) * 8; };
  for (int p = 0; p < 4; p++) {
    for (int k = 0; k < 3; k++) {
      EXPECT_FLOAT_EQ(vert(0, p)[3 + k], vert(1, p)[k]);  // stand01 -> stand02
      EXPECT_FLOAT_EQ(vert(2, p)[3 + k], vert(0, p)[k]);  // stand03 -> stand01
      EXPECT_FLOAT_EQ(vert(4, p)[3 + k], vert(3, p)[k]);  // run02 -> run01
    }
  }
  float lowest = 1e9f;
  for (int p = 0; p < 4; p++) lowest = std::min(lowest, vert(0, p)[2]);
  EXPECT_FLOAT_EQ(lowest, 0.0f);
  // Pair 1 is the first triangle's second corner as read: file corner 2, vertex 2 at st 2,
  // two units above the lowest vertex.
  EXPECT_NEAR(vert(0, 1)[2], 0.02f, 1e-5f);
  EXPECT_FLOAT_EQ(vert(0, 1)[6], 1.0f);
  EXPECT_FLOAT_EQ(vert(0, 1)[7], 1.0f);

  // The index buffer belongs to the layout and holds each corner's pair.
  VLayoutBind(e.layout);
  std::vector<uint8_t> idx = BufferRead(GL_ELEMENT_ARRAY_BUFFER, 12);
  const uint16_t want[6] = {0, 1, 2, 0, 3, 1};
  EXPECT_EQ(memcmp(idx.data(), want, 12), 0);
  VLayoutBind(0);
  VBufferBind(e.vertexBuffer);
  EXPECT_EQ(BufferSize(GL_ARRAY_BUFFER), 640 + 3 * 64);
  std::vector<uint8_t> gpu = BufferRead(GL_ARRAY_BUFFER, 640);
  EXPECT_EQ(memcmp(gpu.data(), e.vertexData, 640), 0);
}

TEST_F(ModelDBTest, SkinsThatCannotBeNamedOrFoundGiveNoTexture) {
  const std::string skins[] = {"abc", std::string(64, 'k'), "gone.pcx"};
  for (const std::string& skin : skins) {
    WriteBytes(program / "data/props/sq.md2", Md2Write(SquareMesh(skin)));
    LogCapture log;
    ModelDB db;
    db.SetFolder("data/props");
    ASSERT_EQ(db.Load("data/props/sq.md2", false, 0, 16), 0) << skin;
    EXPECT_EQ(db.m_models[0].texture, 0u) << skin;
  }
  LogCapture log;
  ModelDB db;
  db.SetFolder("data/props");
  ASSERT_EQ(db.Load("data/props/sq.md2", false, 0, 16), 0);
  EXPECT_TRUE(log.Saw("Cannot open texture file 'data/props/gone.dds'"));
  EXPECT_EQ(db.Load("data/props/none.md2", false, 0, 16), -1);
  EXPECT_TRUE(log.Saw("Cannot load animated geometry from file 'data/props/none.md2'"));
  WriteBytes(program / "data/props/bad.md2", {'I', 'D', 'P', '2'});
  EXPECT_EQ(db.Load("data/props/bad.md2", false, 0, 16), -1);
  EXPECT_EQ(db.m_modelCount, 1);
}

std::vector<uint8_t> TexturePixels(GraphicsId texture, int level, int w, int h) {
  TextureBind(texture, true);
  std::vector<uint8_t> px(size_t(w) * h * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glGetTexImage(GL_TEXTURE_2D, level, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
  return px;
}

GLint LevelWidth(GraphicsId texture, int level) {
  TextureBind(texture, true);
  GLint w = -1;
  glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &w);
  return w;
}

TEST_F(ModelDBTest, TexturesUploadTheirStoredLevelsInTheirOwnColours) {
  ModelDB db;
  // Legacy files store B, G, R, A.
  WriteBytes(program / "bgra.dds", Rgba8Dds(1, 1, 1, {30, 20, 10, 40}));
  GraphicsId t = db.LoadTexture("bgra.dds");
  ASSERT_NE(t, 0u);
  EXPECT_EQ(TexturePixels(t, 0, 1, 1), (std::vector<uint8_t>{10, 20, 30, 40}));
  TextureDelete(t);
  // DXGI format 28 stores R, G, B, A.
  DdsDesc d;
  d.kind = DDSW_DX10;
  d.dxgiFormat = c_dxgiRGBA8;
  d.width = d.height = 1;
  WriteBytes(program / "rgba.dds", DdsWrite(d, {10, 20, 30, 40}));
  t = db.LoadTexture("rgba.dds");
  ASSERT_NE(t, 0u);
  EXPECT_EQ(TexturePixels(t, 0, 1, 1), (std::vector<uint8_t>{10, 20, 30, 40}));
  TextureDelete(t);
  // Two of the three levels of a 4 x 4 chain: only those two are uploaded.
  WriteBytes(program / "part.dds", Rgba8Dds(4, 4, 2, std::vector<uint8_t>(64 + 16, 200)));
  t = db.LoadTexture("part.dds");
  ASSERT_NE(t, 0u);
  EXPECT_EQ(LevelWidth(t, 0), 4);
  EXPECT_EQ(LevelWidth(t, 1), 2);
  EXPECT_EQ(LevelWidth(t, 2), 0);
  EXPECT_EQ(TexturePixels(t, 1, 2, 2), std::vector<uint8_t>(16, 200));
  TextureDelete(t);
  // Not a texture.
  WriteBytes(program / "junk.dds", std::vector<uint8_t>(200, 1));
  EXPECT_EQ(db.LoadTexture("junk.dds"), 0u);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(ModelDBTest, CompressedChainUploadsEveryLevel) {
  if (!GLEW_EXT_texture_compression_s3tc) GTEST_SKIP() << "no S3TC in this driver";
  DdsDesc d;
  d.kind = DDSW_FOURCC;
  d.fourCC = DdsFourCC("DXT1");
  d.width = d.height = 8;
  d.mipCount = 4;
  WriteBytes(program / "dxt.dds", DdsWrite(d, std::vector<uint8_t>(32 + 8 + 8 + 8, 0x55)));
  ModelDB db;
  db.SetSRGB(1);
  GraphicsId t = db.LoadTexture("dxt.dds");
  ASSERT_NE(t, 0u);
  for (int level = 0; level < 4; level++) EXPECT_EQ(LevelWidth(t, level), 8 >> level);
  GLint format = 0;
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
  EXPECT_EQ(format, GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT1_EXT);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
  TextureDelete(t);
}

TEST_F(ModelDBTest, GeneratedCharactersLoadWithTheirSkins) {
  FileSetFolders(user.c_str(), fs::path(QM_TEST_DATA_DIR).parent_path().c_str());
  ModelDB db;
  db.SetFolder("data/props");
  for (const char* name : {"data/props/ork.md2", "data/props/druid.md2", "data/props/dragon.md2"}) {
    int slot = db.Load(name, false, 0, 16);
    ASSERT_GE(slot, 0) << name;
    EXPECT_NE(db.m_models[slot].texture, 0u) << name;
    EXPECT_GE(db.m_models[slot].animCount, 2) << name;
  }
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST(ModelDB, IsSameAnimationComparesNamesWithoutTrailingDigits) {
  const struct {
    const char *a, *b;
    bool same;
  } cases[] = {{"run01", "run12", true}, {"run", "run1", true},   {"run1", "walk1", false},
               {"stand", "stand", true}, {"a1b2", "a1b", true},   {"a1b2", "a2b", false},
               {"", "12", true},         {"run01", "runs01", false}};
  for (const auto& c : cases)
    EXPECT_EQ(ModelDB::IsSameAnimation(c.a, c.b), c.same) << c.a << " / " << c.b;
}

}  // namespace
