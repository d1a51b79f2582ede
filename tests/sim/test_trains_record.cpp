/*
 * Saves trains to a byte record, reads it back and checks both directions against fixed offsets.
 * TrainsRecordTest lays a ring of track first, since trains need rail pieces to stand on. Its
 * helpers then write through Bytes and load through Read, both ending in the same Serialize call.
 * The corruption cases patch one good record, so each differs from valid data in a single respect.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "tests/engine/log_capture.h"
#include "trains_fixture.h"

namespace {

struct TrainsRecordTest : TrainsFixture {
  std::vector<int32_t> ring, r;
  int32_t c = -1;

  void SetUp() override {
    TrainsFixture::SetUp();
    c = OpenTile();
    r = LayRing(c, &ring);
  }
  std::vector<uint8_t> Bytes() {
    return RecordBytes([&](FileHandle f) { tr.Serialize(f, true); });
  }
  size_t Read(const std::vector<uint8_t>& bytes) {
    MemFile m;
    m.Set(bytes);
    return tr.Serialize(m.Handle(), false);
  }
  // Two trains: one driving with a path, one waiting for a plan that was asked for.
  void TwoTrains() {
    // The offsets checked below rely on this order: a becomes train 0 and b train 1.
    int32_t a = Place(r[0], r[1]), b = Place(r[3], r[4]);
    Route(a, {ring[2], ring[5]});
    Route(b, {ring[1], ring[4]});
    tr.m_stage[a] = TS_DRIVE;
    tr.m_progress[a] = 0.25f;
    tr.m_speed[a] = 1.5f;
    tr.m_cargo[a][0][1] = 40;
    tr.m_routelastvisit[a][1] = 12.5;
    tr.m_pathlen[a] = 2;
    tr.m_path[a][0] = r[1];
    tr.m_path[a][1] = r[2];
    tr.m_pathgoal[a].tile = ring[3];
    tr.m_stage[b] = TS_PLAN;
    tr.m_pathRequested[b] = 1;
    tr.m_pathgoal[b].tile = ring[1];
    tr.m_coolOffPeriod[b] = 0.0f;
  }
};

template <class T>
T At(const std::vector<uint8_t>& b, size_t off) {
  // Copied out because offsets need not suit T's alignment: the double read at 4 + 916 * 2 + 8 =
  // 1844 is not a multiple of 8.
  T v;
  memcpy(&v, b.data() + off, sizeof v);
  return v;
}

TEST_F(TrainsRecordTest, RecordHasItsLayoutAndRoundTripsByteForByte) {
  EXPECT_EQ(Bytes().size(), 4u);
  TwoTrains();
  const std::vector<uint8_t> bytes = Bytes();
  const size_t n = 2;
  // Each field is stored as an array over all trains, so it starts at 4 + offset * n, and train
  // i's entry lies i element sizes further. Two trains give 4 + 5800 = 5804 bytes.
  ASSERT_EQ(bytes.size(), 4 + 2900 * n);
  EXPECT_EQ(At<int32_t>(bytes, 0), 2);
  EXPECT_STREQ((const char*)bytes.data() + 4 + 256 + 1, "Train01");
  EXPECT_EQ(At<int32_t>(bytes, 4 + 264 * n), r[0]);
  EXPECT_EQ(At<int32_t>(bytes, 4 + 268 * n + 4), r[4]);
  EXPECT_EQ(At<float>(bytes, 4 + 272 * n), 0.25f);
  EXPECT_EQ(At<int32_t>(bytes, 4 + 336 * n + 4), 40);
  EXPECT_EQ(At<double>(bytes, 4 + 916 * n + 8), 12.5);
  EXPECT_EQ(At<int32_t>(bytes, 4 + 1024 * n), 2);
  EXPECT_EQ(At<int32_t>(bytes, 4 + 1028 * n + 4), r[2]);
  EXPECT_EQ(At<int32_t>(bytes, 4 + 2868 * n + 16), ring[1]);
  EXPECT_EQ(At<int32_t>(bytes, 4 + 2884 * n + 4), 1);

  // Emptied first, so that what is compared afterwards comes from the record and not from leftover
  // trains.
  tr.Reset();
  ASSERT_EQ(Read(bytes), bytes.size());
  EXPECT_EQ(tr.m_cnt, 2);
  EXPECT_EQ(Bytes(), bytes);
  // The request that was waiting is sent again.
  Tick();
  EXPECT_EQ(searched, std::vector<int32_t>{1});
}

TEST_F(TrainsRecordTest, RefusesCorruptRecordsAndLeavesNoTrains) {
  TwoTrains();
  const std::vector<uint8_t> good = Bytes();
  const size_t n = 2;
  struct Case {
    std::string what;
    std::vector<uint8_t> bytes;
  };
  std::vector<Case> cases;
  auto patched = [&](const char* what, size_t at, int32_t v) {
    std::vector<uint8_t> b = good;
    memcpy(b.data() + at, &v, sizeof v);
    cases.push_back({what, b});
  };
  // Must follow the capture of good, whose bytes still name r[2] in train 0's path.
  rails.Remove(r[2]);  // a freed slot below the count
  patched("count 41", 0, 41);
  patched("count -1", 0, -1);
  patched("count 3, record cut short", 0, 3);
  patched("a freed piece ahead", 4 + 268 * n, r[2]);
  patched("a piece ahead past the rails", 4 + 268 * n, rails.m_cnt);
  patched("a piece behind of -1", 4 + 264 * n + 4, -1);
  patched("route length 13", 4 + 284 * n, 13);
  patched("route index 12", 4 + 912 * n + 4, 12);
  patched("path length 461", 4 + 1024 * n, 461);
  patched("path length -2", 4 + 1024 * n, -2);
  patched("a path piece past the rails", 4 + 1028 * n + 4, MAXRAILS);
  patched("goal tile m_sz", 4 + 2868 * n, w.m_globe.m_sz);
  std::vector<uint8_t> noNul = good;
  memset(noNul.data() + 4 + 1, 'x', 255);
  cases.push_back({"a name without its end", noNul});
  cases.push_back({"cut inside the arrays", std::vector<uint8_t>(good.begin(), good.end() - 1)});
  cases.push_back({"empty", {}});
  // The first case meets two live trains, so its zero count shows that a refusal also drops what
  // was loaded before.
  for (const Case& k : cases) {
    LogCapture log;
    EXPECT_EQ(Read(k.bytes), 0u) << k.what;
    EXPECT_EQ(tr.m_cnt, 0) << k.what;
    EXPECT_FALSE(log.lines.empty()) << k.what;
  }
  // A record within the rules still reads after the refusals.
  patched("route index past a shortened route", 4 + 912 * n, 11);
  // Index 11 passes with a route of two stops: the index is bounded by the 12 slots, not by the
  // route's length.
  EXPECT_EQ(Read(cases.back().bytes), good.size());
}

TEST_F(TrainsRecordTest, RouteSlotsMustNameStationsThatWereRead) {
  TwoTrains();
  // RoutesCheck takes a station count, so station number highest needs a count of at least highest
  // + 1.
  int32_t highest = std::max(tr.m_routes[0][1].station, tr.m_routes[1][1].station);
  EXPECT_TRUE(tr.RoutesCheck(highest + 1));
  LogCapture log;
  EXPECT_FALSE(tr.RoutesCheck(highest));
  EXPECT_FALSE(log.lines.empty());
}

}  // namespace
