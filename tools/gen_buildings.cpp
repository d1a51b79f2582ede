// Stations, industries, depots, the spaceport and the foundations under raised tiles. One
// tile is 2 units across (its inner circle reaches about 0.87 from the centre), z is up and
// the track runs along x through the middle of a station's tile, its bed within |y| < 0.26:
// buildings keep to the sides. Each industry wears its product's colour on its roofs.
#include <algorithm>
#include <cmath>

#include "tools/gen_models.h"
#include "tools/genpalette.h"
#include "tools/genshapes.h"

namespace {

constexpr float c_pi = 3.14159265f;

// A platform along the track on side s (+1 or -1) with a canopy on posts.
void Platform(GenMesh& m, float s, float x0, float x1, Rgb canopy) {
  const float y0 = 0.28f * s, y1 = 0.46f * s;
  m.Box({x0, std::min(y0, y1), 0}, {x1, std::max(y0, y1), 0.05f}, pal::concrete, pal::paving, CAP_TOP);
  for (float x : {x0 + 0.08f, 0.5f * (x0 + x1), x1 - 0.08f})
    m.Column({x, 0.42f * s}, 0.014f, 0.05f, 0.3f, 4, pal::steel, pal::steel, CAP_NONE);
  // The canopy slopes down towards the track.
  const float ya = 0.27f * s, yb = 0.5f * s;
  std::vector<Vec2> base = {{x0 - 0.02f, std::min(ya, yb)}, {x1 + 0.02f, std::min(ya, yb)},
                            {x1 + 0.02f, std::max(ya, yb)}, {x0 - 0.02f, std::max(ya, yb)}};
  m.Prism(base, 0.3f, 0.33f, RgbScale(canopy, 0.8f), canopy, CAP_BOTH);
}

void TrainStop(GenMesh& m) {
  Platform(m, 1.0f, -0.6f, 0.6f, pal::roofTile);
  Platform(m, -1.0f, -0.6f, 0.6f, pal::roofTile);
  GenHouseAdd(m, {-0.32f, 0.52f, 0.22f, 0.76f, 0.0f, 0.26f, 0.14f, pal::brick, pal::slate, false, 3});
  // A clock tower beside the hall.
  m.Box({0.26f, 0.54f, 0}, {0.4f, 0.68f, 0.5f}, pal::brickDark, pal::brickDark, CAP_NONE);
  m.Prism({{0.25f, 0.53f}, {0.41f, 0.53f}, {0.41f, 0.69f}, {0.25f, 0.69f}}, 0.5f, 0.66f, pal::slate, pal::slate,
          CAP_BOTTOM, 0.0f);
  GenWindows(m, {0.26f, 0.54f}, {0.4f, 0.54f}, 0.38f, 0.46f, 1, pal::white);
}

// A pile of logs lying along x.
void LogPile(GenMesh& m, Vec3 at, float len, float r) {
  const float rows[3][2] = {{-r, r}, {r, r}, {0.0f, 2.7f * r}};
  for (const auto& row : rows) {
    m.Push(Matrix44::MakeTranslation({at.x, at.y + row[0], at.z + row[1]}) *
           Matrix44::MakeRotation({0, 1, 0}, 0.5f * c_pi));
    m.Column({0, 0}, r, -0.5f * len, 0.5f * len, 6, pal::bark, pal::cutWood, CAP_BOTH);
    m.Pop();
  }
}

void Sawmill(GenMesh& m) {
  GenHouseAdd(m, {-0.55f, 0.34f, 0.25f, 0.66f, 0.0f, 0.22f, 0.16f, pal::timber, pal::lumber, false, 3});
  GenChimney(m, {-0.4f, 0.6f}, 0.035f, 0.2f, 0.52f, pal::brick);
  LogPile(m, {0.52f, 0.42f, 0.0f}, 0.42f, 0.045f);
  LogPile(m, {0.05f, -0.5f, 0.0f}, 0.5f, 0.04f);
  // Sawn boards stacked beside the shed.
  for (int i = 0; i < 3; i++)
    m.Box({-0.5f + 0.03f * float(i), -0.68f, 0.04f * float(i)}, {-0.15f - 0.03f * float(i), -0.4f, 0.04f * float(i + 1)},
          RgbScale(pal::cutWood, 0.9f), pal::cutWood, CAP_TOP);
}

// A headframe over a shaft, a conveyor up to a heap: any mine or quarry.
void Stacker(GenMesh& m) {
  m.m_jitter = 0.05f;
  m.Lathe({0.3f, -0.44f}, {{0.28f, 0.0f, pal::rockDark}, {0.15f, 0.14f, pal::rockDark}, {0.0f, 0.22f, pal::rockDark}}, 9);
  m.m_jitter = 0.0f;
  // Headframe: two legs and a brace leaning over the shaft, a wheel on top.
  for (float y : {0.42f, 0.66f}) {
    m.Box({-0.42f, y - 0.02f, 0}, {-0.38f, y + 0.02f, 0.62f}, pal::warning, pal::warning, CAP_TOP);
    m.Prism({{-0.1f, y - 0.02f}, {-0.06f, y - 0.02f}, {-0.06f, y + 0.02f}, {-0.1f, y + 0.02f}}, 0.0f, 0.6f,
            pal::warning, pal::warning, CAP_TOP, 1.0f, {-0.3f, 0.0f});
  }
  m.Box({-0.44f, 0.38f, 0.62f}, {-0.36f, 0.7f, 0.66f}, pal::steelDark, pal::steelDark, CAP_BOTH);
  m.Push(Matrix44::MakeTranslation({-0.4f, 0.54f, 0.7f}) * Matrix44::MakeRotation({1, 0, 0}, 0.5f * c_pi));
  m.Column({0, 0}, 0.1f, -0.02f, 0.02f, 8, pal::steel, pal::steel, CAP_BOTH);
  m.Pop();
  // Winding house and a conveyor from the shaft to the heap.
  GenHouseAdd(m, {-0.72f, 0.3f, -0.48f, 0.62f, 0.0f, 0.2f, 0.1f, pal::brick, pal::slate, true, 1});
  // The conveyor climbs from the shaft over the track to the top of the heap.
  const Vec3 c0{-0.3f, 0.45f, 0.2f}, c1{0.3f, -0.44f, 0.32f};
  const Vec3 along = Normalize(c1 - c0), side = Normalize(Cross({0, 0, 1}, along)) * 0.04f;
  m.Poly({c0 - side, c1 - side, c1 + side, c0 + side}, pal::warning);
  m.Poly({c0 + side, c1 + side, c1 - side, c0 - side}, RgbScale(pal::warning, 0.6f));
  for (float t : {0.3f, 0.65f}) {
    const Vec3 p = c0 + (c1 - c0) * t;
    m.Column({p.x, p.y}, 0.018f, 0.0f, p.z, 4, pal::steelDark, pal::steelDark, CAP_NONE);
  }
}

void Smelter(GenMesh& m) {
  m.Box({-0.6f, 0.32f, 0}, {0.2f, 0.68f, 0.3f}, pal::brickDark, pal::metal, CAP_NONE);
  m.Gable(-0.63f, 0.29f, 0.23f, 0.71f, 0.3f, 0.12f, pal::metal, pal::brickDark, true);
  GenWindows(m, {-0.6f, 0.32f}, {0.2f, 0.32f}, 0.06f, 0.2f, 4, {240, 140, 50});
  GenStack(m, {-0.45f, 0.5f}, 0.07f, 0.3f, 1.05f, pal::brick, pal::metal);
  GenStack(m, {-0.1f, 0.5f}, 0.06f, 0.3f, 0.9f, pal::brick, pal::metal);
  // The blast furnace: a tapering steel tower with a glowing mouth.
  m.Lathe({0.45f, 0.45f},
          {{0.16f, 0.0f, pal::steelDark}, {0.16f, 0.28f, pal::steel}, {0.1f, 0.5f, pal::steelDark},
           {0.1f, 0.54f, {250, 170, 60}}, {0.0f, 0.5f, {250, 170, 60}}},
          8, CAP_NONE);
  // Ingots ready for loading.
  for (int i = 0; i < 3; i++)
    m.Box({-0.4f + 0.22f * float(i), -0.62f, 0}, {-0.26f + 0.22f * float(i), -0.44f, 0.06f}, pal::metal,
          RgbScale(pal::metal, 1.15f), CAP_TOP);
}

void GrainSilos(GenMesh& m) {
  for (int i = 0; i < 3; i++) {
    const float x = -0.42f + 0.24f * float(i);
    m.Lathe({x, 0.5f},
            {{0.11f, 0.0f, pal::grainProduct}, {0.11f, 0.5f, pal::steel}, {0.05f, 0.58f, pal::steel},
             {0.0f, 0.6f, pal::steel}},
            10, CAP_NONE);
  }
  GenHouseAdd(m, {0.06f, 0.36f, 0.58f, 0.7f, 0.0f, 0.2f, 0.18f, pal::red, pal::slate, true, 1});
  m.Box({0.14f, 0.355f, 0}, {0.3f, 0.36f, 0.16f}, pal::white, pal::white, CAP_NONE);
  // Sacks waiting on the platform side.
  for (int i = 0; i < 4; i++)
    m.Lathe({-0.4f + 0.1f * float(i), -0.4f},
            {{0.04f, 0.0f, pal::grainPale}, {0.045f, 0.04f, pal::grainPale}, {0.0f, 0.07f, pal::grainPale}}, 5);
}

void Bakery(GenMesh& m) {
  GenHouseAdd(m, {-0.4f, 0.34f, 0.3f, 0.7f, 0.0f, 0.26f, 0.18f, pal::plasterWarm, pal::food, false, 3});
  GenChimney(m, {0.15f, 0.6f}, 0.045f, 0.3f, 0.56f, pal::brick);
  // A striped awning over the shop window towards the track.
  m.Prism({{-0.3f, 0.26f}, {0.2f, 0.26f}, {0.2f, 0.34f}, {-0.3f, 0.34f}}, 0.16f, 0.2f, pal::white, pal::food,
          CAP_BOTH);
  // Bread baskets by the door.
  for (int i = 0; i < 2; i++)
    m.Lathe({0.45f, 0.4f + 0.12f * float(i)},
            {{0.04f, 0.0f, pal::timber}, {0.05f, 0.05f, pal::cutWood}, {0.0f, 0.07f, pal::cutWood}}, 6);
}

void Warehouse(GenMesh& m) {
  m.Box({-0.62f, 0.3f, 0}, {0.52f, 0.7f, 0.26f}, pal::stone, pal::goods, CAP_NONE);
  m.Gable(-0.65f, 0.27f, 0.55f, 0.73f, 0.26f, 0.1f, pal::goods, pal::stone, true);
  for (float x : {-0.4f, -0.05f, 0.3f})
    m.Box({x - 0.1f, 0.29f, 0}, {x + 0.1f, 0.3f, 0.18f}, pal::door, pal::door, CAP_NONE);
  for (int i = 0; i < 4; i++) {
    const float x = -0.5f + 0.24f * float(i);
    m.Box({x, -0.6f, 0}, {x + 0.14f, -0.46f, 0.12f + 0.04f * float(i % 2)}, pal::timber, pal::cutWood, CAP_TOP);
  }
}

// The launch tower stands on a raised block whose height axis the world stretches to one
// height step per unit; its heights are written in those steps (about 0.2 tile widths on
// the large planet), so the gantry reaches well above the climb that ends 0.8 tile widths
// up. The rocket stands on the middle of the pad; the gantry keeps to one side.
void LaunchTower(GenMesh& m) {
  m.Prism(GenNgon({0, 0}, 0.86f, 6, c_pi / 6.0f), 0.0f, 0.15f, pal::concrete, pal::paving, CAP_TOP);
  m.Prism(GenNgon({0, 0}, 0.36f, 8, c_pi / 8.0f), 0.15f, 0.2f, pal::steelDark, pal::black, CAP_TOP);
  const float top = 7.5f, y0 = 0.48f, y1 = 0.7f;
  for (float x : {-0.11f, 0.11f}) {
    for (float y : {y0, y1})
      m.Column({x, y}, 0.022f, 0.15f, top, 4, pal::red, pal::red, CAP_TOP);
  }
  for (int i = 1; i <= 9; i++) {
    const float z = top * float(i) / 9.5f;
    m.Box({-0.13f, y0 - 0.02f, z}, {0.13f, y1 + 0.02f, z + 0.08f}, pal::white, pal::white, CAP_BOTH);
  }
  // Service arms reaching towards the rocket.
  for (float z : {2.6f, 5.6f})
    m.Box({-0.05f, 0.24f, z}, {0.05f, y0, z + 0.12f}, pal::steel, pal::steel, CAP_BOTH);
  m.Box({-0.15f, y0 - 0.04f, top}, {0.15f, y1 + 0.04f, top + 0.25f}, pal::steelDark, pal::red, CAP_BOTH);
}

void MoonLab(GenMesh& m) {
  const Rgb panel = pal::white, dome = RgbMix(pal::glass, pal::crystal, 0.4f);
  auto Dome = [&](Vec2 c, float r, float h) {
    m.Lathe(c, {{r, 0.0f, panel}, {r, 0.35f * h, dome}, {0.75f * r, 0.75f * h, dome}, {0.0f, h, dome}}, 10,
            CAP_NONE);
  };
  Dome({-0.35f, 0.5f}, 0.26f, 0.3f);
  Dome({0.3f, 0.55f}, 0.17f, 0.22f);
  m.Box({-0.12f, 0.46f, 0}, {0.16f, 0.56f, 0.09f}, panel, pal::steel, CAP_TOP);
  // A dish aerial and crystals of the moon's rock.
  m.Column({0.5f, 0.3f}, 0.02f, 0.0f, 0.2f, 4, pal::steel, pal::steel, CAP_NONE);
  m.Lathe({0.5f, 0.3f}, {{0.0f, 0.18f, pal::white}, {0.13f, 0.26f, pal::white}}, 8, CAP_TOP);
  const float crystals[3][3] = {{-0.4f, -0.5f, 0.16f}, {-0.3f, -0.44f, 0.11f}, {-0.46f, -0.4f, 0.09f}};
  for (const auto& c : crystals)
    m.Prism(GenNgon({c[0], c[1]}, 0.04f, 5, c[2] * 10.0f), 0.0f, c[2], pal::moonRock, pal::moonRock, CAP_TOP, 0.0f);
}

void University(GenMesh& m) {
  m.Box({-0.56f, 0.3f, 0}, {0.56f, 0.74f, 0.06f}, pal::stone, pal::paving, CAP_TOP);
  m.Box({-0.5f, 0.44f, 0.06f}, {0.5f, 0.72f, 0.36f}, pal::stone, pal::stone, CAP_NONE);
  for (int i = 0; i < 6; i++)
    m.Column({-0.4f + 0.16f * float(i), 0.36f}, 0.022f, 0.06f, 0.36f, 6, pal::white, pal::white, CAP_NONE);
  m.Box({-0.5f, 0.32f, 0.36f}, {0.5f, 0.72f, 0.4f}, pal::white, pal::white, CAP_BOTTOM);
  m.Gable(-0.52f, 0.3f, 0.52f, 0.74f, 0.4f, 0.1f, pal::slateLight, pal::white, false);
  m.Lathe({0.0f, 0.56f},
          {{0.12f, 0.4f, pal::white}, {0.12f, 0.52f, pal::gold}, {0.09f, 0.6f, pal::gold}, {0.0f, 0.66f, pal::gold}}, 10,
          CAP_NONE);
  GenWindows(m, {-0.5f, 0.44f}, {0.5f, 0.44f}, 0.14f, 0.28f, 5, pal::window);
}

// The engine shed spans the track: trains run in under its roof.
void TrainDepot(GenMesh& m) {
  const float x0 = -0.62f, x1 = 0.62f, zw = 0.34f;
  for (float s : {-1.0f, 1.0f}) {
    const float ya = 0.3f * s, yb = 0.42f * s;
    m.Box({x0, std::min(ya, yb), 0}, {x1, std::max(ya, yb), zw}, pal::brick, pal::brick, CAP_NONE);
    GenWindows(m, s > 0 ? Vec2{x1, yb} : Vec2{x0, yb}, s > 0 ? Vec2{x0, yb} : Vec2{x1, yb}, 0.16f, 0.28f, 4,
               pal::window);
  }
  m.Gable(x0 - 0.03f, -0.46f, x1 + 0.03f, 0.46f, zw, 0.2f, pal::slate, pal::brickDark, true);
  m.Box({-0.2f, -0.12f, zw + 0.14f}, {0.2f, 0.12f, zw + 0.24f}, pal::slateLight, pal::glass, CAP_TOP);
}

// A red and white boom across the track at the tile's exit, closed.
void BarrierClosed(GenMesh& m) {
  m.Box({0.66f, -0.42f, 0}, {0.72f, -0.36f, 0.2f}, pal::steelDark, pal::steelDark, CAP_TOP);
  for (int i = 0; i < 6; i++) {
    const float y0 = -0.36f + 0.12f * float(i);
    const Rgb k = i % 2 ? pal::white : pal::red;
    m.Box({0.675f, y0, 0.15f}, {0.705f, y0 + 0.12f, 0.18f}, k, k, CAP_BOTH);
  }
}

// Foundations: tile-wide blocks of stone under a raised tile, their top at z 0. A tile's
// frame has its x axis along one of its edges, so the hexagon's corners lie at 0, 60, ...
// degrees; a block under a station or depot tile is turned along the track, corners at 30,
// 90, ... degrees.
void Foundation(GenMesh& m, int courses) {
  const std::vector<Vec2> hex = GenNgon({0, 0}, 0.99f, 6, 0.0f);
  const float course = 0.2f;  // one height step on the large planet
  const float bottom = -1.4f;
  for (int i = 0; i < courses; i++) {
    const Rgb k = RgbScale(pal::stone, i % 2 ? 0.92f : 1.0f);
    m.Prism(hex, -course * float(i + 1), -course * float(i), k, pal::paving, i == 0 ? CAP_TOP : CAP_NONE);
  }
  m.Prism(hex, bottom, -course * float(courses), RgbScale(pal::stone, 0.7f), pal::paving, CAP_NONE);
}
void FoundationSingle(GenMesh& m) { Foundation(m, 1); }
void FoundationDouble(GenMesh& m) { Foundation(m, 2); }
void FoundationTriple(GenMesh& m) { Foundation(m, 3); }

// The block under a raised station or depot: stretched by the world to the height raised.
void FoundationUnit(GenMesh& m) {
  const std::vector<Vec2> hex = GenNgon({0, 0}, 0.99f, 6, c_pi / 6.0f);
  m.Prism(hex, -0.15f, 0.0f, pal::concrete, pal::paving, CAP_TOP);
  m.Prism(hex, -1.0f, -0.15f, RgbScale(pal::concrete, 0.8f), pal::paving, CAP_NONE);
}

// A tunnel portal: the track dives towards the launch tower (+x) under a grassy mound. Heights
// are in height steps, as for the launch tower: a stone face with a dark arched mouth looks
// back along the track (-x), wing walls hold the mound.
void Tunnel(GenMesh& m) {
  m.Prism(GenNgon({0, 0}, 0.99f, 6, c_pi / 6.0f), -1.0f, 0.0f, pal::concrete, pal::grass, CAP_TOP);
  const float x = 0.05f, h = 1.6f;
  // The mound rises from the portal's face to the far side of the tile.
  m.Prism({{x, -0.5f}, {0.8f, -0.45f}, {0.8f, 0.45f}, {x, 0.5f}}, 0.0f, h, pal::grass, pal::grass, CAP_TOP, 0.8f,
          {0.06f, 0.0f});
  m.Box({x - 0.1f, -0.48f, 0}, {x, 0.48f, h + 0.2f}, pal::stone, RgbScale(pal::stone, 1.1f), CAP_TOP);
  std::vector<Vec3> mouth;
  const float mx = x - 0.112f;
  for (int i = 0; i <= 6; i++) {
    const float a = c_pi * float(i) / 6.0f;
    mouth.push_back({mx, 0.2f * cosf(a), 0.9f + 0.55f * sinf(a)});
  }
  mouth.push_back({mx, -0.2f, 0.0f});
  mouth.push_back({mx, 0.2f, 0.0f});
  std::reverse(mouth.begin(), mouth.end());  // counter-clockwise seen from -x
  m.Poly(mouth, pal::black);
  for (float s : {-1.0f, 1.0f}) {
    const float ya = 0.48f * s, yb = 0.6f * s;
    m.Prism({{x - 0.5f, std::min(ya, yb)}, {x, std::min(ya, yb)}, {x, std::max(ya, yb)}, {x - 0.5f, std::max(ya, yb)}},
            0.0f, 0.6f, pal::stone, RgbScale(pal::stone, 1.1f), CAP_TOP, 1.0f);
  }
}

// A big station: platforms on both sides under a glazed hall that spans the track.
void TrainStation(GenMesh& m) {
  for (float s : {-1.0f, 1.0f}) {
    const float ya = 0.28f * s, yb = 0.5f * s;
    m.Box({-0.7f, std::min(ya, yb), 0}, {0.7f, std::max(ya, yb), 0.05f}, pal::concrete, pal::paving, CAP_TOP);
    for (float x : {-0.6f, -0.2f, 0.2f, 0.6f})
      m.Column({x, 0.48f * s}, 0.02f, 0.05f, 0.42f, 4, pal::steelDark, pal::steelDark, CAP_NONE);
  }
  // The hall's barrel roof in five flat strips, glazed along its crown.
  const int strips = 5;
  for (int i = 0; i < strips; i++) {
    const float a0 = c_pi * float(i) / float(strips), a1 = c_pi * float(i + 1) / float(strips);
    const float y0 = 0.52f * cosf(a0), z0 = 0.42f + 0.3f * sinf(a0);
    const float y1 = 0.52f * cosf(a1), z1 = 0.42f + 0.3f * sinf(a1);
    const Rgb k = i == 2 ? pal::glass : pal::slateLight;
    m.TwoSided({{-0.72f, y0, z0}, {0.72f, y0, z0}, {0.72f, y1, z1}, {-0.72f, y1, z1}}, k, RgbScale(k, 0.6f));
  }
  GenHouseAdd(m, {-0.3f, 0.56f, 0.3f, 0.78f, 0.0f, 0.3f, 0.12f, pal::brick, pal::slate, false, 3});
}

// A workshop hall under a saw-tooth roof, with a chimney.
void Factory(GenMesh& m) {
  const float x0 = -0.6f, x1 = 0.4f, y0 = 0.3f, y1 = 0.72f, h = 0.26f;
  m.Box({x0, y0, 0}, {x1, y1, h}, pal::brick, pal::brick, CAP_NONE);
  const int teeth = 4;
  for (int i = 0; i < teeth; i++) {
    const float a = x0 + (x1 - x0) * float(i) / float(teeth), b = x0 + (x1 - x0) * float(i + 1) / float(teeth);
    m.Poly({{a, y0, h}, {b, y0, h}, {b, y0, h + 0.12f}}, pal::brickDark);
    m.Poly({{b, y1, h}, {a, y1, h}, {b, y1, h + 0.12f}}, pal::brickDark);
    m.Poly({{a, y0, h}, {b, y0, h + 0.12f}, {b, y1, h + 0.12f}, {a, y1, h}}, pal::slate);
    m.Poly({{b, y0, h + 0.12f}, {b, y0, h}, {b, y1, h}, {b, y1, h + 0.12f}}, pal::glass);
  }
  GenWindows(m, {x0, y0}, {x1, y0}, 0.08f, 0.2f, 4, pal::window);
  GenStack(m, {0.55f, 0.5f}, 0.06f, 0.0f, 0.85f, pal::brick, pal::goods);
}

// A yard of tanks and a shed.
void Storage(GenMesh& m) {
  for (int i = 0; i < 2; i++) {
    const float x = -0.4f + 0.36f * float(i);
    m.Lathe({x, 0.52f},
            {{0.16f, 0.0f, pal::white}, {0.16f, 0.3f, pal::steel}, {0.1f, 0.36f, pal::steel}, {0.0f, 0.38f, pal::steel}},
            10, CAP_NONE);
  }
  GenHouseAdd(m, {0.2f, 0.34f, 0.56f, 0.66f, 0.0f, 0.2f, 0.1f, pal::stone, pal::goods, true, 1});
  for (int i = 0; i < 3; i++)
    m.Box({-0.5f + 0.2f * float(i), -0.62f, 0}, {-0.36f + 0.2f * float(i), -0.46f, 0.12f}, pal::timber, pal::cutWood);
}

// A ring gate of dark stone with glowing inlays on a stepped base.
void Stargate(GenMesh& m) {
  m.Prism(GenNgon({0, 0.5f}, 0.3f, 8, c_pi / 8.0f), 0.0f, 0.06f, pal::stone, pal::paving);
  const int n = 12;
  m.Push(Matrix44::MakeTranslation({0, 0.5f, 0.36f}) * Matrix44::MakeRotation({0, 1, 0}, 0.0f) *
         Matrix44::MakeRotation({1, 0, 0}, 0.5f * c_pi));
  for (int i = 0; i < n; i++) {
    const float a = 2.0f * c_pi * float(i) / float(n);
    m.Push(Matrix44::MakeRotation({0, 0, 1}, a) * Matrix44::MakeTranslation({0.27f, 0, 0}));
    m.Box({-0.04f, -0.075f, -0.04f}, {0.04f, 0.075f, 0.04f}, pal::basalt, i % 3 ? pal::basalt : pal::moonRock,
          CAP_BOTH);
    m.Pop();
  }
  m.Pop();
}

// A small garage for the engines of a depot.
void Depot(GenMesh& m) {
  GenHouseAdd(m, {-0.4f, 0.32f, 0.4f, 0.7f, 0.0f, 0.26f, 0.12f, pal::brick, pal::slate, false, 0});
  for (float x : {-0.2f, 0.2f})
    m.Box({x - 0.13f, 0.31f, 0}, {x + 0.13f, 0.32f, 0.22f}, pal::door, pal::door, CAP_NONE);
}

// Decks: concrete floors on pillars, one to three high.
void Decks(GenMesh& m, int floors) {
  for (int f = 0; f < floors; f++) {
    const float z = 0.26f * float(f);
    for (float x : {-0.5f, 0.0f, 0.5f}) {
      for (float y : {-0.4f, 0.4f}) m.Column({x, y}, 0.035f, z, z + 0.22f, 4, pal::concrete, pal::concrete, CAP_NONE);
    }
    m.Box({-0.62f, -0.5f, z + 0.22f}, {0.62f, 0.5f, z + 0.26f}, RgbScale(pal::concrete, 0.85f), pal::asphalt,
          CAP_BOTH);
  }
}
void SingleDeck(GenMesh& m) { Decks(m, 1); }
void DoubleDeck(GenMesh& m) { Decks(m, 2); }
void TrippleDeck(GenMesh& m) { Decks(m, 3); }

}  // namespace

std::vector<GenModelDef> GenBuildingModels() {
  const Vec3 lo{-0.87f, -0.87f, 0.0f}, hi{0.87f, 0.87f, 1.2f};
  return {
      {"buildings/trainstop", TrainStop, 300, lo, hi, false},
      {"buildings/sawmill", Sawmill, 300, lo, hi, false},
      {"buildings/stacker", Stacker, 300, lo, hi, false},
      {"buildings/smelter", Smelter, 300, lo, hi, false},
      {"buildings/grainsilos", GrainSilos, 300, lo, hi, false},
      {"buildings/bakery", Bakery, 300, lo, hi, false},
      {"buildings/warehouse", Warehouse, 300, lo, hi, false},
      {"buildings/launchtower", LaunchTower, 300, lo, {0.87f, 0.87f, 8.0f}, false},
      {"buildings/moonlab", MoonLab, 300, lo, hi, false},
      {"buildings/university", University, 300, lo, hi, false},
      {"buildings/traindepot", TrainDepot, 300, lo, hi, false},
      {"buildings/barrierclosed", BarrierClosed, 300, lo, hi, false},
      {"buildings/foundationsingle", FoundationSingle, 300, {-1, -1, -1.5f}, {1, 1, 0}, false},
      {"buildings/foundationdouble", FoundationDouble, 300, {-1, -1, -1.5f}, {1, 1, 0}, false},
      {"buildings/foundationtriple", FoundationTriple, 300, {-1, -1, -1.5f}, {1, 1, 0}, false},
      {"buildings/foundationunit", FoundationUnit, 300, {-1, -1, -1}, {1, 1, 0}, false},
      {"buildings/tunnel", Tunnel, 300, {-1, -1, -1}, {1, 1, 2.0f}, false},
      {"buildings/trainstation", TrainStation, 300, lo, hi, false},
      {"buildings/factory", Factory, 300, lo, hi, false},
      {"buildings/storage", Storage, 300, lo, hi, false},
      {"buildings/stargate", Stargate, 300, lo, hi, false},
      {"buildings/depot", Depot, 300, lo, hi, false},
      {"buildings/singledeck", SingleDeck, 300, lo, hi, false},
      {"buildings/doubledeck", DoubleDeck, 300, lo, hi, false},
      {"buildings/trippledeck", TrippleDeck, 300, lo, hi, false},
  };
}
