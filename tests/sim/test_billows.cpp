/*
 * Exercises a fixed ring of drifting puffs through adding, ageing, copying out and saving. Add
 * writes at the tail, Update moves and ages the puffs and retires them from the head, and
 * GetTransforms walks from head to tail. The tests read and set the ring's members directly, so
 * they depend on its slot numbering as well as its results.
 */
#include "sim/billows.h"

#include <gtest/gtest.h>

#include <memory>

#include "tests/engine/log_capture.h"
#include "tests/planet/planet_fixture.h"

// The ring is 170 KB: keep it off the test's stack.
static std::unique_ptr<Billows> BillowsMake() { return std::make_unique<Billows>(nullptr); }

// Places head at `head` on an empty ring, as if that many puffs had come and gone.
static void RingStartAt(Billows& b, int32_t head) { b.m_head = b.m_tail = head; }

TEST(Billows, RingWrappedPastTheLastSlotCountsAndCopiesOldestFirst) {
  auto b = BillowsMake();
  RingStartAt(*b, 2040);
  for (int i = 0; i < 20; i++) {
    b->Update(0.01f);  // the earlier puffs are older
    ASSERT_EQ(b->Add({(float)i, 0, 0}, {0, 1, 0}), (2040 + i) % MAXBILLOWS);
  }
  // 2040 + 20 = 2060, which wraps round the 2048 slots to 12.
  EXPECT_EQ(b->m_tail, 12);
  EXPECT_EQ(b->Count(), 20);
  // GetTransforms is given no capacity, so the buffer has room for a whole ring.
  std::vector<Matrix44> out(MAXBILLOWS);
  ASSERT_EQ(b->GetTransforms(out.data()), 20);
  for (int i = 0; i < 20; i++) EXPECT_FLOAT_EQ(out[i].m[12], (float)i) << i;
  // Element 15 carries the normalised age; puff 15 has lived through 4 of the updates.
  EXPECT_NEAR(out[15].m[15], 0.04f / BILLOW_LIFETIME, 1e-6f);
  EXPECT_FLOAT_EQ(out[15].m[0], BILLOW_SCALE);
  // The last puff was added after the final update, so its age is still zero.
  EXPECT_FLOAT_EQ(out[19].m[15], 0.0f);
}

TEST(Billows, EmptyRingCopiesNothing) {
  auto b = BillowsMake();
  Matrix44 out[1];
  EXPECT_EQ(b->Count(), 0);
  EXPECT_EQ(b->GetTransforms(out), 0);
}

TEST(Billows, FullRingRefusesUntilTheOldestRetires) {
  auto b = BillowsMake();
  RingStartAt(*b, 700);
  ASSERT_EQ(b->Add({0, 0, 0}, {0, 0, 0}), 700);
  b->Update(1.0f);  // the first puff is older than all others
  // Stops one short of the slot count: head equal to tail means empty, so one slot must stay free.
  for (int i = 1; i < MAXBILLOWS - 1; i++) ASSERT_GE(b->Add({0, 0, 0}, {0, 0, 0}), 0) << i;
  EXPECT_EQ(b->Count(), MAXBILLOWS - 1);
  EXPECT_EQ(b->Add({0, 0, 0}, {0, 0, 0}), -1);

  // The first puff is now 1.85 s old, the others 0.85 s.
  b->Update(0.85f);  // only the first reaches the lifetime
  EXPECT_EQ(b->Count(), MAXBILLOWS - 2);
  EXPECT_EQ(b->m_head, 701);
  // The tail stood at 700 + 2047 - 2048 = 699; this add moves it to 700, right behind the head at
  // 701, so the ring is full again.
  EXPECT_EQ(b->Add({0, 0, 0}, {0, 0, 0}), 699);
  EXPECT_EQ(b->Add({0, 0, 0}, {0, 0, 0}), -1);
}

TEST(Billows, PuffsDriftAndRetireAtTheLifetime) {
  auto b = BillowsMake();
  b->Add({1, 2, 3}, {1, 0, -2});
  b->Update(0.5f);
  EXPECT_FLOAT_EQ(b->m_pos[0].x, 1.5f);
  EXPECT_FLOAT_EQ(b->m_pos[0].z, 2.0f);
  EXPECT_FLOAT_EQ(b->m_trfs[0].m[12], 1.5f);
  EXPECT_FLOAT_EQ(b->m_trfs[0].m[14], 2.0f);
  b->Update(1.2f);
  EXPECT_EQ(b->Count(), 1);  // 1.7 s
  b->Update(0.1f);
  EXPECT_EQ(b->Count(), 0);
}

TEST(Billows, RecordRoundTripsAndRebuildsTransforms) {
  auto b = BillowsMake();
  // Five puffs from 2046 take slots 2046, 2047, 0, 1 and 2, so the saved ring is a wrapped one.
  RingStartAt(*b, 2046);
  for (int i = 0; i < 5; i++) b->Add({(float)i, 1, 0}, {0, 0, 1});
  b->Update(0.25f);
  std::vector<uint8_t> bytes = RecordBytes([&](FileHandle f) { b->Serialize(f, true); });
  // Head and tail take 8 bytes; every slot, used or not, adds 28 for age, position and velocity.
  // Transforms are not stored, so loading has to rebuild them.
  ASSERT_EQ(bytes.size(), 8u + MAXBILLOWS * 28u);

  auto r = BillowsMake();
  MemFile m;
  m.Set(bytes);
  EXPECT_EQ(r->Serialize(m.Handle(), false), bytes.size());
  EXPECT_EQ(r->m_head, 2046);
  EXPECT_EQ(r->Count(), 5);
  std::vector<Matrix44> out(MAXBILLOWS);
  ASSERT_EQ(r->GetTransforms(out.data()), 5);
  EXPECT_FLOAT_EQ(out[3].m[0], BILLOW_SCALE);
  EXPECT_FLOAT_EQ(out[3].m[12], 3.0f);
  EXPECT_FLOAT_EQ(out[3].m[14], 0.25f);
  EXPECT_EQ(RecordBytes([&](FileHandle f) { r->Serialize(f, true); }), bytes);
}

TEST(Billows, RefusesRingPositionsOutsideTheSlotsAndShortRecords) {
  auto b = BillowsMake();
  b->Add({1, 1, 1}, {0, 0, 0});
  const std::vector<uint8_t> good = RecordBytes([&](FileHandle f) { b->Serialize(f, true); });
  struct Case {
    const char* what;
    size_t offset;  // where an int32 is overwritten; SIZE_MAX cuts the record instead
    int32_t value;
  } cases[] = {{"head 2048", 0, 2048}, {"head -1", 0, -1}, {"tail 2048", 4, 2048},
               {"cut in the ages", SIZE_MAX, 100}, {"cut in the velocities", SIZE_MAX, 40000}};
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes = good;
    if (c.offset == SIZE_MAX) {
      bytes.resize((size_t)c.value);
    } else {
      memcpy(bytes.data() + c.offset, &c.value, 4);
    }
    auto r = BillowsMake();
    // With a puff already present, a count of zero shows that a failed load empties the ring
    // instead of keeping its old content.
    r->Add({2, 2, 2}, {0, 0, 0});
    MemFile m;
    m.Set(bytes);
    LogCapture log;
    EXPECT_EQ(r->Serialize(m.Handle(), false), 0u) << c.what;
    EXPECT_EQ(r->Count(), 0) << c.what;
    EXPECT_TRUE(log.Saw("billows")) << c.what;
  }
}
