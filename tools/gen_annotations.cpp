// Markers and signs drawn over the world one at a time: the picked-tile spheres (unit
// spheres), the two warning signs (unit discs facing +z, turned to the camera by the drawing)
// and three small markers that are loaded but not drawn.
#include <cmath>

#include "tools/gen_models.h"
#include "tools/genpalette.h"

namespace {

constexpr float c_pi = 3.14159265f;
constexpr float c_signDepth = 0.08f;  // the sign's thickness behind its face at z = 0
constexpr float c_symbolLift = 0.02f;  // symbols stand off the face

// A ball too round for creases gets an equator for its outline.
void Ball(GenMesh& m, Rgb k) {
  m.Sphere({0, 0, 0}, 1.0f, k);
  const std::vector<Vec2> ring = GenNgon({0, 0}, 1.0f, 16);
  for (size_t i = 0; i < ring.size(); i++) {
    const Vec2 a = ring[i], b = ring[(i + 1) % ring.size()];
    m.Line({a.x, a.y, 0}, {b.x, b.y, 0}, RgbScale(k, 0.4f));
  }
}
void SphereYellow(GenMesh& m) { Ball(m, {244, 204, 40}); }
void SphereRed(GenMesh& m) { Ball(m, {222, 48, 40}); }

// A round plate of radius 1 with a white rim ring, its face at z = 0.
void SignPlate(GenMesh& m, Rgb face, int sides) {
  m.Prism(GenNgon({0, 0}, 1.0f, sides, c_pi / float(sides)), -c_signDepth, 0.0f, pal::white, pal::white,
          CAP_BOTH);
  m.Prism(GenNgon({0, 0}, 0.86f, sides, c_pi / float(sides)), 0.0f, c_symbolLift * 0.5f, face, face, CAP_TOP);
}

// No entry: a red disc with a white bar.
void DoNotEnter(GenMesh& m) {
  SignPlate(m, {206, 32, 30}, 16);
  m.Poly({{-0.62f, -0.16f, c_symbolLift}, {0.62f, -0.16f, c_symbolLift}, {0.62f, 0.16f, c_symbolLift},
          {-0.62f, 0.16f, c_symbolLift}},
         pal::white);
}

// Wrong way: an orange disc with a white arrow pointing back.
void WrongWay(GenMesh& m) {
  SignPlate(m, {232, 110, 24}, 16);
  const float z = c_symbolLift;
  m.Poly({{-0.1f, -0.15f, z}, {0.6f, -0.15f, z}, {0.6f, 0.15f, z}, {-0.1f, 0.15f, z}}, pal::white);
  m.Poly({{-0.1f, -0.42f, z}, {-0.1f, 0.42f, z}, {-0.62f, 0.0f, z}}, pal::white);
}

// An arrow along +x.
void Arrow(GenMesh& m) {
  m.Prism({{-0.5f, -0.1f}, {0.1f, -0.1f}, {0.1f, 0.1f}, {-0.5f, 0.1f}}, 0.0f, 0.1f, pal::arrow, pal::arrow,
          CAP_BOTH);
  m.Prism({{0.1f, -0.25f}, {0.5f, 0.0f}, {0.1f, 0.25f}}, 0.0f, 0.1f, pal::arrow, pal::arrow, CAP_BOTH);
}

// A target: a red ring round a white centre.
void Target(GenMesh& m) {
  m.Prism(GenNgon({0, 0}, 0.5f, 8), 0.0f, 0.04f, pal::red, pal::red, CAP_BOTH);
  m.Prism(GenNgon({0, 0}, 0.2f, 8), 0.04f, 0.06f, pal::white, pal::white, CAP_TOP);
}

void PointMark(GenMesh& m) {
  m.Lathe({0, 0}, {{0.0f, 0.0f, pal::arrow}, {0.2f, 0.4f, pal::arrow}, {0.0f, 0.5f, pal::arrow}}, 4);
}

}  // namespace

std::vector<GenModelDef> GenAnnotationModels() {
  const Vec3 unitLo{-1, -1, -1}, unitHi{1, 1, 1};
  return {
      {"annotations/sphereyel", SphereYellow, 80, unitLo, unitHi, false},
      {"annotations/spherered", SphereRed, 80, unitLo, unitHi, false},
      {"annotations/donotenter", DoNotEnter, 120, unitLo, unitHi, false},
      {"annotations/wrongway", WrongWay, 120, unitLo, unitHi, false},
      {"annotations/arrow", Arrow, 64, unitLo, unitHi, false},
      {"annotations/target", Target, 64, unitLo, unitHi, false},
      {"annotations/pointmark", PointMark, 64, unitLo, unitHi, false},
  };
}
