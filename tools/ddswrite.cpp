/*
 * Builds DDS textures in memory. DdsRgba8Chain turns one image into a packed run of ever smaller
 * levels, and DdsWrite puts a header in front of such a run. They share no state: the level count
 * from the first belongs in the descriptor given to the second, which takes sizes and count at
 * their word.
 */
#include "tools/ddswrite.h"

#include "engine/ddsfile.h"
#include "tools/genfile.h"

#include <cstring>

// Header flags: caps, height, width, pixel format, and the mip count when there is one.
static constexpr uint32_t c_ddsdBasic = 0x1007;
static constexpr uint32_t c_ddsdPitch = 0x8;
static constexpr uint32_t c_ddsdMipCount = 0x20000;
static constexpr uint32_t c_ddscapsTexture = 0x1000;
static constexpr uint32_t c_ddscapsMipmap = 0x400008;  // mipmap + complex

static void DdsSet(std::vector<uint8_t>* out, int offset, uint32_t v) {
  // Copies in host byte order, which gives DDS its little-endian fields on a little-endian
  // machine.
  memcpy(out->data() + offset, &v, 4);
}

std::vector<uint8_t> DdsWrite(const DdsDesc& d, const std::vector<uint8_t>& levels) {
  int dataOffset = d.kind == DDSW_DX10 ? c_ddsDx10DataOffset : c_ddsDataOffset;
  // Zero-filled, so header fields not set below read as 0.
  std::vector<uint8_t> out(dataOffset, 0);
  DdsSet(&out, 0, c_ddsMagic);
  DdsSet(&out, DDS_OFS_HEADERSIZE, c_ddsHeaderSize);
  uint32_t flags = c_ddsdBasic | (d.mipCount > 1 ? c_ddsdMipCount : 0);
  if (d.kind == DDSW_RGBA8) {
    flags |= c_ddsdPitch;
    DdsSet(&out, DDS_OFS_PITCH, uint32_t(d.width) * 4);
  }
  DdsSet(&out, DDS_OFS_FLAGS, flags);
  DdsSet(&out, DDS_OFS_HEIGHT, uint32_t(d.height));
  DdsSet(&out, DDS_OFS_WIDTH, uint32_t(d.width));
  DdsSet(&out, DDS_OFS_MIPCOUNT, uint32_t(d.mipCount));
  DdsSet(&out, DDS_OFS_PFSIZE, c_ddsPixelFormatSize);
  if (d.kind == DDSW_RGBA8) {
    DdsSet(&out, DDS_OFS_PFFLAGS, DDPF_RGB | DDPF_ALPHAPIXELS);
    DdsSet(&out, DDS_OFS_BITCOUNT, 32);
    // Masks apply to a little-endian 32-bit pixel, so blue, in the lowest bits, is the first byte.
    DdsSet(&out, DDS_OFS_RMASK, 0x00FF0000);
    DdsSet(&out, DDS_OFS_GMASK, 0x0000FF00);
    DdsSet(&out, DDS_OFS_BMASK, 0x000000FF);
    DdsSet(&out, DDS_OFS_AMASK, 0xFF000000);
  } else {
    DdsSet(&out, DDS_OFS_PFFLAGS, DDPF_FOURCC);
    // The DX10 code announces the extra header, and d.fourCC is then ignored.
    DdsSet(&out, DDS_OFS_FOURCC, d.kind == DDSW_DX10 ? DdsFourCC("DX10") : d.fourCC);
  }
  DdsSet(&out, DDS_OFS_CAPS, c_ddscapsTexture | (d.mipCount > 1 ? c_ddscapsMipmap : 0));
  if (d.kind == DDSW_DX10) {
    DdsSet(&out, DDS_OFS_DXGIFORMAT, d.dxgiFormat);
    DdsSet(&out, DDS_OFS_DIMENSION, c_dx10Texture2D);
    DdsSet(&out, DDS_OFS_ARRAYSIZE, 1);
  }
  GenPutBytes(&out, levels.data(), levels.size());
  return out;
}

std::vector<uint8_t> DdsRgba8Chain(const std::vector<uint8_t>& level0, int width, int height,
                                   int* levelCount) {
  std::vector<uint8_t> out = level0;
  std::vector<uint8_t> prev = level0;
  int w = width, h = height;
  *levelCount = 1;
  // Each side halves on its own and stops at 1: 8 x 2 gives 4 x 1, 2 x 1, 1 x 1, four levels in
  // all.
  while (w > 1 || h > 1) {
    int nw = w > 1 ? w / 2 : 1, nh = h > 1 ? h / 2 : 1;
    std::vector<uint8_t> next(size_t(nw) * nh * 4);
    for (int y = 0; y < nh; y++) {
      for (int x = 0; x < nw; x++) {
        // On a side already 1 long, both samples clamp to index 0.
        int x0 = 2 * x < w ? 2 * x : w - 1, x1 = 2 * x + 1 < w ? 2 * x + 1 : w - 1;
        int y0 = 2 * y < h ? 2 * y : h - 1, y1 = 2 * y + 1 < h ? 2 * y + 1 : h - 1;
        for (int c = 0; c < 4; c++) {
          int sum = prev[(size_t(y0) * w + x0) * 4 + c] + prev[(size_t(y0) * w + x1) * 4 + c] +
                    prev[(size_t(y1) * w + x0) * 4 + c] + prev[(size_t(y1) * w + x1) * 4 + c];
          // Adding 2 rounds to nearest: a sum of 6 gives 2, not 1.
          next[(size_t(y) * nw + x) * 4 + c] = uint8_t((sum + 2) / 4);
        }
      }
    }
    out.insert(out.end(), next.begin(), next.end());
    // prev, w and h must change together, as the next pass indexes prev by w.
    prev.swap(next);
    w = nw;
    h = nh;
    (*levelCount)++;
  }
  return out;
}
