// Deterministic random numbers: the xoroshiro128+ generator. Every module that draws random
// numbers keeps its own Rng in a file-level variable and advances it in place, so one module's
// draws never shift another's; world generation reseeds its copy so a seed gives one world.
#pragma once
#include <cstdint>

struct Rng {
  // Every copy starts from this pair. An all-zero state would give zeros forever.
  uint64_t s0 = 0x0123456789ABCDEFull;
  uint64_t s1 = 0x5555555555555555ull;

  uint64_t Next();
  void Seed(uint64_t first, uint64_t second);
  // World generation: the planet with (0x0123456789ABCDEF, seed * 707), the moon and the
  // sandbox's rocks with (0xFEDCBA9876543210, seed * 1301). The product wraps to 32 bits
  // and is sign-extended, so every seed keeps giving the world it always gave.
  void SeedPlanet(int32_t seed);
  void SeedMoon(int32_t seed);

  // The forms callers turn one result into; each consumes one result.
  uint64_t NextBelow(uint64_t n);  // [0, n) by remainder; n = 0 is reported and gives 0
  int NextOf4();                   // 0..3 from the low two bits
  float NextSigned();              // [-1, 1] from the low 32 bits
  float NextSigned16();            // [-1, 1) from the low 16 bits, in steps of 2^-15
  float NextUnit();                // [0, 1] from the low 32 bits
};

// A normally distributed number drawn from rng by Box-Muller. Each thread keeps the second
// value of a pair and returns it on its next call without drawing.
float RandomGaussian(Rng& rng, float mean, float deviation);
