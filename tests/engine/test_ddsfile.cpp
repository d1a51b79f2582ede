/*
 * Checks that DdsFile accepts the DXT1, DXT5 and 32-bit RGBA layouts it is given, refuses other or
 * truncated files, and finds the mip levels inside the data. The tests build files with DdsWrite,
 * parse them and compare level counts, sizes and pointers. Parsing does not copy the pixels:
 * m_data and the pointers from GetLevel lead into the caller's bytes, so the vector must outlive
 * their use.
 */
#include "engine/ddsfile.h"

#include "tools/ddswrite.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

namespace {

// A file of the given layout whose level data are `levelBytes` counting bytes.
std::vector<uint8_t> DdsOf(DdsWriteKind kind, uint32_t code, int w, int h, int mips,
                           size_t levelBytes) {
  DdsDesc d;
  d.kind = kind;
  d.width = w;
  d.height = h;
  d.mipCount = mips;
  d.fourCC = code;
  // The one code goes into both fields, so a caller passes a FourCC or a DXGI format in the same
  // place, according to the kind.
  d.dxgiFormat = code;
  // The length need not fit the width, height and mip count, which is how the tests make files
  // with missing data.
  std::vector<uint8_t> data(levelBytes);
  for (size_t i = 0; i < levelBytes; i++) data[i] = uint8_t(i * 7);
  return DdsWrite(d, data);
}

// Overwrites four bytes in the machine's own byte order, without checking that offset + 4 is still
// inside the file.
void Put(std::vector<uint8_t>* f, int offset, uint32_t v) { memcpy(f->data() + offset, &v, 4); }

struct DdsRefusal {
  const char* what;
  std::vector<uint8_t> file;
};

TEST(DdsFile, RefusesUnsupportedAndShortFiles) {
  const std::vector<uint8_t> rgba = DdsOf(DDSW_RGBA8, 0, 4, 4, 1, 64);
  const std::vector<uint8_t> dx10 = DdsOf(DDSW_DX10, c_dxgiRGBA8, 4, 4, 1, 64);
  // Takes the file by value, so rgba and dx10 stay intact for the next case and for the checks at
  // the end.
  auto spoil = [](std::vector<uint8_t> f, const std::function<void(std::vector<uint8_t>*)>& fn) {
    fn(&f);
    return f;
  };
  // Lengths stop just short of what is needed: 127 of the 128 header bytes, or 31 bytes for an 8 x
  // 8 DXT1 level, which has four blocks of 8. The DXT5 chain has levels of 64, 16, 16 and 16
  // bytes, and its file ends one byte before the third is complete. The DXT3 file has the right 16
  // bytes, so only its format is refused.
  const DdsRefusal cases[] = {
      {"127 bytes", spoil(rgba, [](auto* f) { f->resize(127); })},
      {"DX10 at 140 bytes", spoil(dx10, [](auto* f) { f->resize(140); })},
      {"DXT3", DdsOf(DDSW_FOURCC, DdsFourCC("DXT3"), 4, 4, 1, 16)},
      {"cube map", spoil(rgba, [](auto* f) { Put(f, DDS_OFS_CAPS2, 0xFE00); })},
      {"volume", spoil(rgba, [](auto* f) { Put(f, DDS_OFS_DEPTH, 2); })},
      {"DX10 array of 2", spoil(dx10, [](auto* f) { Put(f, DDS_OFS_ARRAYSIZE, 2); })},
      {"DX10 1-D texture", spoil(dx10, [](auto* f) { Put(f, DDS_OFS_DIMENSION, 2); })},
      {"DX10 misc flag", spoil(dx10, [](auto* f) { Put(f, DDS_OFS_MISCFLAG, 4); })},
      {"DX10 other format", DdsOf(DDSW_DX10, 98, 4, 4, 1, 64)},
      {"RGB without alpha", spoil(rgba, [](auto* f) { Put(f, DDS_OFS_PFFLAGS, DDPF_RGB); })},
      {"wrong mask", spoil(rgba, [](auto* f) { Put(f, DDS_OFS_RMASK, 0x000000FF); })},
      {"24 bits", spoil(rgba, [](auto* f) { Put(f, DDS_OFS_BITCOUNT, 24); })},
      {"magic", spoil(rgba, [](auto* f) { (*f)[3] = 'X'; })},
      {"header size", spoil(rgba, [](auto* f) { Put(f, DDS_OFS_HEADERSIZE, 120); })},
      {"pixel format size", spoil(rgba, [](auto* f) { Put(f, DDS_OFS_PFSIZE, 24); })},
      {"zero width", spoil(rgba, [](auto* f) { Put(f, DDS_OFS_WIDTH, 0); })},
      {"huge sides", spoil(rgba, [](auto* f) {
         // 2^31 * 2^31 * 4 is 2^64, which wraps to 0 in 64 bits. Without a check on the sides such
         // a level would seem to fit any file.
         Put(f, DDS_OFS_WIDTH, 0x80000000u);
         Put(f, DDS_OFS_HEIGHT, 0x80000000u);
       })},
      {"level 0 past the end", spoil(rgba, [](auto* f) { f->pop_back(); })},
      {"DXT1 level past the end", DdsOf(DDSW_FOURCC, DdsFourCC("DXT1"), 8, 8, 1, 31)},
      {"DXT5 mip past the end", DdsOf(DDSW_FOURCC, DdsFourCC("DXT5"), 8, 8, 4, 64 + 16 + 15)},
  };
  for (const DdsRefusal& c : cases) {
    DdsFile dds;
    EXPECT_FALSE(dds.Parse(c.file.data(), c.file.size())) << c.what;
    EXPECT_EQ(dds.m_format, DDS_NONE) << c.what;
  }
  DdsFile dds;
  EXPECT_FALSE(dds.Parse(nullptr, 4096));
  EXPECT_TRUE(dds.Parse(rgba.data(), rgba.size()));
  EXPECT_TRUE(dds.Parse(dx10.data(), dx10.size()));
}

std::vector<size_t> LevelSizes(const DdsFile& dds) {
  std::vector<size_t> sizes;
  // Stops at UploadLevelCount, since a level beyond it has no data in the file.
  for (int i = 0; i < dds.UploadLevelCount(); i++) {
    int w, h;
    size_t bytes;
    const uint8_t* data;
    dds.GetLevel(i, &w, &h, &bytes, &data);
    sizes.push_back(bytes);
  }
  return sizes;
}

TEST(DdsFile, Dxt1ChainHasBlockSizedLevels) {
  // 43704 is the exact sum of the nine level sizes. Level 0 has 64 x 64 blocks of 8 bytes, 32768
  // in all; the 4 x 4, 2 x 2 and 1 x 1 levels still take one whole block each.
  std::vector<uint8_t> f = DdsOf(DDSW_FOURCC, DdsFourCC("DXT1"), 256, 256, 9, 43704);
  DdsFile dds;
  ASSERT_TRUE(dds.Parse(f.data(), f.size()));
  EXPECT_EQ(dds.m_format, DDS_DXT1);
  EXPECT_EQ(dds.m_levelCount, 9);
  EXPECT_EQ(LevelSizes(dds),
            (std::vector<size_t>{32768, 8192, 2048, 512, 128, 32, 8, 8, 8}));
  // Each level starts where the one before ends.
  int w, h;
  size_t bytes;
  const uint8_t* data;
  dds.GetLevel(2, &w, &h, &bytes, &data);
  EXPECT_EQ(w, 64);
  EXPECT_EQ(data, f.data() + 128 + 32768 + 8192);
}

TEST(DdsFile, LevelCountFollowsTheMipCount) {
  const struct {
    int w, h, mips, levels;
  } cases[] = {{256, 256, 0, 1}, {256, 256, 1, 1}, {256, 64, 9, 9}, {256, 64, 2, 9},
               {1, 1, 0, 1},     {3, 5, 3, 3}};
  // A mip count of 0 or 1 gives one level. A larger one gives the full chain of the longer side,
  // whatever its value: 256 x 64 has nine levels even when the header says 2, and 3 x 5 has three,
  // with longer sides 5, 2 and 1.
  for (const auto& c : cases) {
    std::vector<uint8_t> f = DdsOf(DDSW_FOURCC, DdsFourCC("DXT5"), c.w, c.h, c.mips, 200000);
    DdsFile dds;
    ASSERT_TRUE(dds.Parse(f.data(), f.size()));
    EXPECT_EQ(dds.m_levelCount, c.levels) << c.w << "x" << c.h << " mips " << c.mips;
  }
}

TEST(DdsFile, Rgba8LevelsAndByteOrder) {
  std::vector<uint8_t> f = DdsOf(DDSW_RGBA8, 0, 3, 5, 2, 60 + 8);
  DdsFile dds;
  ASSERT_TRUE(dds.Parse(f.data(), f.size()));
  EXPECT_EQ(dds.m_format, DDS_RGBA8);
  EXPECT_EQ(dds.m_rgbaOrder, 0);
  int w, h;
  size_t bytes;
  const uint8_t* data;
  dds.GetLevel(1, &w, &h, &bytes, &data);
  EXPECT_EQ(w, 1);
  EXPECT_EQ(h, 2);
  EXPECT_EQ(bytes, 8u);
  // 3 * 5 * 4 = 60 bytes, then 1 * 2 * 4 = 8, as both sides are halved and rounded down.
  EXPECT_EQ(LevelSizes(dds), (std::vector<size_t>{60, 8}));

  std::vector<uint8_t> g = DdsOf(DDSW_DX10, c_dxgiRGBA8, 1, 1, 1, 4);
  // The same object is parsed again, and the new file's byte order and data pointer must replace
  // the old ones.
  ASSERT_TRUE(dds.Parse(g.data(), g.size()));
  EXPECT_EQ(dds.m_format, DDS_RGBA8);
  EXPECT_EQ(dds.m_rgbaOrder, 1);
  // The DX10 layout puts 20 more bytes after the usual 128, so the pixels start at 148.
  EXPECT_EQ(dds.m_data, g.data() + 148);
}

TEST(DdsFile, PartialChainHandsOutOnlyStoredLevels) {
  // Three of nine levels stored; the file holds exactly those.
  std::vector<uint8_t> f = DdsOf(DDSW_FOURCC, DdsFourCC("DXT1"), 256, 256, 3, 32768 + 8192 + 2048);
  DdsFile dds;
  ASSERT_TRUE(dds.Parse(f.data(), f.size()));
  EXPECT_EQ(dds.m_levelCount, 9);
  EXPECT_EQ(dds.UploadLevelCount(), 3);
  int w, h;
  size_t bytes;
  const uint8_t* data;
  // Level 3 belongs to the chain but is not stored: its size is still reported, 256 / 8 = 32, with
  // a null pointer and 0 bytes.
  dds.GetLevel(3, &w, &h, &bytes, &data);
  EXPECT_EQ(w, 32);
  EXPECT_EQ(data, nullptr);
  EXPECT_EQ(bytes, 0u);
}

}  // namespace
