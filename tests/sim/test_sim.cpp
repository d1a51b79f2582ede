#include "sim/sim.h"

#include <gtest/gtest.h>

#include <climits>

#include "sim_fixture.h"
#include "tests/engine/log_capture.h"

namespace {

struct SimTest : testing::Test {
  Packet out;
  std::unique_ptr<SolarSystem> ss = SolarSystemPlanet4(&out);
  World& w = *ss->m_wlds[WORLD_PLANET];
  int32_t sz = w.m_globe.m_sz;

  // A land tile away from the pentagons with every neighbour on land.
  int32_t InlandTile() const {
    for (int32_t t = 12; t < sz; t++) {
      bool land = w.m_globe.m_nodes[t].height >= 1;
      for (int e = 0; e < 6 && land; e++) {
        land = w.m_globe.m_nodes[w.m_globe.m_nodes[t].neighbours[e]].height >= 1;
      }
      if (land) return t;
    }
    return -1;
  }
};

size_t UnhandledLines(const LogCapture& log) {
  size_t n = 0;
  for (const std::string& l : log.lines) n += l.rfind("Unhandled message: ", 0) == 0;
  return n;
}

TEST_F(SimTest, MalformedCommandsAreRefusedAndChangeNothing) {
  const std::vector<std::string> rows = {
      "cleartile tile=20",
      "cleartile globe=-1 tile=20",
      "cleartile globe=2 tile=20",
      "cleartile globe=1 tile=20",  // a solar system without a moon
      "cleartile globe=0 tile=" + std::to_string(sz),
      "cleartile globe=0 tile=-2147483648",
      "cleartile globe=0",
      "leftclick down=0 moved=0 tile=" + std::to_string(sz) + " modctl=1 globe=0",
      "leftclick down=0 moved=0 tile=-2147483648 modctl=1 globe=0",
      "leftclick down=0 moved=0 modctl=1 globe=0",
      "leftclick down=0 moved=0 tile=-7 modctl=1 globe=0",
      "buytrain depotname=Depot00 globe=0",
      "setroute train=0 routeslot=0 station=0 globe=0",
      "trainorder trainname=Train00 park=0 halt=0 depart=1 globe=0",
      "routeclear trainname=Train00 globe=0",
      "routeremove trainname=Train00 index=0 globe=0",
      "teleport globe=0",
  };
  for (const std::string& row : rows) {
    const std::vector<uint8_t> before = WorldBytes(w);
    LogCapture log;
    SimFrame(ss.get(), &out, {row}, 0);
    EXPECT_EQ(UnhandledLines(log), 1u) << row;
    EXPECT_TRUE(log.Saw("Unhandled message: " + row)) << row;
    EXPECT_EQ(WorldBytes(w), before) << row;
  }
}

TEST_F(SimTest, ControlClickRaisesTheTileAndPlainClicksDoNothing) {
  int32_t t = InlandTile();
  ASSERT_GE(t, 0);
  const int8_t h = w.m_globe.m_nodes[t].height;
  const std::string click = "leftclick down=0 moved=0 tile=" + std::to_string(t) +
                            " edge=0 modalt=0 modctl=%d modshf=0 globe=0";
  char text[200];
  LogCapture log;
  snprintf(text, sizeof text, click.c_str(), 0);
  SimFrame(ss.get(), &out, {text, "leftclick down=1 moved=0 tile=-1 modctl=1 globe=0"}, 0);
  EXPECT_EQ(w.m_globe.m_nodes[t].height, h);
  snprintf(text, sizeof text, click.c_str(), 1);
  SimFrame(ss.get(), &out, {text}, 0);
  EXPECT_EQ(w.m_globe.m_nodes[t].height, h + 1);
  EXPECT_EQ(UnhandledLines(log), 0u);
}

TEST_F(SimTest, ClearTileRepliesOnlyWhenSomethingWent) {
  ASSERT_GT(w.m_cities.m_cnt, 0);
  const int32_t city = w.m_cities.m_loc[0];
  const std::string clear = "cleartile globe=0 tile=" + std::to_string(city);
  LogCapture log;
  EXPECT_EQ(SimFrame(ss.get(), &out, {clear}),
            std::vector<std::string>{"soundeffect name=destroy gain=0.7 tile=-1 globe=0"});
  EXPECT_EQ(SimFrame(ss.get(), &out, {clear}), std::vector<std::string>{});
  EXPECT_EQ(SimFrame(ss.get(), &out, {"simspeed accelerated=1 slowmotion=0 musicff=0 globe=0"}),
            std::vector<std::string>{});
  EXPECT_EQ(UnhandledLines(log), 0u);
}

TEST_F(SimTest, FramePostsAnEmptyPacketAndAdvancesTheWorlds) {
  EXPECT_EQ(SimFrame(ss.get(), &out, {}, 12), std::vector<std::string>{});
  EXPECT_EQ(ss->m_ticks, 12u);
  EXPECT_GT(w.m_age, 0.0);
  EXPECT_EQ(out.m_size, 0);
}

TEST_F(SimTest, SimSendPostsAFullPacketBeforeTheReplyThatDoesNotFit) {
  PacketQueueReset();
  std::string filler(690, 'f');  // two fill 1382 of the 1400 bytes
  SimSend(&out, filler.c_str());
  SimSend(&out, filler.c_str());
  LogCapture log;
  SimSend(&out, "showtrain train=3 focus=0");
  EXPECT_TRUE(log.Saw("Sim send packet overflowed."));
  Packet posted;
  ASSERT_TRUE(PacketQueueReceive(PACKET_SIDE_VIS, &posted));
  EXPECT_EQ(PacketMessages(posted).size(), 2u);
  EXPECT_EQ(PacketMessages(out), std::vector<std::string>{"showtrain train=3 focus=0"});
}

TEST(SimEventQueue, LinksEveryWorldThatExists) {
  Packet out;
  SolarSystem withMoon("Sol", true), sandbox("Sandbox", false);
  SimSetEventQueue(&out, &withMoon);
  SimSetEventQueue(&out, &sandbox);
  EXPECT_EQ(withMoon.m_wlds[WORLD_PLANET]->m_eventqueue, &out);
  EXPECT_EQ(withMoon.m_wlds[WORLD_MOON]->m_eventqueue, &out);
  EXPECT_EQ(sandbox.m_wlds[WORLD_PLANET]->m_eventqueue, &out);
  EXPECT_EQ(sandbox.GetWorld(WORLD_MOON), nullptr);
  EXPECT_EQ(withMoon.GetWorld(2), nullptr);
  EXPECT_EQ(withMoon.GetWorld(-1), nullptr);
}

}  // namespace
