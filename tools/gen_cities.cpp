// Towns: the four house clusters a city tile shows, streets, the plaza and building sites.
// One tile is 2 units across; a city tile keeps its frame as the globe gives it (x along one
// of its edges), so everything stays within 0.8 of the centre, clear of the hexagon's sides
// whichever way it is turned.
#include <cmath>

#include "tools/gen_models.h"
#include "tools/genpalette.h"
#include "tools/genshapes.h"

namespace {

constexpr float c_pi = 3.14159265f;
constexpr float c_paveZ = 0.02f;  // paving floats this far above the tile top, clear of it in the depth buffer

uint32_t Mix(uint32_t x) {
  x ^= x >> 16;
  x *= 0x45d9f3bu;
  x ^= x >> 16;
  return x;
}

// A paved hexagon under a whole town tile.
void Paving(GenMesh& m, float r, Rgb k) {
  std::vector<Vec3> p;
  for (const Vec2& c : GenNgon({0, 0}, r, 6, c_pi / 6.0f)) p.push_back({c.x, c.y, c_paveZ});
  m.Poly(p, k);
}

// One house centred at (x, y), turned by `turn`, w along its ridge and d across.
struct Lot {
  float x, y, w, d, turn;
  int storeys;
};

const Rgb c_walls[4] = {pal::brick, pal::plaster, pal::plasterWarm, RgbScale(pal::brick, 0.85f)};
const Rgb c_roofs[3] = {pal::roofTile, pal::slate, RgbScale(pal::roofTile, 0.8f)};

void Houses(GenMesh& m, const std::vector<Lot>& lots, uint32_t seed) {
  for (size_t i = 0; i < lots.size(); i++) {
    const Lot& l = lots[i];
    const uint32_t h = Mix(seed * 977u + uint32_t(i));
    const float wall = 0.13f * float(l.storeys) + 0.04f;
    m.Push(Matrix44::MakeTranslation({l.x, l.y, c_paveZ}) * Matrix44::MakeRotation({0, 0, 1}, l.turn));
    GenHouseAdd(m, {-0.5f * l.w, -0.5f * l.d, 0.5f * l.w, 0.5f * l.d, 0.0f, wall, 0.45f * l.d, c_walls[h % 4],
                    c_roofs[(h >> 4) % 3], false, l.w > 0.25f ? 2 : 1});
    if ((h >> 8) % 3 == 0) GenChimney(m, {0.25f * l.w, 0.15f * l.d}, 0.022f, wall, wall + 0.4f * l.d, pal::brickDark);
    m.Pop();
  }
}

// A small round tree for gardens and squares.
void GardenTree(GenMesh& m, Vec2 at, float r, uint32_t seed) {
  m.Column(at, 0.018f, c_paveZ, 0.12f, 4, pal::bark, pal::bark, CAP_NONE);
  m.m_jitter = 0.08f;
  m.Rock({at.x, at.y, 0.12f + 0.7f * r}, {r, r, 0.9f * r}, 0.12f, seed, pal::mapleLeaf);
  m.m_jitter = 0.0f;
}

// Six houses round a lane and two in the middle.
std::vector<Lot> Ring(float r, float offset, uint32_t seed) {
  std::vector<Lot> lots;
  for (int k = 0; k < 6; k++) {
    const float a = offset + c_pi / 3.0f * float(k);
    const uint32_t h = Mix(seed + uint32_t(k));
    const float w = 0.24f + 0.06f * float(h % 3), d = 0.18f + 0.02f * float((h >> 3) % 3);
    lots.push_back({r * cosf(a), r * sinf(a), w, d, a + 0.5f * c_pi, 1 + int((h >> 6) % 3 == 0)});
  }
  return lots;
}

void City00(GenMesh& m) {
  Paving(m, 0.84f, pal::paving);
  std::vector<Lot> lots = Ring(0.56f, 0.0f, 10);
  lots.push_back({-0.12f, 0.1f, 0.26f, 0.2f, 0.3f, 1});
  Houses(m, lots, 10);
  GardenTree(m, {0.18f, -0.12f}, 0.08f, 1);
}

// A church with a spire among the houses.
void City01(GenMesh& m) {
  Paving(m, 0.84f, pal::paving);
  Houses(m, Ring(0.58f, c_pi / 6.0f, 20), 20);
  GenHouseAdd(m, {-0.2f, -0.1f, 0.14f, 0.12f, c_paveZ, 0.26f, 0.16f, pal::stone, pal::slate, false, 2});
  m.Box({0.14f, -0.07f, c_paveZ}, {0.26f, 0.05f, 0.52f}, pal::stone, pal::stone, CAP_NONE);
  m.Prism({{0.13f, -0.08f}, {0.27f, -0.08f}, {0.27f, 0.06f}, {0.13f, 0.06f}}, 0.52f, 0.8f, pal::slate, pal::slate,
          CAP_BOTTOM, 0.0f);
  GenWindows(m, {0.14f, -0.07f}, {0.26f, -0.07f}, 0.38f, 0.47f, 1, pal::black);
}

// Row houses and a taller block with a flat roof.
void City02(GenMesh& m) {
  Paving(m, 0.84f, RgbScale(pal::paving, 0.95f));
  std::vector<Lot> lots;
  for (int i = 0; i < 4; i++) lots.push_back({-0.36f + 0.2f * float(i), 0.46f, 0.2f, 0.22f, 0.0f, 2});
  for (int i = 0; i < 3; i++) lots.push_back({-0.3f + 0.22f * float(i), -0.5f, 0.22f, 0.2f, c_pi, 1 + i % 2});
  lots.push_back({-0.55f, 0.0f, 0.26f, 0.2f, 0.5f * c_pi, 1});
  Houses(m, lots, 30);
  m.Box({0.1f, -0.2f, c_paveZ}, {0.5f, 0.18f, 0.58f}, pal::plaster, pal::concrete, CAP_TOP);
  for (int floor = 0; floor < 3; floor++) {
    const float z = 0.1f + 0.16f * float(floor);
    GenWindows(m, {0.1f, -0.2f}, {0.5f, -0.2f}, z, z + 0.08f, 3, pal::window);
    GenWindows(m, {0.5f, 0.18f}, {0.1f, 0.18f}, z, z + 0.08f, 3, pal::window);
  }
}

// Houses round a square with a fountain.
void City03(GenMesh& m) {
  Paving(m, 0.84f, pal::paving);
  Houses(m, Ring(0.6f, 0.0f, 40), 40);
  m.Lathe({0, 0}, {{0.16f, c_paveZ, pal::stone}, {0.16f, 0.06f, pal::water}, {0.0f, 0.06f, pal::water}}, 8,
          CAP_NONE);
  m.Column({0, 0}, 0.03f, 0.06f, 0.16f, 5, pal::stone, pal::waterLight);
  for (int k = 0; k < 3; k++) {
    const float a = c_pi / 6.0f + 2.0f * c_pi / 3.0f * float(k);
    GardenTree(m, {0.32f * cosf(a), 0.32f * sinf(a)}, 0.07f, 40 + uint32_t(k));
  }
}

// Streets: an asphalt lane from the -x edge through the middle to the far edge, straight on
// or turning 60 degrees to the right or the left, with a dashed centre line.
void Street(GenMesh& m, float turn) {
  const float half = 0.2f, z = c_paveZ;
  m.Poly({{-0.87f, -half, z}, {0.0f, -half, z}, {0.0f, half, z}, {-0.87f, half, z}}, pal::asphalt);
  m.Push(Matrix44::MakeRotation({0, 0, 1}, turn));
  m.Poly({{0.0f, -half, z}, {0.87f, -half, z}, {0.87f, half, z}, {0.0f, half, z}}, pal::asphalt);
  m.Pop();
  if (turn != 0.0f) {
    // The corner's wedge on the outside of the bend.
    const float s = turn > 0 ? -1.0f : 1.0f;
    const Vec3 a{0.0f, s * half, z};
    const Vec3 b{-sinf(turn) * s * half, cosf(turn) * s * half, z};
    m.Poly(s < 0 ? std::vector<Vec3>{{0, 0, z}, a, b} : std::vector<Vec3>{{0, 0, z}, b, a}, pal::asphalt);
  }
  for (float x : {-0.7f, -0.4f, -0.1f})
    m.Line({x, 0, z}, {x + 0.15f, 0, z}, pal::white);
}
void StreetStraight(GenMesh& m) { Street(m, 0.0f); }
void StreetRight(GenMesh& m) { Street(m, -c_pi / 3.0f); }
void StreetLeft(GenMesh& m) { Street(m, c_pi / 3.0f); }

void Plaza(GenMesh& m) {
  Paving(m, 0.84f, pal::stone);
  m.Prism(GenNgon({0, 0}, 0.3f, 8), c_paveZ, 0.04f, pal::stone, pal::grass, CAP_TOP);
  m.Column({0, 0}, 0.06f, 0.04f, 0.3f, 6, pal::stone, pal::stone);
  m.Lathe({0, 0}, {{0.0f, 0.3f, pal::gold}, {0.07f, 0.36f, pal::gold}, {0.0f, 0.42f, pal::gold}}, 6);
  for (int k = 0; k < 4; k++) {
    const float a = c_pi / 4.0f + c_pi / 2.0f * float(k);
    GardenTree(m, {0.55f * cosf(a), 0.55f * sinf(a)}, 0.08f, 50 + uint32_t(k));
  }
}

// A building site: a fenced yard, a heap of sand, stacked bricks and a crane; `what` adds the
// beginnings of the thing being built.
void Site(GenMesh& m, int what) {
  Paving(m, 0.8f, pal::soil);
  m.Lathe({-0.4f, 0.35f}, {{0.18f, c_paveZ, pal::sandstone}, {0.0f, 0.16f, pal::sandstone}}, 7, CAP_NONE);
  m.Box({0.3f, 0.3f, c_paveZ}, {0.48f, 0.44f, 0.1f}, pal::brick, pal::brick);
  // The crane: a mast, a jib along x and a counterweight.
  m.Box({-0.04f, -0.04f, c_paveZ}, {0.04f, 0.04f, 0.9f}, pal::warning, pal::warning, CAP_NONE);
  m.Box({-0.25f, -0.025f, 0.9f}, {0.6f, 0.025f, 0.95f}, pal::warning, pal::warning, CAP_BOTH);
  m.Box({-0.24f, -0.05f, 0.84f}, {-0.14f, 0.05f, 0.9f}, pal::concrete, pal::concrete, CAP_BOTH);
  m.Line({0.5f, 0.0f, 0.9f}, {0.5f, 0.0f, 0.5f}, pal::black);
  for (const Vec2& p : GenNgon({0, 0}, 0.8f, 6, c_pi / 6.0f)) m.Line({p.x, p.y, c_paveZ}, {p.x, p.y, 0.1f}, pal::timber);
  switch (what) {
    case 0:  // a plaza: the plinth of its monument
      m.Box({-0.12f, -0.45f, c_paveZ}, {0.12f, -0.21f, 0.08f}, pal::stone, pal::stone);
      break;
    case 1:
    case 2:
    case 3:  // a street: kerb stones laid along it
      m.Box({-0.7f, -0.25f, c_paveZ}, {0.2f, -0.2f, 0.04f}, pal::concrete, pal::concrete);
      break;
    default:  // a factory: walls rising in scaffolding
      m.Box({-0.2f, -0.6f, c_paveZ}, {0.5f, -0.2f, 0.2f}, pal::brick, pal::concrete, CAP_NONE);
      for (float x : {-0.22f, 0.52f})
        m.Box({x - 0.01f, -0.62f, c_paveZ}, {x + 0.01f, -0.18f, 0.32f}, pal::timber, pal::timber, CAP_TOP);
      break;
  }
}
void PlazaSite(GenMesh& m) { Site(m, 0); }
void StraightSite(GenMesh& m) { Site(m, 1); }
void LeftSite(GenMesh& m) { Site(m, 2); }
void RightSite(GenMesh& m) { Site(m, 3); }
void FactorySite(GenMesh& m) { Site(m, 4); }

}  // namespace

std::vector<GenModelDef> GenCityModels() {
  const Vec3 lo{-0.87f, -0.87f, 0.0f}, hi{0.87f, 0.87f, 1.0f};
  return {
      {"buildings/city00", City00, 300, lo, hi, false},
      {"buildings/city01", City01, 300, lo, hi, false},
      {"buildings/city02", City02, 300, lo, hi, false},
      {"buildings/city03", City03, 300, lo, hi, false},
      {"buildings/streetstraight", StreetStraight, 300, lo, hi, false},
      {"buildings/streetright", StreetRight, 300, lo, hi, false},
      {"buildings/streetleft", StreetLeft, 300, lo, hi, false},
      {"buildings/plaza", Plaza, 300, lo, hi, false},
      {"buildings/plconstruction", PlazaSite, 300, lo, hi, false},
      {"buildings/ssconstruction", StraightSite, 300, lo, hi, false},
      {"buildings/slconstruction", LeftSite, 300, lo, hi, false},
      {"buildings/srconstruction", RightSite, 300, lo, hi, false},
      {"buildings/faconstruction", FactorySite, 300, lo, hi, false},
  };
}
