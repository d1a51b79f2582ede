#include <gtest/gtest.h>

#include <cstring>

#include "sim/economy.h"
#include "stations_fixture.h"
#include "tests/engine/log_capture.h"

namespace {

using Strings = std::vector<std::string>;

struct EconomyTest : StationsTest {
  Economy& e = ss->m_economy;

  // Pushes n entries; entry k (counting from 0 over the whole test) holds k+1 of `product`.
  void Push(int32_t n, int32_t product = PR_COAL) {
    for (int32_t i = 0; i < n; i++) {
      e.m_production[product] = (uint32_t)++pushed;
      e.PushHistory();
    }
  }
  int32_t pushed = 0;
};

TEST_F(EconomyTest, TheRingHoldsAtMost2047Entries) {
  Push(20);
  EXPECT_EQ(e.HistoryCount(), 20);
  EXPECT_EQ(e.m_production[PR_COAL], 0u);
  Push(2048 - 20);
  EXPECT_EQ(e.HistoryCount(), 2047);
  EXPECT_EQ(e.m_hist_head, 1);
  EXPECT_EQ(e.m_hist_tail, 0);
  Push(1);
  EXPECT_EQ(e.HistoryCount(), 2047);
  EXPECT_EQ(e.m_hist_head, 2);
  EXPECT_EQ(e.m_productionhistory[0][PR_COAL], 2049u);
}

TEST_F(EconomyTest, HistoryFillsTheChartFromTheRight) {
  Push(20);
  float v[56];
  EXPECT_EQ(e.GetHistory(56, 1, v, PR_COAL), 20.0f);
  for (int b = 0; b < 36; b++) EXPECT_EQ(v[b], 0.0f) << b;
  for (int b = 36; b < 56; b++) EXPECT_EQ(v[b], (float)(b - 35)) << b;
  EXPECT_EQ(e.GetHistory(56, 1, v, PR_GRAIN), 0.0f);
  EXPECT_EQ(e.GetHistory(0, 1, v, PR_COAL), 0.0f);
}

// After a wrap with an odd head the groups start at the head rounded down; values computed by
// hand from the entries' contents (entry pushed k-th holds k).
TEST_F(EconomyTest, CompressedHistoryAfterTheRingWrapped) {
  Push(2048 + 4);  // head 5, tail 4, 2047 entries: slot s holds 2048 + s + 1 for s < 4
  ASSERT_EQ(e.m_hist_head, 5);
  ASSERT_EQ(e.m_hist_tail, 4);
  float v[3];
  // compress 2: base 4, off = 2046 - 6 = 2040: slots 2044..2049 -> pairs (2044,2045),
  // (2046,2047), (0,1): holding 2045+2046, 2047+2048, 2049+2050.
  EXPECT_EQ(e.GetHistory(3, 2, v, PR_COAL), 2049.5f);
  EXPECT_EQ(v[0], 2045.5f);
  EXPECT_EQ(v[1], 2047.5f);
  EXPECT_EQ(v[2], 2049.5f);
  // compress 4: base 4, off = 2044 - 12 = 2032: slots 2036..2047 in three groups of four.
  EXPECT_EQ(e.GetHistory(3, 4, v, PR_COAL), 2046.5f);
  EXPECT_EQ(v[0], 2038.5f);
  EXPECT_EQ(v[1], 2042.5f);
  EXPECT_EQ(v[2], 2046.5f);
}

TEST_F(EconomyTest, ProductionScoreAndAchievements) {
  EXPECT_EQ(e.GetProductionScore(50), 0.0f);  // fewer than 50 entries
  e.PostScores();
  EXPECT_EQ(Events(),
            (Strings{"score board=lb_production score=0", "score board=lb_service score=0"}));
  // 1234 units over 50 entries, passengers left out: 24 by integer division.
  for (int i = 0; i < 50; i++) {
    e.m_production[PR_PASSENGERS] = 1000;
    e.m_production[PR_COAL] = i < 34 ? 25 : 24;
    e.PushHistory();
  }
  EXPECT_EQ(e.GetProductionScore(50), 24.0f);
  EXPECT_EQ(Events(), Strings{});
  // Every product from 1 to 10 with at least 4 units: the full-economy achievement.
  for (int p = 1; p < NUMPRODUCTS; p++) e.m_production[p] = 4;
  e.PushHistory();
  e.PostScores();
  EXPECT_EQ(Events(),
            (Strings{"achievement name=a_fulleconomy", "score board=lb_production score=24",
                     "score board=lb_service score=0"}));
  EXPECT_EQ(e.m_score_production, 24);  // (1234 - 25 + 40) / 50
}

// The service figure with nothing to count is 0, never 0/0; counted stations round half
// away from zero.
TEST_F(EconomyTest, ServiceScoreOfAWorldWithoutIndustries) {
  Put(SK_CITY);
  Round();
  EXPECT_EQ(st.m_service, 0);
  e.PostScores();
  EXPECT_EQ(Events(),
            (Strings{"score board=lb_production score=0", "score board=lb_service score=0"}));
  struct Row {
    int32_t started, waiting, percent;
  } rows[] = {{0, 0, 0}, {1, 2, 33}, {2, 1, 67}, {1, 7, 13}, {1, 1, 50}, {3, 0, 100}};
  for (const Row& r : rows) {
    EXPECT_EQ(StationsServicePercent(r.started, r.waiting), r.percent)
        << r.started << " of " << r.started + r.waiting;
  }
  // Through the update: two of three industries started, the city and a removed one not
  // counted.
  Put(SK_FARM, false);
  st.m_attrib[Put(SK_COALMINE, false)] |= SA_STARTED;
  st.m_attrib[Put(SK_SAWMILL, false)] |= SA_STARTED;
  st.m_attrib[Put(SK_SAWMILL, false)] |= SA_DELETED;
  Round();
  EXPECT_EQ(st.m_service, 67);
  st.m_attrib[1] |= SA_STARTED;
  Round();
  EXPECT_EQ(st.m_service, 100);
  e.PostScores();
  EXPECT_EQ(Events(),
            (Strings{"score board=lb_production score=0", "score board=lb_service score=100",
                     "achievement name=a_universalservice"}));
}

TEST_F(EconomyTest, TheSolarSystemPacesHistoryAndScores) {
  ss->Update(2, 1.0f / 240.0f);
  EXPECT_EQ(e.HistoryCount(), 1);  // at tick 1
  EXPECT_EQ(Events(), Strings{});
  ss->Update(1, 1.0f / 240.0f);  // tick 2
  EXPECT_EQ(Events(),
            (Strings{"score board=lb_production score=0", "score board=lb_service score=0"}));
  ss->Update(256, 1.0f / 240.0f);
  EXPECT_EQ(e.HistoryCount(), 2);  // at tick 257
}

TEST_F(EconomyTest, RecordRoundTripsAndRefusesABadRing) {
  Push(30);
  e.m_production[PR_GOODS] = 7;
  std::vector<uint8_t> bytes = RecordBytes([&](FileHandle f) { e.Serialize(f, true); });
  ASSERT_EQ(bytes.size(), ECONOMY_RECORD_BYTES);
  Economy back(ss.get());
  MemFile m;
  m.Set(bytes);
  EXPECT_EQ(back.Serialize(m.Handle(), false), ECONOMY_RECORD_BYTES);
  EXPECT_EQ(back.HistoryCount(), 30);
  EXPECT_EQ(back.m_production[PR_GOODS], 7u);
  EXPECT_EQ(RecordBytes([&](FileHandle f) { back.Serialize(f, true); }), bytes);

  struct Row {
    const char* what;
    size_t at;
    int32_t value;
  } rows[] = {
      {"head 2048", 0, 2048}, {"head -1", 0, -1}, {"tail -1", 4, -1}, {"tail 2048", 4, 2048}};
  for (const Row& r : rows) {
    std::vector<uint8_t> b = bytes;
    memcpy(&b[r.at], &r.value, 4);
    m.Set(b);
    Economy bad(ss.get());
    LogCapture log;
    EXPECT_EQ(bad.Serialize(m.Handle(), false), 0u) << r.what;
    EXPECT_EQ(bad.HistoryCount(), 0) << r.what;
    EXPECT_TRUE(log.Saw("Refused saved economy record")) << r.what;
  }
  m.Set(std::vector<uint8_t>(bytes.begin(), bytes.end() - 1));
  Economy cut(ss.get());
  EXPECT_EQ(cut.Serialize(m.Handle(), false), 0u);
  EXPECT_EQ(cut.m_hist_tail, 0);
}

}  // namespace
