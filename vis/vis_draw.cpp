// The order of the drawing passes of a game frame and of one world, and nothing else: what
// each pass draws lives in the vis_draw_*.cpp files.
#include <cmath>
#include <cstdio>

#include "engine/depthread.h"
#include "engine/frametimes.h"
#include "engine/graphics.h"
#include "engine/log.h"
#include "engine/geo.h"
#include "planet/extrude.h"
#include "sim/solarsys.h"
#include "sim/tutor.h"
#include "vis/newsticker.h"
#include "vis/overlay.h"
#include "vis/vis.h"
#include "vis/vis_uniforms.h"

constexpr float c_fovY = 0.25132743f;  // radians, 0.08 pi
constexpr float c_nearPlane = 0.1f;
constexpr float c_farMargin = 9.0f;

// Track models by the attribute values they draw (RA_* bits under the mask below).
static const uint32_t visTrackValues[VIS_TRACK_MODELS] = {
    RA_FENCED, 0,          RA_BRIDGE,  RA_ONEWAY,           RA_ONEWAY | RA_FENCED,
    RA_ONEWAY | RA_BRIDGE, RA_LOOPING, RA_TOWER | RA_ONEWAY};
constexpr uint32_t c_trackMask =
    RA_DELETED | RA_ONEWAY | RA_FENCED | RA_BRIDGE | RA_LOOPING | RA_TOWER;
constexpr uint32_t c_trackMaskBlink = c_trackMask | RA_CONFLICT;  // conflicting pieces hide
constexpr uint32_t c_signalMask = RA_SIGNAL | RA_GREEN;
constexpr uint32_t c_signalRed = RA_SIGNAL, c_signalGreen = RA_SIGNAL | RA_GREEN;

void Vis::ProgramSelect(VisProgram program) { ProgramUse(m_programs[program]); }

bool VisSphereInView(const Matrix44& viewProj, Vec3 centre, float radius) {
  const float* m = viewProj.m;  // columns; row i is (m[i], m[4 + i], m[8 + i], m[12 + i])
  for (int plane = 0; plane < 6; plane++) {
    int row = plane / 2;
    float s = (plane & 1) ? -1.0f : 1.0f;  // clip w + s * clip[row] >= 0 inside
    float a = m[3] + s * m[row], b = m[7] + s * m[4 + row], c = m[11] + s * m[8 + row];
    float d = m[15] + s * m[12 + row];
    float length = sqrtf(a * a + b * b + c * c);
    if (length > 0.0f && a * centre.x + b * centre.y + c * centre.z + d < -radius * length)
      return false;
  }
  return true;
}

// A world whose globe, with whatever stands on it, lies wholly outside the view is not drawn.
// Nothing on a surface reaches out by a third of its radius.
static bool VisWorldInView(const Vis& vis, const World* world) {
  int32_t g = world->m_index;
  float outer = g == 0 || g == 1 ? vis.m_globeOuterRadius[g] : 0.0f;
  if (outer <= 0.0f) return true;
  float scale = world->m_trf.GetXAxis().Length();
  return VisSphereInView(vis.m_proj * vis.m_view, world->m_trf.GetTranslation(),
                         1.33f * outer * scale);
}

static void VisPassDone(const Vis& vis, const char* pass) {
  if (vis.m_links.passDone) vis.m_links.passDone(vis.m_links.owner, pass);
}

// A pass of one world's drawing: the moon's passes are named apart from the planet's.
static void VisWorldPassDone(const Vis& vis, const World* world, const char* pass) {
  if (!vis.m_links.passDone) return;
  char name[64];
  snprintf(name, sizeof name, "%s%s", world->m_index == WORLD_MOON ? "moon " : "", pass);
  vis.m_links.passDone(vis.m_links.owner, name);
}

// A software renderer (llvmpipe) queues a frame's draws and rasterises them only once the
// queue is handed over, which a frame otherwise does at its end; meanwhile its raster
// threads wait. Where the drawing thread's own work is as large as theirs (a far view: many
// small primitives), handing over the globe's surface, its outlines and the props' faces as
// each is queued lets them rasterise those while the later passes are built: the far frame
// on six cores 47-49 -> 38-39 ms. Handing over after every pass gains no more, and each
// hand-over costs the drawing thread about a millisecond; a near view neither gains nor loses.
static void VisWorldHandOver() { glFlush(); }

void Vis::GetCameraMatrix(Matrix44& out) const { out = m_camera.m_transform; }

// The whole drawable area, in pixels.
static void VisViewportFull(const Vis& vis) {
  glViewport(0, 0, int(float(vis.m_winWidth) * vis.m_pixelScale),
             int(float(vis.m_winHeight) * vis.m_pixelScale));
}

static void VisCameraMatrices(Vis& vis) {
  vis.m_view = vis.m_camera.m_transform.Inverse();
  float aspect = float(vis.m_winWidth) / float(vis.m_winHeight);
  vis.m_proj = Matrix44::MakePerspective(c_fovY, aspect, c_nearPlane,
                                         vis.m_camera.GetOffset().Length() + c_farMargin);
}

static void VisClear(const Vis& vis) {
  glDepthMask(GL_TRUE);  // the clear obeys the depth mask
  glEnable(GL_CULL_FACE);
  glEnable(GL_DEPTH_TEST);
  glDisable(GL_BLEND);
  // With sRGB encoding on, the same dark blue in linear terms.
  if (vis.m_sRGB)
    GraphicsClear(powf(0.09952608f, 2.4f), powf(0.09952608f, 2.4f), powf(0.16587678f, 2.4f), 1.0f,
                  1.0f, 0, false);
  else
    GraphicsClear(0.05f, 0.05f, 0.12f, 1.0f, 1.0f, 0, false);
  VisViewportFull(vis);
}

// Trees, rocks, deposits, items and buildings: their faces (pass 0) or outlines (pass 1).
static void VisDrawProps(Vis& vis, const World* world, int32_t pass) {
  for (int i = 0; i < VIS_TREE_MODELS; i++) vis.DrawTrees(world, i, vis.m_treeModels[i], pass);
  for (int i = 0; i < VIS_ROCK_MODELS; i++) vis.DrawRocks(world, i, vis.m_rockModels[i], pass);
  for (int i = 0; i < VIS_MINERAL_MODELS; i++)
    vis.DrawMinerals(world, i, vis.m_mineralModels[i], pass);
  for (int i = 0; i < VIS_ITEM_MODELS; i++)
    vis.DrawItems(world, vis.m_itemModels[i], visItemFiles[i], pass);
  for (int i = 0; i < VIS_BUILDING_MODELS; i++)
    vis.DrawBuildings(world, vis.m_buildingModels[i], visBuildingFiles[i], pass);
}

bool VisLinesOpaque(const Vis& vis, const int32_t* models, int32_t count) {
  for (int32_t i = 0; i < count; i++) {
    const int32_t m = models[i];
    if (m >= 0 && m < c_modelDBCapacity && !vis.m_modelDB.m_models[m].linesOpaque) return false;
  }
  return true;
}

bool VisPropLinesOpaque(const Vis& vis) {
  return VisLinesOpaque(vis, vis.m_treeModels, VIS_TREE_MODELS) &&
         VisLinesOpaque(vis, vis.m_rockModels, VIS_ROCK_MODELS) &&
         VisLinesOpaque(vis, vis.m_mineralModels, VIS_MINERAL_MODELS) &&
         VisLinesOpaque(vis, vis.m_itemModels, VIS_ITEM_MODELS) &&
         VisLinesOpaque(vis, vis.m_buildingModels, VIS_BUILDING_MODELS);
}

bool VisTrackLinesOpaque(const Vis& vis) {
  return VisLinesOpaque(vis, vis.m_trackModels, VIS_TRACK_MODELS) &&
         VisLinesOpaque(vis, vis.m_trainModels, VIS_TRAIN_MODELS);
}

void VisOutlinesBlend(bool opaque) {
  if (opaque)
    glDisable(GL_BLEND);
  else
    glEnable(GL_BLEND);
}

// Track of every kind and the trains on it: faces (pass 0) or outlines (pass 1).
static void VisDrawTrack(Vis& vis, const World* world, uint32_t trackMask, int32_t pass) {
  for (int i = 0; i < VIS_TRACK_MODELS; i++)
    vis.DrawRails(world, vis.m_trackModels[i], trackMask, visTrackValues[i], pass);
  vis.DrawTrains(world, vis.m_trainModels[0], pass);
}

// A world's passes write opaque colour (their lines too: every outline is drawn with alpha
// 1), so the fragment stage can encode sRGB once a pixel where the framebuffer would encode
// each of its four samples, and decode them again to blend: the same bytes, to within a
// level of rounding, for about a fifth less of the rasteriser's work.
static void VisWorldEncodeSet(Vis& vis, bool encode) {
  if (!vis.m_sRGB || vis.m_encodeByFramebuffer) return;
  if (encode) glDisable(GL_FRAMEBUFFER_SRGB);
  else glEnable(GL_FRAMEBUFFER_SRGB);
  vis.m_worldPS.encode = encode ? 1.0f : 0.0f;
  CBufferUpdate(vis.m_cbuffers[VIS_CB_FRAME_PS], sizeof vis.m_worldPS, &vis.m_worldPS);
}

void VisWorldStateBegin(Vis& vis) {
  VisWorldEncodeSet(vis, true);
  glEnable(GL_CULL_FACE);
  glEnable(GL_DEPTH_TEST);
  glDepthMask(GL_TRUE);
  glEnable(GL_POLYGON_OFFSET_FILL);
  glPolygonOffset(1.005f, 0.0f);
  glEnable(GL_CLIP_DISTANCE0);  // what the globe hides behind itself is never rasterised
}

void VisWorldStateEnd(Vis& vis) {
  VisWorldEncodeSet(vis, false);
  glDisable(GL_BLEND);
  glDisable(GL_POLYGON_OFFSET_FILL);
  glDisable(GL_CLIP_DISTANCE0);
}

void VisWorldHazeSet(Vis& vis, VisHaze haze) {
  CBMeshPerFramePS& ps = vis.m_worldPS;
  const bool sRGB = vis.m_modelDB.m_sRGB != 0;
  const uint8_t grey = sRGB ? ModelSRGBToLinear(c_extrudeOutlineGrey) : c_extrudeOutlineGrey;
  ps.haze = haze == VIS_HAZE_NONE ? 0.0f : 1.0f;
  ps.hazeGrey = haze == VIS_HAZE_SURFACE ? float(grey) / 255.0f : 0.0f;
  // The shade of sRGB bytes, in linear terms near enough (a power of 2.2).
  ps.hazeScale = haze == VIS_HAZE_MODELS ? (sRGB ? powf(c_geoOutlineShade, 2.2f) : c_geoOutlineShade)
                                         : 0.0f;
  CBufferUpdate(vis.m_cbuffers[VIS_CB_FRAME_PS], sizeof ps, &ps);
}

void Vis::DrawWorld(const World* world, int32_t globeModel) {
  SetWorldTransform(world);
  m_instanceView.on = true;
  m_instanceView.mvp = m_mvp;
  // The projection's vertical scale over half the drawable height, for lengths in this
  // world's space (the moon's transform shrinks them).
  m_instanceView.pixelsPerUnit = m_detailFull ? 0.0f
                                               : m_proj.m[5] * 0.5f * float(m_winHeight) *
                                                     m_pixelScale * world->m_trf.GetXAxis().Length();
  VisWorldEye(*this, *world, &m_instanceView.eye, &m_instanceView.occluder);
  CBMeshPerFramePS& ps = m_worldPS;
  ps = {};
  ps.lightDir = Normalize(m_lightDir);  // once here, not at every pixel
  ps.radius = world->m_globe.m_radius;
  ps.clock = float(m_clock);
  CBufferUpdate(m_cbuffers[VIS_CB_FRAME_PS], sizeof ps, &ps);
  CBufferBind(m_cbuffers[VIS_CB_FRAME_PS], VIS_BIND_FRAME_PS);
  CBufferBind(m_cbuffers[VIS_CB_FRAME_VS], VIS_BIND_FRAME_VS);

  VisWorldStateBegin(*this);
  ProgramSelect(VIS_PR_SURFACE);
  DrawGlobeModel(world, globeModel, 0, VIS_CELLS_OUTLINED);
  if (m_instanceView.pixelsPerUnit > 0.0f) {  // some cells may lose their outlines
    ProgramSelect(VIS_PR_SURFACE_HAZE);
    VisWorldHazeSet(*this, VIS_HAZE_SURFACE);
    DrawGlobeModel(world, globeModel, 0, VIS_CELLS_BARE);
    VisWorldHazeSet(*this, VIS_HAZE_NONE);
  }
  VisWorldPassDone(*this, world, "surface");
  VisWorldHandOver();
  ProgramSelect(VIS_PR_STATIC_LINE);
  VisOutlinesBlend(VisLinesOpaque(*this, &globeModel, 1));
  DrawGlobeModel(world, globeModel, 1, VIS_CELLS_OUTLINED);
  glDisable(GL_BLEND);
  VisWorldPassDone(*this, world, "surface lines");
  VisWorldHandOver();

  ProgramSelect(VIS_PR_INST_MODEL);
  VisDrawProps(*this, world, 0);
  VisWorldPassDone(*this, world, "models");
  VisWorldHandOver();

  ProgramSelect(VIS_PR_INST_EMISSIVE);
  DrawSignals(world, m_signalModels[0], c_signalMask, c_signalRed);
  DrawSignals(world, m_signalModels[1], c_signalMask, c_signalGreen);
  VisWorldPassDone(*this, world, "signals");

  double age = world->m_age;
  uint32_t trackMask = (age - floor(age)) > 0.7 ? c_trackMaskBlink : c_trackMask;
  ProgramSelect(VIS_PR_WARPED);
  VisDrawTrack(*this, world, trackMask, 0);
  VisWorldPassDone(*this, world, "track");

  ProgramSelect(VIS_PR_BILLOW);
  DrawBillows(world, m_billowModel, 0);
  VisWorldPassDone(*this, world, "puffs");

  ProgramSelect(VIS_PR_INST_LINE);
  VisOutlinesBlend(VisPropLinesOpaque(*this));
  VisDrawProps(*this, world, 1);
  VisWorldPassDone(*this, world, "model lines");

  ProgramSelect(VIS_PR_WARPED_LINE);
  VisOutlinesBlend(VisTrackLinesOpaque(*this));
  VisDrawTrack(*this, world, trackMask, 1);
  VisWorldStateEnd(*this);
  m_instanceView.on = false;
  VisWorldPassDone(*this, world, "track lines");
}

void Vis::DrawLabels(const World* world) {
  SetWorldTransform(world);
  DrawStationIcons(world, m_mvp);
  float k = 0.5f + 0.5f * cosf(fmodf(9.0f * float(m_clock), 2.0f * float(M_PI)));
  Vec3 colour = {0.6f + 0.4f * k, 0.6f + 0.4f * k, 0.8f + 0.2f * k};
  float s = (m_camera.m_distance - 0.3f) / 11.7f * 0.22f + 0.06f;
  float hexw = world->m_globe.m_hexw;

  const Trains& trains = world->m_trains;
  if (m_selectedTrain >= 0 && m_selectedTrain < trains.m_cnt &&
      trains.m_stage[m_selectedTrain] != TS_ONROCKET) {
    Vec3 p = trains.GetPosition(m_selectedTrain);
    if (p.Length() > 0.0f) p = p + Normalize(p) * (0.45f * hexw);
    DrawWorldText(world, m_mvp, p, trains.m_name[m_selectedTrain].text, colour, s, 2.0f * s);
  }
  const Stations& stations = world->m_stations;
  if (m_selectedStation >= 0 && m_selectedStation < stations.m_cnt) {
    int32_t tile = stations.m_loc[m_selectedStation];
    if (world->IsTile(tile)) {
      Vec3 c = world->m_globe.GetTilePos(tile);
      Vec3 p = c + Normalize(c) * (0.7f * hexw);
      const char* glyphs = GetStationGlyphs(world, m_selectedStation);
      char text[300];
      if (glyphs && glyphs[0])
        snprintf(text, sizeof text, "%s\n%s", stations.m_name[m_selectedStation].text, glyphs);
      else
        snprintf(text, sizeof text, "%s", stations.m_name[m_selectedStation].text);
      DrawWorldText(world, m_mvp, p, text, colour, s, 2.0f * s);
    }
  }
  const Depots& depots = world->m_depots;
  if (m_selectedDepot >= 0 && m_selectedDepot < depots.m_cnt) {
    int32_t tile = depots.m_md[m_selectedDepot];
    if (world->IsTile(tile)) {
      Vec3 c = world->m_globe.GetTilePos(tile);
      Vec3 p = c + Normalize(c) * (0.5f * hexw);
      DrawWorldText(world, m_mvp, p, depots.m_name[m_selectedDepot].text, colour, s, 2.0f * s);
    }
  }
}

// The tutorial's letters A, B and C on the edges its first two drags join, lifted off the
// surface.
static void VisDrawTutorMarks(Vis& vis, const World* planet, const Tutor* tutor) {
  const int32_t step = vis.TutorStep(tutor);
  if (step != 0 && step != 1) return;
  const TutorLayout& layout = tutor->m_layout;
  for (const TutorEdge* mark : {&layout.markA, &layout.markB, &layout.markC}) {
    if (!planet->IsTile(mark->tile)) return;
  }
  const Globe& g = planet->m_globe;
  Vec3 a = g.GetEdgeMidpoint(layout.markA.tile, layout.markA.edge) * 1.05f;
  Vec3 b = g.GetEdgeMidpoint(layout.markB.tile, layout.markB.edge) * 1.05f;
  Vec3 c = g.GetEdgeMidpoint(layout.markC.tile, layout.markC.edge) * 1.05f;
  Vec3 colour = {0.9f, 0.7f, 0.2f};
  vis.SetWorldTransform(planet);
  if (step == 0) vis.DrawWorldText(planet, vis.m_mvp, a, "A", colour, 0.15f, 0.3f);
  vis.DrawWorldText(planet, vis.m_mvp, b, "B", colour, 0.15f, 0.3f);
  if (step == 1) vis.DrawWorldText(planet, vis.m_mvp, c, "C", colour, 0.15f, 0.3f);
}

// The stars add their light to the cleared sky, behind everything; the passes after them
// blend by alpha.
void Vis::DrawSky(const World* const* drawn) {
  ProgramSelect(VIS_PR_STARS);
  glDisable(GL_DEPTH_TEST);
  glEnable(GL_BLEND);
  glBlendFunc(GL_ONE, GL_ONE);
  DrawStars(drawn);
  glDisable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glEnable(GL_DEPTH_TEST);
}

void Vis::Draw(const SolarSystem* ss, const Tutor* tutor) {
  m_drawCalls = 0;
  if (m_winWidth <= 0 || m_winHeight <= 0) return;  // a minimised window has nothing to show
  const World* planet = ss ? ss->m_wlds[WORLD_PLANET] : nullptr;
  const World* moon = ss ? ss->m_wlds[WORLD_MOON] : nullptr;
  const World* shown = ss ? ss->GetWorld(m_shownGlobe) : nullptr;

  VisCameraMatrices(*this);
  VisClear(*this);
  VisPassDone(*this, "clear");

  const World* drawn[2] = {moon && VisWorldInView(*this, moon) ? moon : nullptr,
                           planet && VisWorldInView(*this, planet) ? planet : nullptr};
  DrawSky(drawn);
  VisPassDone(*this, "stars");

  if (drawn[0]) DrawWorld(moon, m_globeModels[WORLD_MOON]);
  if (drawn[1]) DrawWorld(planet, m_globeModels[WORLD_PLANET]);

  if (planet) SetWorldTransform(planet);  // rockets and trails live in solar-system space
  ProgramSelect(VIS_PR_INST_MODEL);
  for (int i = 0; i < VIS_ROCKET_MODELS; i++) DrawRockets(ss, m_rocketModels[i], 0);
  ProgramSelect(VIS_PR_INST_LINE);
  VisOutlinesBlend(VisLinesOpaque(*this, m_rocketModels, VIS_ROCKET_MODELS));
  for (int i = 0; i < VIS_ROCKET_MODELS; i++) DrawRockets(ss, m_rocketModels[i], 1);
  glDisable(GL_BLEND);

  ProgramSelect(VIS_PR_EMISSIVE_MODEL);
  DrawRocketTrails(ss);
  VisPassDone(*this, "rockets");
  ProgramSelect(VIS_PR_EMISSIVE_MODEL);
  glDepthMask(GL_FALSE);

  if (shown) DrawTileMarkers(shown);

  if (shown) DrawPanelFlowArcs(shown, m_overlay->m_hoveredLine);
  VisPassDone(*this, "markers");

  ProgramSelect(VIS_PR_TEXT);
  glDisable(GL_POLYGON_OFFSET_FILL);
  CBufferBind(m_cbuffers[VIS_CB_TEXT], VIS_BIND_TEXT);
  glDepthMask(GL_FALSE);
  if (moon) {
    SetWorldTransform(moon);
    DrawTextBubbles(moon, m_mvp);
  }
  if (planet) {
    SetWorldTransform(planet);
    DrawTextBubbles(planet, m_mvp);
  }
  ProgramSelect(VIS_PR_TEXT);
  if (shown) DrawLabels(shown);

  // Tile labels only where there is a tile under the mouse: over the sky nothing is picked.
  const World* picked = ss ? ss->GetWorld(m_pickedGlobe) : nullptr;
  if (m_overlay->GetDebugFlag(OVERLAY_DEBUG_TILEINFO) && m_pickedTile >= 0 && picked &&
      picked->IsTile(m_pickedTile)) {
    SetWorldTransform(picked);
    DrawTileLabels(picked, m_mvp);
  }

  if (planet) VisDrawTutorMarks(*this, planet, tutor);

  if (planet) SetWorldTransform(planet);  // the picking of later frames works in its space
  DepthReadRequest(int(float(m_mouseX) * m_pixelScale), int(float(m_mouseY) * m_pixelScale),
                   false);
  m_mouseDepth = DepthReadCollect(false);
  VisPassDone(*this, "labels");

  VisScreenTextEncodedBegin(*this);
  if (m_newsTicker && m_overlay->m_showTicker) {
    glViewport(0, 0, int(float(m_winWidth) * m_pixelScale),
               int(float(m_winWidth / 38) * m_pixelScale));
    DrawNewsTicker(m_newsTicker);
  }
  // The ticker leaves its strip as the viewport; the scores and the graph need the window.
  VisViewportFull(*this);
  if (!m_overlay->m_hidden) DrawScores(ss);
  if (m_showHelp) {
    int32_t h3 = m_winHeight / 3;
    glViewport(0, m_winHeight / 32, int(1.5f * float(h3) * m_pixelScale),
               int(float(h3) * m_pixelScale));
    DrawHelp();
  }
  VisScreenTextEncodedEnd(*this);
  VisViewportFull(*this);
  if (m_overlay->GetDebugFlag(OVERLAY_DEBUG_FPS)) {
    CBTextPerInstVS cb = {};
    cb.transform.MakeIdentity();
    cb.colour[0] = cb.colour[1] = cb.colour[3] = 1.0f;
    ProgramSelect(VIS_PR_TEXT);
    CBufferUpdate(m_cbuffers[VIS_CB_TEXT], sizeof cb, &cb);
    glEnable(GL_BLEND);
    FrameTimeDraw();
    glDisable(GL_BLEND);
  }
  if (TutorStep(tutor) >= 0) {
    int32_t w = 2 * m_winWidth / 5, h = w / 4;
    glViewport(int(float(m_winWidth - w) * m_pixelScale),
               int(float(m_winHeight - h) * m_pixelScale), int(float(w) * m_pixelScale),
               int(float(h) * m_pixelScale));
    glDepthMask(GL_FALSE);
    glEnable(GL_CULL_FACE);
    glEnable(GL_DEPTH_TEST);
    ProgramSelect(VIS_PR_TEXT);
    DrawTutorText(planet, tutor);
  }
  glDepthMask(GL_TRUE);
  VisViewportFull(*this);
  VisPassDone(*this, "screen text");
}

void Vis::GuiDraw() {
  VisViewportFull(*this);
  m_overlay->Draw(m_winWidth, m_winHeight);
}

void Vis::SetWorldTransform(const World* world) {
  m_mvp = m_proj * m_view * world->m_trf;
  CBMeshPerFrameVS cb = {};
  cb.mvp = m_mvp;
  VisWorldEye(*this, *world, &cb.camPos, &cb.occluderRadius);
  if (m_cbuffers[VIS_CB_FRAME_VS]) CBufferUpdate(m_cbuffers[VIS_CB_FRAME_VS], sizeof cb, &cb);
}

void Vis::DrawCallCount(uint32_t calls) { m_drawCalls += calls; }
