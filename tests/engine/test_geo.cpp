/*
 * Checks the model file format from both ends: models written to disk and read back, and byte
 * blocks built in memory and parsed, where bad headers must be refused with a log line. It then
 * checks two steps that work on vertex arrays, finding the two faces beside a line and finding
 * equal vertices. A model's array holds three vertices per triangle first and then two per line,
 * and the expected sizes and indices here rest on that order.
 */
#include "engine/geo.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <filesystem>

#include "tests/engine/geo_shapes.h"
#include "tests/engine/log_capture.h"
#include "tests/support/file_faults.h"
#include "tests/support/file_text.h"
#include "tests/support/temp_dir.h"

namespace {

// Builds a model file in memory whose counts need not agree with the number of 16-byte records
// that follow, so a test can make a header lie about its file. The records are filled with 0xAB
// because only their number matters to the callers.
std::vector<uint8_t> Bytes(const char magic[4], int32_t t, int32_t l, size_t records) {
  std::vector<uint8_t> b(c_geoHeaderBytes + 16 * records, 0xAB);
  memcpy(b.data(), magic, 4);
  memcpy(b.data() + 4, &t, 4);
  memcpy(b.data() + 8, &l, 4);
  return b;
}

TEST(Geo, WritesTheExactLayoutAndReadsItBack) {
  const TempDir dir("qm_geo");
  const std::string path = dir / "test.geo";
  std::vector<GeoVertex> v;
  // Two triangles and one line take 3 x 2 + 2 x 1 = 8 vertices. Each gets values from its own
  // index, so a record that is moved or swapped shows up in the comparisons below.
  for (int i = 0; i < 3 * 2 + 2 * 1; ++i)
    v.push_back(GeoVertex{float(i), -float(i), 0.5f * i, uint8_t(i), 2, 3, 255});
  ASSERT_TRUE(GeoWrite(path.c_str(), v.data(), 2, 1));
  const std::string file = FileText(path);
  ASSERT_EQ(int64_t(file.size()), GeoFileBytes(2, 1));
  EXPECT_EQ(file.size(), 12u + 16u * 8u);
  EXPECT_EQ(file.substr(0, 4), "geo ");
  int32_t t, l;
  memcpy(&t, file.data() + 4, 4);
  memcpy(&l, file.data() + 8, 4);
  EXPECT_EQ(t, 2);
  EXPECT_EQ(l, 1);
  float y7;
  // Vertex 7 starts at byte 12 + 16 x 7 = 124; its y lies 4 bytes in and its colour 12 bytes in.
  // The copy avoids reading a float through a pointer that may not be aligned.
  memcpy(&y7, file.data() + 12 + 16 * 7 + 4, 4);
  EXPECT_EQ(y7, -7.0f);
  EXPECT_EQ(uint8_t(file[12 + 16 * 7 + 12]), 7);  // red of the last line end
  EXPECT_EQ(uint8_t(file[12 + 16 * 7 + 15]), 255);

  GeoHeader h;
  std::vector<GeoVertex> back;
  ASSERT_TRUE(GeoRead(path.c_str(), &h, &back));
  EXPECT_EQ(h.triangles, 2);
  EXPECT_EQ(h.lines, 1);
  ASSERT_EQ(back.size(), v.size());
  EXPECT_EQ(memcmp(back.data(), v.data(), v.size() * sizeof(GeoVertex)), 0);
  std::filesystem::remove(path);
}

TEST(Geo, HeaderCheckRefusesBeforeAnythingIsAllocated) {
  const char geo[4] = {'g', 'e', 'o', ' '}, obj[4] = {'o', 'b', 'j', ' '};
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
    bool ok;
  } cases[] = {
      {"one triangle and one line", Bytes(geo, 1, 1, 5), true},
      {"lines only", Bytes(geo, 0, 3, 6), true},
      {"no vertex at all", Bytes(geo, 0, 0, 0), true},
      {"bytes after the records are not read", Bytes(geo, 1, 0, 4), true},
      {"wrong magic", Bytes(obj, 1, 0, 3), false},
      {"shorter than a header", std::vector<uint8_t>(geo, geo + 4), false},
      {"one record short", Bytes(geo, 1, 1, 4), false},
      {"negative triangles", Bytes(geo, -1, 2, 1), false},
      {"negative lines", Bytes(geo, 1, -2, 3), false},
      // 16 x 3 x (2^31 - 1) wraps 32 bits; the check works in 64.
      {"counts that wrap 32 bits", Bytes(geo, INT32_MAX, INT32_MAX, 4), false},
      {"counts far beyond the file", Bytes(geo, 0x10000000, 0, 3), false},
  };
  // A refusal must log exactly one line and leave no vertices and a triangle count of 0, while a
  // good file logs nothing. Some bad counts are chosen to slip past a plain size check: -1
  // triangles and 2 lines add up to -3 + 4 = 1 record, just what that file holds, so the sign has
  // to be checked on its own. Likewise 0x10000000 triangles need 48 x 2^28 = 3 x 2^32 bytes, which
  // would wrap to 0 in 32 bits.
  for (const auto& c : cases) {
    LogCapture log;
    GeoHeader h;
    std::vector<GeoVertex> v;
    EXPECT_EQ(GeoParse(c.bytes.data(), c.bytes.size(), "test.geo", &h, &v), c.ok) << c.what;
    EXPECT_EQ(log.lines.size(), c.ok ? 0u : 1u) << c.what;
    if (c.ok) {
      EXPECT_EQ(v.size(), 3 * size_t(h.triangles) + 2 * size_t(h.lines)) << c.what;
    } else {
      EXPECT_TRUE(v.empty()) << c.what;
      EXPECT_EQ(h.triangles, 0);
    }
  }
}

// A socket where the model goes (no regular file, as a device would be) and a missing folder,
// both in the test's own folder.
TEST(Geo, WriteFailuresAreReportedNotHidden) {
  const TempDir dir("qm-geo");
  ASSERT_TRUE(SocketFileMake(dir / "socket.geo"));
  GeoVertex v[3] = {};
  const std::string paths[] = {dir / "socket.geo", dir / "missing/x.geo"};
  for (const std::string& path : paths) {
    // A fresh capture for each path, so the message for one cannot satisfy the check for the
    // other.
    LogCapture log;
    EXPECT_FALSE(GeoWrite(path.c_str(), v, 1, 0)) << path;
    EXPECT_TRUE(log.Saw("Cannot write " + path + " for writing.")) << path;
  }
  // The failed write must not have created the folder on its way.
  EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
  LogCapture log;
  GeoHeader h;
  std::vector<GeoVertex> back;
  EXPECT_FALSE(GeoRead((dir / "missing/x.geo").c_str(), &h, &back));
  EXPECT_TRUE(log.Saw("Cannot open " + dir / "missing/x.geo" + " for reading."));
}

// The word of a line beside faces with normals a and b, in 127ths.
uint64_t GeoTestFacesWord(int8_t ax, int8_t ay, int8_t az, int8_t bx, int8_t by, int8_t bz) {
  // Each normal takes three signed bytes and a zero byte, so -127 is stored as 0x81. Copying the
  // bytes keeps them in memory order, whatever the machine's byte order makes of the number.
  const uint8_t bytes[8] = {uint8_t(ax), uint8_t(ay), uint8_t(az), 0,
                            uint8_t(bx), uint8_t(by), uint8_t(bz), 0};
  uint64_t word;
  memcpy(&word, bytes, sizeof word);
  return word;
}

// A line gets the normals of the two faces whose common edge it runs along, either way round;
// every other line gets 0, and so do the triangles' vertices.
TEST(Geo, LineFacesAreTheTwoFacesBesideItsEdge) {
  const std::vector<GeoVertex> cube = GeoShapeCube(1);  // bottom, top, -y, +y, -x, +x
  std::vector<GeoVertex> fin = cube;                     // a third face on the top's front edge
  fin.insert(fin.end(), {{0, 0, 1, 9, 9, 9, 255}, {1, 0, 1, 9, 9, 9, 255}, {0.5f, -1, 2, 9, 9, 9, 255}});
  const std::vector<GeoVertex> sheet = GeoShapeSheet(1);
  const std::vector<GeoVertex> flat = {{0, 0, 0, 9, 9, 9, 255},    {1, 0, 0, 9, 9, 9, 255},
                                       {0, 1, 0, 9, 9, 9, 255},    {1, 0, 0, 9, 9, 9, 255},
                                       {0, 0, 0, 9, 9, 9, 255},    {0.5f, 0, 0, 9, 9, 9, 255}};
  // The wanted normals stand in the order of the faces in the array, top before -y, and do not
  // depend on the line's direction. A side's diagonal lies between the two triangles of one flat
  // side, so it gets the same normal twice. One face, three faces, or a second face whose corners
  // all lie on one straight line give 0.
  const struct {
    const char* what;
    const std::vector<GeoVertex>& triangles;
    float from[3], to[3];
    uint64_t want;
  } cases[] = {
      {"an edge of the cube", cube, {0, 0, 1}, {1, 0, 1}, GeoTestFacesWord(0, 0, 127, 0, -127, 0)},
      {"the same edge the other way", cube, {1, 0, 1}, {0, 0, 1},
       GeoTestFacesWord(0, 0, 127, 0, -127, 0)},
      {"a side's diagonal", cube, {0, 0, 1}, {1, 1, 1}, GeoTestFacesWord(0, 0, 127, 0, 0, 127)},
      {"a diagonal through the cube", cube, {0, 0, 0}, {1, 1, 1}, 0},
      {"a line of no length", cube, {0, 0, 1}, {0, 0, 1}, 0},
      {"an edge three faces share", fin, {0, 0, 1}, {1, 0, 1}, 0},
      {"an open border", sheet, {0, 0, 0}, {1, 0, 0}, 0},
      {"an edge beside a face without area", flat, {0, 0, 0}, {1, 0, 0}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<GeoVertex> v = c.triangles;
    v.push_back({c.from[0], c.from[1], c.from[2], 1, 2, 3, 255});
    v.push_back({c.to[0], c.to[1], c.to[2], 1, 2, 3, 255});
    const int32_t t = int32_t(c.triangles.size() / 3);
    // Starts with a wrong size and a stale value, so the build has to replace the old contents
    // rather than add to them.
    std::vector<uint64_t> faces = {42};
    GeoLineFacesBuild(v.data(), t, 1, &faces);
    ASSERT_EQ(faces.size(), v.size());
    for (int32_t i = 0; i < 3 * t; i++) ASSERT_EQ(faces[size_t(i)], 0u) << "triangle vertex " << i;
    // Both ends of the line carry the same word, at the two places after the triangles' vertices.
    EXPECT_EQ(faces[size_t(3 * t)], c.want);
    EXPECT_EQ(faces[size_t(3 * t + 1)], c.want);
  }
}

// Given tags, vertices of the same bytes are the same only when their tags are too.
TEST(Geo, VerticesShareOnlyWhereBytesAndTagsAgree) {
  // The two vertices differ only in their last byte. Each entry of the result is the index of the
  // earliest equal vertex, and the return value counts the distinct ones. Without tags, vertices 1
  // and 3 both point to 0, giving 2; with tags, vertex 1 has tag 5 against 0, so it stands for
  // itself, vertex 3 points to it, and the count is 3.
  const GeoVertex a = {1, 2, 3, 4, 5, 6, 7}, b = {1, 2, 3, 4, 5, 6, 8};
  const GeoVertex v[5] = {a, a, b, a, b};
  const uint64_t tags[5] = {0, 5, 0, 5, 0};
  std::vector<uint32_t> first;
  EXPECT_EQ(GeoVerticesShare(v, 5, &first), 2);
  EXPECT_EQ(first, (std::vector<uint32_t>{0, 0, 2, 0, 2}));
  EXPECT_EQ(GeoVerticesShare(v, 5, &first, tags), 3);
  EXPECT_EQ(first, (std::vector<uint32_t>{0, 1, 2, 1, 2}));
}

}  // namespace
