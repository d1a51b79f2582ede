/*
 * Sends text commands to the simulation and checks the replies, the changed world and the log.
 * Most tests hand command strings to SimFrame, which runs one frame with them and returns the
 * messages that frame sent back; a step count of 0 isolates the commands from the passing of time.
 * The replies are compared as whole ordered lists, so text, field order and sequence all count. A
 * refused command shows as an "Unhandled message: " log line, while a command that was understood
 * but had nothing to do leaves neither a reply nor such a line.
 */
#include "sim/sim.h"

#include <gtest/gtest.h>

#include <climits>

#include "sim_fixture.h"
#include "tests/engine/log_capture.h"

namespace {

// Declaration order matters: ss is built with the address of out, and w and sz are read from ss,
// so out must come first and ss before the other two. Destruction runs the other way, so the solar
// system goes before the packet it points to.
struct SimTest : testing::Test {
  Packet out;
  std::unique_ptr<SolarSystem> ss = SolarSystemPlanet4(&out);
  World& w = *ss->m_wlds[WORLD_PLANET];
  int32_t sz = w.m_globe.m_sz;

  // The frames start past the first score posting (the third step), so a frame's packet
  // holds only what its commands answered.
  SimTest() { ss->m_ticks = 3; }

  // Returns text, not a number, because it is pasted straight into command strings.
  std::string Nb(int32_t t, int e) const {
    return std::to_string(w.m_globe.m_nodes[t].neighbours[e]);
  }
  static std::string Lay(const std::string& fr, const std::string& md, const std::string& to) {
    return "addrails globe=0 fr=" + fr + " md=" + md + " to=" + to;
  }
  static std::string Lay(int32_t fr, int32_t md, int32_t to) {
    return Lay(std::to_string(fr), std::to_string(md), std::to_string(to));
  }
  // On a hexagon three steps round md from fr is the opposite side, so fr, md and the result form
  // a straight piece.
  int32_t Ahead(int32_t fr, int32_t md) const { return w.m_globe.GetRotatedNeighbour(md, fr, 3); }
  // The events clearing a tile for track posts before the track's own.
  std::vector<std::string> Felled(int32_t tile) const {
    int32_t n = w.m_trees.CountOnTile(tile, -1);
    // A tile without trees posts nothing at all, not a delta of 0, so the expected list must be
    // empty.
    if (n == 0) return {};
    return {"intstat name=s_trees delta=" + std::to_string(n)};
  }
  // Takes a by value, so appending to it leaves shared lists such as newtrack unchanged.
  static std::vector<std::string> Then(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  }

  // A land tile away from the pentagons with every neighbour on land.
  int32_t InlandTile() const {
    // Tiles 0 to 11 are the pentagons, so the search begins at the first hexagon. Neighbours are
    // tested for height only and may themselves be pentagons.
    for (int32_t t = 12; t < sz; t++) {
      bool land = w.m_globe.m_nodes[t].height >= 1;
      for (int e = 0; e < 6 && land; e++) {
        land = w.m_globe.m_nodes[w.m_globe.m_nodes[t].neighbours[e]].height >= 1;
      }
      if (land) return t;
    }
    // -1 is no index into m_nodes, so a caller has to rule it out before using the result.
    return -1;
  }
};

// rfind with position 0 can match only at the start of the line, which makes this a prefix test;
// each match adds 1.
size_t UnhandledLines(const LogCapture& log) {
  size_t n = 0;
  for (const std::string& l : log.lines) n += l.rfind("Unhandled message: ", 0) == 0;
  return n;
}

TEST_F(SimTest, MalformedCommandsAreRefusedAndChangeNothing) {
  // The limits are taken exactly: sz is the first index past the last tile. For "extendrails",
  // right=-1 with forward=2 adds up to 1, so a check that merely summed the four direction flags
  // would let it through.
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
      "addrails globe=0 fr=13 md=" + std::to_string(sz) + " to=14",
      "addrails globe=0 fr=-2147483648 md=20 to=21",
      "addrails globe=0 md=20 to=21",
      "addrails globe=0 fr=20 md=20 to=21",
      "addrails globe=0 fr=" + Nb(300, 0) + " md=300 to=" + Nb(300, 0),
      "addrails globe=0 fr=" + Nb(300, 0) + " md=300 to=900",
      "addrails globe=1 fr=" + Nb(300, 0) + " md=300 to=" + Nb(300, 3),
      "extendrails globe=0 left=0 right=0 forward=1",
      "extendrails globe=0 left=1 right=0 forward=1 back=0",
      "extendrails globe=0 left=0 right=0 forward=0 back=0",
      "extendrails globe=0 left=0 right=-1 forward=2 back=0",
      "extendrails globe=0 left=-2147483648 right=0 forward=1 back=1",
      "buytrain depotname=Depot00 globe=0",
      "setroute train=0 routeslot=0 station=0 globe=0",
      "trainorder trainname=Train00 park=0 halt=0 depart=1 globe=0",
      "routeclear trainname=Train00 globe=0",
      "routeremove trainname=Train00 index=0 globe=0",
      "teleport globe=0",
  };
  // Something to extend from, so a refused "extendrails" would have had a piece to act on.
  ASSERT_EQ(SimFrame(ss.get(), &out, {Lay(Nb(300, 0), "300", Nb(300, 3))}, 0).size(), 2u);
  // Each row gets its own snapshot and its own log capture, so a count of 1 belongs to that row
  // alone. With 0 steps the world's age stands still, and a difference in the bytes can come only
  // from the command.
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
  // The text doubles as a printf format: the single %d is the control key, filled with 0 for the
  // plain click and 1 for the raising one.
  const std::string click = "leftclick down=0 moved=0 tile=" + std::to_string(t) +
                            " edge=0 modalt=0 modctl=%d modshf=0 globe=0";
  char text[200];
  LogCapture log;
  snprintf(text, sizeof text, click.c_str(), 0);
  // The second command holds control but has down=1 and tile=-1. It must count as handled and
  // raise nothing, unlike the down=0 click below.
  SimFrame(ss.get(), &out, {text, "leftclick down=1 moved=0 tile=-1 modctl=1 globe=0"}, 0);
  EXPECT_EQ(w.m_globe.m_nodes[t].height, h);
  snprintf(text, sizeof text, click.c_str(), 1);
  SimFrame(ss.get(), &out, {text}, 0);
  EXPECT_EQ(w.m_globe.m_nodes[t].height, h + 1);
  EXPECT_EQ(UnhandledLines(log), 0u);
}

TEST_F(SimTest, FoundationUnderTrackLiftsThePiecesEnds) {
  const int32_t md = InlandTile(), fr = w.m_globe.m_nodes[md].neighbours[0], to = Ahead(fr, md);
  ASSERT_GE(SimFrame(ss.get(), &out, {Lay(fr, md, to)}).size(), 2u);
  const int32_t nr = w.m_rails.m_lastcreated;
  const Vec3 before = w.m_rails.m_entryframes[nr].pos;
  const float h = w.m_globe.m_nodes[md].height;
  SimFrame(ss.get(), &out,
           {"leftclick down=0 moved=0 tile=" + std::to_string(md) + " modctl=1 globe=0"}, 0);
  ASSERT_EQ(w.m_globe.m_nodes[md].height, h + 1);
  const Vec3 after = w.m_rails.m_entryframes[nr].pos;
  // Length is the distance from the origin of the globe's frame, so a greater value means the
  // track end moved outwards with its tile. The margin of 0.001 keeps rounding from passing as a
  // lift.
  EXPECT_GT(after.Length(), before.Length() + 0.001f);
}

TEST_F(SimTest, ClearTileRepliesOnlyWhenSomethingWent) {
  ASSERT_GT(w.m_cities.m_cnt, 0);
  const int32_t city = w.m_cities.m_loc[0];
  const std::string clear = "cleartile globe=0 tile=" + std::to_string(city);
  LogCapture log;
  EXPECT_EQ(SimFrame(ss.get(), &out, {clear}),
            std::vector<std::string>{"soundeffect name=destroy gain=0.7 tile=-1 globe=0"});
  // The same command again finds the city gone: it is still handled, as the count of unhandled
  // lines at the end shows, but has no reply.
  EXPECT_EQ(SimFrame(ss.get(), &out, {clear}), std::vector<std::string>{});
  EXPECT_EQ(SimFrame(ss.get(), &out, {"simspeed accelerated=1 slowmotion=0 musicff=0 globe=0"}),
            std::vector<std::string>{});
  EXPECT_EQ(UnhandledLines(log), 0u);
}

TEST_F(SimTest, FramePostsAnEmptyPacketAndAdvancesTheWorlds) {
  EXPECT_EQ(SimFrame(ss.get(), &out, {}, 12), std::vector<std::string>{});
  // The fixture starts the count at 3, and 12 steps bring it to 15.
  EXPECT_EQ(ss->m_ticks, 15u);
  EXPECT_GT(w.m_age, 0.0);
  // The outgoing packet is empty again after the frame, ready for the next one.
  EXPECT_EQ(out.m_size, 0);
}

TEST_F(SimTest, SimSendPostsAFullPacketBeforeTheReplyThatDoesNotFit) {
  // The queue is shared by the whole program, so a packet left in it could be received below in
  // place of the one this test posts.
  PacketQueueReset();
  std::string filler(690, 'f');  // two fill 1382 of the 1400 bytes
  SimSend(&out, filler.c_str());
  SimSend(&out, filler.c_str());
  LogCapture log;
  // A message costs its length plus one byte: two fillers take 2 * 691 = 1382, leaving 18, while
  // this text of 25 characters needs 26. The full packet is therefore posted with both fillers,
  // and the reply becomes the first message of the emptied one.
  SimSend(&out, "showtrain train=3 focus=0");
  EXPECT_TRUE(log.Saw("Sim send packet overflowed."));
  Packet posted;
  ASSERT_TRUE(PacketQueueReceive(PACKET_SIDE_VIS, &posted));
  EXPECT_EQ(PacketMessages(posted).size(), 2u);
  EXPECT_EQ(PacketMessages(out), std::vector<std::string>{"showtrain train=3 focus=0"});
}

// The replies to one laid piece, sound before statistic; tree events for the middle tile come
// ahead of them.
const std::vector<std::string> newtrack = {"soundeffect name=newtrack gain=0.7 globe=0 tile=-1",
                                          "intstat name=s_tracks delta=1"};
// The replies to backing up one piece, which posts delta=1 as laying does. "cleartile" sends a
// similar sound with tile before globe, so the two strings are not interchangeable.
const std::vector<std::string> destroyed = {"soundeffect name=destroy gain=0.7 globe=0 tile=-1",
                                           "intstat name=s_tracks delta=1"};

// The whole road of a Shift-drag: the command through the mailbox, the piece in the rails,
// the sound and the statistic back in the frame's outgoing packet; then the arrow keys and
// the clear key.
TEST_F(SimTest, LaysExtendsBacksUpAndClearsTrackThroughTheMailbox) {
  const int32_t md = InlandTile();
  ASSERT_GE(md, 0);
  const int32_t fr = w.m_globe.m_nodes[md].neighbours[0], to = Ahead(fr, md);
  LogCapture log;
  EXPECT_EQ(SimFrame(ss.get(), &out, {Lay(fr, md, to)}), Then(Felled(md), newtrack));
  const int32_t first = w.m_rails.Find(fr, md, to);
  ASSERT_GE(first, 0);
  EXPECT_EQ(w.m_rails.m_lastcreated, first);
  EXPECT_TRUE(RA_TEST(w.m_rails.m_attrib[first], RA_ONEWAY | RA_STRAIGHT));
  EXPECT_TRUE(w.TileAttrib(md) & TA_RAILS);
  EXPECT_EQ(w.m_trees.CountOnTile(md, -1), 0);
  EXPECT_NE(w.m_rails.m_blocks[first], RA_NOBLOCK) << "the frame's steps ran after the command";

  // Rotations are counted round the to tile from the old middle. On a hexagon 3 is straight on, 2
  // is one side of it, and -2, the same as 4, is the other.
  struct Key {
    const char* command;
    int32_t delta;  // the next tile, rotated from the piece's middle about its to tile
  } keys[] = {{"extendrails globe=0 left=0 right=0 forward=1 back=0", 3},
              {"extendrails globe=0 left=1 right=0 forward=0 back=0", -2},
              {"extendrails globe=0 left=0 right=1 forward=0 back=0", 2}};
  for (const Key& k : keys) {
    const int32_t last = w.m_rails.m_lastcreated;
    // The new piece overlaps the old one by two tiles: the old middle becomes its start and the
    // old end its middle.
    const int32_t a = w.m_rails.m_mdtile[last], b = w.m_rails.m_totile[last];
    const int32_t c = w.m_globe.GetRotatedNeighbour(b, a, k.delta);
    // The rotations mean ahead, left and right only on a tile with six neighbours.
    ASSERT_EQ(w.m_globe.m_nodes[b].cardinality, 6) << k.command;
    EXPECT_EQ(SimFrame(ss.get(), &out, {k.command}), Then(Felled(b), newtrack)) << k.command;
    EXPECT_EQ(w.m_rails.m_lastcreated, w.m_rails.Find(a, b, c)) << k.command;
    EXPECT_GE(w.m_rails.m_lastcreated, 0) << k.command;
  }
  // Counts the pieces whose deleted bit is clear: the dragged one plus one for each of the three
  // keys.
  EXPECT_EQ(w.m_rails.CountByAttrib(RA_DELETED, 0), 4);

  const int32_t last = w.m_rails.m_lastcreated;
  EXPECT_EQ(SimFrame(ss.get(), &out, {"extendrails globe=0 left=0 right=0 forward=0 back=1"}),
            destroyed);
  EXPECT_FALSE(w.m_rails.IsPiece(last));
  EXPECT_EQ(w.m_rails.m_lastremoved, last);
  EXPECT_EQ(w.m_rails.CountByAttrib(RA_DELETED, 0), 3);

  // The trees on md went when the track was laid, so only the sound comes back; unlike backing up,
  // clearing the tile posts no s_tracks line.
  EXPECT_EQ(SimFrame(ss.get(), &out, {"cleartile globe=0 tile=" + std::to_string(md)}),
            std::vector<std::string>{"soundeffect name=destroy gain=0.7 tile=-1 globe=0"});
  EXPECT_FALSE(w.m_rails.IsPiece(first));
  EXPECT_FALSE(w.TileAttrib(md) & TA_RAILS);
  EXPECT_EQ(UnhandledLines(log), 0u);
}

TEST_F(SimTest, RefusedTrackSendsNothingAndClearsNothing) {
  // A city tile whose neighbours are hexagons, and a one-way piece running against the
  // piece the player drags over it.
  int32_t md = -1;
  // Both the city tile and its six neighbours must be numbered 12 or higher, so that no pentagon
  // can be the cause of the refusal.
  for (int i = 0; i < w.m_cities.m_cnt && md < 0; i++) {
    int32_t c = w.m_cities.m_loc[i];
    bool hex = c >= 12;
    for (int e = 0; e < 6 && hex; e++) hex = w.m_globe.m_nodes[c].neighbours[e] >= 12;
    if (hex) md = c;
  }
  ASSERT_GE(md, 0);
  const int32_t fr = w.m_globe.m_nodes[md].neighbours[1], to = Ahead(fr, md);
  // This piece runs from to into md, while the command below runs from md into to, so the two
  // directions clash.
  ASSERT_GE(w.m_rails.AddPiece(Ahead(md, to), to, md), 0);
  const int32_t cities = w.m_cities.m_cnt;
  LogCapture log;
  EXPECT_EQ(SimFrame(ss.get(), &out, {Lay(fr, md, to)}), std::vector<std::string>{});
  EXPECT_EQ(w.m_rails.Find(fr, md, to), -1);
  // The refusal has to come before the tile is cleared, or the city would be lost for track that
  // was never laid.
  EXPECT_EQ(w.m_cities.m_cnt, cities);
  EXPECT_TRUE(w.TileAttrib(md) & TA_CITY);

  // A station tile in the middle: handled, nothing laid, nothing sent.
  const int32_t t = InlandTile();
  // The flag is set by hand, without building a station. It bars t only as the middle of a piece:
  // the track laid further down starts on t and is accepted.
  w.m_globe.m_nodes[t].attrib |= TA_STATION;
  const int32_t a = w.m_globe.m_nodes[t].neighbours[0];
  EXPECT_EQ(SimFrame(ss.get(), &out, {Lay(a, t, Ahead(a, t))}), std::vector<std::string>{});
  EXPECT_EQ(w.m_rails.Find(a, t, -1), -1);

  // A duplicate of a piece that is there.
  ASSERT_EQ(SimFrame(ss.get(), &out, {Lay(t, a, Ahead(t, a))}).size() >= 2, true);
  EXPECT_EQ(SimFrame(ss.get(), &out, {Lay(t, a, Ahead(t, a))}), std::vector<std::string>{});
  EXPECT_EQ(UnhandledLines(log), 0u);
}

TEST_F(SimTest, ExtensionThatLaysNothingSendsNothing) {
  const std::string forward = "extendrails globe=0 left=0 right=0 forward=1 back=0";
  const std::string back = "extendrails globe=0 left=0 right=0 forward=0 back=1";
  // Onto a pentagon.
  const int32_t b = w.m_globe.m_nodes[0].neighbours[0], a = Ahead(0, b);
  // Tile 0 is a pentagon. It may be the end of a piece, but extending forward would make it the
  // middle of the next.
  ASSERT_GE(SimFrame(ss.get(), &out, {Lay(a, b, 0)}).size(), 2u);
  const int32_t piece = w.m_rails.m_lastcreated;
  EXPECT_EQ(SimFrame(ss.get(), &out, {forward}), std::vector<std::string>{});
  EXPECT_EQ(w.m_rails.m_lastcreated, piece);

  // Onto a station tile.
  const int32_t md = InlandTile(), fr = w.m_globe.m_nodes[md].neighbours[2], to = Ahead(fr, md);
  // Flagged before the piece is laid, which still succeeds because to is only its end; the
  // extension would need it as the middle.
  w.m_globe.m_nodes[to].attrib |= TA_STATION;
  ASSERT_GE(SimFrame(ss.get(), &out, {Lay(fr, md, to)}).size(), 2u);
  const int32_t last = w.m_rails.m_lastcreated;
  const int32_t pieces = w.m_rails.CountByAttrib(RA_DELETED, 0);
  EXPECT_EQ(SimFrame(ss.get(), &out, {forward}), std::vector<std::string>{});
  EXPECT_EQ(w.m_rails.CountByAttrib(RA_DELETED, 0), pieces);

  // Backing up over a piece that a train stands on.
  static int32_t occupied;
  occupied = last;
  // Reports one train on the piece and returns the number of places written, which must not exceed
  // max.
  w.m_rails.m_links.trainPlaces = [](void*, RailTrainPlace* places, int max) {
    if (max < 1) return 0;
    places[0] = {occupied, -1, 0.5f};
    return 1;
  };
  EXPECT_EQ(SimFrame(ss.get(), &out, {back}), std::vector<std::string>{});
  EXPECT_TRUE(w.m_rails.IsPiece(last));
  // With the callback removed the same command succeeds, which shows that the train alone held the
  // piece in place.
  w.m_rails.m_links.trainPlaces = nullptr;
  EXPECT_EQ(SimFrame(ss.get(), &out, {back}), destroyed);
  EXPECT_FALSE(w.m_rails.IsPiece(last));
}

TEST_F(SimTest, CommandsOfOnePacketAreHandledInOrder) {
  const int32_t md = InlandTile(), fr = w.m_globe.m_nodes[md].neighbours[4], to = Ahead(fr, md);
  // Worked out before the frame runs, because laying the track fells the trees that Felled counts.
  std::vector<std::string> expected = Then(Then(Felled(md), newtrack), Then(Felled(to), newtrack));
  // The second command extends the piece laid by the first, so it can succeed only if the first is
  // finished by then within the same frame.
  EXPECT_EQ(SimFrame(ss.get(), &out,
                     {Lay(fr, md, to), "extendrails globe=0 left=0 right=0 forward=1 back=0"}),
            expected);
  EXPECT_GE(w.m_rails.Find(md, to, Ahead(md, to)), 0);
  EXPECT_EQ(w.m_rails.m_lastcreated, w.m_rails.Find(md, to, Ahead(md, to)));
}

TEST(SimEventQueue, LinksEveryWorldThatExists) {
  Packet out;
  SolarSystem withMoon("Sol", true), sandbox("Sandbox", false);
  SimSetEventQueue(&out, &withMoon);
  // The sandbox has no moon, so linking must skip the missing world.
  SimSetEventQueue(&out, &sandbox);
  EXPECT_EQ(withMoon.m_wlds[WORLD_PLANET]->m_eventqueue, &out);
  EXPECT_EQ(withMoon.m_wlds[WORLD_MOON]->m_eventqueue, &out);
  EXPECT_EQ(sandbox.m_wlds[WORLD_PLANET]->m_eventqueue, &out);
  EXPECT_EQ(sandbox.GetWorld(WORLD_MOON), nullptr);
  // A number outside the range of worlds yields a null pointer, just as a world that does not
  // exist does.
  EXPECT_EQ(withMoon.GetWorld(2), nullptr);
  EXPECT_EQ(withMoon.GetWorld(-1), nullptr);
}

}  // namespace
