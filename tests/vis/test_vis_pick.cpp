// What lies under the mouse, read through the drawn frame's depth in a real window under
// Xvfb with a fixed camera, the globe dragged under it and the markers of a rail drag (their
// screenshots go to test-output/); the mouse's camera control and the unprojection without GL.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/files.h"
#include "engine/input.h"
#include "engine/packet.h"
#include "sim/solarsys.h"
#include "tests/engine/gl_context.h"
#include "tests/engine/log_capture.h"
#include "tests/support/png_write.h"
#include "tests/sim/world_build.h"
#include "vis/overlay.h"
#include "vis/vis.h"

namespace {

constexpr int c_pickWidth = 640, c_pickHeight = 360;

TEST(VisUnprojectTable, WindowPointsAndDepthsGoBackToTheirPoints) {
  Matrix44 view = Matrix44::MakeTranslation(Vec3{0.1f, -0.2f, -3.0f});
  Matrix44 mvp = Matrix44::MakePerspective(0.25132743f, 16.0f / 9.0f, 0.1f, 20.0f) * view;
  const Vec3 points[] = {{0, 0, 0}, {0.3f, 0.1f, 0.5f}, {-0.2f, -0.1f, -0.8f}, {0.05f, 0.2f, 0.9f}};
  for (Vec3 p : points) {
    Vec3 ndc = mvp.TransformPoint(p);
    // Whole window points, as the mouse gives them: the point comes back within a pixel.
    float x = (ndc.x + 1.0f) * 0.5f * 1920.0f, y = (ndc.y + 1.0f) * 0.5f * 1080.0f;
    Vec3 back = VisUnproject(mvp, int32_t(lroundf(x)), int32_t(lroundf(y)), (ndc.z + 1.0f) * 0.5f,
                             1920, 1080);
    float pixel = 3.0f * 0.25132743f / 1080.0f * 2.0f;  // a pixel's width at the far point
    EXPECT_NEAR(back.x, p.x, pixel) << p.x;
    EXPECT_NEAR(back.y, p.y, pixel) << p.y;
    EXPECT_NEAR(back.z, p.z, 0.01f) << p.z;
  }
  // The corners in floats: 2 * 1 / 1920 - 1 is not -1, and the top right is not 0.
  Matrix44 identity;
  identity.MakeIdentity();
  const struct {
    int32_t x, y;
    float depth;
    Vec3 ndc;
  } corners[] = {
      {0, 0, 0.5f, {-1, -1, 0}},
      {1, 1, 1.0f, {2.0f / 1920 - 1, 2.0f / 1080 - 1, 1}},
      {1919, 1079, 0.0f, {2.0f * 1919 / 1920 - 1, 2.0f * 1079 / 1080 - 1, -1}},
      {960, 540, 0.25f, {0, 0, -0.5f}},
  };
  for (const auto& c : corners) {
    Vec3 p = VisUnproject(identity, c.x, c.y, c.depth, 1920, 1080);
    EXPECT_FLOAT_EQ(p.x, c.ndc.x);
    EXPECT_FLOAT_EQ(p.y, c.ndc.y);
    EXPECT_FLOAT_EQ(p.z, c.ndc.z);
  }
}

// A headless Vis is enough for the wheel and the buttons: they act on the camera.
TEST(VisMouseCamera, TheWheelZoomsInWholeStepsAndTheRightButtonOrbits) {
  Vis vis(1920, 1080, VIS_START_HEADLESS);
  const struct {
    float wheel, factor;
  } steps[] = {{3, 0.729f}, {-2, 1.0f / 0.81f}, {0.6f, 1.0f}, {-0.9f, 1.0f}, {1, 0.9f}};
  for (const auto& s : steps) {
    InputState state = {};
    state.m_wheelY = s.wheel;
    vis.m_camera.m_targetDistance = 4.0f;
    vis.PickUnderCursor(nullptr, state);
    EXPECT_NEAR(vis.m_camera.m_targetDistance, 4.0f * s.factor, 1e-5f) << s.wheel;
  }
  // Three notches in from the nearest distance: the next clamp keeps it at the limit.
  InputState in = {};
  in.m_wheelY = 3;
  vis.m_camera.m_targetDistance = 0.3f;
  vis.PickUnderCursor(nullptr, in);
  vis.InputClampCamera();
  EXPECT_EQ(vis.m_camera.m_targetDistance, 0.3f);

  InputState orbit = {};
  orbit.m_mouseDeltaX = 100.0f;
  vis.m_camera.m_rightDown = 1;
  vis.m_mouseDepth = 0.5f;  // the globe under the mouse, yet a held button picks nothing
  Matrix44 before = vis.m_camera.m_orientation;
  EXPECT_TRUE(vis.PickUnderCursor(nullptr, orbit)) << "an orbit ends following a train";
  EXPECT_EQ(vis.m_pickedTile, -1);
  EXPECT_GT((vis.m_camera.m_orientation.GetXAxis() - before.GetXAxis()).Length(), 0.1f);

  vis.m_camera.m_rightDown = 0;
  vis.m_camera.m_middleDown = 1;
  InputState middle = {};
  middle.m_mouseDeltaY = 50.0f;
  vis.m_camera.m_targetDistance = 2.0f;
  vis.PickUnderCursor(nullptr, middle);
  EXPECT_FLOAT_EQ(vis.m_camera.m_targetDistance, 2.5f);
}

// A planet4 planet and a planet3 moon, drawn at 640 x 360 by a full Vis. The camera looks
// straight down (no tilt): near the surface the tilt turns the view towards the horizon,
// and at 1.5 radii the screen's centre then shows the sky above the limb.
class VisPick : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    gl = new GLContext();
    ASSERT_TRUE(GLContextCreate(gl, c_pickWidth, c_pickHeight));
  }
  static void TearDownTestSuite() {
    GLContextDestroy(gl);
    delete gl;
  }
  void SetUp() override {
    ASSERT_TRUE(gl->open);
    const std::string data = std::string(QM_TEST_DATA_DIR) + "/..";
    FileSetFolders(TempDirShared().c_str(), data.c_str());
    ss = std::make_unique<SolarSystem>("Sol", true);
    vis = std::make_unique<Vis>(1920, 1080);
    World& planet = *ss->m_wlds[WORLD_PLANET];
    World& moon = *ss->m_wlds[WORLD_MOON];
    // The game reads its worlds' surfaces from the user folder under their own names.
    ASSERT_TRUE(WorldBuildGlobe(planet, 4, 5));
    SurfaceCopy("plntx.geo");
    ASSERT_EQ(vis->LoadGlobeModel(WORLD_PLANET, "plntx.geo", &planet), 1);
    ASSERT_TRUE(WorldBuildGlobe(moon, 3, 2));
    SurfaceCopy("moonx.geo");
    moon.m_trf = Matrix44::MakeScale(Vec3{0.5f, 0.5f, 0.5f});
    moon.m_trf.SetTranslation(Vec3{4.5f, 0, 0});  // as a new game places it
    moon.m_globe.m_radius = 0.5f;
    ASSERT_EQ(vis->LoadGlobeModel(WORLD_MOON, "moonx.geo", &moon), 1);
    vis->Reset();
    vis->m_menuMode = VIS_MENU_GAME;
    vis->UpdateWindowSize();
    ASSERT_EQ(vis->m_winWidth, c_pickWidth);
    Look(WORLD_PLANET, 1.5f);
  }
  void TearDown() override {
    vis.reset();
    ss.reset();
    FileClearUserFolder();
  }
  static void SurfaceCopy(const char* name) {
    std::filesystem::copy_file(TempDirShared() / "testx.geo", TempDirShared() / name,
                               std::filesystem::copy_options::overwrite_existing);
  }
  void Look(int32_t globe, float distance) {
    Camera& cam = vis->m_camera;
    vis->m_shownGlobe = globe;
    cam.m_orbitCentre = ss->m_wlds[globe]->m_trf.GetTranslation();
    cam.m_distance = cam.m_targetDistance = distance;
    cam.m_spin = cam.m_spinTarget = Vec3{0, 0, 0};
    cam.m_tiltMax = 0.0f;
    cam.Update(0, 1.0f / 240.0f, ss->m_wlds[globe]->m_globe.m_radius);
  }
  // One game frame's picking and drawing, the mouse at window point (x, y from the bottom);
  // true when the mouse turned the camera in one of the frames.
  bool Frame(int32_t x, int32_t y, int frames = 1) {
    bool turned = false;
    for (int i = 0; i < frames; i++) {
      vis->m_mouseX = x;
      vis->m_mouseY = y;
      InputState still = {};
      turned |= vis->PickUnderCursor(ss.get(), still);
      vis->m_camera.Update(0, 1.0f / 240.0f, ss->GetWorld(vis->m_shownGlobe)->m_globe.m_radius);
      vis->Draw(ss.get(), nullptr);
    }
    return turned;
  }
  // The window point over a point of the planet (its own coordinates).
  void ScreenOf(Vec3 p, int32_t& x, int32_t& y) {
    Matrix44 mvp = vis->m_proj * vis->m_view * ss->m_wlds[WORLD_PLANET]->m_trf;
    Vec3 ndc = mvp.TransformPoint(p);
    x = int32_t((ndc.x + 1.0f) * 0.5f * float(c_pickWidth));
    y = int32_t((ndc.y + 1.0f) * 0.5f * float(c_pickHeight));
  }

  static GLPixel PixelAt(Vec3 p, const Matrix44& mvp) {
    Vec3 ndc = mvp.TransformPoint(p);
    return GLPixelRead(int((ndc.x + 1.0f) * 0.5f * float(c_pickWidth)),
                       int((ndc.y + 1.0f) * 0.5f * float(c_pickHeight)));
  }
  static void ScreenshotSave(const char* name) {
    std::vector<uint8_t> rgba(size_t(c_pickWidth) * c_pickHeight * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    GLFrameRead(0, 0, c_pickWidth, c_pickHeight, GL_RGBA, rgba.data());
    std::filesystem::path dir = std::filesystem::path(QM_TEST_DATA_DIR).parent_path() / "test-output";
    std::filesystem::create_directories(dir);
    PngWriteBottomUp((dir / name).string(), c_pickWidth, c_pickHeight, rgba);
  }

  static GLContext* gl;
  std::unique_ptr<SolarSystem> ss;
  std::unique_ptr<Vis> vis;
};

GLContext* VisPick::gl = nullptr;

TEST_F(VisPick, TheTileAndEdgeUnderTheMouseArePicked) {
  const Globe& g = ss->m_wlds[WORLD_PLANET]->m_globe;
  Frame(c_pickWidth / 2, c_pickHeight / 2, 3);
  const int32_t k = vis->m_pickedTile;
  ASSERT_TRUE(g.IsTile(k));
  EXPECT_EQ(vis->m_pickedGlobe, WORLD_PLANET);
  const float pixel = 2.5f * 0.25132743f / float(c_pickHeight);  // a pixel's width on the surface
  for (int32_t e = 0; e < g.m_nodes[k].cardinality; e++) {
    SCOPED_TRACE(e);
    // A point inside tile k towards edge e.
    Vec3 c = g.m_trfs[k].GetTranslation();
    Vec3 target = c + 0.7f * (g.GetEdgeMidpoint(k, e) - c);
    int32_t x, y;
    ScreenOf(target, x, y);
    Frame(x, y, 3);
    EXPECT_EQ(vis->m_pickedGlobe, WORLD_PLANET);
    EXPECT_EQ(vis->m_pickedTile, k);
    EXPECT_EQ(vis->m_pickedEdge, e);
    // The picked point lies on the line of sight through the target (the drawn surface, not
    // the target, sets how far along it).
    Vec3 eye = vis->m_camera.m_transform.GetTranslation();
    Vec3 ray = Normalize(target - eye), q = vis->m_pickedPoint - eye;
    EXPECT_LT((q - ray * Dot(q, ray)).Length(), 2.0f * pixel);
  }
}

// The depth read in a frame is answered in the next, and the picking of the frame after
// that uses it: a move from the sky onto the globe picks the globe exactly two frames on.
TEST_F(VisPick, TheSkyAndAHeldRightButtonPickNothingAndAMoveShowsTwoFramesLater) {
  Look(WORLD_PLANET, 12.0f);  // far enough for the corners to show the sky
  Frame(2, 2, 3);
  EXPECT_EQ(vis->m_mouseDepth, 1.0f);
  EXPECT_EQ(vis->m_pickedGlobe, -1);
  EXPECT_EQ(vis->m_pickedTile, -1);
  EXPECT_EQ(vis->m_pickedEdge, -1);

  Frame(c_pickWidth / 2, c_pickHeight / 2);
  EXPECT_EQ(vis->m_pickedTile, -1) << "the move's own frame";
  Frame(c_pickWidth / 2, c_pickHeight / 2);
  EXPECT_EQ(vis->m_pickedTile, -1) << "one frame on";
  Frame(c_pickWidth / 2, c_pickHeight / 2);
  EXPECT_GE(vis->m_pickedTile, 0) << "two frames on";
  EXPECT_EQ(vis->m_pickedGlobe, WORLD_PLANET);

  vis->m_camera.m_rightDown = 1;
  Frame(c_pickWidth / 2, c_pickHeight / 2);
  EXPECT_LT(vis->m_mouseDepth, 1.0f);
  EXPECT_EQ(vis->m_pickedGlobe, -1);
  EXPECT_EQ(vis->m_pickedTile, -1);
  EXPECT_EQ(vis->m_pickedEdge, -1);
}

TEST_F(VisPick, TheMoonIsGlobeOne) {
  Look(WORLD_MOON, 1.5f);
  Frame(c_pickWidth / 2, c_pickHeight / 2, 3);
  EXPECT_EQ(vis->m_pickedGlobe, WORLD_MOON);
  const Globe& g = ss->m_wlds[WORLD_MOON]->m_globe;
  ASSERT_TRUE(g.IsTile(vis->m_pickedTile));
  // The tile faces the camera: its centre lies towards the camera from the moon's centre.
  Vec3 towards = Normalize(vis->m_camera.GetOffset());
  EXPECT_GT(Dot(Normalize(g.m_trfs[vis->m_pickedTile].GetTranslation()), towards), 0.99f);
  EXPECT_NEAR(vis->m_pickedPoint.Length(), 1.0f, 0.05f) << "in moon radii";
}

// Dragging the globe with the left button turns it under the mouse: once the mouse rests, the
// point it grabbed lies under it again. At far zoom only: near the surface the tilt bends the
// drag's axis away from the orbit's.
TEST_F(VisPick, TheGrabbedPointFollowsTheCursorAtFarZoom) {
  Look(WORLD_PLANET, 8.0f);
  const int32_t x0 = c_pickWidth / 2 - 20, y0 = c_pickHeight / 2 + 10, dx = 40, dy = -20;
  Frame(x0, y0, 3);
  ASSERT_GE(vis->m_pickedTile, 0);
  const Vec3 grabbed = vis->m_pickedPoint;
  vis->m_camera.m_dragging = 1;
  bool turned = false;
  for (int i = 1; i <= 10; i++) turned |= Frame(x0 + dx * i / 10, y0 + dy * i / 10);
  Frame(x0 + dx, y0 + dy, 3);
  vis->m_camera.m_dragging = 0;
  Frame(x0 + dx, y0 + dy, 3);
  EXPECT_TRUE(turned) << "a drag ends following a train";
  const float pixel = 9.0f * 0.25132743f / float(c_pickHeight);
  EXPECT_LT((vis->m_pickedPoint - grabbed).Length(), 3.0f * pixel);
  Frame(x0, y0, 3);
  EXPECT_GT((vis->m_pickedPoint - grabbed).Length(), 20.0f * pixel) << "the globe turned";
}

// The markers of a Shift drag from edge ea of tile a to edge eb of tile b, seen from close
// above: a yellow sphere at the start, and at the end a yellow sphere where the piece can be
// laid, a red one where it exists already, and the no-entry sign where a one-way piece on b's
// side leaves towards the middle tile.
TEST_F(VisPick, DragMarkersShowWhetherThePieceCanBeLaid) {
  World& planet = *ss->m_wlds[WORLD_PLANET];
  const Globe& g = planet.m_globe;
  Look(WORLD_PLANET, 1.2f);
  const int32_t a = VisNearestTile(g, Vec3{0, 0, 1});  // under the camera
  const int32_t md = g.m_nodes[a].neighbours[0], b = g.GetOppositeNeighbour(a, md);
  ASSERT_TRUE(g.IsTile(b));
  vis->m_shiftDown = 1;
  vis->m_dragTile = a;
  vis->m_dragEdge = 0;
  vis->m_pickedGlobe = WORLD_PLANET;
  vis->m_pickedTile = b;
  vis->m_pickedEdge = g.FindEdge(b, md);
  const Vec3 lift = 0.0042f * g.m_trfs[a].GetZAxis();
  const Vec3 start = g.GetEdgeMidpoint(a, 0) + lift, end = g.GetEdgeMidpoint(b, vis->m_pickedEdge) + lift;
  auto yellow = [](GLPixel p) { return p.r > 200 && p.g > 150 && p.b < p.r / 2; };
  auto red = [](GLPixel p) { return p.r > 150 && p.g < p.r / 2 && p.b < p.r / 2; };
  LogCapture log;

  vis->Draw(ss.get(), nullptr);
  ScreenshotSave("pick_markers_new.png");
  GLPixel s = PixelAt(start, vis->m_mvp), e = PixelAt(end, vis->m_mvp);
  EXPECT_TRUE(yellow(s)) << int(s.r) << " " << int(s.g) << " " << int(s.b);
  EXPECT_TRUE(yellow(e)) << int(e.r) << " " << int(e.g) << " " << int(e.b);

  const int32_t piece = planet.m_rails.AddPiece(a, md, b);
  ASSERT_GE(piece, 0);
  vis->Draw(ss.get(), nullptr);
  ScreenshotSave("pick_markers_exists.png");
  s = PixelAt(start, vis->m_mvp), e = PixelAt(end, vis->m_mvp);
  EXPECT_TRUE(yellow(s)) << int(s.r) << " " << int(s.g) << " " << int(s.b);
  EXPECT_TRUE(red(e)) << int(e.r) << " " << int(e.g) << " " << int(e.b);
  planet.m_rails.Remove(piece);

  // One way from beyond b into md: laying a -> md -> b would run against it.
  const int32_t beyond = g.GetOppositeNeighbour(md, b);
  ASSERT_TRUE(g.IsTile(beyond));
  ASSERT_GE(planet.m_rails.AddPiece(beyond, b, md), 0);
  ASSERT_TRUE(planet.m_rails.HasOneWayTo(b, md));
  vis->Draw(ss.get(), nullptr);
  ScreenshotSave("pick_markers_oneway.png");
  // The sign stands above the end, facing the camera: its white bar at the middle.
  const float size = 0.32f * g.m_hexw;
  const Vec3 sign = end - lift + g.m_trfs[a].GetZAxis() * (0.62f * size + 0.0042f);
  e = PixelAt(sign, vis->m_mvp);
  EXPECT_TRUE(e.r > 200 && e.g > 200 && e.b > 200) << int(e.r) << " " << int(e.g) << " " << int(e.b);
  EXPECT_TRUE(log.asserts.empty()) << log.asserts[0];
}

// The X server and its pointer are shared with the tests running beside this one: the pointer
// entering the new window, warped into other tests' windows or uncovered as their windows go
// would move the mouse between the pushed events. Only what the test pushes (for no window)
// reaches the game, and no window event.
int PushedEventsOnly(void*, SDL_Event* ev) {
  switch (ev->type) {
    case SDL_MOUSEMOTION: return ev->motion.windowID == 0;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: return ev->button.windowID == 0;
    case SDL_MOUSEWHEEL: return ev->wheel.windowID == 0;
    case SDL_WINDOWEVENT: return 0;
    default: return 1;
  }
}

// SDL events through the game's own input pump, as the window delivers them (relative mouse
// mode is unreliable under Xvfb, so the motion is pushed): the mouse position counted from the
// bottom, the right button orbiting by its motion, the wheel zooming, and a left click on the
// globe sending what is under the mouse two frames after the mouse came there.
TEST_F(VisPick, PumpedEventsMoveTheMouseOrbitZoomAndClick) {
  ASSERT_TRUE(InputInit());
  WindowEventFilterScope pushedOnly(PushedEventsOnly);
  auto push = [](SDL_Event ev) { ASSERT_EQ(SDL_PushEvent(&ev), 1); };
  auto motion = [&](int x, int y, int xrel) {
    SDL_Event ev = {};
    ev.type = SDL_MOUSEMOTION;
    ev.motion.x = x, ev.motion.y = y, ev.motion.xrel = xrel;
    push(ev);
  };
  auto button = [&](int b, bool down) {
    SDL_Event ev = {};
    ev.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    ev.button.button = uint8_t(b);
    ev.button.x = c_pickWidth / 2, ev.button.y = c_pickHeight / 2;
    push(ev);
  };
  auto frame = [&] {
    vis->HandleInput(ss.get());
    vis->ApplySelections(ss.get());
    vis->m_camera.Update(0, 1.0f / 240.0f, 1.0f);
    vis->Draw(ss.get(), nullptr);
  };
  PacketQueueReset();

  motion(c_pickWidth / 2, 100, 0);  // y from the top
  frame();
  EXPECT_EQ(vis->m_mouseX, c_pickWidth / 2);
  EXPECT_EQ(vis->m_mouseY, c_pickHeight - 1 - 100);
  motion(c_pickWidth / 2, c_pickHeight / 2, 0);
  for (int i = 0; i < 3; i++) frame();  // the move's frame and two more
  ASSERT_EQ(vis->m_pickedGlobe, WORLD_PLANET);
  const int32_t tile = vis->m_pickedTile, edge = vis->m_pickedEdge;
  ASSERT_GE(tile, 0);
  button(SDL_BUTTON_LEFT, true);
  button(SDL_BUTTON_LEFT, false);
  frame();
  EXPECT_EQ(vis->m_selectedTile, tile);
  vis->PostSendPacket();
  Packet sent;
  ASSERT_TRUE(PacketQueueReceive(PACKET_SIDE_SIM, &sent));
  char text[VIS_MESSAGE_BYTES];
  sent.Read(text, sizeof text, 0);
  char expected[VIS_MESSAGE_BYTES];
  snprintf(expected, sizeof expected,
           "leftclick down=1 moved=0 tile=%d edge=%d modalt=0 modctl=0 modshf=0 globe=0", tile,
           edge);
  EXPECT_STREQ(text, expected);

  // Orbit: 100 points to the right turn the orbit by 0.28 radians.
  vis->m_follow = 1;
  button(SDL_BUTTON_RIGHT, true);
  frame();
  EXPECT_TRUE(vis->m_camera.m_rightDown);
  const Matrix44 before = vis->m_camera.m_orientation;
  motion(c_pickWidth / 2, c_pickHeight / 2, 100);
  frame();
  const Matrix44 turn = vis->m_camera.m_orientation * before.Inverse();
  const float cosine = 0.5f * (turn.GetXAxis().x + turn.GetYAxis().y + turn.GetZAxis().z - 1.0f);
  EXPECT_NEAR(acosf(fminf(1.0f, cosine)), 0.28f, 0.01f);
  EXPECT_FALSE(vis->m_follow);
  EXPECT_EQ(vis->m_pickedTile, -1) << "nothing is picked while the right button is held";
  button(SDL_BUTTON_RIGHT, false);
  frame();
  EXPECT_FALSE(vis->m_camera.m_rightDown);

  // Three wheel notches in.
  vis->m_camera.m_targetDistance = 4.0f;
  SDL_Event wheel = {};
  wheel.type = SDL_MOUSEWHEEL;
  wheel.wheel.y = 3;
  push(wheel);
  frame();
  EXPECT_NEAR(vis->m_camera.m_targetDistance, 4.0f * 0.729f, 1e-5f);
  InputGrabMouse(false);
  InputExit();
  PacketQueueReset();
}

}  // namespace
