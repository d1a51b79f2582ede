#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tests/engine/log_capture.h"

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
  LogCapture log;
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

  // Each lift-off and landing says so once, and so does the train at the foot of the tower.
  std::vector<std::string> said;
  for (const std::string& l : log.lines) {
    if (l.find("Rocketship") != std::string::npos || l.find("launch tower") != std::string::npos)
      said.push_back(l);
  }
  const std::vector<std::string> flight = {
      "Rocketship 0 lifted off from world 0.", "Rocketship 0 landed on world 1.",
      "Rocketship 0 lifted off from world 1.", "Rocketship 0 landed on world 0.",
      "Train 0 rolled off the launch tower."};
  EXPECT_EQ(said, flight);
  EXPECT_TRUE(log.asserts.empty());
}

// What the player may do while the train is away; whatever it is, the ship comes home and
// lets the train roll back down the tower and pull in at the spaceport.
TEST_F(RocketTrip, BringsTheTrainHomeWhateverHappensWhileItIsAway) {
  struct Row {
    const char* name;
    std::function<void(RocketTrip&)> whileAway;  // once, during the outbound transfer
    std::function<void(RocketTrip&, int32_t crystalsBefore)> home;  // after landing home
  };
  const int32_t kCrystals = 37;
  const Row rows[] = {
      {"routeremove of the other stop",
       [](RocketTrip& f) {
         f.Command({"routeremove globe=0 trainname=Train00 index=1"});
         EXPECT_EQ(f.trains().m_stage[f.train], TS_ONROCKET);
         EXPECT_EQ(f.trains().m_routelen[f.train], 1);
       },
       [&](RocketTrip& f, int32_t before) {
         EXPECT_EQ(f.planet->m_stations.m_inventory[f.home.spaceport][PR_MOONCRYSTAL],
                   before + kCrystals);
       }},
      {"routeclear",
       [](RocketTrip& f) {
         f.Command({"routeclear globe=0 trainname=Train00"});
         EXPECT_EQ(f.trains().m_stage[f.train], TS_ONROCKET);
       },
       [&](RocketTrip& f, int32_t before) {
         // Without the spaceport in the route the crystals are not booked and stay lost.
         EXPECT_EQ(f.planet->m_stations.m_inventory[f.home.spaceport][PR_MOONCRYSTAL], before);
         EXPECT_EQ(f.moon->m_stations.m_inventory[f.away.spaceport][PR_MOONCRYSTAL], 0);
       }},
      {"cleartile on the tunnel and tower tiles",
       [](RocketTrip& f) {
         const int32_t fr = f.home.fr, md = f.home.md;
         for (int32_t tile : {fr, fr, md, md, md}) {
           f.Command({"cleartile globe=0 tile=" + std::to_string(tile)});
         }
         for (int32_t piece : {f.home.entrance, f.home.tower, f.home.through}) {
           EXPECT_TRUE(f.planet->m_rails.IsPiece(piece)) << "piece " << piece;
         }
       },
       [](RocketTrip& f, int32_t) {
         EXPECT_LT(f.planet->m_stations.FindByTile(f.home.md), 0);  // the first clear took it
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TearDown();
    SetUp();
    Board();
    ASSERT_TRUE(TickUntil([&] { return Stage() == RS_TRANSFER; }, 240 * 100));
    row.whileAway(*this);
    ASSERT_TRUE(TickUntil([&] { return Stage() == RS_LANDED && rs->m_stagetime[0] > 9.9f; },
                          240 * 100));
    moon->m_stations.m_inventory[away.spaceport][PR_MOONCRYSTAL] = kCrystals;
    const int32_t before = planet->m_stations.m_inventory[home.spaceport][PR_MOONCRYSTAL];
    ASSERT_TRUE(TickUntil([&] { return Stage() == RS_LANDED && rs->m_wld_to[0] == WORLD_PLANET; },
                          240 * 100));
    row.home(*this, before);
    ASSERT_TRUE(TickUntil([&] { return trains().m_stage[train] == TS_ROLLOFF; }, 240 * 11));
    ASSERT_TRUE(TickUntil([&] { return trains().m_stage[train] == TS_UNLOAD; }, 240 * 20));
    EXPECT_EQ(trains().m_dst[train], home.through);
    EXPECT_EQ(Stage(), RS_WAIT);
  }
}

TEST_F(RocketTrip, ASecondTrainDoesNotClimbWhileTheShipIsAway) {
  Board();
  planet->m_stations.m_inventory[bakery][PR_FOOD] = 60;
  const int32_t second = TrainToSpaceport();
  ASSERT_EQ(second, 1);
  bool passedThrough = false;
  ASSERT_TRUE(TickUntil(
      [&] {
        EXPECT_NE(trains().m_stage[second], TS_ONROCKET);
        EXPECT_NE(trains().m_dst[second], home.tower);
        passedThrough |= trains().m_dst[second] == home.through && trains().m_cargo[second][1][0] > 0;
        return Stage() == RS_LANDED && rs->m_wld_to[0] == WORLD_PLANET;
      },
      240 * 200));
  EXPECT_TRUE(passedThrough) << "the second train never came by with cargo for the spaceport";
  EXPECT_EQ(Count("intstat name=s_flights delta=1"), 1);
}

// The planet's spaceport is gone in mid-flight: each landing, at the moon and back home,
// says so once (its hand-over finds no spaceport at the planet's end), delivers nothing, and
// the 10 s on each pad add no more lines.
TEST_F(RocketTrip, ReportsASpaceportDemolishedBeforeLandingOncePerLandingAndDeliversNothing) {
  Board();
  ASSERT_TRUE(TickUntil([&] { return Stage() == RS_TRANSFER; }, 240 * 100));
  Command({"cleartile globe=0 tile=" + std::to_string(home.md)});
  ASSERT_LT(planet->m_stations.FindByTile(home.md), 0);
  const int32_t moonFood = moon->m_stations.m_inventory[away.spaceport][PR_FOOD];
  LogCapture log;
  auto said = [&] {
    int32_t n = 0;
    for (const std::string& l : log.lines) n += l.find("finds no spaceport") != std::string::npos;
    return n;
  };
  ASSERT_TRUE(TickUntil([&] { return Stage() == RS_TURNAROUND; }, 240 * 100));
  EXPECT_EQ(said(), 1) << "at the moon";
  EXPECT_EQ(Count("intstat name=s_flights delta=1"), 0);
  EXPECT_EQ(moon->m_stations.m_inventory[away.spaceport][PR_FOOD], moonFood);
  // Home again, through the whole landing: the ship still lets the train go.
  ASSERT_TRUE(TickUntil([&] { return trains().m_stage[train] == TS_ROLLOFF; }, 240 * 100));
  EXPECT_EQ(Stage(), RS_WAIT);
  EXPECT_EQ(said(), 2) << "at the moon and back home";
  EXPECT_TRUE(log.asserts.empty());
}

// The flight's invariants, checked in every tick of one round trip of ship 0 (on the planet
// and the moon): finite frames, the orbit radius held while circling, a descent that only
// sinks, and the landing on each pad. `tick` runs one tick of the whole game.
static void FlightPropertiesCheck(SolarSystem& ss, const std::function<void()>& tick) {
  Rocketships& rs = ss.m_rocketships;
  int32_t circled[2] = {0, 0}, sank[2] = {0, 0};
  auto centre = [&](int32_t world) { return ss.m_wlds[world]->m_trf.GetTranslation(); };
  bool home = false;
  for (int i = 0; i < 240 * 300 && !home; i++) {
    const int32_t stage = rs.m_stage[0];
    const int32_t wfr = rs.m_wld_fr[0], wto = rs.m_wld_to[0];
    const float before = (rs.m_trfs[0].GetTranslation() - centre(wto)).Length();
    tick();
    for (float v : rs.m_trfs[0].m) ASSERT_TRUE(std::isfinite(v)) << "stage " << stage;
    const int32_t now = rs.m_stage[0];
    if ((stage == RS_DEPARTORBIT || stage == RS_ARRIVEORBIT) && now == stage) {
      const int32_t world = stage == RS_DEPARTORBIT ? wfr : wto;
      const float R = ss.m_wlds[world]->m_globe.m_radius;
      EXPECT_NEAR((rs.m_trfs[0].GetTranslation() - centre(world)).Length(),
                  R + ROCKET_ORBIT_HEIGHT, 1e-3f)
          << "stage " << stage << " world " << world;
      circled[world]++;
    }
    if (stage == RS_DESCENT) {
      EXPECT_LE((rs.m_trfs[0].GetTranslation() - centre(wto)).Length(), before) << "world " << wto;
      sank[wto]++;
    }
    if (stage == RS_DESCENT && now == RS_LANDED) {
      // Over its pad: the landing pad lies straight below the ship.
      const World* w = ss.m_wlds[wto];
      const Vec3 pad = w->m_globe.GetTilePos(rs.m_loc_to[0]);
      const Vec3 d = rs.m_trfs[0].GetTranslation() - centre(wto);
      EXPECT_GT(Dot(Normalize(d), Normalize(pad)), 0.9999f) << "world " << wto;
    }
    home = stage == RS_LANDED && now == RS_WAIT;
  }
  ASSERT_TRUE(home);
  for (int32_t world : {WORLD_PLANET, WORLD_MOON}) {
    EXPECT_GT(circled[world], 0) << "world " << world;
    EXPECT_GT(sank[world], 0) << "world " << world;
  }
  const Trajectories& trail = rs.m_trajectories;
  for (int32_t s = trail.m_head; s != trail.m_tail; s = (s + 1) % MAXTRAJECT) {
    for (float v : {trail.m_pos[s].from.x, trail.m_pos[s].to.y, trail.m_age[s]}) {
      ASSERT_TRUE(std::isfinite(v));
    }
  }
}

TEST_F(RocketTrip, FliesOnItsOrbitsAndOnlySinksInTheDescent) {
  Board();
  FlightPropertiesCheck(*ss, [&] { Tick(); });
}

// The same on new games from the game's own generator, whose rocket stands on the planet's
// generated spaceport; a payload number with no train behind it sends the ship off.
TEST(RocketFlight, FliesBetweenTheGeneratedSpaceports) {
  for (int32_t variant : {0, 23}) {
    SCOPED_TRACE(variant);
    std::unique_ptr<SolarSystem> game = WorldBuildNewGame(3, variant);
    ASSERT_TRUE(game);
    ASSERT_EQ(game->m_rocketships.m_cnt, 1);
    game->m_rocketships.m_payload[0] = 0;
    FlightPropertiesCheck(*game, [&] { game->Update(1, 1.0f / 240.0f); });
  }
}

// A train released by the ship rolls down only onto laid track through the tower tile; while
// there is none it waits at the foot of the tower and says so once.
TEST_F(RocketTrip, RollsOffOnlyOntoLaidTrack) {
  Board();
  Trains& t = trains();
  Rails& rails = planet->m_rails;
  rs->m_payload[0] = -1;  // the ship lets go, as it does at home
  rails.Remove(home.through);
  LogCapture log;
  for (int i = 0; i < 240 * 15; i++) Tick();
  EXPECT_EQ(t.m_stage[train], TS_ROLLOFF);
  EXPECT_EQ(t.m_progress[train], 0.0f);
  EXPECT_EQ(t.m_dst[train], home.tower);
  int32_t said = 0;
  for (const std::string& l : log.lines) said += l.find("cannot roll off") != std::string::npos;
  EXPECT_EQ(said, 1);
  // Laid again, the track takes the train in.
  const int32_t through = rails.AddPiece(home.fr, home.md, home.to);
  ASSERT_GE(through, 0);
  ASSERT_TRUE(TickUntil([&] { return t.m_stage[train] == TS_UNLOAD; }, 240 * 20));
  EXPECT_EQ(t.m_dst[train], through);
}

// Without a launch tower on the other world there is nowhere to land: the ship takes no train
// and does not lift off.
TEST_F(RocketsFixture, WaitsWhileTheOtherWorldHasNoLaunchTower) {
  uint64_t& bits = moon->m_globe.m_nodes[away.md].attrib;
  bits &= ~TA_LAUNCHTOWER;
  EXPECT_EQ(rs->FindWaitingAt(WORLD_PLANET, home.md), -1);
  rs->m_payload[0] = 0;  // as if a train had got aboard before the tower went
  for (int i = 0; i < 240; i++) rs->Update(kDt);
  EXPECT_EQ(rs->m_stage[0], RS_WAIT);
  bits |= TA_LAUNCHTOWER;
  rs->Update(kDt);
  EXPECT_EQ(rs->m_stage[0], RS_LIFTOFF);
}

TEST_F(RocketsFixture, StandsUprightOnItsPadAndFindsTheLowerNumberedShip) {
  const Matrix44& pad = planet->m_globe.m_trfs[home.md];
  const Matrix44& ship = rs->m_trfs[0];
  const Vec3 up = pad.GetZAxis(), along = pad.GetXAxis(), at = ship.GetTranslation();
  EXPECT_NEAR(Dot(ship.GetXAxis(), up), 1.0f, 1e-5f);
  EXPECT_NEAR(Dot(ship.GetZAxis(), along), -1.0f, 1e-5f);
  EXPECT_NEAR((at - pad.GetTranslation()).Length(), 0.0f, 1e-6f);  // the planet: radius 1
  EXPECT_STREQ(rs->m_name[0].text, "Rocket00");

  // A second ship on the moon's pad stands at the moon's scale.
  ASSERT_EQ(rs->AddRocket(WORLD_MOON, away.md, WORLD_PLANET, -1), 1);
  const Vec3 moonPad = Vec3{4.5f, 0.0f, 0.0f} + moon->m_globe.m_trfs[away.md].GetTranslation() * 0.5f;
  EXPECT_NEAR((rs->m_trfs[1].GetTranslation() - moonPad).Length(), 0.0f, 1e-6f);
  EXPECT_EQ(rs->AddRocket(WORLD_PLANET, home.md, WORLD_MOON, -1), -1);
  EXPECT_EQ(rs->m_cnt, 2);

  // Two ships on one pad: the queries give the lower-numbered one.
  rs->m_wld_fr[1] = WORLD_PLANET;
  rs->m_loc_fr[1] = home.md;
  rs->m_wld_to[1] = WORLD_MOON;
  EXPECT_EQ(rs->FindWaitingAt(WORLD_PLANET, home.md), 0);
  EXPECT_EQ(rs->FindAt(home.md, WORLD_PLANET), 0);
  rs->m_payload[0] = 3;
  EXPECT_EQ(rs->FindWaitingAt(WORLD_PLANET, home.md), 1);  // ship 0 is taken
  EXPECT_EQ(rs->FindAt(home.md, WORLD_PLANET), 0);          // any stage
  EXPECT_EQ(rs->FindByPayload(3, WORLD_MOON), 0);            // to or from that world
  EXPECT_EQ(rs->FindByPayload(3, 2), -1);
  EXPECT_EQ(rs->FindWaitingAt(WORLD_MOON, home.md), -1);
}

// The puffs added to the billows in each of `ticks` ticks of the fleet.
static std::vector<int32_t> PuffsPerTick(Rocketships& rs, const Billows& b, int ticks) {
  std::vector<int32_t> puffs;
  for (int i = 0; i < ticks; i++) {
    const int32_t before = b.Count();
    rs.Update(RocketsFixture::kDt);
    puffs.push_back(b.Count() - before);
  }
  return puffs;
}

// The exhaust: a puff on three ticks in eight while burning, the first in the second tick of
// a flight from the middle nozzle, leaving towards the tail.
TEST_F(RocketsFixture, PuffsThreeTimesInEightTicksTowardsTheTail) {
  rs->m_payload[0] = 0;
  Billows& b = planet->m_billows;
  const std::vector<int32_t> puffs = PuffsPerTick(*rs, b, 16);
  // Tick 0 takes off (the stage entry restarts the count); ticks 1.. burn with m_ticks 1..
  const std::vector<int32_t> expected = {0, 0, 1, 0, 1, 0, 0, 0, 1, 0, 1, 0, 1, 0, 0, 0};
  EXPECT_EQ(puffs, expected);
  const Vec3 X = rs->m_trfs[0].GetXAxis();
  for (int32_t s = b.m_head; s != b.m_tail; s = (s + 1) % MAXBILLOWS) {
    EXPECT_LT(Dot(b.m_vel[s], X), 0.0f);
  }
}

// The exhaust counter runs on while a ship stands, so after months it passes its largest
// value: it wraps to the smallest and the nozzles take their turns on as before (the sanitizer
// build reports a signed overflow here).
TEST_F(RocketsFixture, ExhaustCounterWrapsAtItsLargestValue) {
  rs->m_payload[0] = 0;
  rs->Update(kDt);
  ASSERT_EQ(rs->m_stage[0], RS_LIFTOFF);
  rs->m_ticks[0] = INT32_MAX;
  const std::vector<int32_t> puffs = PuffsPerTick(*rs, planet->m_billows, 3);
  EXPECT_EQ(rs->m_ticks[0], INT32_MIN + 2);
  EXPECT_EQ(puffs, (std::vector<int32_t>{1, 0, 1}));  // nozzles 0 and 2 of the eight ticks
  for (float v : rs->m_trfs[0].m) EXPECT_TRUE(std::isfinite(v));
}

// A saved transfer whose line, heading and latitudes do not fit one another passes the load
// check field by field, but would fly the ship off for ever and leave a game that no longer
// loads. The transfer ends at the edge of the solar system, once, and the arrival orbit takes
// the ship back to the moon.
TEST_F(RocketsFixture, TransferThatDoesNotFitItsLineEndsAtTheEdgeOfTheSolarSystem) {
  struct Row {
    const char* what;
    void (*damage)(Rocketships&);
  };
  const Row rows[] = {
      {"the ship 75 off its line, the arrival latitude far below",
       [](Rocketships& r) {
         r.m_trfs[0].m[14] -= 75.0f;
         r.m_lat_to[0] = -57.0f;
       }},
      {"a line that leads away from the moon",
       [](Rocketships& r) {
         r.m_inject[0] = r.m_eject[0] * 2.0f - r.m_inject[0];
         r.m_ospeed[0] = 50.0f;
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    TearDown();
    SetUp();
    rs->m_payload[0] = 0;
    for (int i = 0; i < 240 * 60 && rs->m_stage[0] != RS_TRANSFER; i++) rs->Update(kDt);
    ASSERT_EQ(rs->m_stage[0], RS_TRANSFER);
    rs->m_payload[0] = -1;
    row.damage(*rs);
    ASSERT_TRUE(rs->LoadCheck());
    LogCapture log;
    for (int i = 0; i < 240 * 10 && rs->m_stage[0] == RS_TRANSFER; i++) rs->Update(kDt);
    EXPECT_EQ(rs->m_stage[0], RS_ARRIVEORBIT);
    int32_t said = 0;
    for (const std::string& l : log.lines) said += l.find("left the solar system") != std::string::npos;
    EXPECT_EQ(said, 1);
    rs->Update(kDt);
    const Vec3 d = rs->m_trfs[0].GetTranslation() - moon->m_trf.GetTranslation();
    EXPECT_NEAR(d.Length(), moon->m_globe.m_radius + ROCKET_ORBIT_HEIGHT, 0.01f);
    EXPECT_TRUE(rs->LoadCheck());
  }
}
