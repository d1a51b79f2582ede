// Keys and mouse buttons turned into the simulation's commands, on a generated game, headless:
// the pick under the mouse is set directly and the events are handed to the Vis one by one,
// as the frame's input loop hands them over.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/input.h"
#include "engine/packet.h"
#include "sim/sim.h"
#include "sim/solarsys.h"
#include "tests/engine/log_capture.h"
#include "tests/sim/world_build.h"
#include "tests/vis/sim_queue.h"
#include "vis/overlay.h"
#include "vis/vis.h"

namespace {

constexpr uint32_t SHIFT = 0x0001, CTRL = 0x0040, ALT = 0x0100;
constexpr uint32_t LEFT = 285, MIDDLE = 286, RIGHT = 287;
constexpr uint32_t LSHIFT = 225, TAB = 43, X = 27;

SolarSystem* Game() {
  static std::unique_ptr<SolarSystem> ss;
  if (!ss) ss = WorldBuildNewGame(3, 7);
  return ss.get();
}

// A straight piece on the planet: from tile a across edge ea into md, and on to tile b, whose
// edge eb faces md.
struct Straight {
  int32_t a, ea, md, b, eb;
};

Straight StraightFrom(const Globe& g, int32_t a) {
  Straight s;
  s.a = a;
  s.ea = 0;
  s.md = g.m_nodes[a].neighbours[0];
  s.b = g.GetOppositeNeighbour(a, s.md);
  s.eb = g.FindEdge(s.b, s.md);
  return s;
}

class VisInput : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(Game(), nullptr);
    PacketQueueReset();
    vis = std::make_unique<Vis>(1920, 1080, VIS_START_HEADLESS);
    vis->m_links.owner = &sounds;
    vis->m_links.soundPlay = [](void* o, const char* name, float, Vec3) {
      static_cast<std::vector<std::string>*>(o)->push_back(name);
    };
    vis->m_menuMode = VIS_MENU_GAME;
    vis->m_shownGlobe = WORLD_PLANET;
    vis->m_winWidth = 1920;
    vis->m_winHeight = 1080;
  }
  void TearDown() override { PacketQueueReset(); }

  World& Planet() { return *Game()->m_wlds[WORLD_PLANET]; }
  void Pick(int32_t globe, int32_t tile, int32_t edge) {
    vis->m_pickedGlobe = globe;
    vis->m_pickedTile = tile;
    vis->m_pickedEdge = edge;
  }
  void Event(uint32_t code, uint32_t mods, bool down, bool moved = false) {
    vis->InputEvent(Game(), code, mods, nullptr, down, moved);
  }
  void Press(uint32_t code, uint32_t mods = 0) { Event(code, mods, true); }
  void Release(uint32_t code, uint32_t mods = 0) { Event(code, mods, false); }
  // The end of a frame: what the events asked to select is applied.
  void FrameEnd() { vis->ApplySelections(Game()); }
  // Everything sent since the last call.
  std::vector<std::string> Sent() {
    vis->PostSendPacket();
    return SimQueueTake();
  }
  // A frame of the Overlay with the events handed over through the Vis, the mouse at (x, y)
  // points from the window's top.
  struct Ev {
    uint32_t code, mods;
    bool down;
  };
  void GuiFrame(float x, float y, const std::vector<Ev>& events = {}) {
    Overlay& gui = *vis->m_overlay;
    vis->m_mouseX = int32_t(x);
    vis->m_mouseY = vis->m_winHeight - 1 - int32_t(y);
    gui.InputBegin();
    InputState state = {};
    state.m_mouseX = x;
    state.m_mouseY = y;
    gui.HandleMouseMotion(state);
    for (const Ev& e : events) Event(e.code, e.mods, e.down);
    gui.InputEnd();
    gui.Draw(vis->m_winWidth, vis->m_winHeight);
  }
  // Points the mouse at world point q of the planet as the game's picking finds it: a camera
  // half a radius above q looks down the tile's normal, the mouse is on q's pixel and the
  // depth read back there is q's; then the frame's picking runs.
  void Aim(Vec3 q, Vec3 normal) {
    Matrix44 eye = Matrix44::MakeFrameZY(fabsf(normal.y) < 0.9f ? Vec3{0, 1, 0} : Vec3{1, 0, 0},
                                         normal);
    eye.SetTranslation(q + normal * 0.5f);
    const Matrix44 proj = Matrix44::MakePerspective(0.25132743f, 1920.0f / 1080.0f, 0.1f, 20.0f);
    vis->m_mvp = proj * eye.Inverse();
    const Vec3 ndc = vis->m_mvp.TransformPoint(q);
    vis->m_mouseX = int32_t(lroundf((ndc.x + 1.0f) * 0.5f * 1920.0f));
    vis->m_mouseY = int32_t(lroundf((ndc.y + 1.0f) * 0.5f * 1080.0f));
    vis->m_mouseDepth = (ndc.z + 1.0f) * 0.5f;
    vis->PickUnderCursor(Game(), InputState{});
  }
  // A point on tile t's top, `part` of the way across it towards its neighbour n.
  Vec3 Towards(int32_t t, int32_t n, float part, Vec3* normal) {
    const Globe& g = Planet().m_globe;
    const Vec3 c = g.m_trfs[t].GetTranslation();
    *normal = Normalize(g.m_trfs[t].GetZAxis());
    Vec3 d = g.m_trfs[n].GetTranslation() - c;
    d = d - *normal * Dot(d, *normal);
    return c + d * part;
  }
  // Only the commands of one verb.
  std::vector<std::string> SentOf(const std::string& verb) {
    std::vector<std::string> out;
    for (const std::string& s : Sent())
      if (s.rfind(verb, 0) == 0) out.push_back(s);
    return out;
  }

  std::unique_ptr<Vis> vis;
  std::vector<std::string> sounds;
};

using Texts = std::vector<std::string>;

TEST_F(VisInput, TabHoldsFastForwardOrSlowMotionAndSetsTheWarp) {
  vis->m_overlay->m_musicFF = 0;
  Press(TAB);
  EXPECT_EQ(Sent(), Texts{"simspeed accelerated=1 slowmotion=0 musicff=0 globe=0"});
  EXPECT_EQ(vis->m_warp, 2.0f);
  Release(TAB);
  EXPECT_EQ(Sent(), Texts{"simspeed accelerated=0 slowmotion=0 musicff=0 globe=0"});
  EXPECT_EQ(vis->m_warp, 1.0f);
  vis->m_overlay->m_musicFF = 1;
  vis->m_shownGlobe = WORLD_MOON;
  Press(TAB, SHIFT);
  EXPECT_EQ(Sent(), Texts{"simspeed accelerated=0 slowmotion=1 musicff=1 globe=1"});
  EXPECT_EQ(vis->m_warp, 0.5f);
  Release(TAB, SHIFT);
  EXPECT_EQ(Sent(), Texts{"simspeed accelerated=0 slowmotion=0 musicff=1 globe=1"});
  EXPECT_EQ(vis->m_warp, 1.0f);
}

TEST_F(VisInput, ArrowsAndKeypadExtendTheTrackOnPressOnly) {
  const struct {
    uint32_t code;
    const char* keys;
  } cases[] = {
      {79, "left=0 right=1 forward=0 back=0"}, {94, "left=0 right=1 forward=0 back=0"},
      {80, "left=1 right=0 forward=0 back=0"}, {92, "left=1 right=0 forward=0 back=0"},
      {82, "left=0 right=0 forward=1 back=0"}, {96, "left=0 right=0 forward=1 back=0"},
      {81, "left=0 right=0 forward=0 back=1"}, {90, "left=0 right=0 forward=0 back=1"},
  };
  for (const auto& c : cases) {
    Press(c.code);
    Release(c.code);
    EXPECT_EQ(Sent(), Texts{std::string("extendrails globe=0 ") + c.keys}) << c.code;
  }
}

TEST_F(VisInput, XClearsOnlyAPickedTileOfTheShownGlobe) {
  Pick(WORLD_PLANET, 42, 3);
  Press(X);
  Release(X);
  EXPECT_EQ(Sent(), Texts{"cleartile globe=0 tile=42"});
  Pick(-1, -1, -1);  // the sky
  Press(X);
  EXPECT_EQ(Sent(), Texts{});
  // A moon tile under the mouse while the planet is shown: its number is no planet tile.
  Pick(WORLD_MOON, 42, 3);
  Press(X);
  EXPECT_EQ(Sent(), Texts{});
}

TEST_F(VisInput, LeftClicksCarryThePickAndModifiersAndTheOtherGlobeGivesNoTile) {
  Pick(WORLD_PLANET, 17, 2);
  Press(LEFT, CTRL);
  Event(LEFT, CTRL, false, /*moved*/ false);
  Event(LEFT, ALT, true, true);
  EXPECT_EQ(Sent(), (Texts{
                        "leftclick down=1 moved=0 tile=17 edge=2 modalt=0 modctl=1 modshf=0 globe=0",
                        "leftclick down=0 moved=0 tile=17 edge=2 modalt=0 modctl=1 modshf=0 globe=0",
                        "leftclick down=1 moved=1 tile=17 edge=2 modalt=1 modctl=0 modshf=0 globe=0",
                    }));
  Pick(WORLD_MOON, 17, 2);
  Press(LEFT, SHIFT);
  EXPECT_EQ(Sent(), Texts{"leftclick down=1 moved=0 tile=-1 edge=-1 modalt=0 modctl=0 modshf=1 "
                          "globe=0"});
  EXPECT_EQ(vis->m_dragEdge, -1) << "a Shift press on the other globe starts no drag";
  EXPECT_EQ(vis->m_clickedGlobe, WORLD_MOON) << "the click still switches globes";
}

TEST_F(VisInput, LeftButtonDragsTheGlobeOnlyWithoutModifiersAndPicksTrains) {
  Pick(WORLD_PLANET, 5, 0);
  vis->m_pickedTrain = 3;
  Press(LEFT);
  EXPECT_TRUE(vis->m_camera.m_dragging);
  EXPECT_EQ(vis->m_showTrain, 3);
  EXPECT_EQ(sounds, Texts{"confirm"});
  Release(LEFT);
  EXPECT_FALSE(vis->m_camera.m_dragging);
  Press(LEFT, SHIFT);
  EXPECT_FALSE(vis->m_camera.m_dragging);
  Press(RIGHT);
  Press(MIDDLE);
  EXPECT_TRUE(vis->m_camera.m_rightDown && vis->m_camera.m_middleDown);
  vis->InputFocusLost();
  EXPECT_FALSE(vis->m_camera.m_rightDown || vis->m_camera.m_middleDown ||
               vis->m_camera.m_dragging);
}

TEST_F(VisInput, AShiftDragOverFramesLaysOnePieceThatTheSimulationTakes) {
  const Globe& g = Planet().m_globe;
  Straight s = StraightFrom(g, 100);
  ASSERT_GE(s.eb, 0);
  Press(LSHIFT, SHIFT);
  Pick(WORLD_PLANET, s.a, s.ea);
  Press(LEFT, SHIFT);
  FrameEnd();
  EXPECT_EQ(vis->m_selectedTile, s.a);
  Pick(WORLD_PLANET, s.b, s.eb);
  Release(LEFT, SHIFT);
  std::vector<std::string> addrails = SentOf("addrails");
  char expected[128];
  snprintf(expected, sizeof expected, "addrails globe=0 fr=%d md=%d to=%d", s.a, s.md, s.b);
  EXPECT_EQ(addrails, Texts{expected});
  EXPECT_EQ(vis->m_dragEdge, -1);
  // The Shift release after the button ends no second drag.
  Release(LSHIFT);
  EXPECT_EQ(SentOf("addrails"), Texts{});
  Packet out;
  ASSERT_FALSE(addrails.empty());
  EXPECT_TRUE(SimHandleMessage(&out, addrails[0].c_str(), Game()));
  int32_t piece = Planet().m_rails.Find(s.a, s.md, s.b);
  EXPECT_GE(piece, 0);

  // The same drag again: the piece exists, nothing is sent.
  Pick(WORLD_PLANET, s.a, s.ea);
  Press(LEFT, SHIFT);
  FrameEnd();
  Pick(WORLD_PLANET, s.b, s.eb);
  Release(LEFT, SHIFT);
  EXPECT_EQ(SentOf("addrails"), Texts{});
  if (piece >= 0) Planet().m_rails.Remove(piece);
}

// The player presses inside a tile beside its edge with a much lower or higher neighbour and
// releases inside the tile across that neighbour beside the same neighbour: the piece over
// the neighbour is laid. The neighbours' heights must not turn the pick to another edge.
TEST_F(VisInput, AShiftDragBesideAMuchHigherTileLaysThePieceUnderTheMouse) {
  const Globe& g = Planet().m_globe;
  int32_t tried = 0;
  for (int32_t a = 0; a < g.m_sz; a++) {
    for (int32_t k = 0; k < g.m_nodes[a].cardinality; k++) {
      const int32_t md = g.m_nodes[a].neighbours[k], b = g.GetOppositeNeighbour(a, md);
      if (!g.IsTile(b) || abs(g.m_nodes[a].height - g.m_nodes[md].height) < 4) continue;
      const int32_t eb = g.FindEdge(b, md);
      if (VisDragPieceOf(Planet(), a, k, b, eb).verdict != VIS_DRAG_OK) continue;
      tried++;
      SCOPED_TRACE("tile " + std::to_string(a) + " over " + std::to_string(md) + " to " +
                   std::to_string(b));
      Vec3 na, nb;
      const Vec3 press = Towards(a, md, 0.42f, &na), release = Towards(b, md, 0.42f, &nb);
      LogCapture log;
      Press(LSHIFT, SHIFT);
      Aim(press, na);
      EXPECT_EQ(vis->m_pickedTile, a);
      EXPECT_EQ(vis->m_pickedEdge, k);
      Press(LEFT, SHIFT);
      FrameEnd();
      Aim(release, nb);
      EXPECT_EQ(vis->m_pickedTile, b);
      EXPECT_EQ(vis->m_pickedEdge, eb);
      Release(LEFT, SHIFT);
      Release(LSHIFT);
      char expected[128];
      snprintf(expected, sizeof expected, "addrails globe=0 fr=%d md=%d to=%d", a, md, b);
      EXPECT_EQ(SentOf("addrails"), Texts{expected});
      EXPECT_FALSE(log.Saw("No track"));
      snprintf(expected, sizeof expected, "lays the piece from tile %d over %d to %d.", a, md, b);
      EXPECT_TRUE(log.Saw(expected));
    }
  }
  EXPECT_GE(tried, 8) << "the generated planet has steep places";
}

// The '/' key tells a play-through where it points: the tile, the edge a press there takes
// with the neighbour across it, and a projection that puts any point of the globe on the
// window, so that a test can aim at a tile's edge at once instead of searching for it.
TEST_F(VisInput, SlashLogsTheTileTheEdgeAndAProjectionThatFindsThePointAgain) {
  constexpr uint32_t SLASH = 56;
  const Globe& g = Planet().m_globe;
  const struct {
    int32_t tile, edge;
    float part;
  } cases[] = {{100, 0, 0.4f}, {100, 3, 0.1f}, {777, 5, 0.45f}, {2000, 2, 0.25f}};
  for (const auto& c : cases) {
    const int32_t n = g.m_nodes[c.tile].neighbours[c.edge];
    SCOPED_TRACE("tile " + std::to_string(c.tile) + " towards " + std::to_string(n));
    Vec3 normal;
    const Vec3 q = Towards(c.tile, n, c.part, &normal);
    Aim(q, normal);
    LogCapture log;
    Press(SLASH);
    Release(SLASH);
    EXPECT_TRUE(log.Saw("tile " + std::to_string(c.tile) + ":"));
    EXPECT_TRUE(log.Saw("edge " + std::to_string(c.edge) + " to tile " + std::to_string(n)));
    float m[16] = {};
    int32_t w = 0, h = 0, read = 0;
    for (const std::string& l : log.lines) {
      if (l.rfind("clip ", 0) != 0) continue;
      read = sscanf(l.c_str(), "clip %d %d %f %f %f %f %f %f %f %f %f %f %f %f %f %f %f %f", &w,
                    &h, &m[0], &m[1], &m[2], &m[3], &m[4], &m[5], &m[6], &m[7], &m[8], &m[9],
                    &m[10], &m[11], &m[12], &m[13], &m[14], &m[15]);
    }
    ASSERT_EQ(read, 18);
    EXPECT_EQ(w, 1920);
    EXPECT_EQ(h, 1080);
    // Column-major, points as column vectors; x and y in points from the window's bottom left.
    const float cw = m[3] * q.x + m[7] * q.y + m[11] * q.z + m[15];
    const float x = (m[0] * q.x + m[4] * q.y + m[8] * q.z + m[12]) / cw;
    const float y = (m[1] * q.x + m[5] * q.y + m[9] * q.z + m[13]) / cw;
    EXPECT_NEAR((x + 1.0f) * 0.5f * float(w), float(vis->m_mouseX), 1.0f);
    EXPECT_NEAR((y + 1.0f) * 0.5f * float(h), float(vis->m_mouseY), 1.0f);
  }
}

// A drag is ended by the Shift key too, at the edge under the mouse then; drags that cannot
// give a piece send nothing.
TEST_F(VisInput, DragsThatGiveNoPieceSendNothing) {
  const Globe& g = Planet().m_globe;
  Straight s = StraightFrom(g, 200);
  // A neighbour of both a and md: the piece would turn too sharply.
  int32_t sharp = -1;
  for (int32_t k = 0; k < g.m_nodes[s.md].cardinality; k++) {
    int32_t t = g.m_nodes[s.md].neighbours[k];
    if (t != s.a && g.FindEdge(s.a, t) >= 0) sharp = t;
  }
  ASSERT_GE(sharp, 0);
  // A piece the world holds, and a straight over a station's tile.
  const Rails& rails = Planet().m_rails;
  Straight there = {}, station = {};
  for (int32_t i = 0; i < rails.m_cnt && there.md == 0; i++) {
    const int32_t fr = rails.m_frtile[i], md = rails.m_mdtile[i], to = rails.m_totile[i];
    if (VisDragPieceOf(Planet(), fr, g.FindEdge(fr, md), to, g.FindEdge(to, md)).verdict ==
        VIS_DRAG_EXISTS)
      there = {fr, g.FindEdge(fr, md), md, to, g.FindEdge(to, md)};
  }
  const int32_t st = Planet().m_stations.m_loc[0];
  for (int32_t k = 0; k < g.m_nodes[st].cardinality && station.md == 0; k++) {
    const int32_t a = g.m_nodes[st].neighbours[k], b = g.GetOppositeNeighbour(a, st);
    if (VisDragPieceOf(Planet(), a, g.FindEdge(a, st), b, g.FindEdge(b, st)).verdict ==
        VIS_DRAG_STATION)
      station = {a, g.FindEdge(a, st), st, b, g.FindEdge(b, st)};
  }
  ASSERT_NE(there.md, 0);
  ASSERT_NE(station.md, 0);
  const Straight far = StraightFrom(g, 20);
  // Each drag that lays nothing says why in one line; a Shift-click on one edge is no drag.
  const struct {
    const char* what;
    Straight start;
    int32_t tile, edge;
    const char* line;
  } ends[] = {
      {"same edge", s, s.a, s.ea, nullptr},
      {"sharp turn", s, sharp, g.FindEdge(sharp, s.md), "the turn is too sharp"},
      {"the sky", s, -1, -1, "ended off the globe"},
      {"edges far apart", s, far.b, far.eb, "they share no tile"},
      {"a piece there already", there, there.b, there.eb, "it is there already"},
      {"a station's tile", station, station.b, station.eb, "is a station's"},
  };
  for (const auto& e : ends) {
    SCOPED_TRACE(e.what);
    LogCapture log;
    Press(LSHIFT, SHIFT);
    Pick(WORLD_PLANET, e.start.a, e.start.ea);
    Press(LEFT, SHIFT);
    FrameEnd();
    Pick(e.tile >= 0 ? WORLD_PLANET : -1, e.tile, e.edge);
    Release(LSHIFT);
    EXPECT_EQ(SentOf("addrails"), Texts{});
    EXPECT_EQ(vis->m_dragEdge, -1);
    Release(LEFT);
    ASSERT_EQ(log.lines.size(), e.line ? 1u : 0u);
    if (e.line) {
      EXPECT_NE(log.lines[0].find(e.line), std::string::npos) << log.lines[0];
    }
  }
  // The end of the straight drag taken by the Shift key alone.
  Press(LSHIFT, SHIFT);
  Pick(WORLD_PLANET, s.a, s.ea);
  Press(LEFT, SHIFT);
  FrameEnd();
  Pick(WORLD_PLANET, s.b, s.eb);
  Release(LSHIFT);
  EXPECT_EQ(SentOf("addrails").size(), 1u);
}

// Press and release within one frame: the drag starts from the tile pressed on, not from the
// tile that an earlier click selected, so a quick Shift-click lays nothing.
TEST_F(VisInput, AOneFrameShiftClickLaysNoStrayPiece) {
  const Globe& g = Planet().m_globe;
  // An earlier selection that would join the clicked edge into a valid piece.
  int32_t a = -1, ea = -1;
  for (int32_t t = 50; t < g.m_sz && a < 0; t++) {
    for (int32_t e = 0; e < g.m_nodes[t].cardinality && a < 0; e++) {
      int32_t c = g.m_nodes[t].neighbours[e];
      int32_t fr, md, to;
      if (e < g.m_nodes[c].cardinality &&
          g.JoinEdges(c, g.m_nodes[c].neighbours[e], t, c, &fr, &md, &to) &&
          g.FindEdge(fr, to) < 0 && fr != to)
        a = t, ea = e;
    }
  }
  ASSERT_GE(a, 0);
  vis->m_selectedTile = g.m_nodes[a].neighbours[ea];
  Press(LSHIFT, SHIFT);
  Pick(WORLD_PLANET, a, ea);
  Press(LEFT, SHIFT);
  Release(LEFT, SHIFT);
  EXPECT_EQ(SentOf("addrails"), Texts{});
  FrameEnd();
  EXPECT_EQ(vis->m_selectedTile, a);
}

// The GUI sees input first: over an open window the click, X and Shift are its own, a drag
// whose ending release it took is cancelled, never laid by a later release, and Escape closes
// the window before it would leave the game.
TEST_F(VisInput, InputOverAnOverlayWindowNeverReachesTheGlobe) {
  const Globe& g = Planet().m_globe;
  Straight s = StraightFrom(g, 300);
  vis->m_overlay->ToggleWindow(OVERLAY_OPTIONS);  // in the middle of the window
  const float inX = 960, inY = 540, outX = 10, outY = 10;
  GuiFrame(inX, inY);
  GuiFrame(inX, inY);
  ASSERT_TRUE(vis->m_overlay->IsHoveredAt(inX, inY));
  ASSERT_FALSE(vis->m_overlay->IsHoveredAt(outX, outY));

  Pick(WORLD_PLANET, s.a, s.ea);  // the globe behind the window
  GuiFrame(inX, inY, {{LSHIFT, SHIFT, true}, {LEFT, SHIFT, true}, {LEFT, SHIFT, false},
                      {X, SHIFT, true}, {X, SHIFT, false}, {LSHIFT, 0, false}});
  EXPECT_EQ(Sent(), Texts{});
  EXPECT_EQ(vis->m_clickedTile, -1);
  EXPECT_EQ(vis->m_dragEdge, -1);

  GuiFrame(outX, outY, {{LSHIFT, SHIFT, true}, {LEFT, SHIFT, true}});
  EXPECT_EQ(vis->m_dragEdge, s.ea);
  FrameEnd();
  Pick(WORLD_PLANET, s.b, s.eb);
  {
    LogCapture log;
    GuiFrame(inX, inY, {{LEFT, SHIFT, false}});
    EXPECT_EQ(vis->m_dragEdge, -1);
    GuiFrame(outX, outY, {{LSHIFT, 0, false}});
    EXPECT_EQ(SentOf("addrails"), Texts{});
    EXPECT_EQ(log.lines, Texts{"The track drag ended over a window: no track laid."});
  }
  // The same drag ended outside the window lays its piece.
  Pick(WORLD_PLANET, s.a, s.ea);
  GuiFrame(outX, outY, {{LSHIFT, SHIFT, true}, {LEFT, SHIFT, true}});
  FrameEnd();
  Pick(WORLD_PLANET, s.b, s.eb);
  GuiFrame(outX, outY, {{LEFT, SHIFT, false}});
  EXPECT_EQ(SentOf("addrails").size(), 1u);

  // Escape closes the open window and stays in the game; with none open it leaves for the menu.
  GuiFrame(outX, outY, {{41, 0, true}, {41, 0, false}});
  EXPECT_EQ(vis->m_overlay->m_windowCount, 0);
  EXPECT_EQ(vis->m_menuMode, VIS_MENU_GAME);
  GuiFrame(outX, outY, {{41, 0, true}});
  EXPECT_EQ(vis->m_menuMode, VIS_MENU_MAIN);
}

TEST_F(VisInput, DepotsStationsAndTrainsCycleThroughEverySlot) {
  World& w = Planet();
  const int32_t trains = w.m_trains.m_cnt;
  const uint32_t T = 23;
  const struct {
    int32_t count;
    std::vector<uint32_t> mods;  // one T press each
    std::vector<int32_t> selected;
  } cases[] = {
      {0, {0, SHIFT}, {-1, -1}},
      {1, {0, 0, SHIFT}, {0, 0, 0}},
      {3, {0, SHIFT, 0, 0, 0, SHIFT}, {0, 2, 0, 1, 2, 1}},
  };
  for (const auto& c : cases) {
    w.m_trains.m_cnt = c.count;
    vis->m_selectedTrain = -1;
    for (size_t i = 0; i < c.mods.size(); i++) {
      Press(T, c.mods[i]);
      FrameEnd();
      EXPECT_EQ(vis->m_selectedTrain, c.selected[i]) << c.count << " trains, press " << i;
    }
  }
  w.m_trains.m_cnt = trains;
  // The generated game has depots and stations; S and D step forward and back and fly there.
  ASSERT_GT(w.m_depots.m_cnt, 1);
  ASSERT_GT(w.m_stations.m_cnt, 1);
  Press(7);
  Press(22, SHIFT);
  FrameEnd();
  EXPECT_EQ(vis->m_selectedDepot, 0);
  EXPECT_EQ(vis->m_selectedStation, w.m_stations.m_cnt - 1);
  EXPECT_GT(vis->m_camera.m_flyRemaining, 0.0f);
  Release(39);
  FrameEnd();
  EXPECT_EQ(vis->m_selectedDepot, -1);
  EXPECT_EQ(vis->m_selectedStation, -1);
}

TEST_F(VisInput, QuitMenuFollowAndCameraKeys) {
  Press(20);
  EXPECT_FALSE(vis->m_quit) << "Q alone";
  Press(20, CTRL);
  EXPECT_TRUE(vis->m_quit);
  vis->m_quit = 0;
  Press(26, CTRL);
  EXPECT_TRUE(vis->m_quit) << "Ctrl+W";

  Press(41);
  EXPECT_EQ(vis->m_menuMode, VIS_MENU_MAIN);

  vis->m_follow = 1;
  Press(9);
  EXPECT_FALSE(vis->m_follow) << "F without a selected train turns following off";
  vis->m_selectedTrain = 0;
  Press(9);
  EXPECT_TRUE(vis->m_follow);

  for (int i = 0; i < 30; i++) Press(87);
  vis->InputClampCamera();
  EXPECT_FLOAT_EQ(vis->m_camera.m_tiltMax, 0.87964594f);
  for (int i = 0; i < 30; i++) Press(86);
  vis->InputClampCamera();
  EXPECT_EQ(vis->m_camera.m_tiltMax, 0.0f);
  Press(85);
  EXPECT_EQ(vis->m_camera.m_targetDistance, 12.0f);
  vis->m_camera.m_targetDistance = 0.01f;
  vis->InputClampCamera();
  EXPECT_EQ(vis->m_camera.m_targetDistance, 0.3f);

  Press(19);
  EXPECT_EQ(vis->m_camera.m_spinTarget.y, 0.1f);
  Release(19);
  EXPECT_EQ(vis->m_camera.m_spinTarget.y, 0.0f);
  EXPECT_EQ(Sent(), Texts{});
}

}  // namespace
