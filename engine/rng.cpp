#include "engine/rng.h"

#include <cmath>

#include "engine/log.h"

static uint64_t RotateLeft(uint64_t v, int bits) { return (v << bits) | (v >> (64 - bits)); }

// Two's complement wrap of the 64-bit product, then sign extension: computing it this way
// keeps the overflowing multiplication defined.
static uint64_t SeedProduct(int32_t seed, int64_t factor) {
  return static_cast<uint64_t>(static_cast<int64_t>(static_cast<int32_t>(seed * factor)));
}

uint64_t Rng::Next() {
  uint64_t result = s0 + s1;
  s1 ^= s0;
  s0 = RotateLeft(s0, 55) ^ s1 ^ (s1 << 14);
  s1 = RotateLeft(s1, 36);
  return result;
}

void Rng::Seed(uint64_t first, uint64_t second) {
  s0 = first;
  s1 = second;
}

void Rng::SeedPlanet(int32_t seed) { Seed(0x0123456789ABCDEFull, SeedProduct(seed, 707)); }

void Rng::SeedMoon(int32_t seed) { Seed(0xFEDCBA9876543210ull, SeedProduct(seed, 1301)); }

uint64_t Rng::NextBelow(uint64_t n) {
  uint64_t r = Next();
  if (!ASSERT(n > 0)) return 0;
  return r % n;
}

int Rng::NextOf4() { return static_cast<int>(Next() & 3); }

float Rng::NextSigned() {
  return static_cast<float>(static_cast<uint32_t>(Next())) * 0x1p-31f - 1.0f;
}

float Rng::NextSigned16() {
  return static_cast<float>(Next() & 0xFFFF) * 0x1p-15f - 1.0f;
}

float Rng::NextUnit() { return 0.5f * NextSigned() + 0.5f; }

struct GaussianSpare {
  bool has;
  float value;
};
static thread_local GaussianSpare gaussianSpare;

// [0, 1) in steps of 2^-32; the float conversion may round the top values up to 1.
static float GaussianUniform(Rng& rng) {
  return static_cast<float>(static_cast<uint32_t>(rng.Next())) * 0x1p-32f;
}

float RandomGaussian(Rng& rng, float mean, float deviation) {
  if (gaussianSpare.has) {
    gaussianSpare.has = false;
    return mean + deviation * gaussianSpare.value;
  }
  gaussianSpare.has = true;
  float u1, u2;
  do {  // ln(0) is -inf: draw the pair again until u1 is a normal float
    u1 = GaussianUniform(rng);
    u2 = GaussianUniform(rng);
  } while (u1 <= 1.1754944e-38f);
  float r = static_cast<float>(sqrt(-2.0 * log(static_cast<double>(u1))));
  float theta = 6.2831855f * u2;
  gaussianSpare.value = sinf(theta) * r;
  return mean + deviation * cosf(theta) * r;
}
