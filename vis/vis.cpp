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
#include "engine/graphics.h"
#include "engine/log.h"
#include "engine/window.h"
#include "sim/wld.h"
#include "vis/newsticker.h"
#include "vis/overlay.h"

static const char c_settingsFile[] = "settings.dat";

int32_t VisUIScale(int32_t desktopWidth, int32_t desktopHeight) {
  if (desktopHeight >= 3440) return 2;
  if (desktopWidth > 1920) return 1;
  return 0;
}

static float VisUIScaleFactor(int32_t scale) { return 1.0f + 0.5f * float(scale); }

Vis::Vis(int32_t desktopWidth, int32_t desktopHeight, VisStart start)
    : m_desktopWidth(desktopWidth), m_desktopHeight(desktopHeight),
      m_headless(start == VIS_START_HEADLESS) {
  SendPacketCreate();

  int32_t uiScale = VisUIScale(desktopWidth, desktopHeight);
  m_overlay = new Overlay(uiScale, m_headless);
  m_gui = m_overlay;
  SettingsRead();
  LOGI("For desktop resolution %dx%d we should use uiscale setting %d", desktopWidth,
       desktopHeight, uiScale);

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

  ProgramsCreate(true);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);  // every model runs counter-clockwise seen from outside
  glDepthFunc(GL_LEQUAL);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  if (m_sRGB)
    glEnable(GL_FRAMEBUFFER_SRGB);
  else
    glDisable(GL_FRAMEBUFFER_SRGB);

  int32_t w = 0, h = 0;
  WindowGetSize(w, h);
  m_winWidth = w;
  m_winHeight = h;
  float scale = WindowGetPixelScale();
  m_pixelScale = scale > 0.0f ? scale : 1.0f;
  FrameTimeReset();
  DepthReadInit();
  if (start == VIS_START_FULL) WorldAssetsLoad();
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
  GlobeModelsDelete();
  if (m_headless) return;
  DepthReadExit();
  DeleteStars();
  ProgramsDelete();
  TrailBufferDelete();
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

void Vis::Reset() {
  m_overlay->Reset();
  m_newsTicker->Clear();
  m_camera.Reset();
  // Selections of the last game name nothing in the next (its globe may be smaller).
  SelectionsReset();
  InputReset();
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

void Vis::UpdateWindowSize() {
  int32_t w = 0, h = 0;
  WindowGetSize(w, h);
  if (w == m_winWidth && h == m_winHeight) return;
  m_winWidth = w;
  m_winHeight = h;
  float scale = WindowGetPixelScale();
  m_pixelScale = scale > 0.0f ? scale : 1.0f;
  WindowTargetFit();
}
