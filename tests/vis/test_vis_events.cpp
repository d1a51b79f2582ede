// The simulation's events and the visualisation's frame logic, headless: a Vis without a
// window, whose sounds, music and store requests are recorded through its links.
#include <gtest/gtest.h>

#include <cfloat>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/packet.h"
#include "sim/sim.h"
#include "sim/solarsys.h"
#include "tests/engine/log_capture.h"
#include "tests/sim/world_build.h"
#include "vis/overlay.h"
#include "vis/vis.h"

namespace {

// The tests drive a Vis either through Handle, which gives one message straight to HandleSimEvent,
// or through Frame, which queues a packet of events and runs Update. What the Vis asks of its
// links lands in the fixture's Recorder, and what it posts for the simulation is read back from
// the packet queue. Clicks are made by setting the clicked fields and calling ApplySelections.
// Vis, Recorder and queue start afresh for each test, while the two globes of TwoWorlds are built
// once and shared. PACKET_SIDE_SIM names the caller's side: Frame sends as the simulation, and the
// tests receive as it.
struct Played {
  std::string name;
  float gain;
  Vec3 position;
};

// Static functions serve as the links, so each gets its Recorder back through the owner pointer.
// Every kind of request has its own list: order is kept within a list but not between, say, a
// sound and a store request.
struct Recorder {
  std::vector<Played> sounds;
  std::vector<std::string> music;  // names, "stop" for a stop
  std::vector<std::string> store;

  static Recorder& Of(void* owner) { return *static_cast<Recorder*>(owner); }
  static void Sound(void* o, const char* name, float gain, Vec3 p) {
    Of(o).sounds.push_back({name, gain, p});
  }
  // A null name asks for a stop. It has to be replaced before it reaches the vector, since a
  // std::string cannot be built from a null pointer.
  static void Music(void* o, const char* name) { Of(o).music.push_back(name ? name : "stop"); }
  // The request is flattened to one line, so a test compares all its arguments at once: val 3,
  // delta 1 and sync give "intstat s_tracks 3 1 sync". Without sync nothing is appended.
  static void IntStat(void* o, const char* name, int32_t val, int32_t delta, bool sync) {
    Of(o).store.push_back("intstat " + std::string(name) + " " + std::to_string(val) + " " +
                          std::to_string(delta) + (sync ? " sync" : ""));
  }
  static void Achievement(void* o, const char* name, bool sync) {
    Of(o).store.push_back("achievement " + std::string(name) + (sync ? " sync" : ""));
  }
  static void Score(void* o, const char* board, int32_t score, bool sync) {
    Of(o).store.push_back("score " + std::string(board) + " " + std::to_string(score) +
                          (sync ? " sync" : ""));
  }
};

// A solar system of two generated planet4 globes; the moon stands scaled by 0.5 at x = 4.5,
// as the game places it.
SolarSystem* TwoWorlds() {
  // Static, so the globes are generated on the first call only. Whatever a test changed in them
  // would still be there for the tests after it.
  static std::unique_ptr<SolarSystem> ss;
  if (!ss) {
    ss = std::make_unique<SolarSystem>("Sol", true);
    EXPECT_TRUE(WorldBuildGlobe(*ss->m_wlds[WORLD_PLANET], 4, 5));
    EXPECT_TRUE(WorldBuildGlobe(*ss->m_wlds[WORLD_MOON], 4, 2));
    // The scale applies first and the translation second: a point at x = 1 lands at 4.5 + 0.5 = 5.
    // In the other order the offset would be halved too, and the moon would stand at 2.25.
    ss->m_wlds[WORLD_MOON]->m_trf = Matrix44::MakeTranslation(Vec3{4.5f, 0, 0}) *
                                   Matrix44::MakeScale(Vec3{0.5f, 0.5f, 0.5f});
  }
  return ss.get();
}

class VisEvents : public ::testing::Test {
 protected:
  void SetUp() override {
    // The queue lives outside the fixture, so packets left by an earlier test would otherwise be
    // received here. TearDown empties it again for the tests that follow.
    PacketQueueReset();
    vis = std::make_unique<Vis>(1920, 1080, VIS_START_HEADLESS);
    vis->m_links.owner = &rec;
    vis->m_links.soundPlay = Recorder::Sound;
    vis->m_links.music = Recorder::Music;
    vis->m_links.intStat = Recorder::IntStat;
    vis->m_links.achievement = Recorder::Achievement;
    vis->m_links.score = Recorder::Score;
    vis->m_menuMode = VIS_MENU_GAME;
  }
  void TearDown() override { PacketQueueReset(); }

  bool Handle(const char* message) { return vis->HandleSimEvent(message, TwoWorlds()); }
  // One packet of events as the simulation posts it, then one visualisation frame.
  void Frame(const std::vector<std::string>& events, int32_t steps = 1) {
    if (!events.empty()) {
      Packet p;
      for (const std::string& e : events) p.Append(e.c_str());
      PacketQueueSend(PACKET_SIDE_SIM, p);
    }
    // Three steps of 1/240 s make 12.5 ms. The clock test relies on time coming from the steps:
    // with 0 steps the clock stands still although 0.016 is still passed.
    vis->Update(0.016f, steps, 1.0f / 240.0f, TwoWorlds(), nullptr);
  }

  // Declared before vis and therefore destroyed after it, so the owner pointer in the links stays
  // valid for as long as the Vis exists.
  Recorder rec;
  std::unique_ptr<Vis> vis;
};

TEST_F(VisEvents, VerbsMatchOverTheirOwnLengthInTableOrder) {
  struct Case {
    const char* message;
    bool known;
  };
  const Case cases[] = {
      {"soundeffect name=tick gain=1 globe=0 tile=-1", true},
      {"soundeffectx name=tick", false},  // the blank is part of the verb
      {"soundeffect", false},
      {"musicbox pause=1", true},  // a longer word with the verb's beginning is the verb
      {"helpme", true},
      {"intstat name=s_tracks val=1", true},
      {"achievement name=a_coaster", true},
      {"score board=lb_production score=3", true},
      {"showtrain train=-1", true},
      {"showstation station=-1", true},
      {"showdepot depot=-1", true},
      {"tutorial end=0", true},
      {"newsflash text=x", true},
      {"overlay hidden=0", true},
      {"sound name=tick", false},
      {"", false},
      {"addrails globe=0 fr=1 md=2 to=3", false},
  };
  // The result says only whether the verb was recognised, not that a key had an effect: "helpme"
  // carries no key at all and still counts as known.
  for (const Case& c : cases) EXPECT_EQ(Handle(c.message), c.known) << c.message;
}

TEST_F(VisEvents, UnknownVerbIsLoggedAndTheRestOfThePacketIsHandled) {
  LogCapture log;
  // The unknown message stands between two good ones. If handling stopped there, m_showHelp would
  // stay at the 0 set by the first.
  Frame({"help show=0", "launch everything", "help toggle=1"});
  EXPECT_TRUE(log.Saw("Failed to parse sim event: launch everything"));
  EXPECT_EQ(vis->m_showHelp, 1);  // off by the first, flipped on by the third
}

TEST_F(VisEvents, SoundEffectsPlayOnlyForTheShownWorldWhereTheirTileIs) {
  World* planet = TwoWorlds()->m_wlds[WORLD_PLANET];
  World* moon = TwoWorlds()->m_wlds[WORLD_MOON];
  Handle("soundeffect name=newtrack gain=0.7 globe=1 tile=5");  // the moon is not shown
  Handle("soundeffect name=newtrack gain=0.7 tile=5");          // no globe never matches
  EXPECT_TRUE(rec.sounds.empty());

  Handle("soundeffect name=brake1 gain=1.2 globe=0 tile=7");
  Handle("soundeffect name=routeset globe=0 tile=-1");
  // An explicit 0 must stay 0, while a missing or empty gain becomes 1, so the parser cannot use 0
  // as its sign for "not given".
  Handle("soundeffect name=destroy gain=0 globe=0 tile=-1");
  Handle("soundeffect name=tick gain= globe=0 tile=-1");
  ASSERT_EQ(rec.sounds.size(), 4u);
  Vec3 tile7 = planet->m_globe.GetTilePos(7);
  EXPECT_EQ(rec.sounds[0].name, "brake1");
  EXPECT_FLOAT_EQ(rec.sounds[0].gain, 1.2f);
  EXPECT_FLOAT_EQ(rec.sounds[0].position.x, tile7.x);
  EXPECT_FLOAT_EQ(rec.sounds[0].position.z, tile7.z);
  EXPECT_FLOAT_EQ(rec.sounds[1].gain, 1.0f);  // missing gain
  EXPECT_FLOAT_EQ(rec.sounds[1].position.Length(), 0.0f);  // at the listener
  EXPECT_FLOAT_EQ(rec.sounds[2].gain, 0.0f);
  EXPECT_FLOAT_EQ(rec.sounds[3].gain, 1.0f);  // empty gain

  // The moon's sounds come from where its tiles are drawn: scaled by its 0.5 placement.
  rec.sounds.clear();
  // Set directly instead of through a click, because ApplySelections would add a "globeswitch"
  // sound to the list that is counted below.
  vis->m_shownGlobe = 1;
  Handle("soundeffect name=newtrack gain=0.7 globe=1 tile=5");
  ASSERT_EQ(rec.sounds.size(), 1u);
  Vec3 local = moon->m_globe.GetTilePos(5);
  EXPECT_NEAR(rec.sounds[0].position.x, 4.5f + 0.5f * local.x, 1e-5f);
  EXPECT_NEAR(rec.sounds[0].position.y, 0.5f * local.y, 1e-5f);
  EXPECT_NEAR((rec.sounds[0].position - Vec3{4.5f, 0, 0}).Length(), 0.5f * local.Length(), 1e-5f);
}

TEST_F(VisEvents, HelpAndMusicFollowTheirKeys) {
  Handle("help");
  EXPECT_EQ(vis->m_showHelp, 1);  // neither key: on
  Handle("help toggle=1 show=1");
  EXPECT_EQ(vis->m_showHelp, 0);  // toggle wins over show
  Handle("help toggle=0 show=1");
  EXPECT_EQ(vis->m_showHelp, 1);
  Handle("help show=0");
  EXPECT_EQ(vis->m_showHelp, 0);

  LogCapture log;
  Handle("music play=1 stop=1 pause=0");
  Handle("music pause=1");
  // Both messages together must give exactly one start and one stop, in this order.
  EXPECT_EQ(rec.music, (std::vector<std::string>{"townthemeraw", "stop"}));
  EXPECT_TRUE(log.Saw("music command: music pause=1"));
}

TEST_F(VisEvents, StoreRequestsPassOnWithTheirKeys) {
  Handle("intstat name=s_tracks val=3 delta=1 sync=1");
  Handle("achievement name=a_tutorial");
  Handle("score board=lb_service score=42 sync=0");
  EXPECT_EQ(rec.store, (std::vector<std::string>{"intstat s_tracks 3 1 sync",
                                                 "achievement a_tutorial",
                                                 "score lb_service 42"}));
}

// An event only writes m_showStation, m_showDepot or m_showTrain, and the next Update moves the
// value into the selection. The old selections 2, 4 and 6 all differ, so a mix-up between the
// kinds would show.
TEST_F(VisEvents, SelectionsAndDeselectionsTakeEffectInTheNextFrame) {
  vis->m_selectedStation = 2;
  vis->m_selectedDepot = 4;
  vis->m_selectedTrain = 6;
  Frame({"showstation globe=0 station=3", "showdepot globe=0 depot=-1",
         "showtrain globe=0 train=-1"});
  EXPECT_EQ(vis->m_selectedStation, 2);  // frame n: only requested
  EXPECT_EQ(vis->m_showStation, 3);
  EXPECT_EQ(vis->m_selectedDepot, 4);
  EXPECT_EQ(vis->m_showDepot, -1);
  EXPECT_EQ(vis->m_selectedTrain, 6);
  Frame({});
  EXPECT_EQ(vis->m_selectedStation, 3);  // frame n + 1
  // The request is used up once applied. VIS_SHOW_NONE has to differ from -1, because -1 is itself
  // a request: it is what clears the depot and the train here.
  EXPECT_EQ(vis->m_showStation, VIS_SHOW_NONE);
  EXPECT_EQ(vis->m_selectedDepot, -1);
  EXPECT_EQ(vis->m_selectedTrain, -1);
  Frame({"showstation globe=0"});  // a missing id clears too
  Frame({});
  EXPECT_EQ(vis->m_selectedStation, -1);
}

TEST_F(VisEvents, ShowTrainWithoutFocusLeavesTheCamera) {
  Handle("showtrain train=2 focus=0");
  EXPECT_EQ(vis->m_showTrain, 2);
  EXPECT_EQ(vis->m_camera.m_flyRemaining, 0.0f);
  Handle("showtrain train=39");  // no such train on the shown world: no flight either
  EXPECT_EQ(vis->m_camera.m_flyRemaining, 0.0f);
}

TEST_F(VisEvents, OverlayResetsFirstThenSetsItsFlags) {
  Overlay& o = *vis->m_overlay;
  o.m_hidden = 0;
  o.m_showStats = 0;
  // The reset comes last in the text but must act first. It sets m_hidden to 0, as the message
  // after this one shows, so done last it would undo hidden=1.
  Handle("overlay hidden=1 reset=1");
  EXPECT_EQ(o.m_hidden, 1);
  EXPECT_EQ(o.m_showStats, 1);  // as the reset left it
  Handle("overlay reset=1");
  EXPECT_EQ(o.m_hidden, 0);
  Handle("overlay hidden=0 showstats=0 reset=1");
  EXPECT_EQ(o.m_showStats, 0);
}

TEST_F(VisEvents, TutorialEndReturnsToTheMenu) {
  Handle("tutorial globe=0 start=1 end=0");
  EXPECT_EQ(vis->m_menuMode, VIS_MENU_GAME);
  Handle("tutorial globe=0 start=0 end=1");
  EXPECT_EQ(vis->m_menuMode, VIS_MENU_MAIN);
}

// Each event formatter of the simulation, its exact text (play-through scripts read it) and
// what the Vis does with it.
TEST_F(VisEvents, EveryFormattedEventReachesItsStateOrSound) {
  World* planet = TwoWorlds()->m_wlds[WORLD_PLANET];
  Overlay& o = *vis->m_overlay;
  // All the formatters below write into this one buffer. Case::text is a std::string so that each
  // row keeps its own copy before the next formatter overwrites it.
  FixedString f;
  struct Case {
    std::string text;
    const char* expected;
    // Returns void because the ASSERT macros leave their function with a plain return.
    std::function<void()> check;
  };
  const Case cases[] = {
      {SimEvtSoundEffect(f, "brake0", 1.2f, 0, 7),
       "soundeffect name=brake0 gain=1.2 globe=0 tile=7",
       [&] {
         ASSERT_EQ(rec.sounds.size(), 1u);
         EXPECT_EQ(rec.sounds[0].name, "brake0");
         EXPECT_FLOAT_EQ(rec.sounds[0].gain, 1.2f);
         EXPECT_FLOAT_EQ(rec.sounds[0].position.x, planet->m_globe.GetTilePos(7).x);
       }},
      {SimEvtSoundEffect(f, "newtrack", 0.7f, 1, -1),
       "soundeffect name=newtrack gain=0.7 globe=1 tile=-1",
       [&] { EXPECT_TRUE(rec.sounds.empty()); }},  // the moon is not shown
      {SimEvtSoundEffectGlobe(f, "routeset", 1.0f, 0),
       "soundeffect name=routeset gain=1 tile=-1 globe=0",
       [&] {
         ASSERT_EQ(rec.sounds.size(), 1u);
         EXPECT_EQ(rec.sounds[0].name, "routeset");
         EXPECT_FLOAT_EQ(rec.sounds[0].gain, 1.0f);
         EXPECT_FLOAT_EQ(rec.sounds[0].position.Length(), 0.0f);  // at the listener
       }},
      {SimEvtSoundEffectPlain(f, 0, "ting"), "soundeffect globe=0 name=ting tile=-1",
       [&] {
         ASSERT_EQ(rec.sounds.size(), 1u);
         EXPECT_EQ(rec.sounds[0].name, "ting");
         EXPECT_FLOAT_EQ(rec.sounds[0].gain, 1.0f);
       }},
      {SimEvtIntStat(f, "s_trees", 4), "intstat name=s_trees delta=4",
       [&] {  // no val: the store adds the delta to what it holds
         // A missing val reaches the link as INT32_MIN, which keeps it apart from a real 0.
         EXPECT_EQ(rec.store, std::vector<std::string>{"intstat s_trees " +
                                                       std::to_string(INT32_MIN) + " 4"});
       }},
      {SimEvtAchievement(f, "a_tutorial"), "achievement name=a_tutorial",
       [&] { EXPECT_EQ(rec.store, std::vector<std::string>{"achievement a_tutorial"}); }},
      {SimEvtScore(f, "lb_service", 42), "score board=lb_service score=42",
       [&] { EXPECT_EQ(rec.store, std::vector<std::string>{"score lb_service 42"}); }},
      {SimEvtNewsflash(f, 1, "Sawmill-03", "loaded_its_first_cargo"),
       "newsflash prio=1 life=30 repeat=0 text=Sawmill-03_loaded_its_first_cargo.",
       [&] {
         char shown[200];
         VisNewsflashFormat(f.text, shown, sizeof shown);
         // The underscores of the message become blanks while the hyphen stays. The full stop was
         // added by the formatter, not by the caller.
         EXPECT_STREQ(shown, "\x19  Sawmill-03 loaded its first cargo.");
       }},
      {SimEvtShowTrainFocus(f, 2, false), "showtrain train=2 focus=0",
       [&] {
         EXPECT_EQ(vis->m_showTrain, 2);
         EXPECT_EQ(vis->m_camera.m_flyRemaining, 0.0f);
       }},
      {SimEvtShowTrain(f, 0, -1), "showtrain globe=0 train=-1",
       [&] { EXPECT_EQ(vis->m_showTrain, -1); }},
      {SimEvtShowDepot(f, 0, 3), "showdepot globe=0 depot=3",
       [&] { EXPECT_EQ(vis->m_showDepot, 3); }},
      {SimEvtShowStation(f, 0, -1), "showstation globe=0 station=-1",
       [&] { EXPECT_EQ(vis->m_showStation, -1); }},
      {SimEvtOverlayHidden(f), "overlay hidden=1 reset=1",
       [&] {
         EXPECT_EQ(o.m_hidden, 1);
         EXPECT_EQ(o.m_showStats, 1);
       }},
      {SimEvtOverlayShown(f, false), "overlay hidden=0 showstats=0 reset=1",
       [&] {
         EXPECT_EQ(o.m_hidden, 0);
         EXPECT_EQ(o.m_showStats, 0);
       }},
      {SimEvtTutorial(f, 0, 0, 1), "tutorial globe=0 start=0 end=1",
       [&] { EXPECT_EQ(vis->m_menuMode, VIS_MENU_MAIN); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.text, c.expected);
    rec.sounds.clear();
    rec.store.clear();
    // State carries over from case to case, so selections and overlay flags are set anew. With
    // m_hidden 0 and m_showStats 1, each of the two overlay events has one flag to change.
    vis->m_selectedTrain = 5;
    vis->m_selectedStation = 5;
    o.m_hidden = 0;
    o.m_showStats = 1;
    // After the table is built, f holds the text of its last row. The newsflash check reads
    // f.text, so the buffer must hold the current case's message again.
    f.Assign(c.text.c_str());
    ASSERT_TRUE(Handle(f.text));
    // A failed ASSERT inside a check leaves only that lambda and the loop goes on, whereas the
    // ASSERT_TRUE on Handle ends the whole test.
    c.check();
  }
}

TEST(VisNewsflash, ShowsTheGlyphTwoBlanksAndTheWords) {
  char out[200];
  VisNewsflashFormat("newsflash text=Sawmill-03_loaded_its_first_cargo prio=1 repeat=0 life=30",
                     out, sizeof out);
  EXPECT_STREQ(out, "\x19  Sawmill-03 loaded its first cargo");
  // Filled with a letter and no terminator, so text left unwritten or unterminated by the
  // formatter would show in the comparison.
  memset(out, 'x', sizeof out);
  VisNewsflashFormat("newsflash prio=1", out, sizeof out);  // no text key: nothing left over
  EXPECT_STREQ(out, "\x19  ");
}

TEST_F(VisEvents, AMessageThatOverflowsStartsTheNextPacket) {
  LogCapture log;
  std::string message = "cleartile globe=0 tile=" + std::string(60, '1');
  int sent = 0;
  while (!log.Saw("Vis send packet overflowed.")) {
    // Ends the loop if the overflow is never logged.
    ASSERT_LT(sent, 100);
    // The running number makes each message distinct. It is raised after use, so the message that
    // overflowed carries sent - 1. If the fifth Send overflows, sent is 5, the first packet holds
    // messages 0 to 3, and the second begins with number 4.
    vis->Send((message + std::to_string(sent++)).c_str());
  }
  Frame({});
  Packet first, second;
  ASSERT_TRUE(PacketQueueReceive(PACKET_SIDE_SIM, &first));
  ASSERT_TRUE(PacketQueueReceive(PACKET_SIDE_SIM, &second));
  char text[200];
  int count = 0;
  while (first.m_readPos < first.m_size) first.Read(text, sizeof text, 0), count++;
  second.Read(text, sizeof text, 0);
  EXPECT_EQ(count, sent - 1);
  EXPECT_EQ(std::string(text), message + std::to_string(sent - 1));
  // Exactly two packets: the full one and the one that began with the overflowing message.
  EXPECT_FALSE(PacketQueueReceive(PACKET_SIDE_SIM, &first));
}

TEST_F(VisEvents, EveryFramePostsItsPacketEvenWhenEmpty) {
  Frame({});
  Packet p;
  // Success with size 0 means an empty packet was posted, and failure would mean the queue held
  // none.
  ASSERT_TRUE(PacketQueueReceive(PACKET_SIDE_SIM, &p));
  EXPECT_EQ(p.m_size, 0);
}

TEST_F(VisEvents, TheClockAdvancesInWholeMillisecondsAndTheDayWithIt) {
  vis->m_overlay->m_sunCycle = 0;
  float hour = vis->m_hourOfDay;
  Frame({}, 3);  // 12.5 ms, halves up
  EXPECT_DOUBLE_EQ(vis->m_clock, 0.013);
  // At 0.2777778 hours per second a full day takes 86.4 s, so these 13 ms move it by about 0.0036
  // hours.
  EXPECT_NEAR(vis->m_hourOfDay, hour + 0.013f * 0.2777778f, 1e-6f);  // with the cycle off too
  Frame({}, 0);
  EXPECT_DOUBLE_EQ(vis->m_clock, 0.013);
}

TEST_F(VisEvents, SwitchingGlobesClearsTheSelectionsAndCentresTheOrbit) {
  vis->m_selectedTile = vis->m_selectedTrain = vis->m_selectedStation = vis->m_selectedDepot = 3;
  // The click lies on the globe not shown. It only switches over: tile 9 is not selected, and
  // "globeswitch" is the only sound.
  vis->m_clickedGlobe = 1;
  vis->m_clickedTile = 9;
  vis->ApplySelections(TwoWorlds());
  EXPECT_EQ(vis->m_shownGlobe, 1);
  EXPECT_EQ(vis->m_selectedTile, -1);
  EXPECT_EQ(vis->m_selectedTrain, -1);
  EXPECT_EQ(vis->m_selectedStation, -1);
  EXPECT_EQ(vis->m_selectedDepot, -1);
  EXPECT_FLOAT_EQ(vis->m_camera.m_orbitCentre.x, 4.5f);
  ASSERT_EQ(rec.sounds.size(), 1u);
  EXPECT_EQ(rec.sounds[0].name, "globeswitch");
  EXPECT_FLOAT_EQ(rec.sounds[0].gain, 0.5f);
  EXPECT_FLOAT_EQ(rec.sounds[0].position.Length(), 0.0f);
}

TEST_F(VisEvents, TheOverlaysCommandLineIsPostedOnceWithTheShownGlobe) {
  vis->m_overlay->m_command.Assign("buytrain depot=1");
  Frame({});
  // The second frame shows that the command was cleared once sent, since its packet must be empty.
  Frame({});
  Packet p;
  ASSERT_TRUE(PacketQueueReceive(PACKET_SIDE_SIM, &p));
  char text[200];
  p.Read(text, sizeof text, 0);
  EXPECT_STREQ(text, "buytrain depot=1 globe=0");
  ASSERT_TRUE(PacketQueueReceive(PACKET_SIDE_SIM, &p));
  EXPECT_EQ(p.m_size, 0);
}

// The first tile of the planet with the attribute bit, or -1.
int32_t TileWith(const World& w, int bit) {
  for (int32_t t = 0; t < w.m_globe.m_sz; t++)
    if ((w.TileAttrib(t) >> bit) & 1) return t;
  // Callers must check for -1 before using the result as a tile.
  return -1;
}

TEST_F(VisEvents, ClickingAStationFillsTheEditedRouteStopOrSelectsIt) {
  std::unique_ptr<SolarSystem> game = WorldBuildNewGame(3, 1);
  ASSERT_TRUE(game);
  World& planet = *game->m_wlds[WORLD_PLANET];
  int32_t stationTile = TileWith(planet, 11), depotTile = TileWith(planet, 13);
  ASSERT_GE(stationTile, 0);
  ASSERT_GE(depotTile, 0);
  int32_t station = planet.m_stations.FindByTile(stationTile);

  // With a train selected and a route slot being edited, a click on a station becomes a setroute
  // command. It uses up the slot and neither selects the station nor plays a sound, though the
  // tile is still selected.
  vis->m_selectedTrain = 4;
  vis->m_overlay->m_routeSlot = 2;
  vis->m_clickedTile = stationTile;
  vis->ApplySelections(game.get());
  char expected[128];
  snprintf(expected, sizeof expected, "setroute globe=0 train=4 routeslot=2 station=%d", station);
  ASSERT_GT(vis->m_sendPacket->m_size, 0);
  // The payload can be compared as a string because its first message starts at its first byte and
  // ends with a terminator.
  EXPECT_STREQ(vis->m_sendPacket->m_payload, expected);
  EXPECT_EQ(vis->m_overlay->m_routeSlot, -1);
  EXPECT_EQ(vis->m_selectedStation, -1);
  EXPECT_TRUE(rec.sounds.empty());
  EXPECT_EQ(vis->m_selectedTile, stationTile);

  vis->m_clickedTile = stationTile;  // no stop being edited: the station is selected at once
  vis->ApplySelections(game.get());
  EXPECT_EQ(vis->m_selectedStation, station);
  ASSERT_EQ(rec.sounds.size(), 1u);
  EXPECT_EQ(rec.sounds[0].name, "confirm");
  EXPECT_FLOAT_EQ(rec.sounds[0].gain, 0.12f);

  vis->m_clickedTile = depotTile;
  vis->ApplySelections(game.get());
  EXPECT_EQ(vis->m_selectedDepot, planet.m_depots.FindAtTile(depotTile));
  // Without this, the comparison above would also pass if the lookup and the selection were both
  // -1.
  EXPECT_GE(vis->m_selectedDepot, 0);
}

TEST(VisStart, UIScaleFollowsTheDesktop) {
  EXPECT_EQ(VisUIScale(3840, 2160), 1);
  EXPECT_EQ(VisUIScale(1920, 1080), 0);
  // Height counts as well as width: 1920 wide gives 0 at a height of 1080 but 2 at 3440.
  EXPECT_EQ(VisUIScale(1920, 3440), 2);
  EXPECT_EQ(VisUIScale(2560, 1440), 1);
}

}  // namespace
