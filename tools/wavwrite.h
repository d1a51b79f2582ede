// Writer of 16-bit PCM WAV files: RIFF/WAVE, a 16-byte "fmt " chunk, then "data".
#pragma once
#include <cstdint>
#include <vector>

// samples holds channels interleaved; their count is a multiple of channels.
std::vector<uint8_t> WavWrite(int channels, int rate, const std::vector<int16_t>& samples);
