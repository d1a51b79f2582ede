// DDS texture reader: checks a file already read whole into memory and says where each mip
// level lies. No OpenGL and no file system here; the ModelDB reads the file and uploads.
#pragma once
#include <cstddef>
#include <cstdint>

// Layout constants shared by the reader and by our generator's writer.
constexpr uint32_t c_ddsMagic = 0x20534444;  // "DDS "
constexpr int c_ddsHeaderSize = 124;         // header after the magic
constexpr int c_ddsDataOffset = 128;         // magic + header
constexpr int c_ddsDx10DataOffset = 148;     // ... + the 20-byte extension header
constexpr int c_ddsPixelFormatSize = 32;
constexpr int c_ddsMaxSide = 65536;          // larger sides are refused (keeps sizes in range)

// Byte offsets of the fields the reader looks at.
enum DdsOffset {
  DDS_OFS_HEADERSIZE = 4,
  DDS_OFS_FLAGS = 8,
  DDS_OFS_HEIGHT = 12,
  DDS_OFS_WIDTH = 16,
  DDS_OFS_PITCH = 20,
  DDS_OFS_DEPTH = 24,
  DDS_OFS_MIPCOUNT = 28,
  DDS_OFS_PFSIZE = 76,
  DDS_OFS_PFFLAGS = 80,
  DDS_OFS_FOURCC = 84,
  DDS_OFS_BITCOUNT = 88,
  DDS_OFS_RMASK = 92,
  DDS_OFS_GMASK = 96,
  DDS_OFS_BMASK = 100,
  DDS_OFS_AMASK = 104,
  DDS_OFS_CAPS = 108,
  DDS_OFS_CAPS2 = 112,
  DDS_OFS_DXGIFORMAT = 128,
  DDS_OFS_DIMENSION = 132,
  DDS_OFS_MISCFLAG = 136,
  DDS_OFS_ARRAYSIZE = 140,
};

constexpr uint32_t DDPF_ALPHAPIXELS = 0x1;
constexpr uint32_t DDPF_FOURCC = 0x4;
constexpr uint32_t DDPF_RGB = 0x40;

constexpr uint32_t DdsFourCC(const char (&s)[5]) {
  return uint32_t(uint8_t(s[0])) | uint32_t(uint8_t(s[1])) << 8 | uint32_t(uint8_t(s[2])) << 16 |
         uint32_t(uint8_t(s[3])) << 24;
}

constexpr uint32_t c_dxgiRGBA8 = 28;
constexpr uint32_t c_dxgiBC1 = 71;
constexpr uint32_t c_dxgiBC3 = 77;
constexpr uint32_t c_dx10Texture2D = 3;

enum DdsFormat { DDS_NONE = 0, DDS_RGBA8 = 1, DDS_DXT1 = 2, DDS_DXT5 = 3 };

struct DdsFile {
  int m_format = DDS_NONE;
  int m_width = 0;
  int m_height = 0;
  int m_levelCount = 0;        // the full chain when the file has mip levels, else 1
  int m_storedLevelCount = 0;  // levels present in the file (at least 1, at most the chain)
  const uint8_t* m_data = nullptr;  // level 0, inside the caller's buffer
  // RGBA8 only: 1 when the pixel bytes run R, G, B, A (DX10 format 28); 0 for the legacy
  // 32-bit layout, whose bytes run B, G, R, A.
  uint8_t m_rgbaOrder = 0;

  // Refuses (false, no message) anything unsupported, and any file whose stored levels do
  // not all lie inside the buffer. The buffer must outlive the record.
  bool Parse(const void* bytes, size_t size);
  // Size and place of mip level n (0 = largest). A level the file does not store gives its
  // true size with a null data pointer and a byte size of 0.
  void GetLevel(int level, int* width, int* height, size_t* byteSize, const uint8_t** data) const;
  // Levels that can be uploaded: those the chain has and the file stores.
  int UploadLevelCount() const;
};

// Bytes of one level of the given format: whole 4 x 4 blocks for DXT.
size_t DdsLevelBytes(int format, int width, int height);
