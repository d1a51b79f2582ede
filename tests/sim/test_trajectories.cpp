/*
 * Exercises the trajectory ring through its public fields as well as its calls. Add writes at the
 * tail and Update ages segments and drops expired ones from the head, so slot order is age order.
 * One slot stays free, which lets equal head and tail mean empty. The last test sends the ring
 * through Serialize and back, then feeds it damaged records.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "sim/trajectories.h"
#include "tests/planet/planet_fixture.h"

static Vec3 At(float x) { return {x, 0.0f, 0.0f}; }

TEST(Trajectories, HoldsAtMost2047SegmentsAndDropsTheRest) {
  auto t = std::make_unique<Trajectories>();
  for (int32_t i = 0; i < MAXTRAJECT - 1; i++) ASSERT_EQ(t->Add(At(i), At(i)), i);
  EXPECT_EQ(t->Count(), MAXTRAJECT - 1);
  EXPECT_EQ(t->Add(At(-1), At(-1)), -1);
  EXPECT_EQ(t->Count(), MAXTRAJECT - 1);
  // A refused Add that still wrote its segment would leave -1 here.
  EXPECT_EQ(t->m_pos[MAXTRAJECT - 1].from.x, 0.0f);  // the free slot was not written
  // One ages out, one more fits, in the slot after the last.
  t->m_age[0] = TRAJECTORY_LIFETIME;
  t->Update(0.0f);
  EXPECT_EQ(t->Count(), MAXTRAJECT - 2);
  EXPECT_EQ(t->Add(At(9), At(9)), MAXTRAJECT - 1);
}

TEST(Trajectories, WritesTheWrappedRingOldestFirstInYellow) {
  auto t = std::make_unique<Trajectories>();
  // Starting at slot 2047 makes the first Add fill that slot and the second fill slot 0, leaving
  // the tail at 1.
  t->m_head = t->m_tail = MAXTRAJECT - 1;
  t->Add(At(1), At(2));
  t->Add(At(3), At(4));
  EXPECT_EQ(t->m_head, MAXTRAJECT - 1);
  EXPECT_EQ(t->m_tail, 1);
  EXPECT_EQ(t->Count(), 2);
  TrajectoryVertex v[4];
  ASSERT_EQ(t->FillVertices(v), 4);
  for (int i = 0; i < 4; i++) {
    EXPECT_EQ(v[i].x, (float)(i + 1));
    uint8_t bytes[4];
    // Copying the colour out checks the bytes in memory order, whatever the machine's endianness.
    memcpy(bytes, &v[i].colour, 4);
    EXPECT_EQ(bytes[0], 0xFF);
    EXPECT_EQ(bytes[1], 0xFF);
    EXPECT_EQ(bytes[2], 0x00);
    EXPECT_EQ(bytes[3], 0xFF);
  }
}

TEST(Trajectories, ASegmentLeavesInTheTickThatBringsItTo75Seconds) {
  auto t = std::make_unique<Trajectories>();
  const float dt = 1.0f / 240.0f;
  t->Add(At(0), At(1));
  int ticks = 0;
  float age = 0.0f;
  // The tick limit ends the loop if the segment never expires; 75 s at 240 ticks per second is
  // 18000.
  while (t->Count() == 1 && ticks < 20000) {
    t->Update(dt);
    age += dt;
    ticks++;
    if (t->Count() == 1) {
      ASSERT_LT(age, TRAJECTORY_LIFETIME);
    }
  }
  EXPECT_GE(age, TRAJECTORY_LIFETIME);
  EXPECT_NEAR(ticks, 18000, 2);
  // A younger segment behind it stays.
  t->Add(At(0), At(1));
  t->Update(50.0f);
  t->Add(At(0), At(1));
  // The first segment reaches 80 s and goes, while the second is only 30 s old.
  t->Update(30.0f);
  EXPECT_EQ(t->Count(), 1);
}

TEST(Trajectories, SavesTheWholeRingAndRefusesAPositionOutsideIt) {
  auto t = std::make_unique<Trajectories>();
  t->Add(At(1), At(2));
  t->Update(3.0f);
  std::vector<uint8_t> bytes = RecordBytes([&](FileHandle f) { t->Serialize(f, true); });
  ASSERT_EQ(bytes.size(), TRAJECTORIES_RECORD_BYTES);

  auto back = std::make_unique<Trajectories>();
  MemFile m;
  m.Set(bytes);
  EXPECT_EQ(back->Serialize(m.Handle(), false), TRAJECTORIES_RECORD_BYTES);
  EXPECT_EQ(RecordBytes([&](FileHandle f) { back->Serialize(f, true); }), bytes);

  struct Row {
    const char* name;
    size_t offset;
    int32_t value;
  } rows[] = {{"head 2048", offsetof(Trajectories, m_head), MAXTRAJECT},
              {"head -1", offsetof(Trajectories, m_head), -1},
              {"tail 2048", offsetof(Trajectories, m_tail), MAXTRAJECT},
              {"tail -1", offsetof(Trajectories, m_tail), -1}};
  for (const Row& row : rows) {
    std::vector<uint8_t> bad = bytes;
    // Field offsets serve as record offsets, so head and tail must sit at the same place in both.
    memcpy(bad.data() + row.offset, &row.value, 4);
    m.Set(bad);
    auto r = std::make_unique<Trajectories>();
    // With a segment already present, a count of 0 proves that a refused load empties the ring.
    r->Add(At(5), At(6));
    EXPECT_EQ(r->Serialize(m.Handle(), false), 0u) << row.name;
    EXPECT_EQ(r->Count(), 0) << row.name;
  }
  for (size_t cut : {size_t(0), size_t(4), size_t(8), size_t(8200), bytes.size() - 1}) {
    m.Set(std::vector<uint8_t>(bytes.begin(), bytes.begin() + cut));
    auto r = std::make_unique<Trajectories>();
    EXPECT_EQ(r->Serialize(m.Handle(), false), 0u) << "cut at " << cut;
    EXPECT_EQ(r->Count(), 0);
  }
}
