#include "engine/geofar.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <tuple>
#include <utility>

namespace {

// Corners farther out (or not numbers) make no far mesh: the products of the search stay far
// from overflowing doubles.
constexpr float c_geoFarMaxCoordinate = 1e6f;

using GeoFarPoint = std::array<double, 3>;

// The sum of weighted squared distances to planes (a, b, c, d), as the symmetric 4x4 matrix
// of the sum of w p p^T: aa ab ac ad bb bc bd cc cd dd.
struct GeoFarQuadric {
  double m[10] = {};

  void AddPlane(const GeoFarPoint& n, double d, double w) {
    const double p[4] = {n[0], n[1], n[2], d};
    int k = 0;
    for (int i = 0; i < 4; i++)
      for (int j = i; j < 4; j++) m[k++] += w * p[i] * p[j];
  }
  void Add(const GeoFarQuadric& o) {
    for (int k = 0; k < 10; k++) m[k] += o.m[k];
  }
  double Error(const GeoFarPoint& v) const {
    const double p[4] = {v[0], v[1], v[2], 1.0};
    double e = 0.0;
    int k = 0;
    for (int i = 0; i < 4; i++)
      for (int j = i; j < 4; j++) e += (i == j ? 1.0 : 2.0) * m[k++] * p[i] * p[j];
    return e;
  }
  // The point of least error, when the planes fix one.
  bool Best(GeoFarPoint* out) const {
    const double a[3][3] = {{m[0], m[1], m[2]}, {m[1], m[4], m[5]}, {m[2], m[5], m[7]}};
    const double r[3] = {-m[3], -m[6], -m[8]};
    auto det3 = [](const double c[3][3]) {
      return c[0][0] * (c[1][1] * c[2][2] - c[1][2] * c[2][1]) -
             c[0][1] * (c[1][0] * c[2][2] - c[1][2] * c[2][0]) +
             c[0][2] * (c[1][0] * c[2][1] - c[1][1] * c[2][0]);
    };
    const double det = det3(a), trace = a[0][0] + a[1][1] + a[2][2];
    if (!(fabs(det) > 1e-9 * trace * trace * trace)) return false;
    for (int k = 0; k < 3; k++) {  // Cramer's rule: column k replaced by r
      double c[3][3];
      for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++) c[i][j] = j == k ? r[i] : a[i][j];
      (*out)[size_t(k)] = det3(c) / det;
    }
    return true;
  }
};

GeoFarPoint GeoFarSub(const GeoFarPoint& a, const GeoFarPoint& b) {
  return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}
GeoFarPoint GeoFarCross(const GeoFarPoint& a, const GeoFarPoint& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
double GeoFarDot(const GeoFarPoint& a, const GeoFarPoint& b) {
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

struct GeoFarFace {
  int32_t v[3];
  double colour[4];  // area-weighted sums
  double weight;     // the area they weigh
  bool live;
};

struct GeoFarWork {
  std::vector<GeoFarPoint> pos;
  std::vector<GeoFarQuadric> quadric;
  std::vector<GeoFarFace> faces;
  GeoFarPoint lo, hi;
  int32_t live = 0;

  // Twice the area vector of face f with corner `from` moved to `to` (-1: none moved).
  GeoFarPoint Normal(const GeoFarFace& f, int32_t from, const GeoFarPoint& to) const {
    const GeoFarPoint* p[3];
    for (int i = 0; i < 3; i++) p[i] = f.v[i] == from ? &to : &pos[size_t(f.v[i])];
    return GeoFarCross(GeoFarSub(*p[1], *p[0]), GeoFarSub(*p[2], *p[0]));
  }
  bool Has(const GeoFarFace& f, int32_t v) const {
    return f.v[0] == v || f.v[1] == v || f.v[2] == v;
  }
  // Whether moving a and b to `to` keeps every face that loses neither turned the way it was
  // and with some area.
  bool KeepsFacing(int32_t a, int32_t b, const GeoFarPoint& to) const {
    for (const GeoFarFace& f : faces) {
      if (!f.live || Has(f, a) == Has(f, b)) continue;  // untouched, or it collapses
      const int32_t moved = Has(f, a) ? a : b;
      GeoFarPoint before = Normal(f, -1, to), after = Normal(f, moved, to);
      double lenBefore = sqrt(GeoFarDot(before, before)), lenAfter = sqrt(GeoFarDot(after, after));
      if (!(lenAfter > 1e-12 * (lenBefore + 1e-30))) return false;
      if (GeoFarDot(before, after) < 0.2 * lenBefore * lenAfter) return false;
    }
    return true;
  }
  bool InBox(const GeoFarPoint& p) const {
    for (int k = 0; k < 3; k++)
      if (p[size_t(k)] < lo[size_t(k)] || p[size_t(k)] > hi[size_t(k)]) return false;
    return true;
  }
  // Joins b into a at `to`: faces holding both vanish and hand their colour to the faces about
  // a; faces that come to join the same corners the same way round become one.
  void Collapse(int32_t a, int32_t b, const GeoFarPoint& to);
};

void GeoFarWork::Collapse(int32_t a, int32_t b, const GeoFarPoint& to) {
  pos[size_t(a)] = to;
  quadric[size_t(a)].Add(quadric[size_t(b)]);
  std::vector<size_t> dead, around;
  for (size_t i = 0; i < faces.size(); i++) {
    GeoFarFace& f = faces[i];
    if (!f.live || (!Has(f, a) && !Has(f, b))) continue;
    if (Has(f, a) && Has(f, b)) {
      f.live = false;
      live--;
      dead.push_back(i);
      continue;
    }
    for (int32_t& v : f.v) v = v == b ? a : v;
    around.push_back(i);
  }
  // Faces that now join the same corners the same way round.
  for (size_t x = 0; x < around.size(); x++) {
    GeoFarFace& f = faces[around[x]];
    for (size_t y = x + 1; y < around.size() && f.live; y++) {
      GeoFarFace& g = faces[around[y]];
      if (!g.live) continue;
      bool same = false;
      for (int r = 0; r < 3; r++)
        same |= g.v[0] == f.v[r] && g.v[1] == f.v[(r + 1) % 3] && g.v[2] == f.v[(r + 2) % 3];
      if (!same) continue;
      g.weight += f.weight;
      for (int k = 0; k < 4; k++) g.colour[k] += f.colour[k];
      f.live = false;
      live--;
    }
  }
  std::vector<size_t> heirs;
  for (size_t i : around)
    if (faces[i].live) heirs.push_back(i);
  if (heirs.empty()) return;
  for (size_t i : dead) {
    const GeoFarFace& f = faces[i];
    for (size_t h : heirs) {
      faces[h].weight += f.weight / double(heirs.size());
      for (int k = 0; k < 4; k++) faces[h].colour[k] += f.colour[k] / double(heirs.size());
    }
  }
}

// Corners joined by position; faces that have no area from the start are left out.
void GeoFarWorkMake(const GeoVertex* t, int32_t count, GeoFarWork* w) {
  std::map<std::tuple<float, float, float>, int32_t> ids;
  w->lo = {t[0].x, t[0].y, t[0].z};
  w->hi = w->lo;
  for (int32_t i = 0; i < 3 * count; i++) {
    auto [it, added] = ids.try_emplace(std::make_tuple(t[i].x, t[i].y, t[i].z),
                                       int32_t(w->pos.size()));
    if (added) w->pos.push_back({t[i].x, t[i].y, t[i].z});
    const GeoFarPoint p = {t[i].x, t[i].y, t[i].z};
    for (size_t k = 0; k < 3; k++) {
      w->lo[k] = std::min(w->lo[k], p[k]);
      w->hi[k] = std::max(w->hi[k], p[k]);
    }
  }
  w->quadric.assign(w->pos.size(), GeoFarQuadric{});
  std::map<std::pair<int32_t, int32_t>, int32_t> edgeUses;
  for (int32_t f = 0; f < count; f++) {
    GeoFarFace face = {};
    for (int i = 0; i < 3; i++) {
      const GeoVertex& v = t[3 * f + i];
      face.v[i] = ids[std::make_tuple(v.x, v.y, v.z)];
    }
    GeoFarPoint n = w->Normal(face, -1, {});
    double twice = sqrt(GeoFarDot(n, n));
    if (!(twice > 0.0)) continue;
    face.weight = 0.5 * twice;
    for (int i = 0; i < 3; i++) {
      const uint8_t* rgba = &t[3 * f + i].r;
      for (int k = 0; k < 4; k++) face.colour[k] += face.weight * double(rgba[k]) / 3.0;
    }
    face.live = true;
    w->faces.push_back(face);
    w->live++;
    const GeoFarPoint unit = {n[0] / twice, n[1] / twice, n[2] / twice};
    const double d = -GeoFarDot(unit, w->pos[size_t(face.v[0])]);
    for (int i = 0; i < 3; i++) w->quadric[size_t(face.v[i])].AddPlane(unit, d, face.weight);
    for (int i = 0; i < 3; i++) {
      int32_t a = face.v[i], b = face.v[(i + 1) % 3];
      edgeUses[{std::min(a, b), std::max(a, b)}]++;
    }
  }
  // An open border keeps its place: a plane through it, upright on its face.
  for (const GeoFarFace& face : w->faces) {
    GeoFarPoint n = w->Normal(face, -1, {});
    for (int i = 0; i < 3; i++) {
      int32_t a = face.v[i], b = face.v[(i + 1) % 3];
      if (edgeUses[{std::min(a, b), std::max(a, b)}] != 1) continue;
      GeoFarPoint along = GeoFarSub(w->pos[size_t(b)], w->pos[size_t(a)]);
      GeoFarPoint side = GeoFarCross(along, n);
      double len = sqrt(GeoFarDot(side, side));
      if (!(len > 0.0)) continue;
      side = {side[0] / len, side[1] / len, side[2] / len};
      double d = -GeoFarDot(side, w->pos[size_t(a)]);
      double weight = 4.0 * GeoFarDot(along, along);
      w->quadric[size_t(a)].AddPlane(side, d, weight);
      w->quadric[size_t(b)].AddPlane(side, d, weight);
    }
  }
}

struct GeoFarCandidate {
  double cost;
  int32_t a, b;
  GeoFarPoint to;
};

// Every edge's cheapest place to collapse to, cheapest first.
std::vector<GeoFarCandidate> GeoFarCandidates(const GeoFarWork& w) {
  std::vector<GeoFarCandidate> out;
  for (const GeoFarFace& f : w.faces) {
    if (!f.live) continue;
    for (int i = 0; i < 3; i++) {
      int32_t a = f.v[i], b = f.v[(i + 1) % 3];
      GeoFarQuadric q = w.quadric[size_t(a)];
      q.Add(w.quadric[size_t(b)]);
      const GeoFarPoint& pa = w.pos[size_t(a)];
      const GeoFarPoint& pb = w.pos[size_t(b)];
      GeoFarCandidate best = {q.Error(pa), a, b, pa};
      GeoFarPoint places[3] = {pb, {0.5 * (pa[0] + pb[0]), 0.5 * (pa[1] + pb[1]),
                                    0.5 * (pa[2] + pb[2])}, {}};
      int placeCount = q.Best(&places[2]) && w.InBox(places[2]) ? 3 : 2;
      for (int k = 0; k < placeCount; k++) {
        double e = q.Error(places[k]);
        if (e < best.cost) best = {e, a, b, places[k]};
      }
      out.push_back(best);
    }
  }
  std::sort(out.begin(), out.end(), [](const GeoFarCandidate& x, const GeoFarCandidate& y) {
    return std::tie(x.cost, x.a, x.b) < std::tie(y.cost, y.a, y.b);
  });
  return out;
}

// The areas the faces cover seen along each axis, summed over the axes: for a closed convex
// model twice the area of its three shadows.
double GeoFarShadows(const GeoFarWork& w, bool liveOnly, const GeoVertex* t, int32_t count) {
  double sum = 0.0;
  auto add = [&](const GeoFarPoint& twiceArea) {
    sum += 0.5 * (fabs(twiceArea[0]) + fabs(twiceArea[1]) + fabs(twiceArea[2]));
  };
  if (liveOnly) {
    for (const GeoFarFace& f : w.faces)
      if (f.live) add(w.Normal(f, -1, {}));
    return sum;
  }
  for (int32_t f = 0; f < count; f++) {
    const GeoVertex* v = t + 3 * f;
    add(GeoFarCross({v[1].x - v[0].x, v[1].y - v[0].y, v[1].z - v[0].z},
                    {v[2].x - v[0].x, v[2].y - v[0].y, v[2].z - v[0].z}));
  }
  return sum;
}

// Fewer faces pull the outline in; grows the far mesh about the box's centre (at most by half,
// its corners kept within the box) until its shadows cover what the model's do.
void GeoFarShadowsKeep(GeoFarWork* w, const GeoVertex* t, int32_t count) {
  double model = GeoFarShadows(*w, false, t, count), far = GeoFarShadows(*w, true, t, count);
  if (!(far > 0.0) || !(model > far)) return;
  const double grow = std::min(1.5, sqrt(model / far));
  for (GeoFarPoint& p : w->pos) {
    for (size_t k = 0; k < 3; k++) {
      double centre = 0.5 * (w->lo[k] + w->hi[k]);
      p[k] = std::clamp(centre + (p[k] - centre) * grow, w->lo[k], w->hi[k]);
    }
  }
}

}  // namespace

int32_t GeoFarMeshBuild(const GeoVertex* triangles, int32_t count, int32_t target,
                        std::vector<GeoVertex>* out) {
  if (!triangles || count <= 0 || count > c_geoFarMaxTriangles || target < 1 || target >= count)
    return 0;
  for (int32_t i = 0; i < 3 * count; i++) {
    for (float p : {triangles[i].x, triangles[i].y, triangles[i].z})
      if (!(fabsf(p) <= c_geoFarMaxCoordinate)) return 0;
  }
  GeoFarWork w;
  GeoFarWorkMake(triangles, count, &w);
  // Rounds of collapses, cheapest first, each corner's surroundings changed once a round: the
  // costs of a round's later edges still hold where nothing about them moved. A round takes
  // only edges about as cheap as its first, so that cheaper ones its collapses open up come
  // first in the next.
  const GeoFarPoint size = GeoFarSub(w.hi, w.lo);
  const double slack = 1e-9 * GeoFarDot(size, size);
  while (w.live > target) {
    bool collapsed = false;
    double limit = -1.0;
    std::vector<uint8_t> touched(w.pos.size(), 0);
    for (const GeoFarCandidate& c : GeoFarCandidates(w)) {
      if (w.live <= target || (limit >= 0.0 && c.cost > limit)) break;
      if (touched[size_t(c.a)] || touched[size_t(c.b)] || !w.KeepsFacing(c.a, c.b, c.to))
        continue;
      for (const GeoFarFace& f : w.faces) {
        if (!f.live || (!w.Has(f, c.a) && !w.Has(f, c.b))) continue;
        for (int32_t v : f.v) touched[size_t(v)] = 1;
      }
      w.Collapse(c.a, c.b, c.to);
      if (limit < 0.0) limit = 2.0 * c.cost + slack;
      collapsed = true;
    }
    if (!collapsed) break;
  }
  if (w.live <= 0 || w.live >= count) return 0;
  GeoFarShadowsKeep(&w, triangles, count);
  for (const GeoFarFace& f : w.faces) {
    if (!f.live) continue;
    for (int i = 0; i < 3; i++) {
      const GeoFarPoint& p = w.pos[size_t(f.v[i])];
      GeoVertex v = {float(p[0]), float(p[1]), float(p[2]), 0, 0, 0, 0};
      uint8_t* rgba = &v.r;
      for (int k = 0; k < 4; k++)
        rgba[k] = uint8_t(std::min(255.0, floor(f.colour[k] / f.weight + 0.5)));
      out->push_back(v);
    }
  }
  return w.live;
}
