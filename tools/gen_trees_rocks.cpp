// Trees, rocks and mineral fields. Units as the drawing scales them: a tree unit is 1.9 tile
// widths (footprint within +-0.06, at most 0.25 high), a rock unit 0.75 tile widths (within
// about +-0.3), a mineral field unit half a tile width (a flat patch within +-0.8).
#include <cmath>

#include "tools/gen_models.h"
#include "tools/genpalette.h"

namespace {

// Builds low-polygon props out of lathes, columns, prisms and rough lumps, with z up and the
// ground at z = 0. A builder receives a mesh, sets its jitter where it wants one, then adds
// shapes, so the jitter has to come before the shapes it is meant for. Rocks go mostly through a
// shared boulder routine, and ore fields through a shared patch and one table of lump positions.
// The table at the end pairs the builders with model names and bounding boxes, and is the sole way
// out of the anonymous namespace.
constexpr float c_pi = 3.14159265f;

// Trees --------------------------------------------------------------------------------------

void Trunk(GenMesh& m, float r, float h) {
  // Both ends stay open, so a caller must let its crown start below h or the hollow top shows. The
  // pine's trunk ends at 0.05 while its lowest tier starts at 0.03.
  m.Column({0, 0}, r, 0.0f, h, 5, pal::bark, pal::bark, CAP_NONE, 0.7f);
}

void Stump(GenMesh& m) {
  m.Lathe({0, 0},
          {{0.016f, 0.0f, pal::barkDark}, {0.013f, 0.006f, pal::bark}, {0.012f, 0.024f, pal::cutWood}},
          7, CAP_TOP, 0.3f);
  // A felled log's last piece lies beside it.
  m.Push(Matrix44::MakeTranslation({0.004f, 0.03f, 0.006f}) *
         Matrix44::MakeRotation({0, 1, 0}, 0.5f * c_pi) * Matrix44::MakeRotation({0, 0, 1}, 0.3f));
  // The column is built centred on its own origin, so the quarter turn about y lays it flat around
  // its middle. The frame's lift of 0.006 equals the radius, which rests the log on the ground.
  m.Column({0, 0}, 0.006f, -0.018f, 0.018f, 5, pal::bark, pal::cutWood, CAP_BOTH);
  m.Pop();
}

void Pine(GenMesh& m) {
  m.m_jitter = 0.06f;
  Trunk(m, 0.009f, 0.05f);
  // Radius, base height and tip height of the cones. A tier starts below the tip of the one under
  // it (0.078 against 0.115), which leaves no gap between them.
  const float tiers[3][3] = {{0.056f, 0.03f, 0.115f}, {0.045f, 0.078f, 0.16f},
                             {0.032f, 0.123f, 0.205f}};
  for (int i = 0; i < 3; i++) {
    const Rgb k = RgbScale(pal::pineLeaf, 0.9f + 0.1f * float(i));
    m.Lathe({0, 0}, {{tiers[i][0], tiers[i][1], k}, {0.0f, tiers[i][2], k}}, 8, CAP_BOTTOM,
            0.4f * float(i));
  }
}

void Maple(GenMesh& m) {
  m.m_jitter = 0.08f;
  Trunk(m, 0.01f, 0.085f);
  // The crown's underside is nominally at 0.128 - 0.052 = 0.076, below the trunk's end at 0.085,
  // so the open trunk top is buried.
  m.Rock({0.0f, 0.0f, 0.128f}, {0.054f, 0.052f, 0.052f}, 0.12f, 11, pal::mapleLeaf);
  m.Rock({0.022f, -0.018f, 0.162f}, {0.032f, 0.03f, 0.032f}, 0.15f, 12,
         RgbMix(pal::mapleLeaf, pal::youngLeaf, 0.5f));
}

void AppleTree(GenMesh& m) {
  m.m_jitter = 0.08f;
  Trunk(m, 0.01f, 0.07f);
  m.Rock({0.0f, 0.0f, 0.115f}, {0.052f, 0.052f, 0.046f}, 0.08f, 21, pal::appleLeaf);
  // Apples hang on the crown's sunny side.
  const float apples[5][3] = {{0.044f, 0.022f, 0.105f}, {-0.016f, 0.046f, 0.125f}, {0.03f, -0.04f, 0.1f},
                              {-0.046f, -0.016f, 0.11f}, {0.0f, -0.01f, 0.158f}};
  // The third number is an apple's lowest point, not its centre: the profile widens to 0.012
  // halfway up and closes again 0.022 above the start.
  for (const auto& a : apples)
    m.Lathe({a[0], a[1]}, {{0.0f, a[2], pal::apple}, {0.012f, a[2] + 0.011f, pal::apple}, {0.0f, a[2] + 0.022f, pal::apple}},
            3);
}

void Seedling(GenMesh& m) {
  m.m_jitter = 0.08f;
  Trunk(m, 0.004f, 0.05f);
  // The profile begins and ends at radius zero, so it closes itself without caps.
  m.Lathe({0, 0},
          {{0.0f, 0.03f, pal::youngLeaf}, {0.03f, 0.055f, pal::youngLeaf}, {0.02f, 0.085f, pal::youngLeaf},
           {0.0f, 0.105f, pal::youngLeaf}},
          6);
}

// Rocks --------------------------------------------------------------------------------------

// One boulder of a formation, sunk a little into the ground.
struct Boulder {
  // Centre on the ground, half sizes along the stone's own axes, and the turn about the vertical
  // in radians.
  float x, y, rx, ry, rz, turn;
};

// Stones take seed, seed + 1 and so on, and the callers' seeds lie at least ten apart, so no two
// boulders share one. Later stones are darker: the third gets 1 - 0.12 = 0.88 of k. A null up
// leaves out the separate colour for upward faces.
void Formation(GenMesh& m, const std::vector<Boulder>& stones, uint32_t seed, Rgb k,
               float rough = 0.18f, const Rgb* up = nullptr) {
  m.m_jitter = 0.1f;
  for (size_t i = 0; i < stones.size(); i++) {
    const Boulder& b = stones[i];
    // The centre sits at 0.55 of the half height, so nominally 0.45 of it is underground: with rz
    // = 0.13 the stone reaches from about -0.06 to 0.20. The turn is applied before the shift, so
    // x and y stay in the model's axes.
    m.Push(Matrix44::MakeTranslation({b.x, b.y, 0.55f * b.rz}) *
           Matrix44::MakeRotation({0, 0, 1}, b.turn));
    m.Rock({0, 0, 0}, {b.rx, b.ry, b.rz}, rough, seed + uint32_t(i), RgbScale(k, 1.0f - 0.06f * float(i)),
           up);
    m.Pop();
  }
}

void Rock0(GenMesh& m) { Formation(m, {{0, 0, 0.2f, 0.16f, 0.13f, 0.3f}}, 100, pal::rock); }
void Rock1(GenMesh& m) {
  Formation(m, {{-0.07f, 0.03f, 0.15f, 0.12f, 0.11f, 0.2f}, {0.12f, -0.06f, 0.1f, 0.09f, 0.07f, 1.1f}},
            110, pal::rockLight);
}
void Rock2(GenMesh& m) {
  Formation(m,
            {{-0.1f, -0.06f, 0.1f, 0.09f, 0.08f, 0.4f},
             {0.09f, -0.05f, 0.08f, 0.07f, 0.06f, 1.3f},
             {0.0f, 0.11f, 0.09f, 0.08f, 0.07f, 2.1f}},
            120, pal::rock);
}
void Rock3(GenMesh& m) { Formation(m, {{0, 0, 0.26f, 0.2f, 0.06f, 0.6f}}, 130, pal::rockDark, 0.12f); }
void Rock4(GenMesh& m) {
  Formation(m, {{0, 0, 0.09f, 0.08f, 0.2f, 0.0f}, {0.13f, 0.05f, 0.06f, 0.05f, 0.05f, 0.7f}}, 140,
            pal::rockLight, 0.14f);
}
void Rock5(GenMesh& m) {
  Formation(m, {{0.02f, 0, 0.18f, 0.15f, 0.12f, 2.0f}, {-0.17f, 0.12f, 0.05f, 0.05f, 0.04f, 0.3f}},
            150, pal::rock);
}
void Rock6(GenMesh& m) {
  Formation(m, {{0, 0, 0.2f, 0.17f, 0.11f, 0.9f}, {0.15f, 0.12f, 0.07f, 0.06f, 0.05f, 0.1f}}, 160,
            pal::sandstone, 0.12f);
}

// Basalt: a cluster of hexagonal columns of uneven height.
void Rock7(GenMesh& m) {
  // These columns bypass Formation, so the jitter is set here; they stand on z = 0 instead of
  // being sunk.
  m.m_jitter = 0.08f;
  const float cols[4][3] = {{0, 0, 0.22f}, {0.1f, 0.06f, 0.15f}, {-0.1f, 0.05f, 0.12f}, {0.02f, -0.11f, 0.09f}};
  for (int i = 0; i < 4; i++) {
    m.Prism(GenNgon({cols[i][0], cols[i][1]}, 0.065f, 6, 0.2f * float(i)), 0.0f, cols[i][2],
            pal::basalt, RgbScale(pal::basalt, 1.25f));
  }
}

// A mossy boulder: its faces that look up are overgrown.
void Rock8(GenMesh& m) {
  Formation(m, {{0, 0, 0.19f, 0.17f, 0.12f, 1.7f}, {-0.14f, -0.1f, 0.08f, 0.07f, 0.06f, 0.5f}}, 180,
            pal::rock, 0.18f, &pal::moss);
}

void Rock9(GenMesh& m) {
  Formation(m, {{-0.08f, 0, 0.07f, 0.1f, 0.2f, 0.2f}, {0.08f, 0.02f, 0.07f, 0.09f, 0.17f, 0.9f}}, 190,
            pal::rockDark, 0.14f);
}

// Mineral fields -------------------------------------------------------------------------------

constexpr float c_groundLift = 0.02f;  // a patch floats this far above the tile top, clear of it in the depth buffer

// An irregular rounded patch of radius about r, seeded.
void Patch(GenMesh& m, float r, uint32_t seed, Rgb k) {
  std::vector<Vec3> p;
  for (int i = 0; i < 10; i++) {
    const float a = 2.0f * c_pi * float(i) / 10.0f;
    // The factor runs from 0.72 to 1, so the outline never leaves radius r. The seed is merely a
    // phase: with seed 1 the first point lies at 0.86 + 0.14 sin(1), about 0.98 r.
    const float f = 0.86f + 0.14f * sinf(3.7f * a + float(seed));
    p.push_back({r * f * cosf(a), r * f * sinf(a), c_groundLift});
  }
  m.Poly(p, k);
}

// Lumps of ore lying on a patch: low five-sided mounds.
void Lumps(GenMesh& m, const float (*at)[3], int n, Rgb k) {
  for (int i = 0; i < n; i++) {
    // Height is a fifth of the radius, so the widest lump in the table, 0.15, tops out at 0.02 +
    // 0.03 = 0.05, exactly the field box's ceiling. The underside needs no cap because it lies on
    // the patch.
    m.Prism(GenNgon({at[i][0], at[i][1]}, at[i][2], 5, float(i)), c_groundLift, c_groundLift + 0.2f * at[i][2],
            RgbScale(k, 0.9f), k, CAP_TOP, 0.0f);
  }
}

// x, y and radius, shared by the three ore fields. Lumps trusts the count it is given, so a change
// in the number of rows must also reach those calls.
const float c_lumpSpots[6][3] = {{-0.35f, 0.2f, 0.13f}, {0.15f, 0.35f, 0.1f}, {0.38f, -0.1f, 0.12f},
                                 {-0.1f, -0.35f, 0.11f}, {0.0f, 0.02f, 0.15f}, {-0.45f, -0.15f, 0.08f}};

void CoalField(GenMesh& m) {
  m.m_jitter = 0.08f;
  Patch(m, 0.72f, 1, pal::soilDark);
  Lumps(m, c_lumpSpots, 6, pal::coal);
}

void IronField(GenMesh& m) {
  m.m_jitter = 0.08f;
  Patch(m, 0.72f, 2, pal::rust);
  Lumps(m, c_lumpSpots, 6, pal::ironOre);
}

void CopperField(GenMesh& m) {
  m.m_jitter = 0.08f;
  Patch(m, 0.72f, 3, pal::malachite);
  Lumps(m, c_lumpSpots, 6, pal::copperOre);
}

// Grain: strips of a round field in two shades, and three haystacks.
void GrainField(GenMesh& m) {
  const int strips = 8;
  const float r = 0.72f;
  for (int i = 0; i < strips; i++) {
    const float y0 = -r + 2.0f * r * float(i) / float(strips);
    const float y1 = -r + 2.0f * r * float(i + 1) / float(strips);
    const float ym = 0.5f * (y0 + y1);
    // The width is taken at the strip's middle, since at the outer edge it would be zero. The
    // first strip runs from -0.72 to -0.54, so ym = -0.63 and half is about 0.35. The middle
    // always lies inside the circle, which keeps the root's argument positive.
    const float half = sqrtf(r * r - ym * ym);
    m.Poly({{-half, y0, c_groundLift}, {half, y0, c_groundLift}, {half, y1, c_groundLift}, {-half, y1, c_groundLift}},
           i % 2 ? pal::grainGold : pal::grainPale);
  }
  // Set after the strips, so this value governs the haystacks alone.
  m.m_jitter = 0.06f;
  const float stacks[3][2] = {{-0.3f, 0.25f}, {0.28f, 0.1f}, {0.0f, -0.35f}};
  for (const auto& s : stacks) {
    m.Lathe({s[0], s[1]},
            {{0.09f, c_groundLift, pal::hay}, {0.08f, 0.035f, pal::hay}, {0.0f, 0.05f, pal::hay}}, 5);
  }
}

}  // namespace

std::vector<GenModelDef> GenTreeRockModels() {
  const Vec3 treeLo{-0.06f, -0.06f, 0.0f}, treeHi{0.06f, 0.06f, 0.25f};
  // The box reaches below ground because Formation sinks its boulders; trees and fields start at
  // zero.
  const Vec3 rockLo{-0.3f, -0.3f, -0.3f}, rockHi{0.3f, 0.3f, 0.3f};
  const Vec3 fieldLo{-0.8f, -0.8f, 0.0f}, fieldHi{0.8f, 0.8f, 0.05f};
  return {
      {"props/stmp", Stump, 64, treeLo, treeHi, false},
      {"props/pine", Pine, 64, treeLo, treeHi, false},
      {"props/mapl", Maple, 64, treeLo, treeHi, false},
      {"props/appl", AppleTree, 64, treeLo, treeHi, false},
      {"props/seedling", Seedling, 64, treeLo, treeHi, false},
      {"props/rock0", Rock0, 64, rockLo, rockHi, false},
      {"props/rock1", Rock1, 64, rockLo, rockHi, false},
      {"props/rock2", Rock2, 64, rockLo, rockHi, false},
      {"props/rock3", Rock3, 64, rockLo, rockHi, false},
      {"props/rock4", Rock4, 64, rockLo, rockHi, false},
      {"props/rock5", Rock5, 64, rockLo, rockHi, false},
      {"props/rock6", Rock6, 64, rockLo, rockHi, false},
      {"props/rock7", Rock7, 64, rockLo, rockHi, false},
      {"props/rock8", Rock8, 64, rockLo, rockHi, false},
      {"props/rock9", Rock9, 64, rockLo, rockHi, false},
      {"props/coalfield", CoalField, 64, fieldLo, fieldHi, false},
      {"props/ironfield", IronField, 64, fieldLo, fieldHi, false},
      {"props/copperfield", CopperField, 64, fieldLo, fieldHi, false},
      {"props/grainfield", GrainField, 64, fieldLo, fieldHi, false},
  };
}
