// The Vis's world and screen text, recorded through its text seam: what is drawn, where, in
// which colour and order. A GL context stands by for the state calls the drawing makes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/files.h"
#include "sim/tutor.h"
#include "tests/engine/gl_context.h"
#include "tests/engine/log_capture.h"
#include "tests/sim/sim_fixture.h"
#include "tests/support/temp_dir.h"
#include "tests/vis/overlay_fixture.h"
#include "vis/newsticker.h"
#include "vis/overlay.h"
#include "vis/vis.h"

namespace {

// One recorded draw call of either kind. The strings are copies, so a record stays readable after
// the caller's text buffer is gone or reused. A mesh draw has empty text and zero pos and size.
struct Drawn {
  Matrix44 transform;
  float colour[4];
  std::string text;
  float pos[2], size[2];
  std::string h, v;
  bool prepare, release;
  uint64_t vlay;  // a mesh draw (news); 0 for a text
};

// Texts and meshes go into the one list in call order, so the tests can check what is drawn over
// what. Ribbons have a list of their own, so their order against the texts is not recorded.
struct Recorder {
  std::vector<Drawn> drawn;
  std::vector<std::vector<float>> ribbons;  // x, y, z of each vertex

  static float Text(void* owner, const Matrix44& m, const float c[4], const char* text,
                    const float pos[2], const float size[2], const char* h, const char* v,
                    bool prepare, bool release) {
    // A null text or alignment is recorded as an empty string, because building a std::string from
    // a null pointer is undefined.
    Drawn d = {m, {c[0], c[1], c[2], c[3]}, text ? text : "", {pos[0], pos[1]},
               {size[0], size[1]}, h ? h : "", v ? v : "", prepare, release, 0};
    ((Recorder*)owner)->drawn.push_back(d);
    // The answer does not depend on the text: -1 for a call that releases, 1 for one that does
    // not. Positions the tests expect therefore rest on no real font measurement.
    return release ? -1.0f : 1.0f;
  }
  static void Mesh(void* owner, const Matrix44& m, const float c[4], uint64_t vlay, uint64_t,
                   int32_t) {
    Drawn d = {m, {c[0], c[1], c[2], c[3]}, "", {0, 0}, {0, 0}, "", "", false, false, vlay};
    ((Recorder*)owner)->drawn.push_back(d);
  }
  static void Ribbon(void* owner, const void* vertices, int32_t count) {
    std::vector<float> xyz;
    for (int i = 0; i < count; i++) {
      float p[3];
      // A vertex is 16 bytes and only its first 12, the three position floats, are kept: vertex 2
      // is read from bytes 32 to 43. The copy goes through memcpy because the vertices come
      // untyped.
      memcpy(p, (const char*)vertices + 16 * i, 12);
      xyz.insert(xyz.end(), p, p + 3);
    }
    ((Recorder*)owner)->ribbons.push_back(xyz);
  }
  // The links carry this object's address, so the Recorder must stay where it is for as long as a
  // Vis holding them may draw.
  VisTextLinks Links() { return {this, Text, Mesh, Ribbon}; }
};

struct VisText : testing::Test {
  GLContext gl;
  Packet out;
  std::unique_ptr<SolarSystem> ss;
  std::unique_ptr<Vis> vis;
  Recorder rec;
  TempDir user{"qm-vis-text"};

  // The GL context is made before the Vis, and both file folders point at the empty temporary
  // folder. The Vis is built for 1920 by 1080, then its window size is set to the context's 800 by
  // 600, which is where the aspect of 4/3 in the expected numbers comes from.
  void SetUp() override {
    ASSERT_TRUE(GLContextCreate(&gl, 800, 600));
    FileSetFolders(user.c_str(), user.c_str());
    ss = SolarSystemPlanet4(&out);
    vis = std::make_unique<Vis>(1920, 1080, VIS_START_HEADLESS);
    vis->m_textLinks = rec.Links();
    vis->m_winWidth = 800;
    vis->m_winHeight = 600;
  }
  // The reverse of SetUp: the Vis goes while the context still exists, and the context goes last.
  void TearDown() override {
    vis.reset();
    ss.reset();
    GLContextDestroy(&gl);
  }
  World& Planet() { return *ss->m_wlds[WORLD_PLANET]; }
  // Appends a station by writing the parallel arrays directly, with no check of capacity or of the
  // tile being free. The status replaces the default whole, so passing 0 or SA_DELETED also leaves
  // out SA_SERVED. Without a tile, station 0 lands on tile 20, station 1 on 27 and so on, so
  // default tiles do not clash.
  int32_t Put(int32_t kind, uint32_t status = SA_SERVED, int32_t tile = -1) {
    Stations& st = Planet().m_stations;
    const int32_t nr = st.m_cnt++;
    st.m_attrib[nr] = (1u << kind) | status;
    st.m_source[nr] = kindSources[kind];
    st.m_output[nr] = kindOutputs[kind];
    st.m_loc[nr] = tile >= 0 ? tile : 20 + 7 * nr;
    return nr;
  }
};

// Builds a string from the font's icon codes given as numbers, one byte each.
std::string Codes(std::initializer_list<int> codes) {
  std::string s;
  for (int c : codes) s += char(c);
  return s;
}

TEST_F(VisText, HelpDrawsBothColumnsWithTheirShadowsFirst) {
  vis->DrawHelp();
  ASSERT_EQ(rec.drawn.size(), 4u);
  struct Want {
    float x, y;
    const char* h;
    bool gold;
  } want[] = {{-0.59f, -0.01f, "right", false}, {-0.39f, -0.01f, "left", false},
              {-0.6f, 0.0f, "right", true},     {-0.4f, 0.0f, "left", true}};
  // Each shadow is its gold text moved by 0.01 right and 0.01 down: the right-aligned column at
  // (-0.6, 0) has its shadow at (-0.59, -0.01). Both shadows come before both gold texts, so no
  // shadow can cover a neighbouring column.
  for (int i = 0; i < 4; i++) {
    const Drawn& d = rec.drawn[size_t(i)];
    EXPECT_FLOAT_EQ(d.pos[0], want[i].x);
    EXPECT_FLOAT_EQ(d.pos[1], want[i].y);
    EXPECT_EQ(d.h, want[i].h);
    EXPECT_EQ(d.v, "center");
    EXPECT_FLOAT_EQ(d.size[0], 0.06f);
    EXPECT_FLOAT_EQ(d.size[1], 0.132f);
    EXPECT_TRUE(d.prepare && d.release);
    EXPECT_FLOAT_EQ(d.colour[0], want[i].gold ? 0.8f : 0.0f);
  }
  EXPECT_EQ(rec.drawn[0].text, rec.drawn[2].text);
  // The arrow keys are the font's icons: up, left and right, down.
  EXPECT_NE(rec.drawn[0].text.find("\n" + Codes({22}) + "\n" + Codes({20}) + " " + Codes({23}) +
                                   "\n" + Codes({21}) + "\n"),
            std::string::npos);
  // "Toggle Help" and its newline are 12 characters, so a last occurrence starting 12 before the
  // end means the column ends with exactly this line.
  EXPECT_EQ(rec.drawn[1].text.rfind("Toggle Help\n"), rec.drawn[1].text.size() - 12);
}

TEST_F(VisText, ScoresNeedBothScoresAndTakeTheWholeWindow) {
  struct Case {
    int production, service;
    size_t draws;
  } cases[] = {{0, 5, 0}, {5, 0, 0}, {1234, 56, 2}};
  // The case that draws has to stay last: the checks after the loop read its records and the
  // viewport it left behind.
  for (const Case& c : cases) {
    rec.drawn.clear();
    ss->m_economy.m_score_production = c.production;
    ss->m_economy.m_score_service = c.service;
    glViewport(0, 0, 800, 21);  // the ticker's strip
    vis->DrawScores(ss.get());
    EXPECT_EQ(rec.drawn.size(), c.draws);
  }
  GLint viewport[4];
  glGetIntegerv(GL_VIEWPORT, viewport);
  EXPECT_EQ(viewport[3], 600) << "not in the ticker's strip";
  // The offset of 0.006 is divided by the aspect across the width, giving 0.0045, so that it spans
  // as many pixels as down the height: 0.0045 * 400 and 0.006 * 300 are both 1.8. The first draw
  // is the shadow, one step nearer the right edge and one step lower than the text.
  const float a = 800.0f / 600.0f, e = 0.006f / a;
  EXPECT_EQ(rec.drawn[0].text, "p: 1234\ns: 56");
  EXPECT_FLOAT_EQ(rec.drawn[0].transform.m[12], 1.0f - e);
  EXPECT_FLOAT_EQ(rec.drawn[0].transform.m[13], 0.988f);
  EXPECT_FLOAT_EQ(rec.drawn[1].transform.m[12], 1.0f - 2 * e);
  EXPECT_FLOAT_EQ(rec.drawn[1].transform.m[13], 0.994f);
  EXPECT_FLOAT_EQ(rec.drawn[0].size[1], 0.03f * a);
  // The pair shares one preparation: the shadow prepares and does not release, the text reuses
  // that and releases.
  EXPECT_TRUE(rec.drawn[0].prepare && !rec.drawn[0].release);
  EXPECT_TRUE(!rec.drawn[1].prepare && rec.drawn[1].release);
  EXPECT_EQ(rec.drawn[0].h + rec.drawn[0].v, "righttop");
}

// Meshes with made-up ids: the ticker is only walked here, never drawn by GL.
bool FakeMesh(void*, const char* text, TextMesh* mesh) {
  // The counter is static and never goes back, so each mesh gets ids no other has, and a recorded
  // vlay names exactly one message. The width grows by 0.02 per character, so "news" measures
  // 0.08.
  static uint64_t next = 100;
  mesh->vbuf = next++;
  mesh->vlay = next++;
  mesh->vertexCount = 3;
  mesh->width = 0.02f * float(strlen(text));
  return true;
}
// Clearing the struct is enough, since its ids never came from GL and there is nothing to free.
void FakeDelete(void*, TextMesh* mesh) { *mesh = TextMesh{}; }

TEST_F(VisText, TickerDrawsShownMessagesInPlaceOrderShadowFirst) {
  NewsTicker ticker({nullptr, FakeMesh, FakeDelete});
  for (int i = 0; i < 4; i++) ticker.Add("news", 1, 100, false);
  // Runs the ticker until the third message has a place. The limit of 3000 steps of 0.01 ends the
  // loop even if that never happens, and the assertion below then fails.
  for (int i = 0; i < 3000 && ticker.m_slot[2] < 0; i++) ticker.Update(0.01f);
  ASSERT_EQ(ticker.m_slot[2], 2);
  // Places 2, 3 and 4 with place 3 missing: it is reported and passed over.
  ticker.m_slot[0] = 4;
  ticker.m_slot[1] = 2;
  ticker.m_slot[2] = 5;
  LogCapture log;
  vis->DrawNewsTicker(&ticker);
  EXPECT_EQ(log.asserts.size(), 1u) << "place 3";
  ASSERT_EQ(rec.drawn.size(), 6u);
  // The slots give message 1 place 2, message 0 place 4 and message 2 place 5, so by rising place
  // the messages come out as 1, 0, 2. The gap at place 3 costs one logged assert but no draw.
  const int order[3] = {1, 0, 2};
  for (int k = 0; k < 3; k++) {
    const Drawn& shadow = rec.drawn[size_t(2 * k)];
    const Drawn& text = rec.drawn[size_t(2 * k + 1)];
    EXPECT_EQ(shadow.vlay, ticker.m_vlay[order[k]]);
    EXPECT_FLOAT_EQ(shadow.transform.m[12], ticker.m_x[order[k]] + 0.005f);
    EXPECT_FLOAT_EQ(shadow.transform.m[13], 0.0f);
    EXPECT_FLOAT_EQ(text.transform.m[12], ticker.m_x[order[k]]);
    EXPECT_FLOAT_EQ(text.transform.m[13], 0.087f);
    EXPECT_FLOAT_EQ(text.colour[2], 0.9f);
  }
  ticker.Clear();
}

// The expected order of precedence is output full, then lacking input, then input full: with both
// SA_OUTPUTFULL and SA_LACKINPUT set the output glyphs win, and with a full and a lacking input
// the lacking one wins. Unserved and deleted stations show nothing whatever else is set, nor do
// the spaceport and moon base cases.
TEST_F(VisText, StationGlyphsFollowTheStatusPriority) {
  struct Case {
    int32_t kind;
    uint32_t status;
    std::string glyphs;  // empty: none
  } cases[] = {
      {SK_SMELTER, SA_SERVED | SA_LACKINPUT, Codes({6, 19, 18})},
      {SK_SMELTER, SA_SERVED | SA_LACKINPUT | SA_OUTPUTFULL, Codes({18, 19, 7})},
      {SK_SMELTER, SA_SERVED | (SA_INPUTFULL << 1), Codes({7, 19, 18})},
      {SK_SMELTER, SA_SERVED | (SA_INPUTFULL << 1) | SA_LACKINPUT, Codes({6, 19, 18})},
      {SK_SMELTER, SA_LACKINPUT, ""},  // never served
      {SK_SMELTER, SA_SERVED | SA_LACKINPUT | SA_DELETED, ""},
      {SK_SPACEPORT, SA_SERVED | SA_OUTPUTFULL | SA_LACKINPUT, ""},
      {SK_MOONBASE, SA_SERVED | SA_LACKINPUT, ""},
      {SK_FARM, SA_SERVED, ""},
  };
  // The stations pile up in the world, one per case, and the icon drawing below runs over all of
  // them.
  for (const Case& c : cases) {
    const int32_t nr = Put(c.kind, c.status);
    const char* g = vis->GetStationGlyphs(&Planet(), nr);
    EXPECT_EQ(g ? std::string(g) : std::string(), c.glyphs) << nr;
  }
  // Over every station that has glyphs but the selected one, shadow then orange text.
  vis->m_selectedStation = 1;
  // Cases 0 to 3 have glyphs and station 1 is selected, so stations 0, 2 and 3 remain, with two
  // draws each. That makes six, the shadows at even indices.
  vis->DrawStationIcons(&Planet(), vis->m_mvp);
  ASSERT_EQ(rec.drawn.size(), 6u);
  EXPECT_EQ(rec.drawn[0].text, Codes({6, 19, 18}));
  EXPECT_EQ(rec.drawn[2].text, Codes({7, 19, 18}));
  EXPECT_EQ(rec.drawn[4].text, Codes({6, 19, 18}));
  EXPECT_FLOAT_EQ(rec.drawn[1].colour[0], 0.88f);
  EXPECT_FLOAT_EQ(rec.drawn[0].colour[0], 0.0f);
  const float s = vis->LabelScale(), hexw = Planet().m_globe.m_hexw;
  EXPECT_FLOAT_EQ(rec.drawn[1].size[0], 2 * s * hexw);
}

TEST_F(VisText, BubblesShrinkWithTheirLifeAndRiseInTheirOwnWorld) {
  // A world placed as the moon is: half size, off to the side.
  World& moon = Planet();
  moon.m_trf = Matrix44::MakeScale(Vec3{0.5f, 0.5f, 0.5f});
  moon.m_trf.SetTranslation(Vec3{4.5f, 0, 0});
  FixedString text;
  // The literal is split because a hex escape takes in every hex digit that follows: unsplit, the
  // 2 and the 5 would become part of the escape instead of text.
  text.Assign("\x01" "25");
  const Vec3 q = moon.m_globe.GetTilePos(5);
  moon.m_textbubbles.Add(text, q, 1.0f);
  moon.m_textbubbles.Add(text, q, 0.5f);
  // Both bubbles stand at the same point and differ only in size and age, so the checks can
  // compare one against the other.
  moon.m_textbubbles.m_age[1] = 2.0f;
  vis->m_camera.m_transform.MakeIdentity();
  vis->m_camera.m_transform.SetTranslation(Vec3{0, 0, 10});
  vis->m_view = vis->m_camera.m_transform.Inverse();

  Matrix44 planetMvp = vis->m_mvp;  // some other world's matrix, which must not be used
  planetMvp.m[0] = 7.0f;
  vis->DrawTextBubbles(&moon, planetMvp);
  ASSERT_EQ(rec.drawn.size(), 4u);
  const float hexw = moon.m_globe.m_hexw, g = 2 * vis->LabelScale() * hexw;
  EXPECT_FLOAT_EQ(rec.drawn[1].size[0], g);
  EXPECT_FLOAT_EQ(rec.drawn[3].size[0], 0.5f * g);
  EXPECT_EQ(rec.drawn[1].text, text.text);
  EXPECT_FLOAT_EQ(rec.drawn[1].colour[1], 0.95f);
  // In the moon's own space: the camera's Y is world Y, so the older bubble stands higher by
  // 0.6 tile widths per second of age, times the moon's scale.
  const Matrix44 expected = vis->m_proj * vis->m_view * moon.m_trf;
  // The new bubble is expected 0.1 tile widths from the tile towards the camera, which stands on
  // +Z without rotation.
  const Vec3 p0 = expected.TransformPoint(q + Vec3{0, 0, 0.1f * hexw});
  EXPECT_NEAR(rec.drawn[1].transform.m[12], p0.x, 1e-4f);
  EXPECT_NEAR(rec.drawn[1].transform.m[13], p0.y, 1e-4f);
  const float rise = rec.drawn[3].transform.m[13] - rec.drawn[1].transform.m[13];
  // The older bubble has risen 0.6 * 2 = 1.2 tile widths in the moon's space. Element 5 carries
  // that Y into the drawn Y and already holds the moon's scale of one half. The shared starting
  // point cancels in the difference.
  EXPECT_NEAR(rise, expected.m[5] * 0.6f * hexw * 2.0f, 1e-4f);
}

TEST_F(VisText, ArcsJoinEveryTradingPartnerButNotAnOppositeOne) {
  const Globe& g = Planet().m_globe;
  // For grain the partners are the farms on tiles 50 and 70: the opposite farm and the deleted one
  // drop out, and the sawmill trades neither product. For food they are the city and the moon lab.
  const int32_t bakery = Put(SK_BAKERY, SA_SERVED, 30);
  // The tile opposite the bakery's: the grids are symmetric, so one lies exactly there.
  int32_t opposite = -1;
  float best = 1e9f;
  for (int32_t t = 0; t < g.m_sz; t++) {
    // Two opposite points sum to zero, so the tile with the shortest sum is the opposite one.
    const float d = (g.GetTilePos(t) + g.GetTilePos(30)).Length();
    if (d < best) best = d, opposite = t;
  }
  ASSERT_LT(best, 1e-4f);
  Put(SK_FARM, SA_SERVED, 50);
  Put(SK_FARM, 0, 70);  // not yet served: still a partner
  Put(SK_FARM, SA_SERVED, opposite);
  Put(SK_FARM, SA_DELETED, 90);
  Put(SK_CITY, SA_SERVED, 110);
  Put(SK_MOONLAB, SA_SERVED, 130);
  Put(SK_SAWMILL, SA_SERVED, 150);

  // The model drawn before left its transform in the per-instance block.
  float stale[16] = {3, 0, 0, 0, 0, 3, 0, 0, 0, 0, 3, 0, 1, 2, 3, 1};
  const GraphicsId inst = CBufferCreate(sizeof stale, stale, true);
  vis->m_cbuffers[VIS_CB_INST_VS] = inst;
  // Binding point 3 is emptied first, so finding the buffer there afterwards shows that the
  // drawing bound it itself.
  CBufferBind(0, 3);
  vis->DrawFlowArcs(&Planet(), bakery, PR_GRAIN);
  EXPECT_EQ(rec.ribbons.size(), 4u) << "two farms, two ribbons each";
  float uploaded[16];
  glBindBuffer(GL_UNIFORM_BUFFER, GLuint(inst));
  glGetBufferSubData(GL_UNIFORM_BUFFER, 0, sizeof uploaded, uploaded);
  Matrix44 id;
  id.MakeIdentity();
  EXPECT_EQ(memcmp(uploaded, id.m, sizeof uploaded), 0) << "the arcs stand untransformed";
  GLint bound = 0;
  glGetIntegeri_v(GL_UNIFORM_BUFFER_BINDING, 3, &bound);
  EXPECT_EQ(GraphicsId(bound), inst);
  // The buffer belongs to the test, so the Vis must let go of its id before it is deleted.
  vis->m_cbuffers[VIS_CB_INST_VS] = 0;
  CBufferDelete(inst);
  GraphicsResetState();
  for (const auto& r : rec.ribbons) {
    ASSERT_EQ(r.size(), 160u * 3);
    for (float f : r) ASSERT_TRUE(std::isfinite(f));
  }
  // The first ribbon leaves the bakery lifted one tile width above its tile.
  const Vec3 a = g.GetTilePos(30), lifted = a + Normalize(a) * g.m_hexw;
  // The first two vertices are the two edges of the ribbon's start, so their mean lies on its
  // centre line.
  const Vec3 start = {(rec.ribbons[0][0] + rec.ribbons[0][3]) / 2,
                      (rec.ribbons[0][1] + rec.ribbons[0][4]) / 2,
                      (rec.ribbons[0][2] + rec.ribbons[0][5]) / 2};
  EXPECT_NEAR((start - lifted).Length(), 0.0f, 1e-4f);
  EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));

  rec.ribbons.clear();
  vis->DrawFlowArcs(&Planet(), bakery, PR_FOOD);
  EXPECT_EQ(rec.ribbons.size(), 4u) << "the city and the moon lab";
  rec.ribbons.clear();
  LogCapture log;
  // The bakery neither takes nor makes coal, so asking for it draws nothing and logs one assert.
  vis->DrawFlowArcs(&Planet(), bakery, PR_COAL);
  EXPECT_EQ(rec.ribbons.size(), 0u);
  EXPECT_EQ(log.asserts.size(), 1u);
}

TEST_F(VisText, TileLabelsOnlyForAPickedTileWithTheDebugFlag) {
  const Globe& g = Planet().m_globe;
  // The pentagon on the +Y axis, where (0, 1, 0) is no hint for a frame.
  int32_t top = 0;
  for (int32_t t = 0; t < 12; t++)
    if (g.GetTilePos(t).y > g.GetTilePos(top).y) top = t;
  ASSERT_GT(Normalize(g.GetTilePos(top)).y, 0.999f);

  vis->m_pickedTile = top;
  vis->DrawTileLabels(&Planet(), vis->m_mvp);
  EXPECT_TRUE(rec.drawn.empty()) << "debug flag off";
  vis->m_overlay->m_debug = 1u << OVERLAY_DEBUG_TILEINFO;
  vis->m_pickedTile = -1;  // the mouse over the sky
  vis->DrawTileLabels(&Planet(), vis->m_mvp);
  vis->DrawTileLabels(nullptr, vis->m_mvp);
  EXPECT_TRUE(rec.drawn.empty());

  vis->m_pickedTile = top;
  vis->DrawTileLabels(&Planet(), vis->m_mvp);
  // One label for the tile itself and one for each of the pentagon's five sides.
  ASSERT_EQ(rec.drawn.size(), 6u);
  EXPECT_EQ(rec.drawn[0].text, "tile" + std::to_string(top));
  for (int i = 0; i < 5; i++) EXPECT_EQ(rec.drawn[size_t(i + 1)].text, std::to_string(i));
  // A frame built from a hint parallel to the normal has a zero cross product, and normalising
  // that gives NaN, which this would catch.
  for (const Drawn& d : rec.drawn)
    for (float f : d.transform.m) ASSERT_TRUE(std::isfinite(f));
}

TEST_F(VisText, CreditsShowFifteenLinesAndOk) {
  vis->DrawCredits();
  ASSERT_EQ(rec.drawn.size(), 16u);
  for (size_t i = 0; i < 5; i++) EXPECT_FLOAT_EQ(rec.drawn[i].size[1], 1.3f / 18) << i;
  for (size_t i = 5; i < 16; i++) EXPECT_FLOAT_EQ(rec.drawn[i].size[1], 0.75f / 18) << i;
  EXPECT_EQ(rec.drawn.back().text, "[OK]");
  EXPECT_EQ(rec.drawn.back().h, "center");
  // The screen's height of 2 is split into 18 rows of 1/9, and row r, counted from 0, is centred
  // at 1 - (r + 0.5) / 9. [OK] is in the last row, 17, at about -0.944, and the sixth line in row
  // 7.
  EXPECT_FLOAT_EQ(rec.drawn.back().pos[1], 1.0f - 17.5f / 9.0f);
  EXPECT_FLOAT_EQ(rec.drawn[5].pos[1], 1.0f - 7.5f / 9.0f) << "row 6 is empty";
}

TEST_F(VisText, TutorialBoxOnlyWhileAStepRuns) {
  Tutor tutor;
  vis->DrawTutorText(&Planet(), &tutor);
  vis->DrawTutorText(&Planet(), nullptr);
  EXPECT_TRUE(rec.drawn.empty());
  // A new Tutor runs no step, so it draws as little as a null one. Step 0 is already a running
  // step.
  tutor.m_step = 0;
  vis->DrawTutorText(&Planet(), &tutor);
  ASSERT_EQ(rec.drawn.size(), 2u);
  EXPECT_EQ(rec.drawn[0].text, Codes({24}));
  EXPECT_FLOAT_EQ(rec.drawn[0].colour[3], 0.7f);
  EXPECT_EQ(rec.drawn[1].text, tutor.GetPrompt());
  // The see-through box needs blending, which must be off again afterwards.
  EXPECT_FALSE(glIsEnabled(GL_BLEND));
}

// The station panel of the Vis's own Overlay on a generated game, the mouse over its lines,
// and the flow arcs the frame draws for the line under the mouse.
struct VisPanelArcs : testing::Test {
  GLContext gl;
  TempDir user{"qm-vis-panel-arcs"};
  SolarSystem* ss = nullptr;
  std::unique_ptr<Vis> vis;
  Recorder rec;

  // The game comes from OverlayGame as a plain pointer, and TearDown does not delete it. The
  // folders are set before the Vis is made, so it starts with them in force.
  void SetUp() override {
    ASSERT_TRUE(GLContextCreate(&gl, 800, 600));
    ss = OverlayGame();
    ASSERT_NE(ss, nullptr);
    FileSetFolders(user.c_str(), QM_TEST_DATA_DIR "/..");
    vis = std::make_unique<Vis>(OverlayFixture::c_width, OverlayFixture::c_height,
                                VIS_START_HEADLESS);
    vis->m_textLinks = rec.Links();
    vis->m_overlay->Draw(OverlayFixture::c_width, OverlayFixture::c_height);
  }
  void TearDown() override {
    vis.reset();
    GLContextDestroy(&gl);
  }
  World& Planet() { return *ss->m_wlds[WORLD_PLANET]; }
  // Overlay frames with the mouse at (x, y), as the Vis hands it its content: the first shows
  // a newly selected station's panel, the second finds the line under the mouse.
  void Hover(float x, float y) {
    for (int frame = 0; frame < 2; frame++) HoverFrame(x, y);
  }
  // One overlay frame in the order it needs: update with the content, mouse input between
  // InputBegin and InputEnd, then draw. The content is read from the Vis's selection afresh each
  // time, so a test has to set the selection before hovering.
  void HoverFrame(float x, float y) {
    Overlay& o = *vis->m_overlay;
    OverlayContent content = {ss,
                              nullptr,
                              WORLD_PLANET,
                              vis->m_selectedTile,
                              vis->m_selectedTrain,
                              vis->m_selectedStation,
                              vis->m_selectedDepot};
    o.Update(0.016f, &content);
    o.InputBegin();
    InputState state = {};
    state.m_mouseX = x;
    state.m_mouseY = y;
    o.HandleMouseMotion(state);
    o.InputEnd();
    o.Draw(OverlayFixture::c_width, OverlayFixture::c_height);
  }
  // Returns a copy of the ribbons, so the caller can clear the recorder and draw again to compare.
  std::vector<std::vector<float>> ArcsOf(int32_t station, int32_t product) {
    rec.ribbons.clear();
    vis->DrawFlowArcs(&Planet(), station, product);
    return rec.ribbons;
  }
};

// The product a panel line names ("- accepts Grain: 3"), -1 for a line of no product.
int32_t PanelLineProduct(const char* line) {
  for (int32_t p = 0; p < NUMPRODUCTS; p++) {
    // The space before and the colon after make the whole name match: "- accepts Grain: 3"
    // contains " Grain:", while a name that only ends in Grain without a space would not.
    const std::string name = std::string(" ") + productNames[p] + ":";
    if (strstr(line, name.c_str())) return p;
  }
  return -1;
}

TEST_F(VisPanelArcs, EachProductLineUnderTheMouseDrawsItsOwnProductsArcs) {
  const Stations& stations = Planet().m_stations;
  LogCapture log;
  int32_t lines = 0, arcs = 0;
  for (int32_t st = 0; st < stations.m_cnt; st++) {
    vis->m_selectedStation = st;
    const char* name;
    const char* text[STATIONS_INFO_LINES];
    const int32_t count = stations.GetInfoLines(st, &name, text);
    for (int32_t i = 0; i < count; i++) {
      // Only lines that start with a dash are hovered; the panel's other lines are passed over.
      if (text[i][0] != '-') continue;
      SCOPED_TRACE(std::string(name) + ": " + text[i]);
      Hover(300, OverlayFixture::RowY(i));
      const int32_t line = vis->m_overlay->m_hoveredLine;
      EXPECT_EQ(line, i);
      const int32_t product = PanelLineProduct(text[i]);
      const std::vector<std::vector<float>> want =
          product >= 0 ? ArcsOf(st, product) : std::vector<std::vector<float>>();
      rec.ribbons.clear();
      vis->DrawPanelFlowArcs(&Planet(), line);
      // The floats are compared exactly, which holds because both runs do the same arithmetic on
      // an unchanged world.
      EXPECT_EQ(rec.ribbons, want);
      lines++;
      arcs += int32_t(want.size());
    }
  }
  EXPECT_GT(lines, stations.m_cnt) << "every station lists a product and its connections";
  EXPECT_GT(arcs, 0);
  // The message is evaluated only when the check fails, so front() is not called on an empty list.
  EXPECT_TRUE(log.asserts.empty()) << log.asserts.front();
}

TEST_F(VisPanelArcs, NoLineNoStationOrALinePastTheProductsDrawsNothing) {
  LogCapture log;
  vis->m_selectedStation = 0;
  vis->DrawPanelFlowArcs(&Planet(), -1);
  vis->DrawPanelFlowArcs(&Planet(), 16);
  vis->m_selectedStation = -1;
  vis->DrawPanelFlowArcs(&Planet(), 0);
  // The count is one past the last valid station number, the smallest index that is out of range.
  vis->m_selectedStation = Planet().m_stations.m_cnt;  // left from a bigger world
  vis->DrawPanelFlowArcs(&Planet(), 0);
  EXPECT_TRUE(rec.ribbons.empty());
  // Each of these calls has to return quietly, unlike DrawFlowArcs, which logs an assert for a
  // product the station does not trade.
  EXPECT_TRUE(log.asserts.empty());
}

}  // namespace
