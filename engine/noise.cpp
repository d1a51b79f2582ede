#include "engine/noise.h"

#include "engine/log.h"

// Precision: coordinates, corner offsets, squares, contributions and sums are floats. Every
// step with one of the double constants below (skew and unskew factors, the corner-3 offset
// 0.5, the falloff radii 0.5 and 0.6, the final scales 70 and 32) runs in double on the float
// operands and is rounded back to float. The "- 1" corner steps stay in float.
static const double kF2 = 0.3660254037844386;   // (sqrt 3 - 1) / 2
static const double kG2 = 0.21132486540518713;  // (3 - sqrt 3) / 6
static const double kF3 = 1.0 / 3.0;
static const double kG3 = 1.0 / 6.0;

// Perlin's permutation of 0..255 from his improved noise.
static const int kPermutation[256] = {
    151, 160, 137, 91,  90,  15,  131, 13,  201, 95,  96,  53,  194, 233, 7,   225, 140, 36,
    103, 30,  69,  142, 8,   99,  37,  240, 21,  10,  23,  190, 6,   148, 247, 120, 234, 75,
    0,   26,  197, 62,  94,  252, 219, 203, 117, 35,  11,  32,  57,  177, 33,  88,  237, 149,
    56,  87,  174, 20,  125, 136, 171, 168, 68,  175, 74,  165, 71,  134, 139, 48,  27,  166,
    77,  146, 158, 231, 83,  111, 229, 122, 60,  211, 133, 230, 220, 105, 92,  41,  55,  46,
    245, 40,  244, 102, 143, 54,  65,  25,  63,  161, 1,   216, 80,  73,  209, 76,  132, 187,
    208, 89,  18,  169, 200, 196, 135, 130, 116, 188, 159, 86,  164, 100, 109, 198, 173, 186,
    3,   64,  52,  217, 226, 250, 124, 123, 5,   202, 38,  147, 118, 126, 255, 82,  85,  212,
    207, 206, 59,  227, 47,  16,  58,  17,  182, 189, 28,  42,  223, 183, 170, 213, 119, 248,
    152, 2,   44,  154, 163, 70,  221, 153, 101, 155, 167, 43,  172, 9,   129, 22,  39,  253,
    19,  98,  108, 110, 79,  113, 224, 232, 178, 185, 112, 104, 218, 246, 97,  228, 251, 34,
    242, 193, 238, 210, 144, 12,  191, 179, 162, 241, 81,  51,  145, 235, 249, 14,  239, 107,
    49,  192, 214, 31,  181, 199, 106, 157, 184, 84,  204, 176, 115, 121, 50,  45,  127, 4,
    150, 254, 138, 236, 205, 93,  222, 114, 67,  29,  24,  72,  243, 141, 128, 195, 78,  66,
    215, 61,  156, 180};

// The edge midpoints of a cube; the fourth float pads each to 16 bytes.
static const float NoiseGrad3[12][4] = {
    {1, 1, 0, 0}, {-1, 1, 0, 0}, {1, -1, 0, 0}, {-1, -1, 0, 0}, {1, 0, 1, 0},  {-1, 0, 1, 0},
    {1, 0, -1, 0}, {-1, 0, -1, 0}, {0, 1, 1, 0}, {0, -1, 1, 0}, {0, 1, -1, 0}, {0, -1, -1, 0}};

// 512 entries each so that a sum of a masked index and a table entry needs no second mask.
static int* NoisePerm = nullptr;
static int* NoisePermMod12 = nullptr;

void NoiseInit() {
  NoiseExit();
  NoisePerm = new int[512];
  NoisePermMod12 = new int[512];
  for (int i = 0; i < 512; ++i) {
    NoisePerm[i] = kPermutation[i & 255];
    NoisePermMod12[i] = NoisePerm[i] % 12;
  }
}

void NoiseExit() {
  delete[] NoisePerm;
  delete[] NoisePermMod12;
  NoisePerm = nullptr;
  NoisePermMod12 = nullptr;
}

static int NoiseFloor(float v) {
  int t = static_cast<int>(v);
  return static_cast<float>(t) > v ? t - 1 : t;
}

// One corner's share: zero outside its falloff radius, else t^4 times the gradient's dot
// product with the offset.
static float NoiseCorner2(double radius, float x, float y, int g) {
  float t = static_cast<float>(radius - static_cast<double>(x * x) - static_cast<double>(y * y));
  if (t < 0.0f) return 0.0f;
  t *= t;
  return t * t * (NoiseGrad3[g][0] * x + NoiseGrad3[g][1] * y);
}

static float NoiseCorner3(double radius, float x, float y, float z, int g) {
  float t = static_cast<float>(radius - static_cast<double>(x * x) - static_cast<double>(y * y) -
                               static_cast<double>(z * z));
  if (t < 0.0f) return 0.0f;
  t *= t;
  return t * t * (NoiseGrad3[g][0] * x + NoiseGrad3[g][1] * y + NoiseGrad3[g][2] * z);
}

// v - step + offset, with the step in float and the offset added in double.
static float NoiseOffset(float v, int step, double offset) {
  return static_cast<float>(static_cast<double>(v - static_cast<float>(step)) + offset);
}

float NoiseSimplex2(float x, float y) {
  if (!ASSERT(NoisePerm != nullptr)) return 0.0f;
  float s = static_cast<float>(static_cast<double>(x + y) * kF2);
  int i = NoiseFloor(x + s);
  int j = NoiseFloor(y + s);
  float t = static_cast<float>(static_cast<double>(i + j) * kG2);
  float x0 = x - (static_cast<float>(i) - t);
  float y0 = y - (static_cast<float>(j) - t);

  int i1 = x0 > y0 ? 1 : 0;
  int j1 = 1 - i1;
  float x1 = NoiseOffset(x0, i1, kG2), y1 = NoiseOffset(y0, j1, kG2);
  float x2 = NoiseOffset(x0, 1, 2.0 * kG2), y2 = NoiseOffset(y0, 1, 2.0 * kG2);

  int ii = i & 255, jj = j & 255;
  int g0 = NoisePermMod12[ii + NoisePerm[jj]];
  int g1 = NoisePermMod12[ii + i1 + NoisePerm[jj + j1]];
  int g2 = NoisePermMod12[ii + 1 + NoisePerm[jj + 1]];

  float sum = NoiseCorner2(0.5, x0, y0, g0) + NoiseCorner2(0.5, x1, y1, g1) +
              NoiseCorner2(0.5, x2, y2, g2);
  return static_cast<float>(70.0 * static_cast<double>(sum));
}

// The second and third corners of the simplex that holds (x0, y0, z0), chosen by the ranks
// of the three offsets; the comparisons decide ties and must stay as they are.
static const int kNoiseCorners3[6][2][3] = {
    {{1, 0, 0}, {1, 1, 0}},  // x >= y >= z
    {{1, 0, 0}, {1, 0, 1}},  // x >= z > y
    {{0, 0, 1}, {1, 0, 1}},  // z > x >= y
    {{0, 0, 1}, {0, 1, 1}},  // z > y > x
    {{0, 1, 0}, {0, 1, 1}},  // y >= z > x
    {{0, 1, 0}, {1, 1, 0}},  // y > x >= z
};

static int NoiseCornerOrder3(float x0, float y0, float z0) {
  if (x0 >= y0) {
    if (y0 >= z0) return 0;
    return x0 >= z0 ? 1 : 2;
  }
  if (y0 < z0) return 3;
  return x0 < z0 ? 4 : 5;
}

static int NoiseGradient3(int ii, int jj, int kk, const int c[3]) {
  return NoisePermMod12[ii + c[0] + NoisePerm[jj + c[1] + NoisePerm[kk + c[2]]]];
}

float NoiseSimplex3(float x, float y, float z) {
  if (!ASSERT(NoisePerm != nullptr)) return 0.0f;
  float s = static_cast<float>(static_cast<double>(x + y + z) * kF3);
  int i = NoiseFloor(x + s);
  int j = NoiseFloor(y + s);
  int k = NoiseFloor(z + s);
  float t = static_cast<float>(static_cast<double>(i + j + k) * kG3);
  float x0 = x - (static_cast<float>(i) - t);
  float y0 = y - (static_cast<float>(j) - t);
  float z0 = z - (static_cast<float>(k) - t);

  const int order = NoiseCornerOrder3(x0, y0, z0);
  const int* c1 = kNoiseCorners3[order][0];
  const int* c2 = kNoiseCorners3[order][1];
  static const int c0[3] = {0, 0, 0}, c3[3] = {1, 1, 1};
  float x1 = NoiseOffset(x0, c1[0], kG3), y1 = NoiseOffset(y0, c1[1], kG3);
  float z1 = NoiseOffset(z0, c1[2], kG3);
  float x2 = NoiseOffset(x0, c2[0], 2.0 * kG3), y2 = NoiseOffset(y0, c2[1], 2.0 * kG3);
  float z2 = NoiseOffset(z0, c2[2], 2.0 * kG3);
  float x3 = NoiseOffset(x0, 1, 0.5), y3 = NoiseOffset(y0, 1, 0.5), z3 = NoiseOffset(z0, 1, 0.5);

  int ii = i & 255, jj = j & 255, kk = k & 255;
  float sum = NoiseCorner3(0.6, x0, y0, z0, NoiseGradient3(ii, jj, kk, c0)) +
              NoiseCorner3(0.6, x1, y1, z1, NoiseGradient3(ii, jj, kk, c1)) +
              NoiseCorner3(0.6, x2, y2, z2, NoiseGradient3(ii, jj, kk, c2)) +
              NoiseCorner3(0.6, x3, y3, z3, NoiseGradient3(ii, jj, kk, c3));
  return static_cast<float>(32.0 * static_cast<double>(sum));
}

float NoiseOctaves2(float x, float y) {
  float sum = NoiseSimplex2(x, y) + 0.5f * NoiseSimplex2(2.0f * x, 2.0f * y) +
              0.25f * NoiseSimplex2(4.0f * x, 4.0f * y) +
              0.125f * NoiseSimplex2(8.0f * x, 8.0f * y);
  return sum / 1.875f;
}

float NoiseOctaves3(float x, float y, float z) {
  float sum = NoiseSimplex3(x, y, z) + 0.5f * NoiseSimplex3(2.0f * x, 2.0f * y, 2.0f * z) +
              0.25f * NoiseSimplex3(4.0f * x, 4.0f * y, 4.0f * z) +
              0.125f * NoiseSimplex3(8.0f * x, 8.0f * y, 8.0f * z);
  return sum / 1.875f;
}
