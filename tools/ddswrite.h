// Writer of DDS textures in the layouts DdsFile reads. The generator writes legacy RGBA8
// files; the other layouts exist so tests can build every kind of file the reader meets.
#pragma once
#include <cstdint>
#include <vector>

enum DdsWriteKind { DDSW_RGBA8, DDSW_FOURCC, DDSW_DX10 };

struct DdsDesc {
  int width = 0;
  int height = 0;
  int mipCount = 0;       // as stored: 0, 1 or the number of levels in data
  DdsWriteKind kind = DDSW_RGBA8;
  uint32_t fourCC = 0;    // DDSW_FOURCC
  uint32_t dxgiFormat = 0;  // DDSW_DX10
};

// Header, then the level data as given (for RGBA8 the pixels in B, G, R, A order, rows top
// first).
std::vector<uint8_t> DdsWrite(const DdsDesc& desc, const std::vector<uint8_t>& levels);

// Level 0 followed by every smaller level down to 1 x 1, each a 2 x 2 box average of the
// one before (odd sides repeat their last row or column). Pixels are 4 bytes.
std::vector<uint8_t> DdsRgba8Chain(const std::vector<uint8_t>& level0, int width, int height,
                                   int* levelCount);
