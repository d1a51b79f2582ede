// The shared workshop of the model generators: a mesh under construction built from a few
// low-poly solids (prisms, boxes, columns, cones, gable roofs, rough balls), each written
// counter-clockwise seen from outside, with one colour per face. When it is done the mesh
// finds its own outlines (every open edge and every crease sharper than about 35 degrees)
// and gives the vertices of a .geo model: triangles first, then the outline segments.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/geo.h"
#include "engine/matrix44.h"

struct Rgb {
  uint8_t r, g, b;
};

// c scaled by f (0..2), each channel clamped to 0..255.
Rgb RgbScale(Rgb c, float f);
// The straight mix of a and b, t = 0 giving a.
Rgb RgbMix(Rgb a, Rgb b, float t);

struct Vec2 {
  float x, y;
};

// Which caps a prism or column gets. Solids that stand on the ground or on another solid
// leave their bottom off: nobody sees it and it costs two triangles or more.
enum GenCaps : int { CAP_NONE = 0, CAP_TOP = 1, CAP_BOTTOM = 2, CAP_BOTH = 3 };

// A regular n-gon of circumradius r about c, counter-clockwise from above, its first
// corner at angle a0 (radians).
std::vector<Vec2> GenNgon(Vec2 c, float r, int n, float a0 = 0.0f);

class GenMesh {
 public:
  // Faces of organic things vary their brightness a little, face by face (0: none).
  float m_jitter = 0.0f;
  // Outlines are drawn where two faces meet at more than this angle (radians).
  float m_creaseAngle = 0.61f;

  // Everything emitted from now on is placed by m (after what an outer Push placed).
  void Push(const Matrix44& m);
  void Pop();

  void Tri(Vec3 a, Vec3 b, Vec3 c, Rgb k);
  // A planar convex polygon, counter-clockwise seen from outside, as a fan from its first
  // corner; the whole polygon takes one (jittered) colour.
  void Poly(const std::vector<Vec3>& p, Rgb k);
  // Both faces of a thin planar polygon (a sign, a leaf): front as given, back in `back`.
  void TwoSided(const std::vector<Vec3>& p, Rgb front, Rgb back);
  // An outline segment of its own (rails, fences, ropes), beside the found outlines.
  void Line(Vec3 a, Vec3 b, Rgb k);

  // A prism over a convex base polygon (counter-clockwise from above) from z0 to z1. Its top
  // is the base scaled by `taper` about the base's centre (0 gives a pointed cone); the top
  // may also be shifted by `shift`.
  void Prism(const std::vector<Vec2>& base, float z0, float z1, Rgb side, Rgb top,
             int caps = CAP_TOP, float taper = 1.0f, Vec2 shift = {0, 0});
  void Box(Vec3 lo, Vec3 hi, Rgb side, Rgb top, int caps = CAP_TOP);
  void Column(Vec2 c, float r, float z0, float z1, int n, Rgb side, Rgb top, int caps = CAP_TOP,
              float taper = 1.0f);
  // A gable roof over x0..x1 by y0..y1 with its ridge along x, eaves at z, ridge at z + h.
  // The gable ends take `gable`; the underside is closed when `under` is set.
  void Gable(float x0, float y0, float x1, float y1, float z, float h, Rgb roof, Rgb gable,
             bool under = false);
  // A closed rough ball: an icosahedron about c with radii r, each corner pushed in or out
  // by up to `rough` of its radius (seeded, so the same seed gives the same ball). Faces
  // that look up more steeply than 55 degrees take `up` (moss, snow) when it is given.
  void Rock(Vec3 c, Vec3 r, float rough, uint32_t seed, Rgb k, const Rgb* up = nullptr);
  // A closed sphere (icosahedron split once: 80 faces) about c.
  void Sphere(Vec3 c, float r, Rgb k);
  // A solid of revolution about the vertical line through c: the profile runs from the
  // bottom ring to the top ring (radius r at height z), n sides; the band above ring i takes
  // ring i's colour. A first or last ring of radius 0 is a pole; otherwise the ring is
  // closed by a cap in its own colour when `caps` asks for it.
  struct Ring {
    float r, z;
    Rgb k;
  };
  void Lathe(Vec2 c, const std::vector<Ring>& profile, int n, int caps = CAP_TOP,
             float a0 = 0.0f);

  int TriangleCount() const { return int(m_tris.size() / 3); }
  // The triangles, then the given lines and the found outlines; counts through the pointers.
  std::vector<GeoVertex> Finish(int32_t* triangles, int32_t* lines) const;

 private:
  Vec3 Place(Vec3 p) const;
  bool Mirrored() const;

  std::vector<GeoVertex> m_tris, m_lines;
  std::vector<Matrix44> m_stack;
  uint32_t m_faceCount = 0;
};

// One model the game loads: where it goes below data/, how to build it, and the promises
// the tests hold it to.
struct GenModelDef {
  const char* path;  // below data/, without ".geo": "props/pine"
  void (*build)(GenMesh& m);
  int budget;        // the most triangles it may have
  Vec3 lo, hi;       // every vertex lies inside this box
  bool twoWay;       // looks the same turned half round about (0.5, 0): x -> 1 - x, y -> -y
};

// Builds the model and writes OUTDIR/<path>.geo; false (logged) when writing failed.
bool GenWriteModel(const std::string& outDir, const GenModelDef& def);
