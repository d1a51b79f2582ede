// Items lying on tiles (drawn at 0.7 tile widths per unit, each within +-0.15 and standing on
// z = 0) and the smoke puff (an icosahedron of radius 0.12 about the origin). Items bounce
// when animated, so they are closed all round.
#include <algorithm>
#include <cmath>

#include "tools/gen_models.h"
#include "tools/genpalette.h"

namespace {

constexpr float c_pi = 3.14159265f;

void Stone(GenMesh& m) {
  m.m_jitter = 0.08f;
  m.Rock({-0.03f, 0.0f, 0.07f}, {0.09f, 0.075f, 0.06f}, 0.15f, 301, pal::rockLight);
  m.Rock({0.085f, 0.05f, 0.04f}, {0.045f, 0.04f, 0.033f}, 0.15f, 302, pal::rock);
}

// A log lying along x with its cut ends showing.
void Log(GenMesh& m, Vec3 at, float len, float r, float turn) {
  m.Push(Matrix44::MakeTranslation(at) * Matrix44::MakeRotation({0, 0, 1}, turn) *
         Matrix44::MakeRotation({0, 1, 0}, 0.5f * c_pi));
  m.Column({0, 0}, r, -0.5f * len, 0.5f * len, 6, pal::bark, pal::cutWood, CAP_BOTH);
  m.Pop();
}

void Timber(GenMesh& m) {
  m.m_jitter = 0.05f;
  Log(m, {0, -0.04f, 0.035f}, 0.26f, 0.035f, 0.0f);
  Log(m, {0, 0.04f, 0.035f}, 0.24f, 0.035f, 0.05f);
  Log(m, {0.01f, 0.0f, 0.095f}, 0.25f, 0.033f, -0.04f);
}

void Lumber(GenMesh& m) {
  m.m_jitter = 0.06f;
  for (int layer = 0; layer < 3; layer++) {
    const float z = 0.028f * float(layer);
    const Rgb k = RgbScale(pal::cutWood, 1.0f - 0.05f * float(layer % 2));
    if (layer % 2 == 0) {
      m.Box({-0.13f, -0.1f, z}, {0.13f, -0.01f, z + 0.028f}, RgbScale(k, 0.85f), k, CAP_TOP);
      m.Box({-0.13f, 0.01f, z}, {0.13f, 0.1f, z + 0.028f}, RgbScale(k, 0.85f), k, CAP_TOP);
    } else {
      m.Box({-0.1f, -0.12f, z}, {-0.01f, 0.12f, z + 0.028f}, RgbScale(k, 0.85f), k, CAP_TOP);
      m.Box({0.01f, -0.12f, z}, {0.1f, 0.12f, z + 0.028f}, RgbScale(k, 0.85f), k, CAP_TOP);
    }
  }
}

// A drop of water standing on its round bottom.
void Water(GenMesh& m) {
  m.Lathe({0, 0},
          {{0.0f, 0.0f, pal::water}, {0.055f, 0.012f, pal::water}, {0.08f, 0.05f, pal::water},
           {0.07f, 0.09f, pal::waterLight}, {0.035f, 0.15f, pal::waterLight}, {0.0f, 0.22f, pal::waterLight}},
          8);
}

// A tied sack of flour beside a loaf.
void Provisions(GenMesh& m) {
  const Rgb sack{214, 196, 156};
  m.Lathe({-0.03f, 0.0f},
          {{0.0f, 0.0f, sack}, {0.075f, 0.01f, sack}, {0.085f, 0.08f, sack}, {0.03f, 0.14f, pal::timber},
           {0.05f, 0.18f, sack}, {0.0f, 0.19f, sack}},
          6);
  m.Rock({0.09f, 0.04f, 0.03f}, {0.055f, 0.035f, 0.03f}, 0.05f, 311, {200, 140, 70});
}

void Poop(GenMesh& m) {
  const Rgb brown{110, 72, 40};
  m.m_jitter = 0.06f;
  m.Lathe({0, 0},
          {{0.0f, 0.0f, brown}, {0.1f, 0.012f, brown}, {0.09f, 0.045f, brown}, {0.055f, 0.065f, brown},
           {0.06f, 0.085f, brown}, {0.03f, 0.115f, brown}, {0.0f, 0.155f, brown}},
          6);
}

// A cut gem standing on its point: pavilion, crown and table.
void Gem(GenMesh& m, Rgb k) {
  m.Lathe({0, 0},
          {{0.0f, 0.0f, RgbScale(k, 0.7f)}, {0.1f, 0.09f, k}, {0.065f, 0.13f, RgbScale(k, 1.25f)}}, 8,
          CAP_TOP, c_pi / 8.0f);
}
void RedGem(GenMesh& m) { Gem(m, {210, 30, 40}); }
void BlueGem(GenMesh& m) { Gem(m, {40, 80, 220}); }
void GreenGem(GenMesh& m) { Gem(m, {40, 190, 70}); }
void CyanGem(GenMesh& m) { Gem(m, {40, 200, 210}); }
void PurpleGem(GenMesh& m) { Gem(m, {140, 50, 200}); }
void PinkGem(GenMesh& m) { Gem(m, {240, 110, 180}); }
void YellowGem(GenMesh& m) { Gem(m, {240, 210, 40}); }
void OrangeGem(GenMesh& m) { Gem(m, {245, 140, 30}); }

// A treasure chest: a wooden box, a rounded lid, gold bands and a lock.
void Chest(GenMesh& m) {
  const Rgb wood{130, 80, 44};
  m.Box({-0.12f, -0.08f, 0}, {0.12f, 0.08f, 0.1f}, wood, wood, CAP_BOTH);
  std::vector<Vec2> lid;
  for (int i = 0; i <= 4; i++) {
    const float a = c_pi * float(i) / 4.0f;
    lid.push_back({0.08f * cosf(a), 0.1f + 0.06f * sinf(a)});
  }
  // The lid's half-round profile in y-z, pushed along x.
  for (size_t i = 0; i + 1 < lid.size(); i++) {
    const Vec2 a = lid[i], b = lid[i + 1];
    m.Poly({{-0.12f, a.x, a.y}, {0.12f, a.x, a.y}, {0.12f, b.x, b.y}, {-0.12f, b.x, b.y}}, RgbScale(wood, 1.1f));
  }
  for (float x : {-0.12f, 0.12f}) {
    std::vector<Vec3> end;
    for (const Vec2& p : lid) end.push_back({x, p.x, p.y});
    if (x > 0) std::reverse(end.begin(), end.end());
    m.Poly(end, RgbScale(wood, 0.9f));
  }
  m.Box({-0.02f, -0.09f, 0.06f}, {0.02f, -0.08f, 0.11f}, pal::gold, pal::gold, CAP_BOTH);
}

void Puff(GenMesh& m) { m.Rock({0, 0, 0}, {0.12f, 0.12f, 0.12f}, 0.0f, 0, {236, 236, 232}); }

}  // namespace

std::vector<GenModelDef> GenItemModels() {
  const Vec3 lo{-0.15f, -0.15f, 0.0f}, hi{0.15f, 0.15f, 0.25f};
  return {
      {"props/stone", Stone, 64, lo, hi, false},
      {"props/timber", Timber, 64, lo, hi, false},
      {"props/lumber", Lumber, 64, lo, hi, false},
      {"props/water", Water, 64, lo, hi, false},
      {"props/provisions", Provisions, 80, lo, hi, false},
      {"props/poop", Poop, 64, lo, hi, false},
      {"props/redgem", RedGem, 64, lo, hi, false},
      {"props/bluegem", BlueGem, 64, lo, hi, false},
      {"props/greengem", GreenGem, 64, lo, hi, false},
      {"props/cyangem", CyanGem, 64, lo, hi, false},
      {"props/purplegem", PurpleGem, 64, lo, hi, false},
      {"props/pinkgem", PinkGem, 64, lo, hi, false},
      {"props/yellowgem", YellowGem, 64, lo, hi, false},
      {"props/orangegem", OrangeGem, 64, lo, hi, false},
      {"props/chest", Chest, 64, lo, hi, false},
      {"props/icosahedron", Puff, 20, {-0.13f, -0.13f, -0.13f}, {0.13f, 0.13f, 0.13f}, false},
  };
}
