// What lies under the mouse (globe, point, tile, edge, train), the mouse's camera control,
// and the markers of the picked edge and of a rail drag. The depth under the mouse comes from
// the read-back that an earlier frame's drawing started, so the picking never waits.
#include <cfloat>
#include <cmath>

#include "engine/input.h"
#include "engine/log.h"
#include "sim/solarsys.h"
#include "vis/overlay.h"
#include "vis/vis.h"

constexpr float c_zoomStep = 0.9f;
constexpr float c_orbitRate = -0.0028f;   // radians per point of mouse motion
constexpr float c_middleZoomRate = 0.01f;  // distance per point of mouse motion
constexpr float c_dragMinAngle = 0.001f;  // radians; slower drags add up until they pass it

static bool VisIsZero(Vec3 v) {
  return fabsf(v.x) <= FLT_EPSILON && fabsf(v.y) <= FLT_EPSILON && fabsf(v.z) <= FLT_EPSILON;
}

int32_t VisNearestTile(const Globe& g, Vec3 point) {
  if (!g.m_trfs) return -1;
  int32_t best = -1;
  float bestDist = FLT_MAX;
  for (int32_t i = 0; i < g.m_sz; i++) {
    Vec3 d = g.m_trfs[i].GetTranslation() - point;
    float dist = Dot(d, d);
    if (dist < bestDist) bestDist = dist, best = i;
  }
  return best;
}

// Measured across the tile's own plane: the neighbours' heights must not count, or a point
// beside the edge with a much lower or higher neighbour lies nearer another neighbour's centre
// and the player's drag takes an edge that is not the one under the mouse.
int32_t VisNearestEdge(const Globe& g, int32_t tile, Vec3 point) {
  if (!g.IsTile(tile) || !g.m_trfs) return -1;
  const TileNode& node = g.m_nodes[tile];
  const Vec3 normal = Normalize(g.m_trfs[tile].GetZAxis());
  int32_t best = -1;
  float bestDist = FLT_MAX;
  for (int32_t k = 0; k < node.cardinality && k < 6; k++) {
    if (!g.IsTile(node.neighbours[k])) continue;
    Vec3 d = g.m_trfs[node.neighbours[k]].GetTranslation() - point;
    d = d - normal * Dot(d, normal);
    float dist = Dot(d, d);
    if (dist < bestDist) bestDist = dist, best = k;
  }
  return best;
}

Vec3 VisUnproject(const Matrix44& mvp, int32_t mouseX, int32_t mouseY, float depth,
                  int32_t winWidth, int32_t winHeight) {
  // In floats: 2 * x / width in integers would be 0 or 1.
  Vec3 ndc = {2.0f * float(mouseX) / float(winWidth) - 1.0f,
              2.0f * float(mouseY) / float(winHeight) - 1.0f, 2.0f * depth - 1.0f};
  return mvp.Inverse().TransformPoint(ndc);
}

// The globe drag's direction: where the ray from the camera through p meets the shown
// world's sphere, in the orbit's frame. False when the ray misses it.
static bool VisGlobeHit(const Vis& vis, Vec3 p, float radius, Vec3& d) {
  const Camera& cam = vis.m_camera;
  Vec3 c = cam.m_transform.GetTranslation();
  Vec3 r = Normalize(p - c);
  Vec3 oc = c - cam.m_orbitCentre;
  float b = Dot(r, oc);
  float disc = b * b - (Dot(oc, oc) - radius * radius);
  if (disc < 0.0f) return false;
  float s = sqrtf(disc);
  float t = fminf(-b + s, -b - s);
  if (t < 0.0f) return false;
  Matrix44 m = vis.m_view * Matrix44::MakeTranslation(cam.m_orbitCentre);
  d = Normalize(m.TransformPoint(r * -t));
  return true;
}

// Picks the globe, point, tile, edge and train under p; returns whether the globe drag hit.
static bool VisPickAt(Vis& vis, const SolarSystem* ss, Vec3 p, Vec3& d) {
  const World* planet = ss ? ss->m_wlds[WORLD_PLANET] : nullptr;
  const World* moon = ss ? ss->m_wlds[WORLD_MOON] : nullptr;
  auto dist2 = [p](const World* w) {
    if (!w) return FLT_MAX;
    Vec3 v = p - w->m_trf.GetTranslation();
    return Dot(v, v);
  };
  vis.m_pickedGlobe = dist2(moon) < dist2(planet) ? WORLD_MOON : WORLD_PLANET;
  const World* w = vis.m_pickedGlobe == WORLD_MOON ? moon : planet;
  const World* shown = ss ? ss->GetWorld(vis.m_shownGlobe) : nullptr;
  if (!w) return false;
  const Globe& g = w->m_globe;
  vis.m_pickedPoint = (p - w->m_trf.GetTranslation()) * (1.0f / g.m_radius);
  vis.m_pickedTile = VisNearestTile(g, vis.m_pickedPoint);
  if (vis.m_pickedTile >= 0) vis.m_pickedEdge = VisNearestEdge(g, vis.m_pickedTile, vis.m_pickedPoint);
  if (vis.m_overlay->m_routeSlot < 0 && shown)
    vis.m_pickedTrain = w->m_trains.FindNearest(vis.m_pickedPoint, 0.8f * shown->m_globe.m_hexw);
  return shown && VisGlobeHit(vis, p, shown->m_globe.m_radius, d);
}

// True when the drag turned the globe.
static bool VisGlobeDrag(Vis& vis, bool hit, Vec3 d) {
  Camera& cam = vis.m_camera;
  if (!cam.m_dragging || VisIsZero(cam.m_dragAnchor) || VisIsZero(d)) {
    cam.m_dragAnchor = d;
    return false;
  }
  if (!hit) return false;
  float dot = Dot(cam.m_dragAnchor, d);
  float angle = acosf(dot < -1.0f ? -1.0f : dot > 1.0f ? 1.0f : dot);
  if (fabsf(angle) <= c_dragMinAngle) return false;
  Vec3 axis = Normalize(Cross(d, cam.m_dragAnchor));
  cam.m_orientation = cam.m_orientation * Matrix44::MakeRotation(axis, angle);
  cam.m_dragAnchor = d;
  return true;
}

// True when the right button orbited the camera.
static bool VisMouseCamera(Vis& vis, const InputState& state) {
  Camera& cam = vis.m_camera;
  int32_t w = int32_t(state.m_wheelY);
  for (int32_t i = 0; i < w; i++) cam.m_targetDistance *= c_zoomStep;
  for (int32_t i = 0; i > w; i--) cam.m_targetDistance *= 1.0f / c_zoomStep;
  if (cam.m_rightDown) {
    float f = (cam.m_distance - c_camMinDistance) / (c_camMaxDistance - c_camMinDistance);
    Vec3 axis = Normalize((1.0f - f) * cam.m_transform.GetYAxis() + f * cam.m_transform.GetZAxis());
    cam.m_orientation =
        Matrix44::MakeRotation(axis, c_orbitRate * state.m_mouseDeltaX) * cam.m_orientation;
  }
  if (cam.m_middleDown) cam.m_targetDistance += c_middleZoomRate * state.m_mouseDeltaY;
  return cam.m_rightDown;
}

bool Vis::PickUnderCursor(const SolarSystem* ss, const InputState& state) {
  m_pickedPoint = Vec3{0, 0, 0};
  m_pickedGlobe = m_pickedTile = m_pickedEdge = m_pickedTrain = -1;
  Vec3 d = {0, 0, 0};
  bool hit = false;
  if (m_mouseDepth < 1.0f && !m_camera.m_rightDown && !m_camera.m_middleDown && m_winWidth > 0 &&
      m_winHeight > 0) {
    Vec3 p = VisUnproject(m_mvp, m_mouseX, m_mouseY, m_mouseDepth, m_winWidth, m_winHeight);
    hit = VisPickAt(*this, ss, p, d);
  }
  const bool dragged = VisGlobeDrag(*this, hit, d);
  const bool orbited = VisMouseCamera(*this, state);
  return dragged || orbited;
}

// E(T, k) lifted along tile T's normal.
static Vec3 VisEdgePoint(const Globe& g, int32_t tile, int32_t edge, Vec3 lift) {
  return g.GetEdgeMidpoint(tile, edge) + lift;
}

// A marker sphere of that size (the model is a unit sphere) at a point of the world.
static void VisMarkerSphere(Vis& vis, Vec3 position, float scale, bool red) {
  Matrix44 m = Matrix44::MakeScale(Vec3{scale, scale, scale});
  m.SetTranslation(position);
  vis.DrawAnnotation(m, red);
}

VisDragPiece VisDragPieceOf(const World& w, int32_t from, int32_t fromEdge, int32_t to,
                            int32_t toEdge) {
  VisDragPiece piece;
  const Globe& g = w.m_globe;
  if (!g.IsTile(from) || !g.IsTile(to) || fromEdge < 0 || toEdge < 0 ||
      fromEdge >= g.m_nodes[from].cardinality || toEdge >= g.m_nodes[to].cardinality)
    return piece;
  const int32_t a1 = g.m_nodes[from].neighbours[fromEdge], b1 = g.m_nodes[to].neighbours[toEdge];
  int32_t fr = -1, md = -1, tt = -1;
  if (!g.IsTile(a1) || !g.IsTile(b1) || !g.JoinEdges(from, a1, to, b1, &fr, &md, &tt)) return piece;
  if (!g.IsTile(fr) || !g.IsTile(md) || !g.IsTile(tt)) return piece;
  piece.fr = fr, piece.md = md, piece.to = tt;
  const Rails& rails = w.m_rails;
  if (rails.HasOneWayTo(tt, md)) {
    piece.verdict = VIS_DRAG_NOENTRY;
  } else if (rails.HasOneWayFrom(fr, md)) {
    piece.verdict = VIS_DRAG_WRONGWAY;
  } else if (g.FindEdge(fr, tt) >= 0) {
    piece.verdict = VIS_DRAG_SHARP;
  } else if (rails.Find(fr, md, tt) >= 0) {
    piece.verdict = VIS_DRAG_EXISTS;
  } else if (g.m_nodes[md].attrib & TA_STATION) {
    piece.verdict = VIS_DRAG_STATION;
  } else {
    piece.verdict = VIS_DRAG_OK;
  }
  return piece;
}

// The signs by DrawAnnotationScaled's index.
constexpr int32_t c_signDoNotEnter = 0, c_signWrongWay = 1;

void Vis::DrawTileMarkers(const World* world) {
  // Markers show only for a pick on the shown globe: its tile numbers mean nothing here.
  if (!world || m_pickedEdge < 0 || m_pickedGlobe != m_shownGlobe) return;
  const Globe& g = world->m_globe;
  if (!g.IsTile(m_pickedTile) || !g.m_trfs) return;
  SetWorldTransform(world);
  const float w = g.m_hexw;
  auto normal = [&g](int32_t t) { return g.m_trfs[t].GetZAxis(); };
  if (m_shiftDown)
    VisMarkerSphere(*this, VisEdgePoint(g, m_pickedTile, m_pickedEdge, 0.0042f * normal(m_pickedTile)),
                    0.14f * w, false);
  if (m_dragEdge < 0) return;
  if (!ASSERT(m_dragTile >= 0) || !g.IsTile(m_dragTile) ||
      m_dragEdge >= g.m_nodes[m_dragTile].cardinality)
    return;
  const float s = 0.32f * w;
  const Vec3 nSel = normal(m_dragTile);
  VisMarkerSphere(*this, VisEdgePoint(g, m_dragTile, m_dragEdge, 0.0042f * nSel), s, false);
  const VisDragPiece piece =
      VisDragPieceOf(*world, m_dragTile, m_dragEdge, m_pickedTile, m_pickedEdge);
  const Vec3 lift = nSel * (0.62f * s + 0.0042f);
  if (piece.verdict == VIS_DRAG_NONE) return;
  if (piece.verdict == VIS_DRAG_NOENTRY) {
    DrawAnnotationScaled(VisEdgePoint(g, m_pickedTile, m_pickedEdge, lift), s, c_signDoNotEnter);
  } else if (piece.verdict == VIS_DRAG_WRONGWAY) {
    DrawAnnotationScaled(VisEdgePoint(g, m_dragTile, m_dragEdge, lift), s, c_signWrongWay);
  } else {
    VisMarkerSphere(*this, VisEdgePoint(g, m_pickedTile, m_pickedEdge, 0.0042f * nSel), s,
                    piece.verdict != VIS_DRAG_OK);
  }
}
