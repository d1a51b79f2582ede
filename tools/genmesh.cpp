/*
 * Builds low-poly models as flat lists of coloured vertices. The solids break down into Poly,
 * which settles a face's shade and fans it into Tri; Tri and Line put their points through the top
 * matrix of the stack and append them. Finish then reads the gathered triangles to find the
 * outlines and returns everything as one vertex list. GenWriteModel runs the whole path from
 * folder to file. Matrices and m_jitter act at the moment a face is added, so they must be set
 * before it; m_creaseAngle counts only in Finish.
 */
#include "tools/genmesh.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>

#include "tools/genfile.h"

Rgb RgbScale(Rgb c, float f) {
  auto ch = [f](uint8_t v) {
    // Adding 0.5 makes the cast round to nearest. The clamp comes before the cast because a float
    // beyond the byte's range has no defined result: 200 scaled by 1.5 gives 300.5, so 255.
    const float x = float(v) * f + 0.5f;
    return uint8_t(x < 0.0f ? 0.0f : x > 255.0f ? 255.0f : x);
  };
  return {ch(c.r), ch(c.g), ch(c.b)};
}

Rgb RgbMix(Rgb a, Rgb b, float t) {
  // Nothing clamps here, so t must stay in 0..1. Mixing 100 and 200 at 0.25 gives 125.
  auto ch = [t](uint8_t x, uint8_t y) { return uint8_t(float(x) + (float(y) - float(x)) * t + 0.5f); };
  return {ch(a.r, b.r), ch(a.g, b.g), ch(a.b, b.b)};
}

std::vector<Vec2> GenNgon(Vec2 c, float r, int n, float a0) {
  std::vector<Vec2> p;
  for (int i = 0; i < n; i++) {
    const float a = a0 + 6.28318531f * float(i) / float(n);
    p.push_back({c.x + r * cosf(a), c.y + r * sinf(a)});
  }
  return p;
}

// A small integer hash for the seeded variations.
static uint32_t Hash(uint32_t x) {
  x ^= x >> 16;
  x *= 0x7feb352du;
  x ^= x >> 15;
  x *= 0x846ca68bu;
  x ^= x >> 16;
  return x;
}

static float Hash01(uint32_t x) { return float(Hash(x) & 0xFFFF) / 65535.0f; }

void GenMesh::Push(const Matrix44& m) {
  // Stores the product with the matrix below, so the top alone holds the full placement and Pop
  // brings the outer one back.
  m_stack.push_back(m_stack.empty() ? m : m_stack.back() * m);
}

void GenMesh::Pop() {
  if (!m_stack.empty()) m_stack.pop_back();
}

Vec3 GenMesh::Place(Vec3 p) const {
  return m_stack.empty() ? p : m_stack.back().TransformPoint(p);
}

bool GenMesh::Mirrored() const {
  if (m_stack.empty()) return false;
  const Matrix44& m = m_stack.back();
  // The triple product of the axes has the sign of the determinant: it is negative when the matrix
  // mirrors, as a scale of -1 along x does.
  return Dot(Cross(m.GetXAxis(), m.GetYAxis()), m.GetZAxis()) < 0.0f;
}

void GenMesh::Tri(Vec3 a, Vec3 b, Vec3 c, Rgb k) {
  // Mirroring turns the winding round; swapping two corners beforehand keeps the face
  // counter-clockwise from outside.
  if (Mirrored()) std::swap(b, c);
  for (Vec3 p : {a, b, c}) {
    p = Place(p);
    m_tris.push_back({p.x, p.y, p.z, k.r, k.g, k.b, 255});
  }
}

void GenMesh::Poly(const std::vector<Vec3>& p, Rgb k) {
  // The running face number seeds the shade, so the same calls in the same order give the same
  // colours. A jitter of 0.1 gives factors from 0.9 to 1.1.
  if (m_jitter > 0.0f) k = RgbScale(k, 1.0f + m_jitter * (2.0f * Hash01(m_faceCount) - 1.0f));
  m_faceCount++;
  // Five corners give the triangles 0-1-2, 0-2-3 and 0-3-4; fewer than three corners give none.
  for (size_t i = 1; i + 1 < p.size(); i++) Tri(p[0], p[i], p[i + 1], k);
}

void GenMesh::TwoSided(const std::vector<Vec3>& p, Rgb front, Rgb back) {
  Poly(p, front);
  // Reversed corners make this face wind correctly seen from behind. Its normal is opposite to the
  // front's, so at the default crease angle Finish outlines the shared rim.
  Poly(std::vector<Vec3>(p.rbegin(), p.rend()), back);
}

void GenMesh::Line(Vec3 a, Vec3 b, Rgb k) {
  for (Vec3 p : {a, b}) {
    p = Place(p);
    m_lines.push_back({p.x, p.y, p.z, k.r, k.g, k.b, 255});
  }
}

void GenMesh::Prism(const std::vector<Vec2>& base, float z0, float z1, Rgb side, Rgb top,
                    int caps, float taper, Vec2 shift) {
  float cx = 0, cy = 0;
  for (const Vec2& p : base) cx += p.x, cy += p.y;
  cx /= float(base.size());
  cy /= float(base.size());
  std::vector<Vec3> lo, hi;
  for (const Vec2& p : base) {
    lo.push_back({p.x, p.y, z0});
    // The top shrinks towards the mean of the base corners: at taper 0.5 a corner 2 units from it
    // ends 1 unit away, before the shift.
    hi.push_back({cx + shift.x + (p.x - cx) * taper, cy + shift.y + (p.y - cy) * taper, z1});
  }
  const size_t n = base.size();
  for (size_t i = 0; i < n; i++) {
    const size_t j = (i + 1) % n;
    // At taper 0 the top corners all fall on one point, so each side is a single triangle and
    // there is no top to cap.
    if (taper > 0.0f) {
      Poly({lo[i], lo[j], hi[j], hi[i]}, side);
    } else {
      Poly({lo[i], lo[j], hi[i]}, side);
    }
  }
  if (taper > 0.0f && (caps & CAP_TOP)) Poly(hi, top);
  if (caps & CAP_BOTTOM) Poly(std::vector<Vec3>(lo.rbegin(), lo.rend()), side);
}

void GenMesh::Box(Vec3 lo, Vec3 hi, Rgb side, Rgb top, int caps) {
  Prism({{lo.x, lo.y}, {hi.x, lo.y}, {hi.x, hi.y}, {lo.x, hi.y}}, lo.z, hi.z, side, top, caps);
}

void GenMesh::Column(Vec2 c, float r, float z0, float z1, int n, Rgb side, Rgb top, int caps,
                     float taper) {
  // Starting half a step round turns a flat side towards +x: with n = 4 the corners lie at 45,
  // 135, 225 and 315 degrees.
  Prism(GenNgon(c, r, n, 3.14159265f / float(n)), z0, z1, side, top, caps, taper);
}

void GenMesh::Gable(float x0, float y0, float x1, float y1, float z, float h, Rgb roof, Rgb gable,
                    bool under) {
  const float ym = 0.5f * (y0 + y1);
  Poly({{x0, y0, z}, {x1, y0, z}, {x1, ym, z + h}, {x0, ym, z + h}}, roof);
  Poly({{x1, y1, z}, {x0, y1, z}, {x0, ym, z + h}, {x1, ym, z + h}}, RgbScale(roof, 0.92f));
  Poly({{x0, y1, z}, {x0, y0, z}, {x0, ym, z + h}}, gable);
  Poly({{x1, y0, z}, {x1, y1, z}, {x1, ym, z + h}}, gable);
  // Listed clockwise from above, because this face looks down.
  if (under) Poly({{x0, y0, z}, {x0, y1, z}, {x1, y1, z}, {x1, y0, z}}, RgbScale(roof, 0.6f));
}

// The twelve corners and twenty faces of an icosahedron, faces counter-clockwise from
// outside.
static const float c_icoT = 1.61803399f;
static const float c_icoCorners[12][3] = {
    {-1, c_icoT, 0}, {1, c_icoT, 0}, {-1, -c_icoT, 0}, {1, -c_icoT, 0},
    {0, -1, c_icoT}, {0, 1, c_icoT}, {0, -1, -c_icoT}, {0, 1, -c_icoT},
    {c_icoT, 0, -1}, {c_icoT, 0, 1}, {-c_icoT, 0, -1}, {-c_icoT, 0, 1}};
static const int c_icoFaces[20][3] = {
    {0, 11, 5}, {0, 5, 1},  {0, 1, 7},   {0, 7, 10}, {0, 10, 11}, {1, 5, 9}, {5, 11, 4},
    {11, 10, 2}, {10, 7, 6}, {7, 1, 8},  {3, 9, 4},  {3, 4, 2},   {3, 2, 6}, {3, 6, 8},
    {3, 8, 9},  {4, 9, 5},  {2, 4, 11}, {6, 2, 10}, {8, 6, 7},   {9, 8, 1}};

// The table's corners lie about 1.902 from the centre (the root of 1 + 1.618 squared), so they are
// brought to length 1 before a radius is applied.
static Vec3 IcoCorner(int i) {
  return Normalize(Vec3{c_icoCorners[i][0], c_icoCorners[i][1], c_icoCorners[i][2]});
}

void GenMesh::Rock(Vec3 c, Vec3 r, float rough, uint32_t seed, Rgb k, const Rgb* up) {
  Vec3 p[12];
  for (int i = 0; i < 12; i++) {
    // One factor per corner, shared by the faces around it, keeps the ball closed. The step of 31
    // exceeds the 12 corners, so neighbouring seeds draw on different hash inputs.
    const float f = 1.0f + rough * (2.0f * Hash01(seed * 31u + uint32_t(i)) - 1.0f);
    const Vec3 u = IcoCorner(i);
    p[i] = {c.x + u.x * r.x * f, c.y + u.y * r.y * f, c.z + u.z * r.z * f};
  }
  for (const auto& f : c_icoFaces) {
    // Taken from the displaced corners before any pushed matrix, so turning the rock does not
    // change which faces take `up`.
    const Vec3 n = Normalize(Cross(p[f[1]] - p[f[0]], p[f[2]] - p[f[0]]));
    Poly({p[f[0]], p[f[1]], p[f[2]]}, up && n.z > 0.82f ? *up : k);
  }
}

void GenMesh::Sphere(Vec3 c, float r, Rgb k) {
  for (const auto& f : c_icoFaces) {
    const Vec3 a = IcoCorner(f[0]), b = IcoCorner(f[1]), d = IcoCorner(f[2]);
    // Midpoints are pushed out to the unit sphere. The sum is the same in either order, so
    // neighbouring faces get identical points and leave no gap.
    const Vec3 ab = Normalize(a + b), bd = Normalize(b + d), da = Normalize(d + a);
    const std::array<std::array<Vec3, 3>, 4> parts = {
        {{a, ab, da}, {ab, b, bd}, {da, bd, d}, {ab, bd, da}}};
    for (const auto& t : parts) Poly({c + t[0] * r, c + t[1] * r, c + t[2] * r}, k);
  }
}

void GenMesh::Lathe(Vec2 c, const std::vector<Ring>& profile, int n, int caps, float a0) {
  auto at = [&](const Ring& q, int j) {
    // The wrap by n brings the last side back to exactly the first angle, so the seam closes on
    // equal points.
    const float a = a0 + 6.28318531f * float(j % n) / float(n);
    return Vec3{c.x + q.r * cosf(a), c.y + q.r * sinf(a), q.z};
  };
  for (size_t i = 0; i + 1 < profile.size(); i++) {
    const Ring &lo = profile[i], &hi = profile[i + 1];
    for (int j = 0; j < n; j++) {
      // A pole is one point whatever the angle, so its band is made of triangles instead of quads.
      if (lo.r <= 0.0f) {
        Poly({at(lo, 0), at(hi, j + 1), at(hi, j)}, lo.k);
      } else if (hi.r <= 0.0f) {
        Poly({at(lo, j), at(lo, j + 1), at(hi, 0)}, lo.k);
      } else {
        Poly({at(lo, j), at(lo, j + 1), at(hi, j + 1), at(hi, j)}, lo.k);
      }
    }
  }
  // The profile needs at least one ring, as front() and back() of an empty vector are undefined.
  const Ring &first = profile.front(), &last = profile.back();
  if ((caps & CAP_BOTTOM) && first.r > 0.0f) {
    std::vector<Vec3> p;
    // Counting down reverses the ring for a cap seen from below; at() takes n as 0.
    for (int j = n; j > 0; j--) p.push_back(at(first, j));
    Poly(p, first.k);
  }
  if ((caps & CAP_TOP) && last.r > 0.0f) {
    std::vector<Vec3> p;
    for (int j = 0; j < n; j++) p.push_back(at(last, j));
    Poly(p, last.k);
  }
}

// Positions are matched on a grid of 1/65536 model units, fine enough to keep distinct
// corners apart and coarse enough to join corners that were computed two ways.
using GridKey = std::array<int64_t, 3>;

static GridKey KeyOf(const GeoVertex& v) {
  return {int64_t(llroundf(v.x * 65536.0f)), int64_t(llroundf(v.y * 65536.0f)),
          int64_t(llroundf(v.z * 65536.0f))};
}

static Vec3 PosOf(const GeoVertex& v) { return {v.x, v.y, v.z}; }

std::vector<GeoVertex> GenMesh::Finish(int32_t* triangles, int32_t* lines) const {
  struct Edge {
    GeoVertex a, b;
    std::vector<size_t> tris;
  };
  std::map<std::pair<GridKey, GridKey>, size_t> index;
  std::vector<Edge> edges;  // in the order they were first met, so the output is stable
  std::vector<Vec3> normals;
  for (size_t t = 0; t < m_tris.size() / 3; t++) {
    const GeoVertex* v = &m_tris[3 * t];
    const Vec3 n = Cross(PosOf(v[1]) - PosOf(v[0]), PosOf(v[2]) - PosOf(v[0]));
    const float len = n.Length();
    // A triangle without area gets a zero normal, which avoids a division by zero.
    normals.push_back(len > 0.0f ? n * (1.0f / len) : Vec3{0, 0, 0});
    for (int e = 0; e < 3; e++) {
      GeoVertex a = v[e], b = v[(e + 1) % 3];
      GridKey ka = KeyOf(a), kb = KeyOf(b);
      // Neighbouring triangles walk a shared edge in opposite directions; ordering the ends gives
      // both the same key.
      if (kb < ka) std::swap(ka, kb), std::swap(a, b);
      if (ka == kb) continue;
      auto [it, fresh] = index.try_emplace({ka, kb}, edges.size());
      if (fresh) edges.push_back({a, b, {}});
      edges[it->second].tris.push_back(t);
    }
  }
  std::vector<GeoVertex> out = m_tris;
  out.insert(out.end(), m_lines.begin(), m_lines.end());
  size_t found = 0;
  // A wider angle has a smaller cosine, so the test needs no acos. The default 0.61 gives about
  // 0.82; a box edge, with a dot product of 0, is a crease.
  const float creaseCos = cosf(m_creaseAngle);
  for (const Edge& e : edges) {
    // A single triangle means an open edge. Where three or more meet, one sharp pair is enough.
    bool crease = e.tris.size() == 1;
    for (size_t i = 0; i < e.tris.size() && !crease; i++) {
      for (size_t j = i + 1; j < e.tris.size() && !crease; j++)
        crease = Dot(normals[e.tris[i]], normals[e.tris[j]]) < creaseCos;
    }
    if (!crease) continue;
    // The outline takes a dark shade of the darker face beside it.
    Rgb k = {255, 255, 255};
    for (size_t t : e.tris) {
      const GeoVertex& c = m_tris[3 * t];
      if (c.r + c.g + c.b < k.r + k.g + k.b) k = {c.r, c.g, c.b};
    }
    k = RgbScale(k, c_geoOutlineShade);
    out.push_back({e.a.x, e.a.y, e.a.z, k.r, k.g, k.b, 255});
    out.push_back({e.b.x, e.b.y, e.b.z, k.r, k.g, k.b, 255});
    found++;
  }
  *triangles = int32_t(m_tris.size() / 3);
  *lines = int32_t(m_lines.size() / 2 + found);
  return out;
}

bool GenWriteModel(const std::string& outDir, const GenModelDef& def) {
  const std::string path = outDir + "/" + def.path + ".geo";
  const size_t slash = path.rfind('/');
  // def.path may hold folders of its own: "props/pine" needs OUTDIR/props before the file can be
  // opened.
  if (!GenMakeDir(path.substr(0, slash))) return false;
  GenMesh m;
  def.build(m);
  int32_t triangles = 0, lines = 0;
  const std::vector<GeoVertex> v = m.Finish(&triangles, &lines);
  return GeoWrite(path.c_str(), v.data(), triangles, lines);
}
