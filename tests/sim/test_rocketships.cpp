#include <gtest/gtest.h>

#include <cmath>

#include "rockets_fixture.h"

// A round trip of the rocket, driven through the dispatcher's commands.
struct RocketTrip : RocketsFixture {
  int32_t train = -1;
  std::vector<int32_t> stages;  // ship 0's stages, each entered stage once

  void Note() {
    if (stages.empty() || stages.back() != rs->m_stage[0]) stages.push_back(rs->m_stage[0]);
  }
  // Ticks until cond holds (at most max ticks), noting the stages.
  template <class F>
  bool Fly(F cond, int max) {
    for (int i = 0; i < max; i++) {
      Note();
      if (cond()) return true;
      Tick();
    }
    Note();
    return cond();
  }
  // A train with cargo for the spaceport is aboard the waiting ship.
  void Board() {
    train = TrainToSpaceport();
    ASSERT_EQ(train, 0);
    ASSERT_TRUE(TickUntil([&] { return rs->m_payload[0] == train; }, 240 * 120));
    ASSERT_EQ(planet->m_trains.m_stage[train], TS_ONROCKET);
  }
  int32_t Stage() const { return rs->m_stage[0]; }
  Trains& trains() { return planet->m_trains; }
};

TEST_F(RocketTrip, CarriesTheTrainToTheMoonAndBack) {
  Board();
  Stations& ps = planet->m_stations;
  Stations& ms = moon->m_stations;
  const int32_t j = trains().RouteSlotOf(train, home.spaceport);
  const int32_t bakerySlot = trains().RouteSlotOf(train, bakery);
  const int32_t food = trains().m_cargo[train][bakerySlot][j];
  ASSERT_GE(food, 1);
  const int32_t moonFood = ms.m_inventory[away.spaceport][PR_FOOD];

  // Out to the moon: the cargo and the spaceport's food reach the moon base on landing.
  ASSERT_TRUE(Fly([&] { return Stage() == RS_LANDED; }, 240 * 200));
  EXPECT_EQ(rs->m_wld_to[0], WORLD_MOON);
  EXPECT_EQ(rs->m_loc_to[0], away.md);
  EXPECT_EQ(trains().m_cargo[train][bakerySlot][j], 0);
  EXPECT_GE(ms.m_inventory[away.spaceport][PR_FOOD], moonFood + food);
  EXPECT_EQ(ps.m_inventory[home.spaceport][PR_FOOD], 0);
  EXPECT_EQ(Count("intstat name=s_flights delta=1"), 1);

  // The crystals the moon base holds when the ship turns round are taken on.
  ASSERT_TRUE(Fly([&] { return rs->m_stagetime[0] > 9.9f; }, 240 * 11));
  ms.m_inventory[away.spaceport][PR_MOONCRYSTAL] = 37;
  ASSERT_TRUE(Fly([&] { return Stage() == RS_TURNAROUND; }, 240));
  EXPECT_EQ(trains().m_cargo[train][j][j], 37);
  EXPECT_EQ(ms.m_inventory[away.spaceport][PR_MOONCRYSTAL], 0);

  // Home: the crystals go into the spaceport, then the train is let go.
  const int32_t crystals = ps.m_inventory[home.spaceport][PR_MOONCRYSTAL];
  ASSERT_TRUE(Fly([&] { return Stage() == RS_LANDED; }, 240 * 200));
  EXPECT_EQ(rs->m_wld_to[0], WORLD_PLANET);
  EXPECT_EQ(ps.m_inventory[home.spaceport][PR_MOONCRYSTAL], crystals + 37);
  EXPECT_EQ(trains().m_cargo[train][j][j], 0);
  EXPECT_TRUE(ps.m_attrib[home.spaceport] & SA_STARTED);
  ASSERT_TRUE(Fly([&] { return Stage() == RS_WAIT; }, 240 * 11));
  EXPECT_EQ(rs->m_payload[0], -1);
  EXPECT_EQ(rs->m_wld_fr[0], WORLD_PLANET);
  EXPECT_EQ(rs->m_loc_fr[0], home.md);
  EXPECT_EQ(Count("intstat name=s_flights delta=1"), 1);

  const std::vector<int32_t> expected = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 1, 2, 3, 4, 5, 6, 7, 8, 0};
  EXPECT_EQ(stages, expected);

  // The train rolls back down the tower and pulls in at the spaceport.
  ASSERT_TRUE(TickUntil([&] { return trains().m_stage[train] == TS_ROLLOFF; }, 2));
  ASSERT_TRUE(TickUntil([&] { return trains().m_stage[train] == TS_UNLOAD; }, 240 * 20));
  EXPECT_EQ(trains().m_dst[train], home.through);
}
