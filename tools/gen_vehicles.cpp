// The train and the rocket. The train is bent along the track like a track piece: it runs
// along x from -1 (its tail) to 0 (its nose), y and z in tile widths, so every car is cut
// into short lengths. The rocket is a plain model in half tile widths: its long axis is +x
// with its base at the origin, and a train rides in a cradle on its back along the line
// y = 0, z = 0 between x = 0.2 and 3.0.
#include <algorithm>
#include <cmath>

#include "tools/gen_models.h"
#include "tools/genpalette.h"

namespace {

constexpr float c_pi = 3.14159265f;

// One corner of a cross-section (y, z) and the colour of the side that starts there.
struct Corner {
  float y, z;
  Rgb k;
};

// Where the cross-section stands along x and how it is scaled there (about y = 0 and the
// floor height `base`).
struct Station {
  float x, sy, sz;
};

// A body pushed along x through the stations. The cross-section runs counter-clockwise as
// seen from the front (+x); its last side (the floor) is left open; both ends are closed.
void Extrude(GenMesh& m, const std::vector<Corner>& section, const std::vector<Station>& stations,
             float base) {
  auto at = [&](const Station& s, const Corner& c) {
    return Vec3{s.x, c.y * s.sy, base + (c.z - base) * s.sz};
  };
  const size_t n = section.size();
  for (size_t i = 0; i + 1 < stations.size(); i++) {
    for (size_t j = 0; j + 1 < n; j++) {
      m.Poly({at(stations[i], section[j]), at(stations[i], section[j + 1]),
              at(stations[i + 1], section[j + 1]), at(stations[i + 1], section[j])},
             section[j].k);
    }
  }
  std::vector<Vec3> front, back;
  for (const Corner& c : section) front.push_back(at(stations.back(), c));
  for (size_t j = n; j > 0; j--) back.push_back(at(stations.front(), section[j - 1]));
  m.Poly(front, RgbScale(section[0].k, 0.9f));
  m.Poly(back, RgbScale(section[0].k, 0.9f));
}

const std::vector<Corner>& CarSection() {
  static const std::vector<Corner> s = {
      {0.072f, 0.028f, pal::trainTrim}, {0.074f, 0.05f, pal::trainBody},  {0.075f, 0.085f, pal::trainGlass},
      {0.066f, 0.113f, pal::trainRoof}, {0.04f, 0.138f, pal::trainRoof},  {-0.04f, 0.138f, pal::trainRoof},
      {-0.066f, 0.113f, pal::trainGlass}, {-0.075f, 0.085f, pal::trainBody}, {-0.074f, 0.05f, pal::trainTrim},
      {-0.072f, 0.028f, pal::bogie}};
  return s;
}

// The running gear under a car: a dark skirt.
void Skirt(GenMesh& m, float x0, float x1) {
  m.Box({x0 + 0.03f, -0.05f, 0.0f}, {x1 - 0.03f, 0.05f, 0.028f}, pal::bogie, pal::bogie, CAP_NONE);
}

void ZipTrain(GenMesh& m) {
  const float base = 0.028f;
  // Two coaches behind the engine.
  for (float x0 : {-1.0f, -0.665f}) {
    const float x1 = x0 + 0.32f;
    std::vector<Station> st;
    for (int i = 0; i <= 2; i++) st.push_back({x0 + (x1 - x0) * float(i) / 2.0f, 1.0f, 1.0f});
    Extrude(m, CarSection(), st, base);
    Skirt(m, x0, x1);
  }
  // The engine, its nose sloping down to a blunt point.
  Extrude(m, CarSection(),
          {{-0.33f, 1, 1}, {-0.22f, 1, 1}, {-0.12f, 1, 0.95f}, {-0.06f, 0.88f, 0.72f}, {-0.015f, 0.6f, 0.38f}},
          base);
  Skirt(m, -0.33f, -0.03f);
  m.Box({-0.27f, -0.012f, 0.138f}, {-0.2f, 0.012f, 0.148f}, pal::trainTrim, pal::trainTrim, CAP_TOP);
}

// The rocket: a white hull under the cradle, three engine bells, four fins, a red nose.
void RocketShip(GenMesh& m) {
  const float hullZ = -0.36f;
  const Rgb hull = pal::white, band = pal::black;
  m.Push(Matrix44::MakeTranslation({0, 0, hullZ}) * Matrix44::MakeRotation({0, 1, 0}, 0.5f * c_pi));
  // In the turned frame the lathe's height runs along the rocket's +x.
  m.Lathe({0, 0},
          {{0.24f, -0.55f, pal::steelDark}, {0.32f, -0.35f, hull}, {0.32f, 0.9f, band}, {0.32f, 1.1f, hull},
           {0.32f, 3.1f, pal::red}, {0.24f, 3.55f, pal::red}, {0.0f, 4.0f, pal::red}},
          10, CAP_BOTTOM);
  for (int i = 0; i < 3; i++) {
    const float a = 2.0f * c_pi * float(i) / 3.0f + c_pi / 2.0f;
    m.Lathe({0.14f * cosf(a), 0.14f * sinf(a)},
            {{0.14f, -1.0f, pal::steelDark}, {0.07f, -0.6f, pal::steel}, {0.0f, -0.5f, pal::steel}}, 6, CAP_BOTTOM);
  }
  m.Pop();
  // Fins at the tail, in the hull's frame.
  for (int i = 0; i < 4; i++) {
    const float a = c_pi / 4.0f + c_pi / 2.0f * float(i);
    m.Push(Matrix44::MakeTranslation({0, 0, hullZ}) * Matrix44::MakeRotation({1, 0, 0}, a));
    m.TwoSided({{-0.6f, 0.0f, 0.3f}, {0.4f, 0.0f, 0.3f}, {-0.6f, 0.0f, 0.68f}}, pal::red, pal::red);
    m.Pop();
  }
  // The cradle the train rides in.
  m.Box({0.1f, -0.24f, -0.1f}, {3.1f, 0.24f, -0.01f}, pal::steel, pal::steelDark, CAP_TOP);
  for (float s : {-1.0f, 1.0f}) {
    const float y0 = 0.2f * s, y1 = 0.26f * s;
    m.Box({0.1f, std::min(y0, y1), -0.01f}, {3.1f, std::max(y0, y1), 0.08f}, pal::steel, pal::warning, CAP_TOP);
  }
}

}  // namespace

std::vector<GenModelDef> GenVehicleModels() {
  return {
      {"rails/ziptrain", ZipTrain, 240, {-1.0f, -0.08f, 0.0f}, {0.0f, 0.08f, 0.15f}, false},
      {"props/rocketship", RocketShip, 300, {-1.0f, -0.8f, -1.2f}, {4.0f, 0.8f, 0.4f}, false},
  };
}
