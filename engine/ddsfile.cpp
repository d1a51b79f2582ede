#include "engine/ddsfile.h"

#include "engine/log.h"

#include <cstring>

static uint32_t DdsU32(const uint8_t* p, int offset) {
  uint32_t v;
  memcpy(&v, p + offset, 4);
  return v;
}

size_t DdsLevelBytes(int format, int width, int height) {
  size_t blocks = size_t((width + 3) / 4) * size_t((height + 3) / 4);
  switch (format) {
    case DDS_RGBA8: return size_t(width) * size_t(height) * 4;
    case DDS_DXT1: return blocks * 8;
    case DDS_DXT5: return blocks * 16;
    default: return 0;
  }
}

// Mip levels of a full chain: 1 + the halvings until both sides are 1.
static int DdsChainLength(int width, int height) {
  int n = 1;
  while (width > 1 || height > 1) {
    width = width > 1 ? width / 2 : 1;
    height = height > 1 ? height / 2 : 1;
    n++;
  }
  return n;
}

static bool DdsRgbaMasksMatch(const uint8_t* p) {
  return DdsU32(p, DDS_OFS_BITCOUNT) == 32 && DdsU32(p, DDS_OFS_RMASK) == 0x00FF0000 &&
         DdsU32(p, DDS_OFS_GMASK) == 0x0000FF00 && DdsU32(p, DDS_OFS_BMASK) == 0x000000FF &&
         DdsU32(p, DDS_OFS_AMASK) == 0xFF000000;
}

// The DX10 extension header: format, 2-D, no flags, a single texture. Gives the format or
// DDS_NONE; the caller has made sure its 20 bytes are present.
static int DdsDx10Format(const uint8_t* p, uint8_t* rgbaOrder) {
  if (DdsU32(p, DDS_OFS_DIMENSION) != c_dx10Texture2D || DdsU32(p, DDS_OFS_MISCFLAG) != 0 ||
      DdsU32(p, DDS_OFS_ARRAYSIZE) != 1)
    return DDS_NONE;
  switch (DdsU32(p, DDS_OFS_DXGIFORMAT)) {
    case c_dxgiRGBA8: *rgbaOrder = 1; return DDS_RGBA8;
    case c_dxgiBC1: return DDS_DXT1;
    case c_dxgiBC3: return DDS_DXT5;
    default: return DDS_NONE;
  }
}

// The pixel format the header names, where its pixels start and, for DX10 files, the order
// of its colour channels; DDS_NONE for any other format or a file too short for its header.
static int DdsFormatOf(const uint8_t* p, size_t size, size_t* dataOffset, uint8_t* rgbaOrder) {
  uint32_t pfFlags = DdsU32(p, DDS_OFS_PFFLAGS);
  *dataOffset = c_ddsDataOffset;
  if ((pfFlags & (DDPF_RGB | DDPF_ALPHAPIXELS)) == (DDPF_RGB | DDPF_ALPHAPIXELS)) {
    return DdsRgbaMasksMatch(p) ? DDS_RGBA8 : DDS_NONE;
  }
  if (!(pfFlags & DDPF_FOURCC)) return DDS_NONE;
  uint32_t fourCC = DdsU32(p, DDS_OFS_FOURCC);
  if (fourCC == DdsFourCC("DXT1")) return DDS_DXT1;
  if (fourCC == DdsFourCC("DXT5")) return DDS_DXT5;
  if (fourCC != DdsFourCC("DX10") || size < size_t(c_ddsDx10DataOffset)) return DDS_NONE;
  *dataOffset = c_ddsDx10DataOffset;
  return DdsDx10Format(p, rgbaOrder);
}

// The bytes of the first `levels` levels of a chain from width x height down. Sides are at
// most 65536, so the sum of a whole chain stays far inside 64 bits.
static uint64_t DdsChainBytes(int format, int w, int h, int levels) {
  uint64_t bytes = 0;
  for (int i = 0; i < levels; i++) {
    bytes += DdsLevelBytes(format, w, h);
    w = w > 1 ? w / 2 : 1;
    h = h > 1 ? h / 2 : 1;
  }
  return bytes;
}

bool DdsFile::Parse(const void* bytes, size_t size) {
  *this = DdsFile();
  const uint8_t* p = static_cast<const uint8_t*>(bytes);
  if (!p || size < size_t(c_ddsDataOffset)) return false;
  if (DdsU32(p, 0) != c_ddsMagic || DdsU32(p, DDS_OFS_HEADERSIZE) != uint32_t(c_ddsHeaderSize) ||
      DdsU32(p, DDS_OFS_PFSIZE) != uint32_t(c_ddsPixelFormatSize))
    return false;
  if (DdsU32(p, DDS_OFS_DEPTH) > 1 || DdsU32(p, DDS_OFS_CAPS2) != 0) return false;

  size_t dataOffset = c_ddsDataOffset;
  uint8_t rgbaOrder = 0;
  int format = DdsFormatOf(p, size, &dataOffset, &rgbaOrder);
  if (format == DDS_NONE) return false;

  uint32_t width = DdsU32(p, DDS_OFS_WIDTH);
  uint32_t height = DdsU32(p, DDS_OFS_HEIGHT);
  if (width < 1 || height < 1 || width > uint32_t(c_ddsMaxSide) || height > uint32_t(c_ddsMaxSide))
    return false;
  uint32_t mipCount = DdsU32(p, DDS_OFS_MIPCOUNT);
  int chain = DdsChainLength(int(width), int(height));
  int levelCount = mipCount < 2 ? 1 : chain;
  int stored = mipCount < 2 ? 1 : (mipCount < uint32_t(chain) ? int(mipCount) : chain);

  // Every level we may hand out must lie inside the buffer.
  const int handed = stored < levelCount ? stored : levelCount;
  if (dataOffset + DdsChainBytes(format, int(width), int(height), handed) > size) return false;

  m_format = format;
  m_width = int(width);
  m_height = int(height);
  m_levelCount = levelCount;
  m_storedLevelCount = stored;
  m_data = p + dataOffset;
  m_rgbaOrder = rgbaOrder;
  return true;
}

int DdsFile::UploadLevelCount() const {
  return m_levelCount < m_storedLevelCount ? m_levelCount : m_storedLevelCount;
}

void DdsFile::GetLevel(int level, int* width, int* height, size_t* byteSize,
                       const uint8_t** data) const {
  if (m_format == DDS_NONE) ASSERT(false);
  int w = m_width, h = m_height;
  const uint8_t* at = m_data;
  for (int step = 1; step <= level; step++) {
    if (step < m_storedLevelCount) at += DdsLevelBytes(m_format, w, h);
    w = w > 1 ? w / 2 : 1;
    h = h > 1 ? h / 2 : 1;
  }
  bool stored = level >= 0 && level < UploadLevelCount();
  *width = w;
  *height = h;
  *byteSize = stored ? DdsLevelBytes(m_format, w, h) : 0;
  *data = stored ? at : nullptr;
}
