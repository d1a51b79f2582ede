// Animated model reader (MD2): turns a file already read whole into memory into plain arrays
// for the ModelDB. No OpenGL and no file system here.
#pragma once
#include <cstddef>
#include <cstdint>

#include "engine/matrix44.h"

// The 68-byte MD2 header as stored (little-endian), shared with our generator's writer.
struct Md2Header {
  char magic[4];        // "IDP2"
  int32_t version;      // 8
  int32_t skinWidth;    // divisor of s
  int32_t skinHeight;   // divisor of t
  int32_t frameSize;    // not read: frames are packed at c_md2FrameHeaderBytes + 4 x vertices
  int32_t skinCount;
  int32_t vertCount;    // vertices per frame
  int32_t stCount;
  int32_t triCount;
  int32_t glCmdCount;   // not read
  int32_t frameCount;
  int32_t ofsSkins;     // skinCount x 64-byte names
  int32_t ofsSt;        // stCount x (int16 s, int16 t)
  int32_t ofsTris;      // triCount x (u16 vertex[3], u16 st[3])
  int32_t ofsFrames;    // frameCount x (scale[3], translate[3], name[16], vertices x 4 bytes)
  int32_t ofsGlCmds;    // not read
  int32_t ofsEnd;       // not read
};
static_assert(sizeof(Md2Header) == 68);

constexpr int c_md2Version = 8;
constexpr int c_md2SkinNameBytes = 64;
constexpr int c_md2FrameNameBytes = 16;
constexpr int c_md2StBytes = 4;
constexpr int c_md2TriangleBytes = 12;
constexpr int c_md2FrameHeaderBytes = 40;  // scale, translate, name
// Indices are 16-bit: at most 65535 vertices and 65536 distinct (position, st) pairs.
constexpr int c_md2MaxVerts = 65535;
constexpr int c_md2MaxPairs = 65536;

class AnimModel {
 public:
  AnimModel() = default;
  ~AnimModel();
  AnimModel(const AnimModel&) = delete;
  AnimModel& operator=(const AnimModel&) = delete;

  // Refuses (false, nothing allocated, no message) a buffer that is short, of another kind
  // or version, has a count not above 0, a table past its end, or an index outside its
  // table. scale multiplies every position (the ModelDB loads at 0.01).
  bool Load(const void* bytes, size_t size, float scale);
  void Free();

  uint16_t* m_posIdxArray = nullptr;   // per corner: vertex index
  uint16_t* m_stIdxArray = nullptr;    // per corner: texture-coordinate index
  uint16_t* m_pairIdxArray = nullptr;  // per corner: index into m_pairs
  int m_cornerCount = 0;               // 3 x triangles; corners run 0, 2, 1 of the file's
  float* m_framePositions = nullptr;   // x, y, z per vertex, frame after frame
  int m_vertsPerFrame = 0;
  float* m_st = nullptr;               // s, t per texture coordinate
  int m_stCount = 0;
  uint16_t* m_pairs = nullptr;         // (vertex index, st index) per distinct pair
  int m_pairCount = 0;
  // Names as in the file, each followed by a NUL of ours, so a name that fills its whole
  // field still ends inside the record.
  char (*m_skinNames)[c_md2SkinNameBytes + 1] = nullptr;
  int m_skinCount = 0;
  char (*m_frameNames)[c_md2FrameNameBytes + 1] = nullptr;
  int m_frameCount = 0;
  Box3 m_box;  // of frame 0's positions
};
