/*
 * Reads the built character models and skins back through the engine's own loaders. The model test
 * checks the raw header first, then loads the same bytes into an AnimModel to measure each frame's
 * volume and walk the frame names. The skin test parses each texture and compares its pixels with
 * a freshly generated skin.
 */
#include "tools/gen_props.h"

#include "engine/animmodel.h"
#include "engine/ddsfile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "tests/support/file_text.h"

namespace {

// Cuts the trailing digits off a frame name, so "run1" and "run12" both give "run".
std::string Stem(const char* frameName) {
  std::string s = frameName;
  while (!s.empty() && s.back() >= '0' && s.back() <= '9') s.pop_back();
  return s;
}

// Signed volume of a closed mesh in one frame: positive when every triangle runs
// counter-clockwise seen from outside.
double SignedVolume(const AnimModel& m, int frame) {
  // Positions lie frame after frame, three floats per vertex; the corner indices are the same for
  // every frame.
  const float* p = m.m_framePositions + size_t(frame) * m.m_vertsPerFrame * 3;
  double v = 0;
  for (int c = 0; c < m.m_cornerCount; c += 3) {
    const float* a = p + 3 * m.m_posIdxArray[c];
    const float* b = p + 3 * m.m_posIdxArray[c + 1];
    const float* d = p + 3 * m.m_posIdxArray[c + 2];
    // Adds the signed volume of the tetrahedron between the origin and this triangle. Over a
    // closed mesh the parts outside the solid cancel, so the origin need not lie inside.
    v += (a[0] * (double(b[1]) * d[2] - double(b[2]) * d[1]) -
          a[1] * (double(b[0]) * d[2] - double(b[2]) * d[0]) +
          a[2] * (double(b[0]) * d[1] - double(b[1]) * d[0])) / 6.0;
  }
  return v;
}

TEST(GenProps, CharactersParseWithOutwardTrianglesAndGroupedAnimations) {
  for (int c = 0; c < c_characterCount; c++) {
    std::string stem = std::string(QM_TEST_DATA_DIR) + "/props/" + c_characterNames[c];
    std::vector<uint8_t> file = FileBytes(stem + ".md2");
    // Packed frames and no GL commands: both trailing offsets are the file's end.
    Md2Header h;
    ASSERT_GE(file.size(), sizeof h);
    memcpy(&h, file.data(), sizeof h);
    EXPECT_EQ(h.frameSize, c_md2FrameHeaderBytes + 4 * h.vertCount);
    EXPECT_EQ(h.glCmdCount, 0);
    EXPECT_EQ(size_t(h.ofsGlCmds), file.size());
    EXPECT_EQ(size_t(h.ofsEnd), file.size());
    AnimModel m;
    ASSERT_TRUE(m.Load(file.data(), file.size(), 0.01f)) << stem;
    ASSERT_EQ(m.m_skinCount, 1);
    EXPECT_EQ(std::string(m.m_skinNames[0]), std::string(c_characterNames[c]) + ".pcx");
    EXPECT_GE(m.m_frameCount, 5);
    for (int f = 0; f < m.m_frameCount; f++)
      EXPECT_GT(SignedVolume(m, f), 0.0) << stem << " frame " << f;
    // Each animation's frames are consecutive, and there is more than one animation.
    std::set<std::string> done;
    for (int f = 0; f < m.m_frameCount; f++) {
      EXPECT_LE(strlen(m.m_frameNames[f]), 15u);
      std::string s = Stem(m.m_frameNames[f]);
      // A frame with its predecessor's stem continues the same run. Any other starts a new one, so
      // for run1, run2, jump1, run3 the insert fails at run3.
      if (f > 0 && s == Stem(m.m_frameNames[f - 1])) continue;
      EXPECT_TRUE(done.insert(s).second) << stem << ": " << s << " comes back";
    }
    EXPECT_GE(done.size(), 2u);
    // Standing on the ground in the first frame.
    EXPECT_NEAR(m.m_box.min.z, 0.0f, 0.01f);
    m.Free();
  }
}

TEST(GenProps, SkinsAreRgba8WithTheirWholeMipChain) {
  for (int c = 0; c < c_characterCount; c++) {
    std::string path = std::string(QM_TEST_DATA_DIR) + "/props/" + c_characterNames[c] + ".dds";
    std::vector<uint8_t> file = FileBytes(path);
    DdsFile dds;
    ASSERT_TRUE(dds.Parse(file.data(), file.size())) << path;
    EXPECT_EQ(dds.m_format, DDS_RGBA8);
    EXPECT_EQ(dds.m_rgbaOrder, 0);
    EXPECT_EQ(dds.m_width, 64);
    EXPECT_EQ(dds.m_height, 64);
    // Halving 64 down to 1 gives 64, 32, 16, 8, 4, 2, 1: seven levels.
    EXPECT_EQ(dds.UploadLevelCount(), 7);
    // Opaque everywhere, and not one flat colour.
    std::vector<uint8_t> skin = GenCharacterSkin(c);
    // Once these bytes are known to match, the checks below on the generated skin hold for the
    // file's pixels too.
    ASSERT_EQ(memcmp(dds.m_data, skin.data(), skin.size()), 0);
    std::set<uint32_t> colours;
    for (size_t i = 0; i < skin.size(); i += 4) {
      EXPECT_EQ(skin[i + 3], 255);
      colours.insert(uint32_t(skin[i]) | skin[i + 1] << 8 | skin[i + 2] << 16);
    }
    EXPECT_GT(colours.size(), 20u);
  }
}

}  // namespace
