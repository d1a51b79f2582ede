// Track pieces and signals. A track piece runs along x from 0 (its entry edge) to 1 (its
// exit edge); y and z are in tile widths. The drawing bends every vertex along the piece's
// curve, so whatever runs along the track is cut into short lengths that can follow a bend.
// A two-way piece is drawn by either of its twins, so it must look the same turned half
// round: every part comes in pairs at (x, y) and (1 - x, -y).
#include <algorithm>
#include <cmath>

#include "tools/gen_models.h"
#include "tools/genpalette.h"

namespace {

constexpr int c_bedSegments = 4;      // lengths of the ballast bed's sloped sides
constexpr int c_lineSegments = 8;     // lengths of rails and fence rails
constexpr float c_bedTop = 0.02f, c_bedHalf = 0.09f, c_bedFoot = 0.13f;
constexpr float c_railY = 0.055f, c_railZ = 0.03f;
constexpr float c_sleeperHalf = 0.025f;
const float c_sleepers[5] = {0.1f, 0.3f, 0.5f, 0.7f, 0.9f};

// The top of a bed of half-width `half` at height z, in strips that alternate between the
// bed's colour and the sleepers lying across it (flat, so nothing flickers against it).
void BedTop(GenMesh& m, float half, float z, Rgb bed, const float* sleepers, int count) {
  std::vector<float> cuts = {0.0f};
  for (int i = 0; i < count; i++) {
    cuts.push_back(sleepers[i] - c_sleeperHalf);
    cuts.push_back(sleepers[i] + c_sleeperHalf);
  }
  cuts.push_back(1.0f);
  for (size_t i = 0; i + 1 < cuts.size(); i++) {
    const float x0 = cuts[i], x1 = cuts[i + 1];
    m.Poly({{x0, -half, z}, {x1, -half, z}, {x1, half, z}, {x0, half, z}}, i % 2 ? pal::sleeper : bed);
  }
}

// The two rails: long light lines, bent with the piece.
void Rails(GenMesh& m, float z) {
  for (int i = 0; i < c_lineSegments; i++) {
    const float x0 = float(i) / c_lineSegments, x1 = float(i + 1) / c_lineSegments;
    for (float y : {-c_railY, c_railY}) m.Line({x0, y, z}, {x1, y, z}, pal::rail);
  }
}

// A ballast bed on the ground with sloped sides.
void Bed(GenMesh& m) {
  BedTop(m, c_bedHalf, c_bedTop, pal::ballast, c_sleepers, 5);
  const Rgb side = RgbScale(pal::ballast, 0.85f);
  for (int i = 0; i < c_bedSegments; i++) {
    const float x0 = float(i) / c_bedSegments, x1 = float(i + 1) / c_bedSegments;
    m.Poly({{x0, -c_bedFoot, 0}, {x1, -c_bedFoot, 0}, {x1, -c_bedHalf, c_bedTop}, {x0, -c_bedHalf, c_bedTop}},
           side);
    m.Poly({{x1, c_bedFoot, 0}, {x0, c_bedFoot, 0}, {x0, c_bedHalf, c_bedTop}, {x1, c_bedHalf, c_bedTop}},
           side);
  }
  Rails(m, c_railZ);
}

// Post-and-rail fences at both sides, drawn as lines.
void Fences(GenMesh& m, float y, float z0, float h) {
  for (float side : {-y, y}) {
    for (int i = 0; i < c_lineSegments; i++) {
      const float x0 = float(i) / c_lineSegments, x1 = float(i + 1) / c_lineSegments;
      m.Line({x0, side, z0 + h}, {x1, side, z0 + h}, pal::fence);
      m.Line({x0, side, z0 + 0.55f * h}, {x1, side, z0 + 0.55f * h}, pal::fence);
      const float xp = 0.5f * (x0 + x1);
      m.Line({xp, side, z0}, {xp, side, z0 + h}, pal::fence);
    }
  }
}

// A deck on one pier for crossing water: the deck's sides reach below the bed, the pier
// stands under the middle down to z -0.3.
void Bridge(GenMesh& m) {
  const float half = 0.12f, bottom = -0.04f;
  const float sleepers[3] = {0.2f, 0.5f, 0.8f};
  BedTop(m, half, c_bedTop, pal::bridgeDeck, sleepers, 3);
  const Rgb side = RgbScale(pal::bridgeDeck, 0.8f);
  for (int i = 0; i < c_bedSegments; i++) {
    const float x0 = float(i) / c_bedSegments, x1 = float(i + 1) / c_bedSegments;
    m.Poly({{x0, -half, bottom}, {x1, -half, bottom}, {x1, -half, c_bedTop}, {x0, -half, c_bedTop}}, side);
    m.Poly({{x1, half, bottom}, {x0, half, bottom}, {x0, half, c_bedTop}, {x1, half, c_bedTop}}, side);
  }
  m.Prism({{0.44f, -0.07f}, {0.56f, -0.07f}, {0.56f, 0.07f}, {0.44f, 0.07f}}, -0.3f, bottom, pal::pier,
          pal::pier, CAP_NONE, 1.0f);
  Rails(m, c_railZ);
  Fences(m, half, c_bedTop, 0.045f);
}

// One-way pieces carry two arrows pointing along the travel direction, floating just above
// the sleepers.
void Arrows(GenMesh& m) {
  for (float x : {0.25f, 0.7f}) {
    const float z = 0.034f;
    m.Poly({{x + 0.1f, 0, z}, {x - 0.02f, 0.07f, z}, {x, 0, z}}, pal::arrow);
    m.Poly({{x + 0.1f, 0, z}, {x, 0, z}, {x - 0.02f, -0.07f, z}}, pal::arrow);
  }
}

// A steel deck for the loop and the tower climb: seen from both faces as it turns over.
void SteelDeck(GenMesh& m, Rgb top, Rgb under) {
  const int n = 8;
  const float half = 0.1f, z0 = 0.0f, z1 = 0.02f;
  for (int i = 0; i < n; i++) {
    const float x0 = float(i) / float(n), x1 = float(i + 1) / float(n);
    const bool dark = std::min(i, n - 1 - i) % 2 == 1;  // the same pattern from either end
    m.Poly({{x0, -half, z1}, {x1, -half, z1}, {x1, half, z1}, {x0, half, z1}}, dark ? RgbScale(top, 0.9f) : top);
    m.Poly({{x0, -half, z0}, {x0, half, z0}, {x1, half, z0}, {x1, -half, z0}}, under);
  }
  for (int i = 0; i <= n; i++) {
    const float x = (float(i) + 0.5f) / float(n + 1);
    m.Line({x, -half, z1}, {x, half, z1}, pal::sleeper);
  }
  Rails(m, z1 + 0.01f);
}

void TrackOpen(GenMesh& m) { Bed(m); }
void TrackFenced(GenMesh& m) {
  Bed(m);
  Fences(m, 0.25f, 0.0f, 0.07f);
}
void TrackBridge(GenMesh& m) { Bridge(m); }
void TrackUni(GenMesh& m) {
  Bed(m);
  Arrows(m);
}
void TrackFencedUni(GenMesh& m) {
  TrackFenced(m);
  Arrows(m);
}
void TrackBridgeUni(GenMesh& m) {
  Bridge(m);
  Arrows(m);
}
void TrackLooping(GenMesh& m) { SteelDeck(m, pal::steel, pal::red); }
void TrackTower(GenMesh& m) {
  SteelDeck(m, pal::steelDark, pal::steel);
  Arrows(m);
}

// A signal: a post beside the exit edge (the origin; x points out of the tile) carrying a
// big lamp ball on a dark backplate, so its colour reads from above and from the front.
void Signal(GenMesh& m, Rgb lamp) {
  const float y = -0.2f;
  m.Column({-0.03f, y}, 0.008f, 0.0f, 0.15f, 4, pal::steel, pal::steel, CAP_NONE);
  m.Box({-0.03f, y - 0.03f, 0.13f}, {-0.018f, y + 0.03f, 0.2f}, pal::black, pal::black, CAP_BOTH);
  m.Rock({-0.055f, y, 0.175f}, {0.03f, 0.03f, 0.03f}, 0.0f, 0, lamp);
}
void SignalRed(GenMesh& m) { Signal(m, pal::lampRed); }
void SignalGreen(GenMesh& m) { Signal(m, pal::lampGreen); }

}  // namespace

std::vector<GenModelDef> GenRailModels() {
  const Vec3 lo{0.0f, -0.27f, -0.31f}, hi{1.0f, 0.27f, 0.1f};
  const Vec3 signalLo{-0.1f, -0.3f, 0.0f}, signalHi{0.0f, 0.0f, 0.25f};
  return {
      {"rails/trackfenced", TrackFenced, 48, lo, hi, true},
      {"rails/trackopen", TrackOpen, 48, lo, hi, true},
      {"rails/trackbridge", TrackBridge, 48, lo, hi, true},
      {"rails/trackuni", TrackUni, 48, lo, hi, false},
      {"rails/trackfenceduni", TrackFencedUni, 48, lo, hi, false},
      {"rails/trackbridgeuni", TrackBridgeUni, 48, lo, hi, false},
      {"rails/tracklooping", TrackLooping, 48, lo, hi, true},
      {"rails/tracktower", TrackTower, 48, lo, hi, false},
      {"rails/signalred", SignalRed, 60, signalLo, signalHi, false},
      {"rails/signalgrn", SignalGreen, 60, signalLo, signalHi, false},
  };
}
