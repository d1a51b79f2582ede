// The visualisation's half of a game frame: clocks, the ticker, the Overlay, input, the
// selections that input and events asked for, the camera, the simulation's events, the
// outgoing packet, the drawing, the sounds and the GUI, in that order.
#include <cmath>

#include "engine/audio.h"
#include "engine/frametimes.h"
#include "engine/log.h"
#include "engine/window.h"
#include "sim/sim.h"
#include "sim/solarsys.h"
#include "vis/newsticker.h"
#include "vis/overlay.h"
#include "vis/vis.h"

constexpr int32_t TA_STATION_BIT = 11;
constexpr int32_t TA_DEPOT_BIT = 13;

static const World* VisShownWorld(const Vis& vis, const SolarSystem* ss) {
  return ss ? ss->GetWorld(vis.m_shownGlobe) : nullptr;
}

// The "SHOW" button of a panel names a train of the shown world.
static void VisShowRequestedTrain(Vis& vis, const SolarSystem* ss) {
  Overlay& o = *vis.m_overlay;
  if (!o.m_showName.length) return;
  const World* w = VisShownWorld(vis, ss);
  const int32_t train = w ? w->m_trains.FindByName(o.m_showName.text) : -1;
  o.m_showName.Clear();
  if (train < 0) return;
  vis.m_showTrain = train;
  if (w) vis.m_camera.FocusOn(w->m_trains.GetPosition(train));
}

// A click on the other globe shows it, with nothing selected; true when it switched (the
// click's tile then selects nothing).
static bool VisSwitchGlobe(Vis& vis, const SolarSystem* ss) {
  if (vis.m_clickedGlobe == -1 || vis.m_clickedGlobe == vis.m_shownGlobe) return false;
  vis.m_shownGlobe = vis.m_clickedGlobe;
  const World* w = VisShownWorld(vis, ss);
  if (w) vis.m_camera.m_orbitCentre = w->m_trf.GetTranslation();
  vis.m_selectedTile = vis.m_selectedTrain = vis.m_selectedStation = vis.m_selectedDepot = -1;
  vis.SoundPlay("globeswitch", 0.5f, Vec3{0, 0, 0});
  return true;
}

// A click on a station fills the route stop being edited, or selects the station; a click on
// a depot selects the depot.
static void VisClickTile(Vis& vis, const SolarSystem* ss) {
  if (vis.m_clickedTile == -1) return;
  vis.m_selectedTile = vis.m_clickedTile;
  const World* w = VisShownWorld(vis, ss);
  if (!w || !w->IsTile(vis.m_clickedTile)) return;
  uint64_t attrib = w->TileAttrib(vis.m_clickedTile);
  if ((attrib >> TA_STATION_BIT) & 1) {
    int32_t s = w->m_stations.FindByTile(vis.m_clickedTile);
    ASSERT(s != -1);
    Overlay& o = *vis.m_overlay;
    if (o.m_routeSlot >= 0) {
      FixedString command;
      vis.Send(SimCmdSetRoute(command, vis.m_shownGlobe, vis.m_selectedTrain, o.m_routeSlot, s));
      o.m_routeSlot = -1;
    } else {
      vis.m_showStation = s;
      vis.SoundPlay("confirm", 0.12f, Vec3{0, 0, 0});
    }
  }
  if ((attrib >> TA_DEPOT_BIT) & 1) {
    vis.m_showDepot = w->m_depots.FindAtTile(vis.m_clickedTile);
    vis.SoundPlay("confirm", 0.12f, Vec3{0, 0, 0});
  }
}

// A show request selects its id, or clears the selection for any negative one, and is done.
static void VisApplyShow(int32_t& selected, int32_t& request) {
  if (request != VIS_SHOW_NONE) selected = request < 0 ? -1 : request;
  request = VIS_SHOW_NONE;
}

void Vis::ApplySelections(const SolarSystem* ss) {
  if (!VisSwitchGlobe(*this, ss)) VisClickTile(*this, ss);
  m_clickedGlobe = m_clickedTile = -1;
  VisApplyShow(m_selectedTrain, m_showTrain);
  VisApplyShow(m_selectedStation, m_showStation);
  VisApplyShow(m_selectedDepot, m_showDepot);
}

void Vis::SelectionsReset() {
  m_shownGlobe = 0;
  m_selectedTile = m_selectedTrain = m_selectedStation = m_selectedDepot = -1;
}

void Vis::UpdateDayNight(float ds) {
  m_hourOfDay += ds * 0.2777778f;
  if (m_hourOfDay > 24.0f) m_hourOfDay -= 24.0f;
  if (m_overlay->m_sunCycle) {
    Matrix44 r = Matrix44::MakeRotation(Vec3{0, 1, 0}, m_hourOfDay * -0.2617994f);
    Vec3 d = r.TransformPoint(Vec3{0, 0, -1});
    m_lightDir = d;
  } else {
    m_lightDir = m_camera.m_orientation.GetZAxis();  // the light comes from the viewer's side
  }
}

bool Vis::Update(float dt, int32_t steps, float stepSeconds, const SolarSystem* ss,
                 const Tutor* tutor) {
  float s = float(steps) * stepSeconds;
  int64_t ms = int64_t(s * 1000.0f + 0.5f);
  float ds = float(ms) * 0.001f;
  m_clock += double(ms) * 0.001;

  FrameTimeAdd(dt);
  if (!m_headless) UpdateWindowSize();
  m_newsTicker->Update(m_accelerated ? dt * 3.0f : m_slowmotion ? dt * 0.5f : dt);

  VisShowRequestedTrain(*this, ss);
  HandleInput(ss);
  ApplySelections(ss);

  if (m_overlay->m_command.length) {
    char command[320];
    snprintf(command, sizeof command, "%s globe=%d", m_overlay->m_command.text, m_shownGlobe);
    Send(command);
    m_overlay->m_command.Clear();
  }

  const World* shown = VisShownWorld(*this, ss);
  if (m_follow && m_selectedTrain >= 0 && shown && m_selectedTrain < shown->m_trains.m_cnt) {
    m_camera.FocusOn(shown->m_trains.GetPosition(m_selectedTrain));
    m_camera.m_flyRemaining = 0.9f * m_camera.m_flyDuration;
  }
  m_camera.Update(steps, stepSeconds, shown ? shown->m_globe.m_radius : 1.0f);
  const Matrix44& cam = m_camera.m_transform;
  SoundSetListener(cam.GetTranslation(), cam.GetYAxis(), cam.GetZAxis());
  MusicUpdateVolume();
  UpdateDayNight(ds);

  ReceiveSimEvents(ss);
  PostSendPacket();

  // The panels see the selections as this frame's input and events left them.
  const OverlayContent content = {ss,  nullptr, m_shownGlobe, m_selectedTile, m_selectedTrain,
                                  m_selectedStation, m_selectedDepot};
  m_overlay->Update(dt, &content);

  // The frame that quits is never shown: drawing it would only hold up the exit by a frame.
  const bool quitting = m_quit || m_overlay->m_quitRequest;
  if (!m_headless && !quitting) Draw(ss, tutor);
  if (m_menuMode == VIS_MENU_GAME) SoundEngines(ss);
  if (!m_headless) GuiDraw();
  if (!m_headless) SettingsKeep();
  if (m_overlay->m_confirm == 1) SoundPlay("confirm", 0.12f, Vec3{0, 0, 0});
  if (!m_headless && !quitting) WindowSwap();
  return !quitting;
}
