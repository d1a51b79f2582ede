// A generated game as the player sees it: track laid and trains bought through the
// dispatcher beside a depot, signals, the cover and the buildings of a new planet, and the
// moon beside it. Two pictures are kept in test-output/ of the build tree (one near the depot,
// one from afar) for a person to look at; the test checks a few probes of each.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/files.h"
#include "engine/packet.h"
#include "sim/sim.h"
#include "sim/solarsys.h"
#include "sim/wld.h"
#include "tests/engine/gl_context.h"
#include "tests/sim/world_build.h"
#include "tests/support/png_write.h"
#include "vis/vis.h"

namespace fs = std::filesystem;

namespace {

constexpr int c_pictureWidth = 1280, c_pictureHeight = 720;

struct Picture {
  std::vector<uint8_t> rgba;
  const uint8_t* At(int x, int y) const {  // points from the top left
    return rgba.data() + 4 * (size_t(c_pictureHeight - 1 - y) * c_pictureWidth + size_t(x));
  }
  template <class Test>
  int Count(int x0, int y0, int x1, int y1, Test test) const {
    int n = 0;
    for (int y = y0; y < y1; y++)
      for (int x = x0; x < x1; x++) n += test(At(x, y));
    return n;
  }
};

// The clear colour, dark blue, within a little rounding.
bool Sky(const uint8_t* p) {
  auto near = [](int v, int c) { return v >= c - 6 && v <= c + 6; };
  return near(p[0], 13) && near(p[1], 13) && near(p[2], 31);
}

// Two-way track straight on through `count` tiles from the depot's main line, both ways, laid
// as the player's clicks send it.
void LayLine(Packet& out, SolarSystem& ss, World& w, int32_t fr, int32_t md, int32_t count) {
  const Globe& g = w.m_globe;
  for (int i = 0; i < count; i++) {
    int32_t to = g.GetOppositeNeighbour(fr, md);  // beyond md, away from fr
    if (!g.IsTile(to)) return;
    char cmd[160];
    snprintf(cmd, sizeof cmd, "addrails globe=0 fr=%d md=%d to=%d", fr, md, to);
    SimHandleMessage(&out, cmd, &ss);
    snprintf(cmd, sizeof cmd, "addrails globe=0 fr=%d md=%d to=%d", to, md, fr);
    SimHandleMessage(&out, cmd, &ss);
    fr = md;
    md = to;
  }
}

void Shoot(Vis& vis, SolarSystem& ss, Picture* pic, const fs::path& file) {
  vis.Draw(&ss, nullptr);
  pic->rgba.assign(size_t(c_pictureWidth) * c_pictureHeight * 4, 0);
  GLFrameRead(0, 0, c_pictureWidth, c_pictureHeight, GL_RGBA, pic->rgba.data());
  EXPECT_TRUE(PngWriteBottomUp(file.string(), c_pictureWidth, c_pictureHeight, pic->rgba));
}

// The near view: by the first depot, looking down at a slant.
void WorldPictureCameraNear(Vis& vis, const World& w) {
  Camera& cam = vis.m_camera;
  Vec3 at = Normalize(w.m_depots.GetPosition(0));
  cam.m_orientation = Matrix44::MakeFrameZY(Vec3{0.0f, 0.0f, 1.0f}, at);
  cam.m_distance = cam.m_targetDistance = 0.45f;
  cam.m_tiltMax = 0.2f;
  cam.m_spin = cam.m_spinTarget = Vec3{0, 0, 0};
  cam.Update(1, 1.0f / 240.0f, w.m_globe.m_radius);
}

// The far view: the planet in the middle and the moon beside it, in a starry sky. From 30
// degrees off the line to the moon, the moon stands about 8 degrees beside the planet's centre.
void WorldPictureCameraFar(Vis& vis, const World& w) {
  Camera& cam = vis.m_camera;
  cam.m_orientation = Matrix44::MakeFrameZY(Vec3{0.0f, 0.0f, 1.0f},
                                            Normalize(Vec3{-0.866f, -0.5f, 0.08f}));
  cam.m_distance = cam.m_targetDistance = 11.0f;
  cam.Update(1, 1.0f / 240.0f, w.m_globe.m_radius);
}

// A new game of planet7 with its moon, as a player has started it: track on from every
// depot's main line, a train bought at each, signals along one line, a second of play. The
// Vis draws both worlds in the game.
struct WorldPictureGame {
  fs::path outDir;
  std::unique_ptr<SolarSystem> ss;
  std::unique_ptr<Vis> vis;

  void Build() {
    const fs::path build = fs::path(QM_TEST_DATA_DIR).parent_path();
    outDir = build / "test-output";
    fs::create_directories(outDir);
    FileSetFolders(TempDirShared().path().c_str(), build.c_str());
    ss = WorldBuildNewGame(5, 3);
    ASSERT_TRUE(ss);
    World& w = *ss->m_wlds[WORLD_PLANET];
    ASSERT_TRUE(ss->m_wlds[WORLD_MOON]);
    ASSERT_GT(w.m_depots.m_cnt, 0);
    vis = std::make_unique<Vis>(1920, 1080);
    for (int g = 0; g < 2; g++)
      ASSERT_EQ(vis->LoadGlobeModel(g, g ? "moonx.geo" : "plntx.geo", ss->m_wlds[g]), 1);
    vis->Reset();
    vis->m_menuMode = VIS_MENU_GAME;
    vis->UpdateWindowSize();

    Packet out;
    SimSetEventQueue(&out, ss.get());
    for (int32_t d = 0; d < w.m_depots.m_cnt; d++) {
      LayLine(out, *ss, w, w.m_depots.m_md[d], w.m_depots.m_to[d], 6);
      LayLine(out, *ss, w, w.m_depots.m_md[d], w.m_depots.m_fr[d], 6);
      char cmd[320];  // room for the longest name
      snprintf(cmd, sizeof cmd, "buytrain globe=0 depotname=%s", w.m_depots.m_name[d].text);
      EXPECT_TRUE(SimHandleMessage(&out, cmd, ss.get())) << cmd;
      out.Reset();
    }
    EXPECT_GE(w.m_trains.m_cnt, 1);
    int32_t signals = 0;
    for (int32_t nr = 0; nr < w.m_rails.m_cnt && signals < 6; nr++) {
      if (!w.m_rails.IsPiece(nr) || !(w.m_rails.m_attrib[nr] & RA_STRAIGHT)) continue;
      w.m_rails.m_attrib[nr] |= RA_SIGNAL | (signals % 2 ? RA_GREEN : 0);
      signals++;
    }
    for (int i = 0; i < 60; i++) ss->Update(1, 1.0f / 60.0f);
  }
  const World& Planet() const { return *ss->m_wlds[WORLD_PLANET]; }
};

// The game in a window of the picture's size; the Vis goes before its GL context.
class VisWorldPicture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(GLContextCreate(&gl, c_pictureWidth, c_pictureHeight));
    contextMade = true;
    game.Build();
  }
  void TearDown() override {
    game.vis.reset();
    game.ss.reset();
    if (contextMade) GLContextDestroy(&gl);
  }
  GLContext gl;
  bool contextMade = false;
  WorldPictureGame game;
};

TEST_F(VisWorldPicture, TrackTrainsDepotsAndTheMoonOfANewGame) {
  Vis& vis = *game.vis;
  SolarSystem* ss = game.ss.get();

  WorldPictureCameraNear(vis, game.Planet());
  Picture near;
  Shoot(vis, *ss, &near, game.outDir / "vis-world-near.png");
  EXPECT_GT(vis.m_drawCalls, 20u);
  // The ground fills the lower half; track, buildings and trees give it many colours.
  EXPECT_LT(near.Count(0, c_pictureHeight / 2, c_pictureWidth, c_pictureHeight, Sky), c_pictureWidth * c_pictureHeight / 20);

  WorldPictureCameraFar(vis, game.Planet());
  Picture far;
  Shoot(vis, *ss, &far, game.outDir / "vis-world-far.png");
  EXPECT_FALSE(Sky(far.At(c_pictureWidth / 2, c_pictureHeight / 2)));
  Matrix44 vp = vis.m_proj * vis.m_view;
  Vec3 moon = vp.TransformPoint(ss->m_wlds[WORLD_MOON]->m_trf.GetTranslation());
  int mx = int((moon.x * 0.5f + 0.5f) * c_pictureWidth), my = int((0.5f - moon.y * 0.5f) * c_pictureHeight);
  if (mx >= 0 && mx < c_pictureWidth && my >= 0 && my < c_pictureHeight) EXPECT_FALSE(Sky(far.At(mx, my)));
  else ADD_FAILURE() << "the moon is out of the picture at " << mx << ", " << my;
  EXPECT_GT(far.Count(0, 0, c_pictureWidth, c_pictureHeight / 8,
                      [](const uint8_t* p) { return p[0] > 60 && p[1] > 60 && p[2] > 60; }),
            20);  // stars
}

// Pixels whose colour differs between two pictures by more than `tolerance` in a channel.
int WorldPictureDiffering(const Picture& a, const Picture& b, int tolerance) {
  int n = 0;
  for (size_t i = 0; i + 3 < a.rgba.size(); i += 4) {
    bool differs = false;
    for (size_t k = 0; k < 3; k++) differs |= abs(int(a.rgba[i + k]) - int(b.rgba[i + k])) > tolerance;
    n += differs;
  }
  return n;
}

// The mean red, green and blue of `b` over the pixels where `a` shows no sky.
void WorldPictureDiscMean(const Picture& a, const Picture& b, double mean[3]) {
  double sum[3] = {0, 0, 0};
  int n = 0;
  for (size_t i = 0; i + 3 < a.rgba.size(); i += 4) {
    if (Sky(&a.rgba[i])) continue;
    for (size_t k = 0; k < 3; k++) sum[k] += b.rgba[i + k];
    n++;
  }
  for (int k = 0; k < 3; k++) mean[k] = n ? sum[k] / n : 0.0;
}

// Points of a world (its own space) where some kind of thing stands, as the far picture shows
// them: the mean colour of the 3 x 3 pixels about each that faces the camera.
struct WorldPictureKind {
  const char* what;
  const World* world;
  std::vector<Vec3> at;
};

void WorldPictureKindMean(const Vis& vis, const WorldPictureKind& kind, const Picture& pic,
                          double mean[3], int* seen) {
  const Matrix44 vp = vis.m_proj * vis.m_view * kind.world->m_trf;
  const Vec3 eye = kind.world->m_trf.Inverse().TransformPoint(vis.m_camera.m_transform.GetTranslation());
  double sum[3] = {0, 0, 0};
  int n = 0;
  for (const Vec3& p : kind.at) {
    if (Dot(Normalize(p), Normalize(eye - p)) < 0.3f) continue;  // edge on or behind
    const Vec3 c = vp.TransformPoint(p);
    const int x = int((c.x * 0.5f + 0.5f) * c_pictureWidth), y = int((0.5f - c.y * 0.5f) * c_pictureHeight);
    if (x < 1 || y < 1 || x >= c_pictureWidth - 1 || y >= c_pictureHeight - 1) continue;
    for (int dy = -1; dy <= 1; dy++)
      for (int dx = -1; dx <= 1; dx++)
        for (int k = 0; k < 3; k++) sum[k] += pic.At(x + dx, y + dy)[k];
    n++;
  }
  for (int k = 0; k < 3; k++) mean[k] = n ? sum[k] / (9.0 * n) : 0.0;
  *seen = n;
}

// The primitives each pass of a frame hands the renderer (before clipping and culling), by the
// names the frame gives its passes.
struct WorldPicturePassPrimitives {
  std::map<std::string, uint64_t> count;
  GLuint query = 0;

  static void Done(void* owner, const char* pass) {
    auto& p = *static_cast<WorldPicturePassPrimitives*>(owner);
    glEndQuery(GL_PRIMITIVES_GENERATED);
    GLuint64 n = 0;
    glGetQueryObjectui64v(p.query, GL_QUERY_RESULT, &n);
    p.count[pass] += n;
    glBeginQuery(GL_PRIMITIVES_GENERATED, p.query);
  }
  void Draw(Vis& vis, SolarSystem& ss) {
    count.clear();
    if (!query) glGenQueries(1, &query);
    const VisLinks saved = vis.m_links;
    vis.m_links.owner = this;
    vis.m_links.passDone = Done;
    glBeginQuery(GL_PRIMITIVES_GENERATED, query);
    vis.Draw(&ss, nullptr);
    glEndQuery(GL_PRIMITIVES_GENERATED);
    vis.m_links = saved;
  }
  ~WorldPicturePassPrimitives() {
    if (query) glDeleteQueries(1, &query);
  }
};

// The far view's level of detail beside the full picture: near, where every tile and model
// spans pixels, nothing changes; far, the moon's tiles of a pixel lose their outlines, track
// pieces keep only the lines along them, and the frame draws less, yet the picture
// keeps its globes and their colours. Both pairs are kept
// in test-output/ ("-full" the picture with every line) for a person to compare.
TEST_F(VisWorldPicture, TheFarViewLeavesOutOnlyWhatFallsBelowAPixel) {
  Vis& vis = *game.vis;
  SolarSystem& ss = *game.ss;
  Picture full, lod;

  WorldPictureCameraNear(vis, game.Planet());
  vis.m_detailFull = true;
  Shoot(vis, ss, &full, game.outDir / "vis-lod-near-full.png");
  vis.m_detailFull = false;
  Shoot(vis, ss, &lod, game.outDir / "vis-lod-near.png");
  EXPECT_EQ(WorldPictureDiffering(full, lod, 0), 0);

  WorldPictureCameraFar(vis, game.Planet());
  vis.m_detailFull = true;
  Shoot(vis, ss, &full, game.outDir / "vis-lod-far-full.png");
  uint32_t fullCalls = vis.m_drawCalls;
  vis.m_detailFull = false;
  Shoot(vis, ss, &lod, game.outDir / "vis-lod-far.png");
  EXPECT_LT(vis.m_drawCalls, fullCalls);  // the moon's outlines at least
  // The globes' discs stay where they were, in the same colours to within a shade, with a
  // few pixels here and there changed: lines of the rim and of far forests.
  const int discs = c_pictureWidth * c_pictureHeight -
                    full.Count(0, 0, c_pictureWidth, c_pictureHeight, Sky);
  EXPECT_LT(WorldPictureDiffering(full, lod, 24), discs / 20);
  double fullMean[3], lodMean[3];
  WorldPictureDiscMean(full, full, fullMean);
  WorldPictureDiscMean(full, lod, lodMean);
  for (int k = 0; k < 3; k++) EXPECT_NEAR(lodMean[k], fullMean[k], 4.0) << "channel " << k;

  // The same level of detail with every model drawn whole, as before far meshes stood in for
  // the small ones: where things stand, the far meshes show them as the models did (forests
  // and towns dark patches, the moon's rocks its speckle), and the track beside them stays.
  Picture whole;
  std::vector<int32_t> farTriangles(c_modelDBCapacity);
  for (int m = 0; m < c_modelDBCapacity; m++) {
    farTriangles[size_t(m)] = vis.m_modelDB.m_models[m].farTriangleCount;
    vis.m_modelDB.m_models[m].farTriangleCount = 0;
  }
  Shoot(vis, ss, &whole, game.outDir / "vis-lod-far-whole.png");
  for (int m = 0; m < c_modelDBCapacity; m++)
    vis.m_modelDB.m_models[m].farTriangleCount = farTriangles[size_t(m)];
  const World& planetWorld = game.Planet();
  const World& moonWorld = *ss.m_wlds[WORLD_MOON];
  WorldPictureKind kinds[] = {{"trees", &planetWorld, {}}, {"buildings", &planetWorld, {}},
                              {"track", &planetWorld, {}}, {"moon rocks", &moonWorld, {}}};
  const Globe& g = planetWorld.m_globe;
  for (int32_t tile = 0; tile < g.m_sz; tile++)
    if (planetWorld.m_trees.CountAll(tile) > 0) kinds[0].at.push_back(g.GetTilePos(tile));
  const Buildings& buildings = planetWorld.m_buildings;
  for (int32_t i = 0; i < buildings.m_cnt; i++)
    if (buildings.m_loca[i] >= 0) kinds[1].at.push_back(buildings.m_trfs[i].GetTranslation());
  const Rails& rails = planetWorld.m_rails;
  for (int32_t nr = 0; nr < rails.m_cnt; nr++)
    if (rails.IsPiece(nr)) kinds[2].at.push_back(g.GetTilePos(rails.m_mdtile[nr]));
  const Rocks& rocks = moonWorld.m_rocks;
  for (int t = 0; t < NUMROCKTYPES; t++)
    for (int32_t i = 0; i < rocks.m_counts[t]; i++) kinds[3].at.push_back(rocks.m_trfs[t][i].GetTranslation());
  for (const WorldPictureKind& kind : kinds) {
    double was[3], now[3];
    int seen = 0;
    WorldPictureKindMean(vis, kind, whole, was, &seen);
    WorldPictureKindMean(vis, kind, lod, now, &seen);
    EXPECT_GT(seen, 3) << kind.what;
    for (int k = 0; k < 3; k++) EXPECT_NEAR(now[k], was[k], 2.0) << kind.what << ", channel " << k;
  }

  // What the far frame hands the renderer, against the whole of each surface or what the
  // full detail sends. Of each globe's surface only the cells that may show: those wholly
  // behind the globe (about a third of its triangles, seen from afar) stay behind, where they
  // would cost the vertex stage before its clipping drops them, and where the tiles keep
  // their outlines, the walls of steps lower than a pixel (the moon's craters are full of
  // them), which those outlines cover. Of the outlines, besides those of tiles too small for
  // them, the upright ones at the corners of steps shorter than two pixels go. Track pieces
  // a few pixels wide
  // keep their rails, the foot of their bed and their fence tops, in half-piece lengths; the
  // trains keep all their lines.
  WorldPicturePassPrimitives sentFull, sent;
  vis.m_detailFull = true;
  sentFull.Draw(vis, ss);
  vis.m_detailFull = false;
  sent.Draw(vis, ss);
  const uint64_t planetTriangles = uint64_t(vis.m_globeDraw[WORLD_PLANET].triangles);
  const uint64_t moonTriangles = uint64_t(vis.m_globeDraw[WORLD_MOON].triangles);
  const struct {
    const char* pass;
    uint64_t whole;
    double least, most;
  } far[] = {
      {"surface", planetTriangles, 0.33, 0.68},
      {"moon surface", moonTriangles, 0.33, 0.64},
      {"surface lines", sentFull.count["surface lines"], 0.2, 0.57},
      {"moon surface lines", sentFull.count["moon surface lines"], 0.1, 0.33},
      {"track lines", sentFull.count["track lines"], 0.05, 0.33},
      {"moon track lines", sentFull.count["moon track lines"], 0.02, 0.33},
  };
  for (const auto& c : far) {
    EXPECT_GE(double(sent.count[c.pass]), c.least * double(c.whole)) << c.pass;
    EXPECT_LE(double(sent.count[c.pass]), c.most * double(c.whole)) << c.pass;
  }
  // Of the models and signal lamps, those a few pixels across go as their far meshes and the
  // lamps thinner than a pixel not at all: under half of what the full picture hands over.
  uint64_t models = 0, modelsFull = 0;
  for (const char* pass : {"models", "moon models", "signals", "moon signals"}) {
    models += sent.count[pass];
    modelsFull += sentFull.count[pass];
  }
  EXPECT_LT(2 * models, modelsFull) << models << " of " << modelsFull;
}

// The worlds write their sRGB bytes from the fragment stage, the framebuffer's encoding off:
// near and far, with every kind of face and line, the picture is the framebuffer's own to
// within rounding (a byte or three), where a colour encoded twice or not at all would move
// most pixels by tens of levels.
TEST_F(VisWorldPicture, TheWorldsEncodeTheirColoursAsTheFramebufferWould) {
  Vis& vis = *game.vis;
  SolarSystem& ss = *game.ss;
  if (!vis.m_sRGB) GTEST_SKIP() << "the X server offers no sRGB framebuffer";
  using Camera = void (*)(Vis&, const World&);
  const struct {
    const char* name;
    Camera camera;
  } views[] = {{"near", WorldPictureCameraNear}, {"far", WorldPictureCameraFar}};
  for (const auto& view : views) {
    Picture byFramebuffer, byFragments;
    view.camera(vis, game.Planet());
    const std::string file = std::string("vis-encode-") + view.name;
    vis.m_encodeByFramebuffer = true;
    Shoot(vis, ss, &byFramebuffer, game.outDir / (file + "-framebuffer.png"));
    vis.m_encodeByFramebuffer = false;
    Shoot(vis, ss, &byFragments, game.outDir / (file + ".png"));
    EXPECT_EQ(WorldPictureDiffering(byFramebuffer, byFragments, 3), 0) << view.name;
    EXPECT_LT(WorldPictureDiffering(byFramebuffer, byFragments, 1),
              c_pictureWidth * c_pictureHeight / 1000)
        << view.name;
  }
}

}  // namespace
