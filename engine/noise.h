// Simplex noise in two and three dimensions over Perlin's permutation and twelve edge
// gradients, plus four-octave sums. The results decide which tiles pass the generators'
// thresholds, so every step is fixed to float or double as noise.cpp says: one seed gives
// one world in every build.
#pragma once

// Builds the permutation tables; calling it again rebuilds them with the same contents.
void NoiseInit();
// Frees the tables; harmless when they do not exist.
void NoiseExit();

// About -1 .. 1. Without tables they report an assertion and return 0.
float NoiseSimplex2(float x, float y);
float NoiseSimplex3(float x, float y, float z);
// Weights 1, 1/2, 1/4, 1/8 at doubling frequencies, divided by their sum 1.875.
float NoiseOctaves2(float x, float y);
float NoiseOctaves3(float x, float y, float z);
