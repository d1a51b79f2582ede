// The game's drawing warmed up while the idle main menu shows. A software renderer builds a
// program's machine code the first time the program draws with a given state (blending, depth,
// polygon offset, clip distances, vertex layout, framebuffer); left to the first game frame,
// that doubled the frame the player waits for after NEW GAME. Each idle menu frame, before the
// menu clears its colour, draws one of the game's passes with the state the pass draws with,
// into a viewport of one pixel: a triangle and a line, or one instance of each of its models.
// The menu's clear leaves nothing of it, the menu never reads depth, and a game frame clears
// colour and depth before it draws.
#include "engine/depthread.h"
#include "engine/geo.h"
#include "engine/graphics.h"
#include "vis/vis.h"
#include "vis/vis_instances.h"
#include "vis/vis_uniforms.h"

// The passes in the order they are warmed; one a frame keeps the menu responsive.
enum VisWarmPass : int32_t {
  VIS_WARM_SKY,
  VIS_WARM_SURFACE,
  VIS_WARM_MODELS,
  VIS_WARM_TRACK,
  VIS_WARM_MODEL_LINES,
  VIS_WARM_TRACK_LINES,
  VIS_WARM_ROCKETS,
  VIS_WARM_MARKERS,
  VIS_WARM_DEPTH_READ,
  VIS_WARM_DONE
};

// A triangle and a line in the vertex layout of the surfaces (and the trails).
static void VisWarmTinyDraw(GLenum mode) {
  const GeoVertex v[3] = {{0.0f, 0.0f, 0.0f, 255, 255, 255, 255},
                          {0.5f, 0.0f, 0.0f, 255, 255, 255, 255},
                          {0.0f, 0.5f, 0.0f, 255, 255, 255, 255}};
  const uint32_t corners[3] = {0, 1, 2};
  const GraphicsId vbuf = VBufferCreate(sizeof v, v, false);
  const GraphicsId layout = VisSurfaceLayoutCreate(vbuf);
  if (layout) {
    VLayoutBind(layout);  // the element binding is the layout's own
    const GraphicsId ibuf = IBufferCreate(sizeof corners, corners, false);
    if (ibuf) glDrawElements(mode, mode == GL_LINES ? 2 : 3, GL_UNSIGNED_INT, nullptr);
    VLayoutBind(0);
    IBufferDelete(ibuf);
  }
  VLayoutDelete(layout);
  VBufferDelete(vbuf);
}

static Matrix44 VisWarmIdentity() {
  Matrix44 m;
  m.MakeIdentity();
  return m;
}

// One instance of every model of a list, placed at the origin unbent.
static void VisWarmModels(Vis& vis, const int32_t* models, int32_t count, int32_t pass) {
  const Matrix44 record = VisWarmIdentity();
  for (int32_t i = 0; i < count; i++)
    VisInstancedDrawOne(vis, models[i], &record, int32_t(sizeof record), pass);
}

static void VisWarmWarped(Vis& vis, const int32_t* models, int32_t count, int32_t pass) {
  WarpedInstance record = {};
  for (RailFrame* f : {&record.a, &record.b, &record.c}) {
    f->orient.w = 1.0f;
    f->one = 1.0f;
  }
  record.param[3] = 1.0f;
  for (int32_t i = 0; i < count; i++)
    VisInstancedDrawOne(vis, models[i], &record, int32_t(sizeof record), pass);
}

// The props' passes of a world: faces (pass 0) or outlines (pass 1).
static void VisWarmProps(Vis& vis, int32_t pass) {
  VisWarmModels(vis, vis.m_treeModels, VIS_TREE_MODELS, pass);
  VisWarmModels(vis, vis.m_rockModels, VIS_ROCK_MODELS, pass);
  VisWarmModels(vis, vis.m_mineralModels, VIS_MINERAL_MODELS, pass);
  VisWarmModels(vis, vis.m_itemModels, VIS_ITEM_MODELS, pass);
  VisWarmModels(vis, vis.m_buildingModels, VIS_BUILDING_MODELS, pass);
}

// Track and trains: faces (pass 0) or outlines (pass 1).
static void VisWarmTrack(Vis& vis, int32_t pass) {
  VisWarmWarped(vis, vis.m_trackModels, VIS_TRACK_MODELS, pass);
  VisWarmWarped(vis, vis.m_trainModels, VIS_TRAIN_MODELS, pass);
}

// The uniform blocks the world's programs read, set so that the models stay near the
// origin; a game frame sets them again before it draws.
static void VisWarmBlocks(Vis& vis) {
  CBMeshPerFrameVS vs = {};
  vs.mvp = VisWarmIdentity();
  CBMeshPerFramePS ps = {};
  ps.lightDir = {0.0f, 0.0f, 1.0f};
  ps.radius = 1.0f;
  CBMeshPerInstVS inst = {};
  inst.transform = VisWarmIdentity();
  CBufferUpdate(vis.m_cbuffers[VIS_CB_FRAME_VS], sizeof vs, &vs);
  CBufferUpdate(vis.m_cbuffers[VIS_CB_FRAME_PS], sizeof ps, &ps);
  CBufferUpdate(vis.m_cbuffers[VIS_CB_INST_VS], sizeof inst, &inst);
  CBufferBind(vis.m_cbuffers[VIS_CB_FRAME_VS], VIS_BIND_FRAME_VS);
  CBufferBind(vis.m_cbuffers[VIS_CB_FRAME_PS], VIS_BIND_FRAME_PS);
  CBufferBind(vis.m_cbuffers[VIS_CB_INST_VS], VIS_BIND_INST_VS);
}

// A world pass: its program with the world's state, blended as the game blends it.
static void VisWarmWorldPass(Vis& vis, VisProgram program, bool blend) {
  VisWorldStateBegin(vis);
  vis.ProgramSelect(program);
  if (blend) glEnable(GL_BLEND);
}

// Each pass leaves the state as a menu frame leaves it: faces culled, depth tested and
// written, no blending, no polygon offset, no clip distance.
bool Vis::WarmUpStep() {
  if (m_headless || !m_worldAssetsLoaded || m_warmPass >= VIS_WARM_DONE) return false;
  if (m_winWidth <= 0 || m_winHeight <= 0) return false;  // a minimised window: no view
  glViewport(0, 0, 1, 1);
  VisWarmBlocks(*this);
  switch (m_warmPass++) {
    case VIS_WARM_SKY:
      DrawSky();
      break;
    case VIS_WARM_SURFACE:
      VisWarmWorldPass(*this, VIS_PR_SURFACE, false);
      VisWarmTinyDraw(GL_TRIANGLES);
      VisWarmWorldPass(*this, VIS_PR_SURFACE_HAZE, false);
      VisWarmTinyDraw(GL_TRIANGLES);
      VisWarmWorldPass(*this, VIS_PR_STATIC_LINE,
                       !VisLinesOpaque(*this, m_globeModels, 2));
      VisWarmTinyDraw(GL_LINES);
      break;
    case VIS_WARM_MODELS:
      VisWarmWorldPass(*this, VIS_PR_INST_MODEL, false);
      VisWarmProps(*this, 0);
      VisWarmWorldPass(*this, VIS_PR_INST_EMISSIVE, false);
      VisWarmModels(*this, m_signalModels, VIS_SIGNAL_MODELS, 0);
      VisWarmWorldPass(*this, VIS_PR_BILLOW, false);
      VisWarmModels(*this, &m_billowModel, 1, 0);
      break;
    case VIS_WARM_TRACK:
      VisWarmWorldPass(*this, VIS_PR_WARPED, false);
      VisWarmTrack(*this, 0);
      break;
    case VIS_WARM_MODEL_LINES:
      VisWarmWorldPass(*this, VIS_PR_INST_LINE, !VisPropLinesOpaque(*this));
      VisWarmProps(*this, 1);
      break;
    case VIS_WARM_TRACK_LINES:
      VisWarmWorldPass(*this, VIS_PR_WARPED_LINE, !VisTrackLinesOpaque(*this));
      VisWarmTrack(*this, 1);
      break;
    case VIS_WARM_ROCKETS:  // in the solar system's space, outside the worlds' state
      ProgramSelect(VIS_PR_INST_MODEL);
      VisWarmModels(*this, m_rocketModels, VIS_ROCKET_MODELS, 0);
      ProgramSelect(VIS_PR_INST_LINE);
      VisOutlinesBlend(VisLinesOpaque(*this, m_rocketModels, VIS_ROCKET_MODELS));
      VisWarmModels(*this, m_rocketModels, VIS_ROCKET_MODELS, 1);
      glDisable(GL_BLEND);
      ProgramSelect(VIS_PR_EMISSIVE_MODEL);
      VisWarmTinyDraw(GL_LINES);
      break;
    case VIS_WARM_MARKERS:
      ProgramSelect(VIS_PR_EMISSIVE_MODEL);
      glDepthMask(GL_FALSE);
      DrawAnnotation(VisWarmIdentity(), false);
      // The help, as the first game frame shows it: its colours encoded, the framebuffer's
      // encoding off.
      ProgramSelect(VIS_PR_TEXT);
      VisScreenTextEncodedBegin(*this);
      DrawHelp();
      VisScreenTextEncodedEnd(*this);
      glDepthMask(GL_TRUE);
      glEnable(GL_DEPTH_TEST);
      break;
    case VIS_WARM_DEPTH_READ:
      // Both read buffers end up holding the far plane with the next request filling the
      // first, as DepthReadInit left them: the first game frame reads what it read before.
      glClearDepth(1.0);
      glClear(GL_DEPTH_BUFFER_BIT);
      DepthReadRequest(0, 0, false);
      DepthReadRequest(0, 0, false);
      DepthReadFinish();  // now, while the depth is the far plane
      break;
  }
  VisWorldStateEnd(*this);
  return true;
}
