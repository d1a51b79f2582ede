#include "tools/gen_planets.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "engine/log.h"
#include "tools/genfile.h"

static const int32_t c_gridFrequencyLimit = 40;

int32_t PlanetGridFrequency(int32_t d) {
  static const int32_t frequencies[] = {8, 12, 16, 24, 32, 40};
  if (d < c_planetDumpFirst || d > c_planetDumpLast) return 0;
  return frequencies[d - c_planetDumpFirst];
}

// The icosahedron with a vertex at +Y (0), an upper ring of five at y = 1/sqrt5 (1 .. 5), a
// lower ring turned by 36 degrees (6 .. 10) and a vertex at -Y (11). Faces wind
// counter-clockwise seen from outside.
struct Icosahedron {
  double v[12][3];
  int32_t face[20][3];
  int32_t edge[30][2];  // p < q, ascending
};

static void IcosahedronBuild(Icosahedron* ico) {
  // cos and sin of j x 36 degrees, from square roots only.
  const double s5 = std::sqrt(5.0);
  const double a = (s5 + 1.0) / 4.0, b = (s5 - 1.0) / 4.0;
  const double s36 = std::sqrt(10.0 - 2.0 * s5) / 4.0, s72 = std::sqrt(10.0 + 2.0 * s5) / 4.0;
  const double cosj[10] = {1.0, a, b, -b, -a, -1.0, -a, -b, b, a};
  const double sinj[10] = {0.0, s36, s72, s72, s36, 0.0, -s36, -s72, -s72, -s36};
  const double ringY = 1.0 / s5, ringR = 2.0 / s5;
  auto set = [&](int32_t i, double x, double y, double z) {
    ico->v[i][0] = x;
    ico->v[i][1] = y;
    ico->v[i][2] = z;
  };
  set(0, 0.0, 1.0, 0.0);
  for (int32_t k = 0; k < 5; ++k) {
    set(1 + k, ringR * cosj[2 * k], ringY, ringR * sinj[2 * k]);
    set(6 + k, ringR * cosj[2 * k + 1], -ringY, ringR * sinj[2 * k + 1]);
  }
  set(11, 0.0, -1.0, 0.0);

  int32_t f = 0;
  auto addFace = [&](int32_t p, int32_t q, int32_t r) {
    const double* A = ico->v[p];
    const double* B = ico->v[q];
    const double* C = ico->v[r];
    double ux = B[0] - A[0], uy = B[1] - A[1], uz = B[2] - A[2];
    double wx = C[0] - A[0], wy = C[1] - A[1], wz = C[2] - A[2];
    double nx = uy * wz - uz * wy, ny = uz * wx - ux * wz, nz = ux * wy - uy * wx;
    if (nx * (A[0] + B[0] + C[0]) + ny * (A[1] + B[1] + C[1]) + nz * (A[2] + B[2] + C[2]) < 0.0)
      std::swap(q, r);
    ico->face[f][0] = p;
    ico->face[f][1] = q;
    ico->face[f][2] = r;
    ++f;
  };
  for (int32_t k = 0; k < 5; ++k) {
    int32_t u0 = 1 + k, u1 = 1 + (k + 1) % 5, l0 = 6 + k, l1 = 6 + (k + 1) % 5;
    addFace(0, u0, u1);
    addFace(u0, l0, u1);
    addFace(u1, l0, l1);
    addFace(11, l0, l1);
  }

  int32_t e = 0;
  for (int32_t p = 0; p < 12; ++p) {
    for (int32_t q = p + 1; q < 12; ++q) {
      bool joined = false;
      for (const int32_t* fc : ico->face)
        for (int32_t k = 0; k < 3; ++k)
          joined |= (fc[k] == p && fc[(k + 1) % 3] == q) || (fc[k] == q && fc[(k + 1) % 3] == p);
      if (joined && e < 30) {
        ico->edge[e][0] = p;
        ico->edge[e][1] = q;
        ++e;
      }
    }
  }
}

static int32_t IcosahedronEdge(const Icosahedron& ico, int32_t p, int32_t q) {
  if (p > q) std::swap(p, q);
  for (int32_t e = 0; e < 30; ++e)
    if (ico.edge[e][0] == p && ico.edge[e][1] == q) return e;
  return -1;
}

// The subdivided icosahedron: the grid's tiles are its points, its corners its triangles.
// Point numbers: the 12 icosahedron vertices, then the m - 1 inner points of each icosahedron
// edge (edge order, from the lower vertex), then the inner points of each face (face order).
struct Geodesic {
  int32_t m = 0;
  const Icosahedron* ico = nullptr;
  std::vector<double> point;     // 3 per point, unit length
  std::vector<int32_t> tri;      // 3 per triangle, counter-clockwise from outside
};

static void GeodesicSetPoint(Geodesic* g, int32_t i, const int32_t* vert, const int32_t* weight,
                             int32_t count) {
  double p[3] = {0.0, 0.0, 0.0};
  for (int32_t k = 0; k < count; ++k)
    for (int32_t c = 0; c < 3; ++c) p[c] += double(weight[k]) * g->ico->v[vert[k]][c];
  double len = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
  for (int32_t c = 0; c < 3; ++c) g->point[3 * size_t(i) + c] = p[c] / len;
}

// The point of face f with lattice weights (m - i - j) A + i B + j C, keyed by the weights so
// that faces sharing an edge or a vertex name the same point.
static int32_t GeodesicPointIndex(const Geodesic& g, int32_t f, int32_t i, int32_t j) {
  const int32_t m = g.m;
  const int32_t* fc = g.ico->face[f];
  int32_t w[3] = {m - i - j, i, j};
  int32_t nonzero = 0, slot[3];
  for (int32_t k = 0; k < 3; ++k)
    if (w[k]) slot[nonzero++] = k;
  if (nonzero == 1) return fc[slot[0]];
  if (nonzero == 2) {
    int32_t p = fc[slot[0]], q = fc[slot[1]], s = w[slot[1]];
    if (p > q) s = w[slot[0]];
    return 12 + IcosahedronEdge(*g.ico, p, q) * (m - 1) + (s - 1);
  }
  // Inner points row by row: j = 1 .. m - 2, i = 1 .. m - 1 - j.
  int32_t inner = (m - 1) * (m - 2) / 2;
  int32_t before = 0;
  for (int32_t r = 1; r < j; ++r) before += m - 1 - r;
  return 12 + 30 * (m - 1) + f * inner + before + (i - 1);
}

static void GeodesicBuild(int32_t m, const Icosahedron* ico, Geodesic* g) {
  g->m = m;
  g->ico = ico;
  int32_t points = 10 * m * m + 2;
  g->point.assign(3 * size_t(points), 0.0);
  for (int32_t v = 0; v < 12; ++v) {
    int32_t w = 1;
    GeodesicSetPoint(g, v, &v, &w, 1);
  }
  for (int32_t e = 0; e < 30; ++e) {
    for (int32_t s = 1; s < m; ++s) {
      int32_t w[2] = {m - s, s};
      GeodesicSetPoint(g, 12 + e * (m - 1) + (s - 1), ico->edge[e], w, 2);
    }
  }
  for (int32_t f = 0; f < 20; ++f) {
    for (int32_t j = 1; j + 1 < m; ++j) {
      for (int32_t i = 1; i + j < m; ++i) {
        int32_t w[3] = {m - i - j, i, j};
        GeodesicSetPoint(g, GeodesicPointIndex(*g, f, i, j), ico->face[f], w, 3);
      }
    }
  }
  // Triangles of each face row by row: the upward one at (i, j), then the downward one.
  g->tri.clear();
  g->tri.reserve(3 * 20 * size_t(m) * m);
  for (int32_t f = 0; f < 20; ++f) {
    for (int32_t j = 0; j < m; ++j) {
      for (int32_t i = 0; i + j < m; ++i) {
        int32_t p00 = GeodesicPointIndex(*g, f, i, j);
        int32_t p10 = GeodesicPointIndex(*g, f, i + 1, j);
        int32_t p01 = GeodesicPointIndex(*g, f, i, j + 1);
        g->tri.insert(g->tri.end(), {p00, p10, p01});
        if (i + j + 2 <= m) {
          int32_t p11 = GeodesicPointIndex(*g, f, i + 1, j + 1);
          g->tri.insert(g->tri.end(), {p10, p11, p01});
        }
      }
    }
  }
}

// The tiles of the grid: tile p's corners are the triangles around point p, counter-clockwise
// from outside, starting at the lowest-numbered one. Triangle (p, x, y) turns from x to y
// around p, so the next triangle is the one that starts at y.
static bool GridTilesBuild(const Geodesic& g, PlanetDump* d) {
  struct Fan {
    int32_t tri, from, to;
  };
  int32_t points = d->numtiles;
  std::vector<Fan> fans(6 * size_t(points));
  std::vector<int32_t> fanCount(points, 0);
  int32_t tris = int32_t(g.tri.size() / 3);
  for (int32_t t = 0; t < tris; ++t) {
    const int32_t* c = &g.tri[3 * size_t(t)];
    for (int32_t k = 0; k < 3; ++k) {
      int32_t p = c[k];
      if (fanCount[p] == 6) return false;
      fans[6 * size_t(p) + fanCount[p]++] = {t, c[(k + 1) % 3], c[(k + 2) % 3]};
    }
  }
  for (int32_t p = 0; p < points; ++p) {
    int32_t n = fanCount[p];
    if (n != (p < 12 ? 5 : 6)) return false;
    const Fan* fan = &fans[6 * size_t(p)];
    int32_t cur = 0;  // fans were filled in triangle order: slot 0 is the lowest
    for (int32_t k = 0; k < n; ++k) {
      d->corners[6 * size_t(p) + k] = fan[cur].tri;
      int32_t next = -1;
      for (int32_t s = 0; s < n; ++s)
        if (fan[s].from == fan[cur].to) next = s;
      if (next < 0) return false;
      cur = next;
    }
    if (cur != 0) return false;
  }
  return true;
}

// Edges in tile order: tile t's side from corner k to corner k + 1 borders the point that
// follows x in triangle k; each edge is listed once, from its lower tile, with v0 -> v1
// counter-clockwise in t0.
static bool GridEdgesBuild(const Geodesic& g, PlanetDump* d) {
  d->edges.clear();
  for (int32_t t = 0; t < d->numtiles; ++t) {
    int32_t n = PlanetDumpCardinality(*d, t);
    for (int32_t k = 0; k < n; ++k) {
      int32_t c0 = d->corners[6 * size_t(t) + k], c1 = d->corners[6 * size_t(t) + (k + 1) % n];
      const int32_t* tri = &g.tri[3 * size_t(c0)];
      int32_t at = tri[0] == t ? 0 : tri[1] == t ? 1 : 2;
      int32_t other = tri[(at + 2) % 3];
      if (other > t) d->edges.insert(d->edges.end(), {t, other, c0, c1});
    }
  }
  return d->edges.size() == 4 * size_t(d->numedges);
}

bool PlanetGridBuild(int32_t m, PlanetDump* d) {
  *d = PlanetDump();
  if (m < 1 || m > c_gridFrequencyLimit) return false;
  Icosahedron ico;
  IcosahedronBuild(&ico);
  Geodesic g;
  GeodesicBuild(m, &ico, &g);
  d->numtiles = 10 * m * m + 2;
  d->numvertices = 20 * m * m;
  d->numedges = 30 * m * m;
  d->x.resize(d->numvertices);
  d->y.resize(d->numvertices);
  d->z.resize(d->numvertices);
  for (int32_t t = 0; t < d->numvertices; ++t) {
    const int32_t* c = &g.tri[3 * size_t(t)];
    double p[3];
    for (int32_t k = 0; k < 3; ++k)
      p[k] = g.point[3 * size_t(c[0]) + k] + g.point[3 * size_t(c[1]) + k] +
             g.point[3 * size_t(c[2]) + k];
    double len = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
    d->x[t] = float(p[0] / len);
    d->y[t] = float(p[1] / len);
    d->z[t] = float(p[2] / len);
  }
  d->corners.assign(6 * size_t(d->numtiles), -1);
  return GridTilesBuild(g, d) && GridEdgesBuild(g, d);
}

static bool DumpsEqual(const PlanetDump& a, const PlanetDump& b) {
  return a.numtiles == b.numtiles && a.numvertices == b.numvertices &&
         a.numedges == b.numedges && a.x == b.x && a.y == b.y && a.z == b.z &&
         a.corners == b.corners && a.edges == b.edges;
}

bool PlanetGridText(int32_t m, std::string* text) {
  text->clear();
  PlanetDump grid;
  if (!PlanetGridBuild(m, &grid)) {
    LOGE("Planet grid of frequency %d cannot be built.", m);
    return false;
  }
  const char* fault = PlanetDumpCheck(grid);
  if (fault) {
    LOGE("Planet grid of frequency %d fails its check: %s.", m, fault);
    return false;
  }
  PlanetDumpFormat(grid, text);
  PlanetDump back;
  const char* reason = nullptr;
  if (!PlanetDumpParse(text->data(), text->size(), &back, &reason) || !DumpsEqual(grid, back)) {
    LOGE("Planet grid of frequency %d does not read back: %s.", m, reason ? reason : "differs");
    return false;
  }
  return true;
}

bool GenPlanets(const char* outdir) {
  char dir[4096];
  if (snprintf(dir, sizeof dir, "%s/planets", outdir) >= int(sizeof dir)) {
    LOGE("Output folder name too long: %s", outdir);
    return false;
  }
  if (!GenMakeDir(dir)) return false;
  std::string text;
  for (int32_t d = c_planetDumpFirst; d <= c_planetDumpLast; ++d) {
    char path[4200];
    snprintf(path, sizeof path, "%s/planet%d.dump", dir, d);
    int32_t m = PlanetGridFrequency(d);
    if (!PlanetGridText(m, &text) || !GenWriteFile(path, text.data(), text.size())) return false;
    LOGI("Wrote %s: %d tiles.", path, 10 * m * m + 2);
  }
  return true;
}
