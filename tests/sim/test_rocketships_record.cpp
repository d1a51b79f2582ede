#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>

#include "rockets_fixture.h"

// A ship in mid-transfer with a train aboard and a trail behind it, saved.
struct RocketRecord : RocketsFixture {
  int32_t train = -1;
  std::vector<uint8_t> bytes;

  void SetUp() override {
    RocketsFixture::SetUp();
    train = planet->m_trains.AddTrain(home.tiles[6]);
    ASSERT_EQ(train, 0);
    planet->m_trains.SetStage(train, TS_ONROCKET);
    rs->m_payload[0] = train;
    for (int i = 0; i < 240 * 40 && rs->m_stage[0] != RS_TRANSFER; i++) rs->Update(kDt);
    ASSERT_EQ(rs->m_stage[0], RS_TRANSFER);
    ASSERT_GT(rs->m_trajectories.Count(), 10);
    bytes = Save(*rs);
  }
  static std::vector<uint8_t> Save(Rocketships& r) {
    return RecordBytes([&](FileHandle f) { r.Serialize(f, true); });
  }
  // A fresh fleet of the same solar system reading b; the bytes the read reported.
  size_t Load(const std::vector<uint8_t>& b, std::unique_ptr<Rocketships>* out) {
    *out = std::make_unique<Rocketships>(ss.get());
    MemFile m;
    m.Set(b);
    return (*out)->Serialize(m.Handle(), false);
  }
};

TEST_F(RocketRecord, ReadsBackExactlyWhatItWrote) {
  ASSERT_EQ(bytes.size(), 4 + ROCKETSHIPS_RECORD_BYTES_PER_SHIP + TRAJECTORIES_RECORD_BYTES);
  std::unique_ptr<Rocketships> back;
  ASSERT_EQ(Load(bytes, &back), bytes.size());
  EXPECT_TRUE(back->LoadCheck());
  EXPECT_EQ(Save(*back), bytes);
  EXPECT_EQ(back->m_burn[0], 0.0f);  // silent until the next burn
  EXPECT_EQ(back->m_trajectories.Count(), rs->m_trajectories.Count());
  EXPECT_EQ(memcmp(&back->m_trfs[0], &rs->m_trfs[0], sizeof(Matrix44)), 0);

  // Fields in the order and at the offsets of the record.
  int32_t stage, payload;
  memcpy(&stage, bytes.data() + 4 + 128, 4);
  memcpy(&payload, bytes.data() + 4 + 136, 4);
  EXPECT_EQ(stage, RS_TRANSFER);
  EXPECT_EQ(payload, train);
  EXPECT_EQ(memcmp(bytes.data() + 4 + 140 + 1, "Rocket00", 8), 0);
}

TEST_F(RocketRecord, RefusesACountOutsideTheFleetOrACutRecord) {
  for (int32_t cnt : {-1, 3, 1 << 30}) {
    std::vector<uint8_t> b = bytes;
    memcpy(b.data(), &cnt, 4);
    std::unique_ptr<Rocketships> r;
    EXPECT_EQ(Load(b, &r), 0u) << "count " << cnt;
    EXPECT_EQ(r->m_cnt, 0);
  }
  // Every array boundary of the one ship, one byte either side, and the ring's.
  const size_t ends[] = {0, 4, 68, 72, 76, 80, 84, 88, 92, 96, 100, 104, 108, 120, 132, 136,
                         140, 144, 400, 404, 416, 424, 8424, bytes.size() - 1};
  for (size_t end : ends) {
    for (size_t cut : {end - 1, end, end + 1}) {
      if (cut >= bytes.size()) continue;
      std::unique_ptr<Rocketships> r;
      EXPECT_EQ(Load(std::vector<uint8_t>(bytes.begin(), bytes.begin() + cut), &r), 0u)
          << "cut at " << cut;
      EXPECT_EQ(r->m_cnt, 0);
      EXPECT_EQ(r->m_trajectories.Count(), 0);
    }
  }
  // A ring position outside the ring fails the whole record.
  std::vector<uint8_t> b = bytes;
  const int32_t head = MAXTRAJECT;
  memcpy(b.data() + 4 + ROCKETSHIPS_RECORD_BYTES_PER_SHIP, &head, 4);
  std::unique_ptr<Rocketships> r;
  EXPECT_EQ(Load(b, &r), 0u);
  EXPECT_EQ(r->m_cnt, 0);
}

TEST(RocketRecordWithoutMoon, HoldsNoShips) {
  auto ss = std::make_unique<SolarSystem>("Sandbox", false);
  Rocketships& r = ss->m_rocketships;
  std::vector<uint8_t> empty = RecordBytes([&](FileHandle f) { r.Serialize(f, true); });
  ASSERT_EQ(empty.size(), 4 + TRAJECTORIES_RECORD_BYTES);
  MemFile m;
  m.Set(empty);
  EXPECT_EQ(r.Serialize(m.Handle(), false), empty.size());
  std::vector<uint8_t> one = empty;
  const int32_t cnt = 1;
  memcpy(one.data(), &cnt, 4);
  one.insert(one.begin() + 4, ROCKETSHIPS_RECORD_BYTES_PER_SHIP, 0);
  m.Set(one);
  EXPECT_EQ(r.Serialize(m.Handle(), false), 0u);
  EXPECT_EQ(r.m_cnt, 0);
}

// A record read whole but at odds with the worlds read before it is refused.
TEST_F(RocketRecord, RefusesShipsAtOddsWithTheWorlds) {
  const float nan = std::nanf("");
  const int32_t sz = planet->m_globe.m_sz;
  struct Row {
    const char* name;
    std::function<void(Rocketships&)> spoil;
  } rows[] = {
      {"stage 10", [](Rocketships& r) { r.m_stage[0] = 10; }},
      {"stage -1", [](Rocketships& r) { r.m_stage[0] = -1; }},
      {"both ends on the planet", [](Rocketships& r) { r.m_wld_to[0] = WORLD_PLANET; }},
      {"arrival world 2", [](Rocketships& r) { r.m_wld_to[0] = 2; }},
      {"departure pad off the globe", [&](Rocketships& r) { r.m_loc_fr[0] = sz; }},
      {"departure pad without a tower", [&](Rocketships& r) { r.m_loc_fr[0] = home.tiles[8]; }},
      {"arrival pad off the globe", [&](Rocketships& r) { r.m_loc_to[0] = -2; }},
      {"no arrival pad in flight", [](Rocketships& r) { r.m_loc_to[0] = -1; }},
      // The turnaround would make it the departure pad of the flight home.
      {"arrival pad without a tower in flight", [&](Rocketships& r) { r.m_loc_to[0] = away.tiles[8]; }},
      {"payload 40", [](Rocketships& r) { r.m_payload[0] = 40; }},
      {"payload that is no train", [](Rocketships& r) { r.m_payload[0] = 1; }},
      {"payload not aboard", [&](Rocketships& r) {
         planet->m_trains.m_stage[0] = TS_DRIVE;
         (void)r;
       }},
      {"two ships with one train", [&](Rocketships& r) {
         r.m_cnt = 2;
         r.m_wld_fr[1] = WORLD_MOON;
         r.m_wld_to[1] = WORLD_PLANET;
         r.m_loc_fr[1] = away.md;
         r.m_loc_to[1] = -1;
         r.m_stage[1] = RS_WAIT;
         r.m_payload[1] = 0;
         r.m_name[1].Assign("Rocket01");
       }},
      {"unterminated name", [](Rocketships& r) { r.m_name[0].text[r.m_name[0].length] = 'x'; }},
      {"NaN in the frame", [=](Rocketships& r) { r.m_trfs[0].m[13] = nan; }},
      {"endless stage time", [](Rocketships& r) { r.m_stagetime[0] = INFINITY; }},
      {"NaN trail point", [=](Rocketships& r) {
         r.m_trajectories.m_pos[r.m_trajectories.m_head].to.y = nan;
       }},
  };
  for (const Row& row : rows) {
    std::unique_ptr<Rocketships> r;
    ASSERT_EQ(Load(bytes, &r), bytes.size());
    planet->m_trains.m_stage[0] = TS_ONROCKET;
    ASSERT_TRUE(r->LoadCheck()) << row.name;
    row.spoil(*r);
    EXPECT_FALSE(r->LoadCheck()) << row.name;
  }
  // A second ship of its own passes.
  std::unique_ptr<Rocketships> r;
  ASSERT_EQ(Load(bytes, &r), bytes.size());
  ASSERT_EQ(r->AddRocket(WORLD_MOON, away.md, WORLD_PLANET, -1), 1);
  EXPECT_TRUE(r->LoadCheck());
}

// Everything the flight reads is in the record: a fleet read back flies on exactly as the
// one that was saved, through the rest of the trip.
TEST_F(RocketRecord, ALoadedShipFliesOnAsTheSavedOne) {
  std::unique_ptr<Rocketships> back;
  ASSERT_EQ(Load(bytes, &back), bytes.size());
  for (int i = 0; i < 5000; i++) {
    rs->Update(kDt);
    back->Update(kDt);
  }
  EXPECT_NE(rs->m_stage[0], RS_TRANSFER);
  EXPECT_EQ(back->m_stage[0], rs->m_stage[0]);
  EXPECT_EQ(memcmp(&back->m_stagetime[0], &rs->m_stagetime[0], sizeof(float)), 0);
  EXPECT_EQ(memcmp(&back->m_trfs[0], &rs->m_trfs[0], sizeof(Matrix44)), 0);
  EXPECT_EQ(Save(*back), Save(*rs));
}
