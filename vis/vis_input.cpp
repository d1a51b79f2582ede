// The player's input turned into local actions (camera, windows, selections) and into
// commands for the simulation. Every command goes out through Send, formatted by the
// simulation's own command formatters, and every tile number in it is checked first.
#include "engine/gui.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/steamhelper.h"
#include "engine/window.h"
#include "sim/sim.h"
#include "sim/solarsys.h"
#include "vis/overlay.h"
#include "vis/vis.h"

constexpr float c_tiltMaxLimit = 0.87964594f;

static const World* VisShown(const Vis& vis, const SolarSystem* ss) {
  return ss ? ss->GetWorld(vis.m_shownGlobe) : nullptr;
}

// The picked tile and edge count only on the shown globe: a tile of the other globe has a
// number that means something else here.
static int32_t VisPickedTile(const Vis& vis) {
  return vis.m_pickedGlobe == vis.m_shownGlobe ? vis.m_pickedTile : -1;
}
static int32_t VisPickedEdge(const Vis& vis) {
  return vis.m_pickedGlobe == vis.m_shownGlobe && vis.m_pickedTile >= 0 ? vis.m_pickedEdge : -1;
}

static void VisSendSimSpeed(Vis& vis) {
  FixedString cmd;
  vis.Send(SimCmdSimSpeed(cmd, vis.m_shownGlobe, vis.m_accelerated, vis.m_slowmotion,
                          vis.m_overlay->m_musicFF));
  vis.SoundSetWarp(vis.m_accelerated ? 2.0f : vis.m_slowmotion ? 0.5f : 1.0f);
}

// "/" logs the frame of the tile under the mouse, the edge a press there would take (with the
// neighbour across it), and how the globe's tile coordinates (radii) reach the window: its
// size in points and the column-major matrix to clip space. The end-to-end tests find tiles
// and edges with it.
static void VisLogPickedTile(const Vis& vis, const SolarSystem* ss) {
  const World* w = ss ? ss->GetWorld(vis.m_pickedGlobe) : nullptr;
  if (!w || !w->IsTile(vis.m_pickedTile) || !w->m_globe.m_trfs) return;
  const Globe& g = w->m_globe;
  const Matrix44& f = g.m_trfs[vis.m_pickedTile];
  Vec3 x = f.GetXAxis(), y = f.GetYAxis(), z = f.GetZAxis(), p = f.GetTranslation();
  LOGI("tile %d:", vis.m_pickedTile);
  LOGI("x %f %f %f", double(x.x), double(x.y), double(x.z));
  LOGI("y %f %f %f", double(y.x), double(y.y), double(y.z));
  LOGI("z %f %f %f", double(z.x), double(z.y), double(z.z));
  LOGI("p %f %f %f", double(p.x), double(p.y), double(p.z));
  const TileNode& node = g.m_nodes[vis.m_pickedTile];
  const int32_t e = vis.m_pickedEdge;
  if (e >= 0 && e < node.cardinality && e < 6) LOGI("edge %d to tile %d", e, node.neighbours[e]);
  const float r = g.m_radius;
  const Matrix44 clip = vis.m_mvp * Matrix44::MakeTranslation(w->m_trf.GetTranslation()) *
                        Matrix44::MakeScale(Vec3{r, r, r});
  const float* m = clip.m;
  LOGI("clip %d %d %g %g %g %g %g %g %g %g %g %g %g %g %g %g %g %g", vis.m_winWidth,
       vis.m_winHeight, double(m[0]), double(m[1]), double(m[2]), double(m[3]), double(m[4]),
       double(m[5]), double(m[6]), double(m[7]), double(m[8]), double(m[9]), double(m[10]),
       double(m[11]), double(m[12]), double(m[13]), double(m[14]), double(m[15]));
}

// Keys that act before the GUI sees the event.
static void VisKeyBeforeGui(Vis& vis, const SolarSystem* ss, uint32_t code, uint32_t mods,
                            bool down) {
  switch (code) {
    case KEY_Q:
    case KEY_W:
      if (down && (mods & c_inputModCtrl)) vis.m_quit = 1;
      break;
    case KEY_RETURN:
      if (down && (mods & c_inputModAlt) && !vis.m_headless) WindowToggleFullscreen();
      break;
    case KEY_F11:
      if (down && !vis.m_headless) WindowToggleFullscreen();
      break;
    case KEY_TAB:
      if (down && (mods & c_inputModShift)) {
        vis.m_slowmotion = 1;
      } else if (down) {
        vis.m_accelerated = 1;
      } else {
        vis.m_accelerated = vis.m_slowmotion = 0;
      }
      VisSendSimSpeed(vis);
      break;
    case KEY_GRAVE:
      if (down) vis.m_overlay->ToggleWindow(OVERLAY_CONSOLE);
      break;
    case KEY_F2:
      if (down) vis.m_overlay->ToggleWindow(OVERLAY_DEBUG);
      break;
    case KEY_SLASH:
      VisLogPickedTile(vis, ss);
      break;
    case KEY_LSHIFT:
    case KEY_RSHIFT:
      vis.m_shiftDown = down;
      break;
    default:
      break;
  }
}

// D, S and T step through every slot below the count, deleted ones too, and fly there. They
// step from what this frame asked for already, else from the selection.
static void VisCycle(Vis& vis, int32_t& request, int32_t selected, int32_t count, bool back,
                     Vec3 (*position)(const World&, int32_t), const World& w) {
  if (count <= 0) return;
  int32_t next = request != VIS_SHOW_NONE ? request : selected;
  next += back ? -1 : 1;
  if (next < 0) next = count - 1;
  if (next >= count) next = 0;
  request = next;
  vis.m_camera.FocusOn(position(w, next));
}

static Vec3 VisDepotAt(const World& w, int32_t n) { return w.m_depots.GetPosition(n); }
static Vec3 VisStationAt(const World& w, int32_t n) { return w.m_stations.GetPosition(n); }
static Vec3 VisTrainAt(const World& w, int32_t n) { return w.m_trains.GetPosition(n); }

static void VisLeftButton(Vis& vis, const SolarSystem* ss, uint32_t mods, bool down, bool moved) {
  const bool alt = mods & c_inputModAlt, ctl = mods & c_inputModCtrl;
  const bool shift = mods & c_inputModShift;
  vis.m_camera.m_dragging = down && !alt && !ctl && !shift;
  if (down) {
    vis.m_clickedGlobe = vis.m_pickedGlobe;
    vis.m_clickedTile = vis.m_pickedTile;
    if (vis.m_pickedTrain >= 0) {
      vis.m_showTrain = vis.m_pickedTrain;
      vis.SoundPlay("confirm", 0.12f, Vec3{0, 0, 0});
    }
    if (shift) {
      // The drag starts from this tile now, not from the one the last frame selected.
      vis.m_dragEdge = VisPickedEdge(vis);
      vis.m_dragTile = vis.m_dragEdge >= 0 ? VisPickedTile(vis) : -1;
    }
  } else if (shift) {
    vis.SendAddRails(VisShown(vis, ss));
  }
  FixedString cmd;
  vis.Send(SimCmdLeftClick(cmd, vis.m_shownGlobe, down, moved, VisPickedTile(vis),
                           VisPickedEdge(vis), alt, ctl, shift));
}

static void VisExtendRails(Vis& vis, SimExtendKey key) {
  FixedString cmd;
  vis.Send(SimCmdExtendRails(cmd, vis.m_shownGlobe, key));
}

// Mouse buttons and keys that the GUI did not take.
static void VisKeyAfterGui(Vis& vis, const SolarSystem* ss, uint32_t code, uint32_t mods,
                           bool down, bool moved) {
  const bool shift = mods & c_inputModShift;
  const World* w = VisShown(vis, ss);
  FixedString cmd;
  switch (code) {
    case BUTTON_LEFT:
      VisLeftButton(vis, ss, mods, down, moved);
      break;
    case BUTTON_MIDDLE:
      vis.m_camera.m_middleDown = down;
      break;
    case BUTTON_RIGHT:
      vis.m_camera.m_rightDown = down;
      break;
    case KEY_D:
      if (down && w)
        VisCycle(vis, vis.m_showDepot, vis.m_selectedDepot, w->m_depots.m_cnt, shift, VisDepotAt,
                 *w);
      break;
    case KEY_S:
      if (down && w)
        VisCycle(vis, vis.m_showStation, vis.m_selectedStation, w->m_stations.m_cnt, shift,
                 VisStationAt, *w);
      break;
    case KEY_T:
      if (down && w)
        VisCycle(vis, vis.m_showTrain, vis.m_selectedTrain, w->m_trains.m_cnt, shift, VisTrainAt,
                 *w);
      break;
    case KEY_F:
      if (down) vis.m_follow = vis.m_selectedTrain >= 0 ? !vis.m_follow : 0;
      break;
    case KEY_P:
      vis.m_camera.m_spinTarget = down ? Vec3{0.02f, 0.1f, 0.0f} : Vec3{0, 0, 0};
      break;
    case KEY_X:
      if (down && VisPickedTile(vis) >= 0 && w && w->IsTile(VisPickedTile(vis)))
        vis.Send(SimCmdClearTile(cmd, vis.m_shownGlobe, VisPickedTile(vis)));
      break;
    case KEY_0:
      vis.m_showTrain = vis.m_showStation = vis.m_showDepot = -1;
      break;
    case KEY_ESCAPE:
      if (!down) break;
      vis.SoundStopAll();
      vis.MenuSetPage(VIS_MENU_MAIN);
      SteamSyncStats();
      break;
    case KEY_F1:
      if (down) vis.HelpShow(!vis.m_showHelp);
      break;
    case KEY_F10:
      if (down) vis.m_overlay->ToggleWindow(OVERLAY_OPTIONS);
      break;
    case KEY_RIGHT:
    case KEY_KP_6:
      if (down) VisExtendRails(vis, SIM_EXTEND_RIGHT);
      break;
    case KEY_LEFT:
    case KEY_KP_4:
      if (down) VisExtendRails(vis, SIM_EXTEND_LEFT);
      break;
    case KEY_UP:
    case KEY_KP_8:
      if (down) VisExtendRails(vis, SIM_EXTEND_FORWARD);
      break;
    case KEY_DOWN:
    case KEY_KP_2:
      if (down) VisExtendRails(vis, SIM_EXTEND_BACK);
      break;
    case KEY_KP_MULTIPLY:
      if (down) vis.m_camera.m_targetDistance = c_camMaxDistance;
      break;
    case KEY_KP_MINUS:
      if (down) vis.m_camera.m_tiltMax -= 0.05f;
      break;
    case KEY_KP_PLUS:
      if (down) vis.m_camera.m_tiltMax += 0.05f;
      break;
    case KEY_LSHIFT:
    case KEY_RSHIFT:
      if (!down) vis.SendAddRails(w);
      break;
    default:
      break;
  }
}

void Vis::InputEvent(const SolarSystem* ss, uint32_t code, uint32_t modifiers, const char* text,
                     bool down, bool moved) {
  VisKeyBeforeGui(*this, ss, code, modifiers, down);
  float guiX = float(m_mouseX), guiY = float(m_winHeight - 1 - m_mouseY);
  if (m_gui && m_gui->HandleInputEvent(code, modifiers, text, down, guiX, guiY)) {
    // A drag whose ending release the GUI took would otherwise lay a stale piece later.
    bool endsDrag = code == BUTTON_LEFT || code == KEY_LSHIFT || code == KEY_RSHIFT;
    if (!down && endsDrag && m_dragEdge >= 0) {
      LOGI("The track drag ended over a window: no track laid.");
      m_dragTile = m_dragEdge = -1;
    }
    return;
  }
  VisKeyAfterGui(*this, ss, code, modifiers, down, moved);
}

void Vis::InputClampCamera() {
  float& d = m_camera.m_targetDistance;
  d = d < c_camMinDistance ? c_camMinDistance : d > c_camMaxDistance ? c_camMaxDistance : d;
  float& t = m_camera.m_tiltMax;
  t = t < 0.0f ? 0.0f : t > c_tiltMaxLimit ? c_tiltMaxLimit : t;
}

void Vis::InputFocusLost() {
  if (m_gui) m_gui->ReleaseInput();
  m_camera.m_dragging = m_camera.m_rightDown = m_camera.m_middleDown = 0;
}

void Vis::InputReset() {
  m_follow = 0;
  m_dragTile = m_dragEdge = -1;
}

void Vis::Quit() { m_quit = 1; }

void Vis::HelpShow(bool show) { m_showHelp = show ? 1 : 0; }

void Vis::HandleInput(const SolarSystem* ss) {
  if (m_headless) return;
  if (m_gui) m_gui->InputBegin();
  if (!InputPump()) {
    m_quit = 1;
    SoundStopAll();
    MenuSetPage(VIS_MENU_MAIN);
  }
  InputState state;
  InputGetState(0.2f, state);
  InputGrabMouse(m_camera.m_rightDown);
  m_mouseX = int32_t(state.m_mouseX);
  m_mouseY = int32_t(float(m_winHeight - 1) - state.m_mouseY);
  if (m_gui) {
    m_gui->HandleMouseMotion(state);
    if (m_gui->IsHovered()) m_camera.m_dragging = m_camera.m_rightDown = m_camera.m_middleDown = 0;
  }
  if (PickUnderCursor(ss, state)) m_follow = 0;
  uint32_t code, modifiers;
  const char* text;
  bool down;
  while (InputNextEvent(code, modifiers, text, down))
    InputEvent(ss, code, modifiers, text, down, InputMouseMoved());
  InputClampCamera();
  if (InputTakeFocusLost()) InputFocusLost();
  if (m_gui) m_gui->InputEnd();
}

// The drag began at edge m_dragEdge of tile m_dragTile and ends at the edge
// under the mouse; the two edges share the middle tile. It lays the piece its markers showed
// as laid and names it in one line; any other drag ends with one line that says why it laid
// nothing. A release on the
// edge pressed is a Shift-click, not a drag, and says nothing.
void Vis::SendAddRails(const World* world) {
  const int32_t dragEdge = m_dragEdge, a0 = m_dragTile;
  m_dragTile = m_dragEdge = -1;
  const int32_t b0 = VisPickedTile(*this), eb = VisPickedEdge(*this);
  if (!world || dragEdge < 0 || a0 < 0) return;
  if (eb < 0) {
    LOGI("The track drag ended off the globe: no track laid.");
    return;
  }
  if (b0 == a0 && eb == dragEdge) return;
  const VisDragPiece piece = VisDragPieceOf(*world, a0, dragEdge, b0, eb);
  switch (piece.verdict) {
    case VIS_DRAG_OK: {
      FixedString cmd;
      Send(SimCmdAddRails(cmd, m_shownGlobe, piece.fr, piece.md, piece.to));
      LOGI("The track drag lays the piece from tile %d over %d to %d.", piece.fr, piece.md,
           piece.to);
      return;
    }
    case VIS_DRAG_NONE:
      LOGI("No track joins edge %d of tile %d with edge %d of tile %d: they share no tile.",
           dragEdge, a0, eb, b0);
      return;
    case VIS_DRAG_SHARP:
      LOGI("No track from tile %d over %d to %d: the turn is too sharp.", piece.fr, piece.md,
           piece.to);
      return;
    case VIS_DRAG_EXISTS:
      LOGI("No track from tile %d over %d to %d: it is there already.", piece.fr, piece.md,
           piece.to);
      return;
    case VIS_DRAG_STATION:
      LOGI("No track from tile %d over %d to %d: tile %d is a station's.", piece.fr, piece.md,
           piece.to, piece.md);
      return;
    case VIS_DRAG_NOENTRY:
    case VIS_DRAG_WRONGWAY:
      LOGI("No track from tile %d over %d to %d: one-way track runs against it.", piece.fr,
           piece.md, piece.to);
      return;
  }
}
