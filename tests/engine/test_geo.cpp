#include "engine/geo.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <filesystem>

#include "tests/engine/log_capture.h"
#include "tests/support/file_faults.h"
#include "tests/support/file_text.h"
#include "tests/support/temp_dir.h"

namespace {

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
    LogCapture log;
    EXPECT_FALSE(GeoWrite(path.c_str(), v, 1, 0)) << path;
    EXPECT_TRUE(log.Saw("Cannot write " + path + " for writing.")) << path;
  }
  EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
  LogCapture log;
  GeoHeader h;
  std::vector<GeoVertex> back;
  EXPECT_FALSE(GeoRead((dir / "missing/x.geo").c_str(), &h, &back));
  EXPECT_TRUE(log.Saw("Cannot open " + dir / "missing/x.geo" + " for reading."));
}

}  // namespace
