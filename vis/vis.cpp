// The Vis object: construction in its fixed order, the settings file, and the small
// operations that set a world up for drawing.
#include "vis/vis.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/audio.h"
#include "engine/depthread.h"
#include "engine/files.h"
#include "engine/fixedstring.h"
#include "engine/frametimes.h"
#include "engine/geo.h"
#include "engine/graphics.h"
#include "engine/log.h"
#include "engine/window.h"
#include "planet/tileframes.h"
#include "sim/wld.h"
#include "vis/newsticker.h"
#include "vis/overlay.h"
#include "vis/vis_surface.h"
#include "vis/vis_uniforms.h"

static const char c_settingsFile[] = "settings.dat";

int32_t VisUIScale(int32_t desktopWidth, int32_t desktopHeight) {
  if (desktopHeight >= 3440) return 2;
  if (desktopWidth > 1920) return 1;
  return 0;
}

static float VisUIScaleFactor(int32_t scale) { return 1.0f + 0.5f * float(scale); }

Vis::Vis(int32_t desktopWidth, int32_t desktopHeight, VisStart start)
    : m_gameInProgress(1), m_desktopWidth(desktopWidth), m_desktopHeight(desktopHeight),
      m_overlay(nullptr), m_sendPacket(nullptr), m_constructed(0), m_quit(0), m_accelerated(0),
      m_slowmotion(0), m_sRGB(0), m_clock(0.0), m_hourOfDay(6.0f), m_lightDir{0, 0, 1},
      m_pickedPoint{0, 0, 0}, m_pickedGlobe(-1), m_pickedTile(-1), m_pickedEdge(-1),
      m_pickedTrain(-1), m_clickedGlobe(-1), m_clickedTile(-1), m_clickedEdge(-1),
      m_showTrain(-1), m_showStation(-1), m_showDepot(-1), m_shownGlobe(0), m_selectedTile(-1),
      m_dragEdge(-1), m_selectedTrain(-1), m_selectedStation(-1), m_selectedDepot(-1),
      m_follow(0), m_shiftDown(0), m_newsTicker(nullptr), m_mouseX(0), m_mouseY(0),
      m_mouseDepth(1.0f), m_menuMode(VIS_MENU_MAIN), m_showHelp(0), m_startPending(0),
      m_musicVolume(0.0f), m_warp(1.0f), m_winWidth(0), m_winHeight(0), m_pixelScale(1.0f),
      m_starsVBuffer(0), m_starsVLayout(0), m_starsMatV(-1), m_starsMatP(-1),
      m_starsPointSize(-1), m_starCellFirst(), m_trajVBuffer(0), m_trajVLayout(0),
      m_billowModel(-1), m_drawCalls(0), m_headless(start == VIS_START_HEADLESS) {
  m_view.MakeIdentity();
  m_proj.MakeIdentity();
  m_mvp.MakeIdentity();
  for (int32_t& c : m_instanceCounts) c = -1;
  for (int32_t& c : m_outlineCounts) c = -1;
  for (int32_t& s : m_soundFXArray) s = 0;
  for (uint64_t& s : m_shaders) s = 0;
  for (uint64_t& p : m_programs) p = 0;
  for (uint64_t& b : m_cbuffers) b = 0;
  for (int g = 0; g < 2; g++) {
    m_globeModels[g] = -1;
    m_globeTileFrames[g] = nullptr;
    m_globeTileCounts[g] = 0;
    m_globeInnerRadius[g] = m_globeOuterRadius[g] = 0.0f;
  }
  // Every model id starts as "not loaded" (all bits set is -1).
  memset(m_treeModels, 0xff, sizeof m_treeModels);
  memset(m_rockModels, 0xff, sizeof m_rockModels);
  memset(m_mineralModels, 0xff, sizeof m_mineralModels);
  memset(m_itemModels, 0xff, sizeof m_itemModels);
  memset(m_annotationModels, 0xff, sizeof m_annotationModels);
  memset(m_buildingModels, 0xff, sizeof m_buildingModels);
  memset(m_trackModels, 0xff, sizeof m_trackModels);
  memset(m_trainModels, 0xff, sizeof m_trainModels);
  memset(m_rocketModels, 0xff, sizeof m_rocketModels);
  memset(m_characterModels, 0xff, sizeof m_characterModels);
  memset(m_signalModels, 0xff, sizeof m_signalModels);
  SendPacketCreate();

  int32_t uiScale = VisUIScale(desktopWidth, desktopHeight);
  m_overlay = new Overlay(uiScale, m_headless);
  m_gui = m_overlay;
  SettingsRead();
  LOGI("For desktop resolution %dx%d we should use uiscale setting %d", desktopWidth,
       desktopHeight, uiScale);

  m_gameInProgress = FileExists("autosave.dat", true) ? 1 : 0;
  LOGI("We have %s in progress.", m_gameInProgress ? "a game" : "no game");

  m_newsTicker = new NewsTicker(m_headless ? NewsTickerMeasureLinks() : NewsTickerGameLinks());
  if (m_headless) {
    m_overlay->SetStyle(false);
    m_modelDB.SetDataOnly(1);  // a world's surface still gives its tile frames
    return;
  }

  WindowSetSwapInterval(m_overlay->m_vsync ? 1 : 0);
  AudioSetListenerGain(m_overlay->m_masterVolume);
  LOGI("UIScale: %d (%f%%)", uiScale, VisUIScaleFactor(uiScale) * 100.0f);

  // The option takes effect from this start on, and only where the framebuffer can encode;
  // the GUI's colours follow the framebuffer, not the option ticked since.
  m_sRGB = (m_overlay->m_sRGB && WindowFramebufferSRGB()) ? 1 : 0;
  m_overlay->m_sRGBFramebuffer = m_sRGB;
  m_overlay->SetStyle(false);
  m_modelDB.SetFolder("data/props");
  m_modelDB.SetSRGB(m_sRGB);

  ProgramsCreate();
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);  // every model runs counter-clockwise seen from outside
  glDepthFunc(GL_LEQUAL);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  if (m_sRGB)
    glEnable(GL_FRAMEBUFFER_SRGB);
  else
    glDisable(GL_FRAMEBUFFER_SRGB);

  SoundsLoad();
  ModelsLoad();

  int32_t w = 0, h = 0;
  WindowGetSize(w, h);
  m_winWidth = w;
  m_winHeight = h;
  float scale = WindowGetPixelScale();
  m_pixelScale = scale > 0.0f ? scale : 1.0f;
  FrameTimeReset();
  DepthReadInit();
  CreateStars(VIS_STAR_RADIUS);

  m_trajVBuffer = VBufferCreate(VIS_TRAJ_BUFFER_BYTES, nullptr, false);
  static const VLayoutAttrib trajAttribs[2] = {VLAYOUT_FLOAT3, VLAYOUT_UBYTE4};
  m_trajVLayout = m_trajVBuffer ? VLayoutCreate(m_trajVBuffer, 16, 2, trajAttribs, 0, 0, 0) : 0;
  ASSERT(m_trajVBuffer > 0);
  ASSERT(m_trajVLayout > 0);
  VBufferLabel(m_trajVBuffer, "traject");
  VLayoutLabel(m_trajVLayout, "traject");
  m_constructed = 1;
}

Vis::~Vis() {
  MusicStop();
  if (m_constructed) SettingsWrite();
  if (m_newsTicker) m_newsTicker->Clear();  // its meshes go while the GL context lives
  delete m_newsTicker;
  m_gui = nullptr;
  delete m_overlay;
  SendPacketDelete();
  for (int g = 0; g < 2; g++) {
    delete[] m_globeTileFrames[g];
    m_globeTileFrames[g] = nullptr;
  }
  if (m_headless) return;
  DepthReadExit();
  for (int g = 0; g < 2; g++) GlobeDrawDelete(g);
  DeleteStars();
  ProgramsDelete();
  VLayoutDelete(m_trajVLayout);
  VBufferDelete(m_trajVBuffer);
  m_trajVLayout = m_trajVBuffer = 0;
}

// The options live in the Overlay; the file keeps them between runs. Depth of field is
// always off, and the UI scale is chosen from the desktop, so both are written as fixed.
void Vis::SettingsRead() {
  m_settings.ReadFile(c_settingsFile);
  Overlay& o = *m_overlay;
  o.m_debug = uint32_t(m_settings.GetInt("Debug", 0));
  o.m_vsync = m_settings.GetInt("VidVsync", 1) != 0;
  o.m_sRGB = m_settings.GetInt("VidSRGB", 1) != 0;
  m_settings.GetInt("VidSDOF", 0);
  o.m_SDOF = 0;
  o.m_showTicker = m_settings.GetInt("ShowTicker", 0) != 0;
  o.m_masterVolume = m_settings.GetFloat("AudVolume", 1.0f);
  o.m_musicVolume = m_settings.GetFloat("AudMusic", 0.38f);
  o.m_musicFF = m_settings.GetInt("MusicFF", 1) != 0;
  m_settings.GetInt("UIScale", -1);
  o.m_sunCycle = m_settings.GetInt("SunCycle", 0) != 0;
}

void Vis::SettingsWrite() {
  const Overlay& o = *m_overlay;
  m_optionsChangesSaved = o.m_optionsChanges;
  m_settings.SetInt("Debug", int(o.m_debug));
  m_settings.SetInt("VidVsync", o.m_vsync ? 1 : 0);
  m_settings.SetInt("VidSRGB", o.m_sRGB ? 1 : 0);
  m_settings.SetInt("VidSDOF", 0);
  m_settings.SetInt("ShowTicker", o.m_showTicker ? 1 : 0);
  m_settings.SetFloat("AudVolume", o.m_masterVolume);
  m_settings.SetFloat("AudMusic", o.m_musicVolume);
  m_settings.SetInt("MusicFF", o.m_musicFF ? 1 : 0);
  m_settings.SetInt("UIScale", -1);
  m_settings.SetInt("SunCycle", o.m_sunCycle ? 1 : 0);
  // Replaced whole or not at all: a failed write keeps the player's last settings.
  const char* text = m_settings.Text();
  FixedString failure;
  if (!FileWriteAtomic(c_settingsFile, true, text, strlen(text) + 1, &failure))
    LOGW("Could not write the settings file %s: %s", c_settingsFile, failure.text);
}

// Changes are kept as soon as the player is done with them, not only at a clean exit.
void Vis::SettingsKeep() {
  const Overlay& o = *m_overlay;
  if (o.m_optionsChanges == m_optionsChangesSaved) return;
  if (o.IsOpen(OVERLAY_OPTIONS) || o.IsOpen(OVERLAY_DEBUG)) return;
  SettingsWrite();
}

int32_t Vis::LoadGlobeModel(int32_t globe, const char* file, const World* world) {
  if (!ASSERT(globe == 0 || globe == 1) || !world) return -1;
  const Globe& g = world->m_globe;
  delete[] m_globeTileFrames[globe];
  m_globeTileFrames[globe] = nullptr;
  m_globeTileCounts[globe] = 0;
  m_globeInnerRadius[globe] = m_globeOuterRadius[globe] = 0.0f;
  if (!m_headless) GlobeDrawDelete(globe);  // a headless Vis draws nothing and holds no GL

  int32_t model = m_modelDB.Reload(file, false, 1);
  m_globeModels[globe] = model;
  if (model < 0) return -1;
  const ModelEntry& e = m_modelDB.m_models[model];
  LOGI("Loaded vertex buffer of size %d vertices from '%s'.", e.vertCount, file);
  if (g.m_sz <= 0) return -1;
  Matrix44* frames = new Matrix44[g.m_sz];
  const GeoVertex* vertices = reinterpret_cast<const GeoVertex*>(e.vertexData);
  if (!VisSurfaceFitsGlobe(g, vertices, e.triangleCount) ||
      TileFramesCompute(g, e.vertexData, e.triangleCount, frames) != 1) {
    LOGE("The surface '%s' does not fit the globe of %d tiles.", file, g.m_sz);
    delete[] frames;
    return -1;
  }
  m_globeTileFrames[globe] = frames;
  m_globeTileCounts[globe] = g.m_sz;
  VisSurfaceRadii(vertices, e.triangleCount, &m_globeInnerRadius[globe], &m_globeOuterRadius[globe]);
  if (!m_headless) GlobeDrawBuild(globe, model);
  // Everything above read the surface from memory; the drawing reads the GL buffers.
  m_modelDB.DropVertexData(model);
  return 1;
}

void Vis::Reset() {
  m_overlay->Reset();
  m_newsTicker->Clear();
  m_camera.Reset();
  m_follow = 0;
  m_shownGlobe = 0;
  // Selections of the last game name nothing in the next (its globe may be smaller).
  m_selectedTile = m_dragEdge = -1;
  m_selectedTrain = m_selectedStation = m_selectedDepot = -1;
}

// How much smaller than the surface's inner sphere the hiding sphere is: a margin that
// keeps the clipping well behind the horizon, for primitives that straddle it.
constexpr float c_occluderShrink = 0.98f;

// The camera and the sphere that hides, both in the world's own space; a camera inside the
// sphere (or a world without a surface) hides nothing.
void VisWorldEye(const Vis& vis, const World& world, Vec3* eye, float* occluder) {
  *eye = world.m_trf.Inverse().TransformPoint(vis.m_camera.m_transform.GetTranslation());
  int32_t g = world.m_index;
  float inner = g == 0 || g == 1 ? vis.m_globeInnerRadius[g] * c_occluderShrink : 0.0f;
  *occluder = eye->Length() > inner ? inner : 0.0f;
}

void Vis::SetWorldTransform(const World* world) {
  m_mvp = m_proj * m_view * world->m_trf;
  CBMeshPerFrameVS cb = {};
  cb.mvp = m_mvp;
  VisWorldEye(*this, *world, &cb.camPos, &cb.occluderRadius);
  if (m_cbuffers[VIS_CB_FRAME_VS]) CBufferUpdate(m_cbuffers[VIS_CB_FRAME_VS], sizeof cb, &cb);
}

void Vis::UpdateWindowSize() {
  int32_t w = 0, h = 0;
  WindowGetSize(w, h);
  if (w == m_winWidth && h == m_winHeight) return;
  m_winWidth = w;
  m_winHeight = h;
  float scale = WindowGetPixelScale();
  m_pixelScale = scale > 0.0f ? scale : 1.0f;
}
