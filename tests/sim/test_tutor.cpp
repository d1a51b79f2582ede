#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "sim/tutor.h"
#include "tests/engine/log_capture.h"
#include "tests/planet/planet_fixture.h"
#include "tutor_fixture.h"
#include "sim_fixture.h"

namespace {

// The tutorial world headless, with the planner served between frames.
struct TutorTest : testing::Test {
  Packet out;
  std::unique_ptr<SolarSystem> ss = TutorSolarSystemBuild();
  World& w = *ss->m_wlds[WORLD_PLANET];
  Tutor tutor;

  void SetUp() override {
    ASSERT_TRUE(ss);
    SimSetEventQueue(&out, ss.get());
    PathingStop();
    PathingStart(false);
  }
  void TearDown() override { PathingStop(); }

  // The events the Tutor has sent since the last call.
  std::vector<std::string> Sent() {
    std::vector<std::string> m = PacketMessages(out);
    out.Reset();
    return m;
  }
  int32_t Pieces() const { return w.m_rails.CountByAttrib(RA_DELETED, 0); }
  int32_t Lay(const TutorPiece& p) {
    SimHandleMessage(&out, TutorReplay::Piece(p.fr, p.md, p.to).c_str(), ss.get());
    return w.m_rails.Find(p.fr, p.md, p.to);
  }
};

int Count(const std::vector<std::string>& v, const std::string& text) {
  return (int)std::count(v.begin(), v.end(), text);
}

// The whole tutorial as a player plays it: two drags, the four arrow keys, the camera turned
// to the depot, the loop of track depot - smelter - warehouse - depot, a bought train with two
// stops sent on its way. This pins the layout to the tutorial world's grid.
TEST_F(TutorTest, ScriptedPlayerFinishesEveryStepInOrder) {
  LogCapture log;
  TutorReplay r(ss.get(), &out, TUTOR_LAYOUT);
  ASSERT_TRUE(r.Play()) << r.failure << " after " << r.seconds << " s";

  std::vector<int32_t> steps;
  for (int32_t s = 0; s < TUTOR_STEPS; s++) steps.push_back(s);
  EXPECT_EQ(r.stepsMet, steps);
  steps.push_back(-1);
  EXPECT_EQ(r.stepsEntered, steps);
  EXPECT_EQ(Count(r.events, "achievement name=a_tutorial"), 1);
  EXPECT_EQ(Count(r.events, "tutorial globe=0 start=0 end=1"), 1);
  EXPECT_EQ(Count(r.events, "soundeffect globe=0 name=ting tile=-1"), TUTOR_STEPS);
  EXPECT_EQ(r.tutor.GetPrompt(), nullptr);
  EXPECT_TRUE(log.asserts.empty()) << log.asserts.front();
  // The second half's fixed numbers are what the script made.
  EXPECT_EQ(r.tutor.m_depot, 0);
  EXPECT_EQ(r.tutor.m_smelter, 0);
  EXPECT_EQ(r.tutor.m_warehouse, 1);
  EXPECT_EQ(w.m_trains.m_cnt, 2);
}

// The layout's numbers belong to this grid: a grid whose neighbour order changes (the pin
// the planet tests keep too) needs the layout derived anew. The letters stand on the edges
// the drags join, and the first view shows them while the depot lies out of it.
TEST_F(TutorTest, MarksLieOnTheDragsAndTheDepotOutOfTheFirstView) {
  const TutorLayout& L = TUTOR_LAYOUT;
  const Globe& g = w.m_globe;
  ASSERT_EQ(NeighbourChecksum(g), 17604828282641522363ull);
  EXPECT_EQ(g.m_nodes[L.markA.tile].neighbours[L.markA.edge], L.dragAB.md);
  EXPECT_EQ(L.markB.tile, L.dragAB.md);
  EXPECT_EQ(g.m_nodes[L.markB.tile].neighbours[L.markB.edge], L.dragAB.to);
  EXPECT_EQ(L.markC.tile, L.dragBC.md);
  EXPECT_EQ(g.m_nodes[L.markC.tile].neighbours[L.markC.edge], L.dragBC.to);
  EXPECT_EQ(L.markA.tile, L.dragAB.fr);
  for (int32_t t : {L.dragAB.fr, L.dragAB.md, L.dragBC.md, L.scripted.md}) {
    EXPECT_GT(TutorFacing(w, t), 0.5f) << "tile " << t;
  }
  EXPECT_LT(TutorFacing(w, L.depotPiece.md), 0.0f);
}

TEST_F(TutorTest, FirstUpdateEntersStepZeroAndLaysTheScriptedTrack) {
  EXPECT_EQ(tutor.GetPrompt(), nullptr);
  tutor.Update(&w, 0.0f);
  EXPECT_EQ(tutor.m_step, 0);
  EXPECT_STREQ(tutor.GetPrompt(), "Hold SHIFT, and drag\nmouse from A to B.");
  EXPECT_EQ(Sent(), (std::vector<std::string>{"soundeffect globe=0 name=ting tile=-1",
                                              "overlay hidden=1 reset=1"}));
  const TutorPiece& p = TUTOR_LAYOUT.scripted;
  EXPECT_GE(w.m_rails.Find(p.fr, p.md, p.to), 0);
  EXPECT_EQ(Pieces(), 8);  // the piece and its seven extensions
  EXPECT_GE(w.m_rails.m_lastcreated, 0);
}

// A condition met while the pause runs is not tested again; the next step begins only when
// the pause has run out.
TEST_F(TutorTest, StepAdvancesWhenThePauseAfterItsConditionEnds) {
  tutor.Update(&w, 0.0f);
  tutor.Update(&w, 0.05f);
  EXPECT_LT(tutor.m_countdown, 0.0f);
  ASSERT_GE(Lay(TUTOR_LAYOUT.dragAB), 0);
  tutor.Update(&w, 0.05f);
  EXPECT_FLOAT_EQ(tutor.m_countdown, tutorPauses[0]);
  EXPECT_FLOAT_EQ(tutor.m_timeInStep, 0.1f);
  tutor.Update(&w, 0.06f);
  EXPECT_EQ(tutor.m_step, 0);
  EXPECT_FLOAT_EQ(tutor.m_countdown, tutorPauses[0] - 0.06f);
  tutor.Update(&w, 0.06f);
  EXPECT_EQ(tutor.m_step, 1);
  EXPECT_LT(tutor.m_countdown, 0.0f);
  EXPECT_FLOAT_EQ(tutor.m_timeInStep, 0.06f);
}

// Entering step 5 forgets a back-tracking done before it.
TEST_F(TutorTest, BackTrackingBeforeStepFiveDoesNotCount) {
  w.m_rails.m_lastremoved = 3;
  tutor.SetStep(&w, 5);
  tutor.Update(&w, 0.1f);
  EXPECT_LT(tutor.m_countdown, 0.0f);
  w.m_rails.m_lastremoved = 4;
  tutor.Update(&w, 0.1f);
  EXPECT_FLOAT_EQ(tutor.m_countdown, tutorPauses[5]);
}

// Step 14 holds 4.0 s, pauses 5.0 s, then the tutorial ends once and for all.
TEST_F(TutorTest, LastStepEndsTheTutorialOnce) {
  tutor.SetStep(&w, 14);
  Sent();
  for (int i = 0; i < 39; i++) tutor.Update(&w, 0.1f);
  EXPECT_LT(tutor.m_countdown, 0.0f);
  tutor.Update(&w, 0.11f);
  EXPECT_FLOAT_EQ(tutor.m_countdown, 5.0f);
  for (int i = 0; i < 60; i++) tutor.Update(&w, 0.1f);
  EXPECT_EQ(tutor.m_step, -1);
  EXPECT_EQ(tutor.GetPrompt(), nullptr);
  EXPECT_EQ(Sent(), (std::vector<std::string>{"tutorial globe=0 start=0 end=1",
                                              "achievement name=a_tutorial"}));
  for (int i = 0; i < 10; i++) tutor.Update(&w, 1.0f);
  EXPECT_TRUE(Sent().empty());
  EXPECT_EQ(tutor.m_step, -1);
}

// Step 6 waits for the camera to face depot 0 within about 2.3 degrees.
TEST_F(TutorTest, CameraMustFaceTheDepot) {
  struct Row {
    const char* name;
    bool linked;
    bool hasCamera;
    float degreesOff;
    bool faces;
  };
  const Row rows[] = {
      {"no link", false, false, 0.0f, false},  {"no camera", true, false, 0.0f, false},
      {"straight at it", true, true, 0.0f, true}, {"two degrees off", true, true, 2.0f, true},
      {"three degrees off", true, true, 3.0f, false},
      {"looking away", true, true, 180.0f, false},
  };
  tutor.SetStep(&w, 6);
  ASSERT_TRUE(w.m_depots.IsDepot(0));
  const Vec3 depot = w.m_depots.GetPosition(0);
  for (const Row& row : rows) {
    struct Seam {
      bool has;
      Matrix44 m;
    } seam{row.hasCamera, {}};
    // The camera 4 radii out along the depot's direction, turned off it about its X axis.
    Matrix44 facing = Matrix44::MakeFrameZY(Vec3{0, 0, 1}, Normalize(depot));
    seam.m = Matrix44::MakeRotation(facing.GetXAxis(), row.degreesOff * 3.14159265f / 180.0f) *
             facing;
    seam.m.SetTranslation(depot + Normalize(depot) * 4.0f);
    tutor.m_links = TutorLinks{};
    if (row.linked) {
      tutor.m_links.owner = &seam;
      tutor.m_links.cameraMatrix = [](void* o, Matrix44* m) {
        Seam& s = *(Seam*)o;
        *m = s.m;
        return s.has;
      };
    }
    EXPECT_EQ(tutor.ConditionHolds(w), row.faces) << row.name;
  }
}

// The depot step after a failed set-up: the assertion reports it, nothing is built on a
// missing number, and the conditions on missing trains and stations never hold.
TEST_F(TutorTest, FailedSetUpSkipsWhatIsMissing) {
  const Globe& g = w.m_globe;
  const std::vector<int> water = TilesWhere(g, [](const TileNode& n) {
    return n.cardinality == 6 && n.height < 1;
  });
  ASSERT_FALSE(water.empty());
  const int32_t sea = water.front();
  const TutorPiece seaPiece = {g.m_nodes[sea].neighbours[0], sea, g.m_nodes[sea].neighbours[3]};
  struct Row {
    const char* name;
    TutorLayout layout;
    std::vector<std::string> asserts;
    int32_t trains;
    int32_t routelen;
  };
  TutorLayout noDepot = TUTOR_LAYOUT, noSmelter = TUTOR_LAYOUT, noWarehouse = TUTOR_LAYOUT;
  noDepot.depotPiece = seaPiece;
  noSmelter.smelterTile = sea;
  noWarehouse.warehouseTile = TUTOR_LAYOUT.smelterTile;  // taken by then
  const Row rows[] = {
      {"depot on the sea", noDepot, {"depot >= 0"}, 0, 0},
      {"smelter on the sea", noSmelter, {"f0 >= 0"}, 1, 1},
      {"warehouse on the smelter", noWarehouse, {"f1 >= 0"}, 1, 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Packet rowOut;
    auto rowSs = TutorSolarSystemBuild();
    ASSERT_TRUE(rowSs);
    World& rw = *rowSs->m_wlds[WORLD_PLANET];
    SimSetEventQueue(&rowOut, rowSs.get());
    Tutor t;
    t.m_layout = row.layout;
    LogCapture log;
    t.SetStep(&rw, 6);
    EXPECT_EQ(log.asserts, row.asserts);
    EXPECT_EQ(rw.m_trains.m_cnt, row.trains);
    if (row.trains > 0) {
      EXPECT_EQ(rw.m_trains.m_routelen[0], row.routelen);
    }
    for (const std::string& e : PacketMessages(rowOut)) {
      EXPECT_EQ(e.find("station=-1"), std::string::npos) << e;
      EXPECT_EQ(e.find("depot=-1"), std::string::npos) << e;
    }
    for (int32_t s = 7; s <= 13; s++) {
      t.m_step = s;
      EXPECT_FALSE(t.ConditionHolds(rw)) << "step " << s;
    }
    t.SetStep(&rw, 8);
    t.SetStep(&rw, 10);
    for (int i = 0; i < 240; i++) {
      rw.Update(1, 1.0f / 240.0f);
      t.Update(&rw, 1.0f / 240.0f);
    }
    EXPECT_EQ(t.m_step, 10);
  }
}

}  // namespace
