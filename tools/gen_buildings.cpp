#include "tools/gen_buildings.h"

#include <array>
#include <cmath>

#include "tools/genfile.h"

const char* const c_buildingNames[c_buildingCount] = {
    "trainstop", "sawmill",     "stacker", "smelter",    "grainsilos", "bakery",
    "warehouse", "launchtower", "moonlab", "university", "traindepot", "barrierclosed"};

namespace {

struct Rgb {
  uint8_t r, g, b;
};

// One model under construction: triangles and outline segments kept apart until written.
struct Builder {
  std::vector<GeoVertex> tris, lines;

  void Tri(const float* a, const float* b, const float* c, Rgb k) {
    for (const float* p : {a, b, c}) tris.push_back({p[0], p[1], p[2], k.r, k.g, k.b, 255});
  }
  // A planar convex polygon, counter-clockwise seen from outside, as a fan.
  void Face(const std::vector<std::array<float, 3>>& p, Rgb k) {
    for (size_t i = 1; i + 1 < p.size(); i++) Tri(p[0].data(), p[i].data(), p[i + 1].data(), k);
  }
  void Line(const std::array<float, 3>& a, const std::array<float, 3>& b, Rgb k) {
    lines.push_back({a[0], a[1], a[2], k.r, k.g, k.b, 255});
    lines.push_back({b[0], b[1], b[2], k.r, k.g, k.b, 255});
  }
  // A prism over a convex base polygon (counter-clockwise from above) from z0 to z1; its top
  // shrinks to `taper` of the base about (cx, cy) (1 upright, 0 a pyramid).
  void Prism(const std::vector<std::array<float, 2>>& base, float z0, float z1, Rgb side, Rgb top,
             float taper = 1.0f) {
    float cx = 0, cy = 0;
    for (const auto& p : base) cx += p[0], cy += p[1];
    cx /= (float)base.size();
    cy /= (float)base.size();
    std::vector<std::array<float, 3>> lo, hi;
    for (const auto& p : base) {
      lo.push_back({p[0], p[1], z0});
      hi.push_back({cx + (p[0] - cx) * taper, cy + (p[1] - cy) * taper, z1});
    }
    const size_t n = base.size();
    const Rgb edge = {(uint8_t)(side.r / 3), (uint8_t)(side.g / 3), (uint8_t)(side.b / 3)};
    for (size_t i = 0; i < n; i++) {
      const size_t j = (i + 1) % n;
      if (taper > 0.0f) {
        Face({lo[i], lo[j], hi[j], hi[i]}, side);
      } else {
        Face({lo[i], lo[j], hi[i]}, side);
      }
      Line(lo[i], lo[j], edge);
      Line(lo[i], hi[i], edge);
      if (taper > 0.0f) Line(hi[i], hi[j], edge);
    }
    if (taper > 0.0f) Face(hi, top);
    std::vector<std::array<float, 3>> bottom(lo.rbegin(), lo.rend());
    Face(bottom, side);
  }
  void Box(float x0, float y0, float x1, float y1, float z0, float z1, Rgb side, Rgb top) {
    Prism({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}, z0, z1, side, top);
  }
  // An upright n-sided column of radius r about (x, y).
  void Column(float x, float y, float r, float z0, float z1, Rgb side, Rgb top, int n = 10,
              float taper = 1.0f) {
    std::vector<std::array<float, 2>> base;
    for (int i = 0; i < n; i++) {
      const float a = 6.2831853f * (float)i / (float)n;
      base.push_back({x + r * cosf(a), y + r * sinf(a)});
    }
    Prism(base, z0, z1, side, top, taper);
  }
  // A pitched roof over the box x0..x1, y0..y1 at height z, ridge along x.
  void Roof(float x0, float y0, float x1, float y1, float z, float h, Rgb k) {
    const float ym = 0.5f * (y0 + y1);
    Prism({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}, z, z + 0.001f, k, k);
    Face({{x0, y0, z}, {x1, y0, z}, {x1, ym, z + h}, {x0, ym, z + h}}, k);
    Face({{x1, y1, z}, {x0, y1, z}, {x0, ym, z + h}, {x1, ym, z + h}}, k);
    Face({{x0, y1, z}, {x0, y0, z}, {x0, ym, z + h}}, k);
    Face({{x1, y0, z}, {x1, y1, z}, {x1, ym, z + h}}, k);
    Line({x0, ym, z + h}, {x1, ym, z + h}, {40, 30, 30});
  }
};

constexpr float u = c_buildingTile;  // one tile
const Rgb c_brick{168, 84, 60}, c_stone{170, 168, 160}, c_concrete{196, 196, 190};
const Rgb c_roof{110, 54, 44}, c_slate{80, 88, 100}, c_wood{150, 110, 70}, c_steel{120, 130, 140};
const Rgb c_white{236, 236, 230}, c_glass{120, 170, 210}, c_red{200, 40, 36}, c_gold{214, 176, 70};

// The track runs along x through the middle of the tile; buildings keep to the sides.
void Build(int i, Builder& b) {
  switch (i) {
    case 0:  // trainstop: a platform shelter beside the track
      b.Box(-0.3f * u, 0.14f * u, 0.3f * u, 0.24f * u, 0, 0.02f * u, c_concrete, c_concrete);
      for (float x : {-0.25f, 0.25f})
        b.Column(x * u, 0.2f * u, 0.012f * u, 0.02f * u, 0.12f * u, c_steel, c_steel, 6);
      b.Roof(-0.3f * u, 0.13f * u, 0.3f * u, 0.27f * u, 0.12f * u, 0.04f * u, c_red);
      break;
    case 1:  // sawmill: a long shed, a log pile and a chimney
      b.Box(-0.3f * u, 0.12f * u, 0.2f * u, 0.34f * u, 0, 0.1f * u, c_wood, c_wood);
      b.Roof(-0.32f * u, 0.11f * u, 0.22f * u, 0.35f * u, 0.1f * u, 0.06f * u, c_slate);
      for (int k = 0; k < 3; k++)
        b.Column(0.28f * u, (-0.3f + 0.05f * (float)k) * u, 0.02f * u, 0, 0.04f * u, c_wood, c_wood,
                 8);
      b.Column(-0.2f * u, 0.3f * u, 0.02f * u, 0.1f * u, 0.24f * u, c_brick, c_brick, 8);
      break;
    case 2:  // stacker: a conveyor gantry over a heap
      b.Column(0.1f * u, -0.25f * u, 0.14f * u, 0, 0.12f * u, {70, 66, 62}, {70, 66, 62}, 10, 0.0f);
      b.Box(-0.3f * u, 0.16f * u, -0.2f * u, 0.26f * u, 0, 0.22f * u, c_steel, c_steel);
      b.Prism({{-0.25f * u, 0.14f * u},
               {0.12f * u, -0.22f * u},
               {0.15f * u, -0.19f * u},
               {-0.22f * u, 0.17f * u}},
              0.2f * u, 0.22f * u, {220, 180, 40}, {220, 180, 40});
      break;
    case 3:  // smelter: a furnace hall and two stacks
      b.Box(-0.32f * u, 0.12f * u, 0.18f * u, 0.36f * u, 0, 0.14f * u, c_brick, c_slate);
      for (float x : {-0.2f, 0.05f})
        b.Column(x * u, 0.24f * u, 0.03f * u, 0.14f * u, 0.36f * u, c_brick, {40, 40, 40}, 10,
                 0.8f);
      b.Column(0.28f * u, 0.26f * u, 0.06f * u, 0, 0.1f * u, {220, 120, 40}, {250, 190, 60});
      break;
    case 4:  // grainsilos: three silos with domed tops
      for (int k = 0; k < 3; k++) {
        const float x = (-0.2f + 0.2f * (float)k) * u;
        b.Column(x, 0.24f * u, 0.07f * u, 0, 0.28f * u, c_white, c_white, 12);
        b.Column(x, 0.24f * u, 0.07f * u, 0.28f * u, 0.33f * u, c_steel, c_steel, 12, 0.3f);
      }
      break;
    case 5:  // bakery: a small house with an oven chimney
      b.Box(-0.2f * u, 0.12f * u, 0.2f * u, 0.34f * u, 0, 0.11f * u, {230, 210, 170}, c_roof);
      b.Roof(-0.22f * u, 0.1f * u, 0.22f * u, 0.36f * u, 0.11f * u, 0.07f * u, c_roof);
      b.Box(0.1f * u, 0.26f * u, 0.15f * u, 0.31f * u, 0.1f * u, 0.23f * u, c_brick, c_brick);
      break;
    case 6:  // warehouse: a broad hall with loading doors
      b.Box(-0.36f * u, 0.12f * u, 0.36f * u, 0.38f * u, 0, 0.13f * u, c_stone, c_steel);
      for (float x : {-0.22f, 0.0f, 0.22f})
        b.Box((x - 0.06f) * u, 0.11f * u, (x + 0.06f) * u, 0.12f * u, 0, 0.08f * u, c_wood, c_wood);
      break;
    case 7:  // launchtower: a lattice tower with a gantry
      b.Box(-0.12f * u, -0.12f * u, 0.12f * u, 0.12f * u, 0, 0.04f * u, c_concrete, c_concrete);
      for (float x : {-0.08f, 0.08f}) {
        for (float y : {-0.08f, 0.08f})
          b.Column(x * u, y * u, 0.015f * u, 0.04f * u, 0.9f * u, c_red, c_red, 6);
      }
      for (int k = 1; k < 6; k++)
        b.Box(-0.09f * u, -0.09f * u, 0.09f * u, 0.09f * u, 0.15f * (float)k * u,
              (0.15f * (float)k + 0.015f) * u, c_white, c_white);
      b.Box(0.08f * u, -0.02f * u, 0.3f * u, 0.02f * u, 0.75f * u, 0.78f * u, c_steel, c_steel);
      break;
    case 8:  // moonlab: domes joined by a tube
      b.Column(-0.18f * u, 0.22f * u, 0.12f * u, 0, 0.04f * u, c_white, c_white, 14);
      b.Column(-0.18f * u, 0.22f * u, 0.12f * u, 0.04f * u, 0.14f * u, c_glass, c_glass, 14, 0.4f);
      b.Column(0.18f * u, 0.22f * u, 0.08f * u, 0, 0.1f * u, c_white, c_glass, 12, 0.5f);
      b.Box(-0.06f * u, 0.2f * u, 0.1f * u, 0.24f * u, 0.01f * u, 0.04f * u, c_steel, c_steel);
      break;
    case 9:  // university: columns under a pediment, a golden dome
      b.Box(-0.3f * u, 0.12f * u, 0.3f * u, 0.38f * u, 0, 0.03f * u, c_stone, c_stone);
      for (int k = 0; k < 5; k++)
        b.Column((-0.24f + 0.12f * (float)k) * u, 0.16f * u, 0.02f * u, 0.03f * u, 0.17f * u,
                 c_white, c_white, 8);
      b.Box(-0.28f * u, 0.2f * u, 0.28f * u, 0.36f * u, 0.03f * u, 0.17f * u, c_stone, c_stone);
      b.Roof(-0.3f * u, 0.12f * u, 0.3f * u, 0.38f * u, 0.17f * u, 0.05f * u, c_stone);
      b.Column(0, 0.3f * u, 0.06f * u, 0.2f * u, 0.28f * u, c_gold, c_gold, 12, 0.3f);
      break;
    case 10:  // traindepot: an engine shed over the side track
      b.Box(-0.34f * u, 0.1f * u, 0.34f * u, 0.14f * u, 0, 0.14f * u, c_brick, c_brick);
      b.Box(-0.34f * u, 0.4f * u, 0.34f * u, 0.44f * u, 0, 0.14f * u, c_brick, c_brick);
      b.Roof(-0.36f * u, 0.08f * u, 0.36f * u, 0.46f * u, 0.14f * u, 0.1f * u, c_slate);
      break;
    default:  // barrierclosed: a striped boom across the exit of the side track
      b.Box(0.34f * u, 0.08f * u, 0.38f * u, 0.12f * u, 0, 0.06f * u, c_steel, c_steel);
      for (int k = 0; k < 4; k++) {
        const Rgb k1 = k % 2 ? c_white : c_red;
        b.Box(0.35f * u, (0.12f + 0.07f * (float)k) * u, 0.37f * u, (0.19f + 0.07f * (float)k) * u,
              0.045f * u, 0.06f * u, k1, k1);
      }
      break;
  }
}

}  // namespace

std::vector<GeoVertex> GenBuildingModel(int i, int32_t* triangles, int32_t* lines) {
  Builder b;
  Build(i, b);
  *triangles = (int32_t)(b.tris.size() / 3);
  *lines = (int32_t)(b.lines.size() / 2);
  std::vector<GeoVertex> all = b.tris;
  all.insert(all.end(), b.lines.begin(), b.lines.end());
  return all;
}

bool GenBuildings(const std::string& outDir) {
  const std::string dir = outDir + "/buildings";
  if (!GenMakeDir(dir)) return false;
  for (int i = 0; i < c_buildingCount; i++) {
    int32_t triangles = 0, lines = 0;
    std::vector<GeoVertex> v = GenBuildingModel(i, &triangles, &lines);
    const std::string path = dir + "/" + c_buildingNames[i] + ".geo";
    if (!GeoWrite(path.c_str(), v.data(), triangles, lines)) return false;
  }
  return true;
}
