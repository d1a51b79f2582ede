/*
 * Checks that AnimModel turns the bytes of an MD2 file into index, pair and position arrays, and
 * refuses files that contradict themselves or exceed its 16-bit indices. The tests describe a
 * small mesh in memory, write it to bytes with Md2Write, load those bytes and compare the arrays
 * with values worked out by hand. Refusal cases spoil a good file's bytes or header first. A
 * refused load must leave the model as empty as Free does; after a successful load the test calls
 * Free itself.
 */
#include "engine/animmodel.h"

#include "tools/md2write.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// Two triangles over four vertices on a 128 x 64 skin, sharing the edge 0-2, in frames
// stand01..03 and run01..02.
Md2Mesh SquareMesh() {
  Md2Mesh m;
  m.skinWidth = 128;
  m.skinHeight = 64;
  m.skins = {"square.pcx"};
  // Coordinates are in skin pixels: entry 1 is (64, 32), which on this skin loads as (0.5, 0.5).
  m.st = {0, 0, 64, 32, 128, 64, 0, 64};
  m.tris = {{{0, 1, 2}, {0, 1, 2}}, {{0, 2, 3}, {0, 2, 3}}};
  const char* names[] = {"stand01", "stand02", "stand03", "run01", "run02"};
  for (int f = 0; f < 5; f++) {
    Md2Frame fr;
    fr.name = names[f];
    for (int k = 0; k < 3; k++) {
      fr.scale[k] = 0.1f;
      // The shift by one unit per frame shows which frame a loaded position came from: vertex 0
      // has x -10 in frame 0 and -9 in frame 1, before the load scale.
      fr.translate[k] = -10.0f + f;
    }
    // Four bytes per vertex: x, y, z and a normal index. The z bytes 10 to 40 put frame 0 between
    // -9 and -6, which the box check relies on.
    fr.verts = {0, 0, 10, 0, 255, 0, 20, 0, 255, 255, 30, 0, 0, 255, 40, 0};
    m.frames.push_back(fr);
  }
  return m;
}

Md2Header HeaderOf(const std::vector<uint8_t>& file) {
  Md2Header h;
  memcpy(&h, file.data(), sizeof h);
  return h;
}

// The file must hold at least sizeof(Md2Header) bytes, since the copy does not check.
void SetHeader(std::vector<uint8_t>* file, const Md2Header& h) { memcpy(file->data(), &h, sizeof h); }

bool NothingAllocated(const AnimModel& m) {
  return !m.m_posIdxArray && !m.m_stIdxArray && !m.m_pairIdxArray && !m.m_framePositions &&
         !m.m_st && !m.m_pairs && !m.m_skinNames && !m.m_frameNames && m.m_cornerCount == 0;
}

struct Md2Refusal {
  const char* what;
  // Receives the file and a copy of its header. The copy is written back over the file afterwards,
  // so header changes must go into the copy and changes to later bytes into the file.
  std::function<void(std::vector<uint8_t>*, Md2Header*)> spoil;
};

TEST(AnimModel, RefusesShortInconsistentOrOutOfRangeFiles) {
  const std::vector<uint8_t> good = Md2Write(SquareMesh());
  const int size = int(good.size());
  // The offset cases miss by one byte: a 64-byte skin name at size - 64 + 1 ends one byte beyond
  // the file. The two index cases patch 16-bit values, low byte first, inside 12-byte triangles:
  // ofsTris + 2 is the first triangle's second vertex, ofsTris + 12 + 10 the second triangle's
  // third st index. The value 4 is the first one outside 0..3.
  const Md2Refusal cases[] = {
      {"67 bytes", [](auto* f, auto*) { f->resize(67); }},
      {"magic", [](auto*, auto* h) { h->magic[3] = '3'; }},
      {"version 7", [](auto*, auto* h) { h->version = 7; }},
      {"no vertices", [](auto*, auto* h) { h->vertCount = 0; }},
      {"no texture coordinates", [](auto*, auto* h) { h->stCount = 0; }},
      {"no triangles", [](auto*, auto* h) { h->triCount = 0; }},
      {"no frames", [](auto*, auto* h) { h->frameCount = 0; }},
      {"negative vertices", [](auto*, auto* h) { h->vertCount = -4; }},
      {"negative texture coordinates", [](auto*, auto* h) { h->stCount = -1; }},
      {"negative triangles", [](auto*, auto* h) { h->triCount = -2; }},
      {"negative frames", [](auto*, auto* h) { h->frameCount = -5; }},
      {"negative skins", [](auto*, auto* h) { h->skinCount = -1; }},
      {"zero skin width", [](auto*, auto* h) { h->skinWidth = 0; }},
      {"skins past the end", [size](auto*, auto* h) { h->ofsSkins = size - 64 + 1; }},
      {"st past the end", [size](auto*, auto* h) { h->ofsSt = size - 4 * 4 + 1; }},
      {"triangles past the end", [size](auto*, auto* h) { h->ofsTris = size - 2 * 12 + 1; }},
      {"frames past the end", [](auto* f, auto*) { f->pop_back(); }},
      {"negative offset", [](auto*, auto* h) { h->ofsSt = -4; }},
      {"frame table overflowing 32 bits",
       [](auto*, auto* h) { h->frameCount = 0x7fffffff; }},
      {"vertex index equal to the count",
       [](auto* f, auto* h) { (*f)[h->ofsTris + 2] = 4; (*f)[h->ofsTris + 3] = 0; }},
      {"st index equal to the count",
       [](auto* f, auto* h) { (*f)[h->ofsTris + 12 + 10] = 4; (*f)[h->ofsTris + 12 + 11] = 0; }},
  };
  for (const Md2Refusal& c : cases) {
    std::vector<uint8_t> file = good;
    Md2Header h = HeaderOf(file);
    c.spoil(&file, &h);
    // The 67-byte case is shorter than the header, so writing the header back would run past the
    // end of the vector.
    if (file.size() >= sizeof h) SetHeader(&file, h);
    AnimModel m;
    EXPECT_FALSE(m.Load(file.data(), file.size(), 0.01f)) << c.what;
    EXPECT_TRUE(NothingAllocated(m)) << c.what;
  }
  AnimModel m;
  EXPECT_FALSE(m.Load(nullptr, 1000, 0.01f));
  // The unspoiled file must load, or the refusals above would prove nothing about the single
  // change each case makes.
  EXPECT_TRUE(m.Load(good.data(), good.size(), 0.01f));
  m.Free();
}

TEST(AnimModel, ReadsValuesAndReversesWinding) {
  std::vector<uint8_t> file = Md2Write(SquareMesh());
  AnimModel m;
  ASSERT_TRUE(m.Load(file.data(), file.size(), 0.01f));
  // Texture coordinates are float fractions of the skin.
  EXPECT_FLOAT_EQ(m.m_st[2], 0.5f);
  EXPECT_FLOAT_EQ(m.m_st[3], 0.5f);
  // Byte 255 at scale 0.1 and translate -10, loaded at 0.01.
  EXPECT_NEAR(m.m_framePositions[3 * 1 + 0], 0.155f, 1e-6f);
  EXPECT_NEAR(m.m_framePositions[0], -0.1f, 1e-6f);
  // Frame 1 is translated by one more unit.
  EXPECT_NEAR(m.m_framePositions[3 * 4 + 0], -0.09f, 1e-6f);
  // Corners come out 0, 2, 1 of each file triangle.
  const uint16_t corners[6] = {0, 2, 1, 0, 3, 2};
  // The loops below index six corners, so a wrong count has to end the test here.
  ASSERT_EQ(m.m_cornerCount, 6);
  for (int c = 0; c < 6; c++) EXPECT_EQ(m.m_posIdxArray[c], corners[c]) << c;
  // Shared corners with the same coordinates share a pair: four pairs for six corners.
  EXPECT_EQ(m.m_pairCount, 4);
  // Corners 0 and 3 are both vertex 0 with st 0, and corners 1 and 5 both vertex 2 with st 2: the
  // two ends of the shared edge.
  EXPECT_EQ(m.m_pairIdxArray[0], m.m_pairIdxArray[3]);
  EXPECT_EQ(m.m_pairIdxArray[1], m.m_pairIdxArray[5]);
  for (int c = 0; c < 6; c++) {
    int p = m.m_pairIdxArray[c];
    EXPECT_EQ(m.m_pairs[2 * p], m.m_posIdxArray[c]);
    EXPECT_EQ(m.m_pairs[2 * p + 1], m.m_stIdxArray[c]);
  }
  EXPECT_STREQ(m.m_skinNames[0], "square.pcx");
  EXPECT_STREQ(m.m_frameNames[3], "run01");
  // The box matches frame 0 alone: its highest z is 40 * 0.1 - 10 = -6, whereas frame 4, moved by
  // four units, would reach -2.
  EXPECT_NEAR(m.m_box.min.z, 0.01f * (1.0f - 10.0f), 1e-6f);
  EXPECT_NEAR(m.m_box.max.z, 0.01f * (4.0f - 10.0f), 1e-6f);
  m.Free();
  EXPECT_TRUE(NothingAllocated(m));
}

TEST(AnimModel, SamePositionWithTwoCoordinatesGivesTwoPairs) {
  Md2Mesh mesh = SquareMesh();
  mesh.st.insert(mesh.st.end(), {10, 10});  // st 4, used by the second triangle's corner 0
  // Reversing the winding keeps a triangle's first corner in place, so this change shows up at
  // loaded corner 3. Vertex 0 now occurs with st 0 and st 4, which makes five pairs out of four.
  mesh.tris[1].st[0] = 4;
  std::vector<uint8_t> file = Md2Write(mesh);
  AnimModel m;
  ASSERT_TRUE(m.Load(file.data(), file.size(), 0.01f));
  EXPECT_EQ(m.m_pairCount, 5);
  EXPECT_NE(m.m_pairIdxArray[0], m.m_pairIdxArray[3]);
  EXPECT_EQ(m.m_pairs[2 * m.m_pairIdxArray[3]], 0);
  m.Free();
}

TEST(AnimModel, EqualCoordinatesUnderTwoIndicesMerge) {
  Md2Mesh mesh = SquareMesh();
  mesh.st.insert(mesh.st.end(), {0, 0});  // st 4 equals st 0
  mesh.tris[1].st[0] = 4;
  std::vector<uint8_t> file = Md2Write(mesh);
  AnimModel m;
  ASSERT_TRUE(m.Load(file.data(), file.size(), 0.01f));
  // The loaded index is that of the first equal coordinate, 0 instead of the file's 4, and so
  // corner 3 falls into the same pair as corner 0.
  EXPECT_EQ(m.m_stIdxArray[3], 0);
  EXPECT_EQ(m.m_pairCount, 4);
  m.Free();
}

TEST(AnimModel, NamesFillingTheirFieldsStayBounded) {
  Md2Mesh mesh = SquareMesh();
  mesh.skins[0] = std::string(64, 'k');
  mesh.frames[0].name = "sixteencharsname";
  std::vector<uint8_t> file = Md2Write(mesh);
  AnimModel m;
  ASSERT_TRUE(m.Load(file.data(), file.size(), 0.01f));
  // The name fills all 64 bytes and leaves no room for a terminator in the file, so strlen gives
  // 64 only if the loaded copy has its own.
  EXPECT_EQ(strlen(m.m_skinNames[0]), 64u);
  EXPECT_EQ(std::string(m.m_frameNames[0]), "sixteencharsname");
  m.Free();
}

TEST(AnimModel, RefusesMoreVerticesOrPairsThanSixteenBitIndicesReach) {
  // 40000 vertices, each used with both of two coordinates: 80000 distinct pairs.
  Md2Mesh mesh;
  mesh.skinWidth = mesh.skinHeight = 8;
  mesh.st = {0, 0, 8, 8};
  // 26667 triangles have 80001 corners; the modulo below sends the last one back to corner 0.
  // Corner 40000 is vertex 0 with st 1, so the vertex count stays within 16 bits and only the
  // number of pairs is too large.
  for (int t = 0; t < 80000 / 3 + 1; t++) {
    Md2Triangle tri;
    for (int k = 0; k < 3; k++) {
      int corner = (3 * t + k) % 80000;
      tri.vert[k] = uint16_t(corner % 40000);
      tri.st[k] = uint16_t(corner / 40000);
    }
    mesh.tris.push_back(tri);
  }
  Md2Frame f;
  f.name = "stand01";
  for (int k = 0; k < 3; k++) f.scale[k] = 1, f.translate[k] = 0;
  f.verts.assign(4 * 40000, 1);
  mesh.frames.push_back(f);
  std::vector<uint8_t> file = Md2Write(mesh);
  AnimModel m;
  EXPECT_FALSE(m.Load(file.data(), file.size(), 0.01f));
  EXPECT_TRUE(NothingAllocated(m));

  // 65536 vertices in a frame: one more than a 16-bit index names.
  Md2Mesh wide = SquareMesh();
  wide.frames.resize(1);
  wide.frames[0].verts.assign(4 * 65536, 1);
  file = Md2Write(wide);
  EXPECT_FALSE(m.Load(file.data(), file.size(), 0.01f));
  // One vertex fewer is accepted, with indices 0 to 65534. The triangles still use vertices 0 to
  // 3, so the vertex count alone decides both results.
  wide.frames[0].verts.resize(4 * 65535);
  file = Md2Write(wide);
  EXPECT_TRUE(m.Load(file.data(), file.size(), 0.01f));
  m.Free();
}

}  // namespace
