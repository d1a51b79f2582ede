// The uniform blocks the game's shaders share, laid out as std140 and declared once here.
// Each block has one binding point; the GLSL declaration in data/shaders must match the
// struct byte for byte (vec3 followed by a float packs into one 16-byte row; a float array
// would pad every element to 16 bytes, so single floats are used).
#pragma once
#include <cstddef>

#include "engine/matrix44.h"

// Binding points, below the GL layer's limit of tracked slots (c_cbufferSlotLimit, 28).
constexpr int VIS_BIND_FRAME_PS = 0;
constexpr int VIS_BIND_FRAME_VS = 1;
constexpr int VIS_BIND_INST_VS = 3;  // shared by the per-instance model and the text blocks
constexpr int VIS_BIND_TEXT = 3;
constexpr int VIS_BIND_LIMIT = 28;
static_assert(VIS_BIND_FRAME_PS < VIS_BIND_LIMIT && VIS_BIND_FRAME_VS < VIS_BIND_LIMIT &&
              VIS_BIND_INST_VS < VIS_BIND_LIMIT && VIS_BIND_TEXT < VIS_BIND_LIMIT);

// "CBMeshPerFramePS": the light and the world being drawn, read by the fragment stages and by
// the outlines' vertex stages, which light their lines at the ends.
struct CBMeshPerFramePS {
  Vec3 lightDir;  // towards the light, unit length
  float radius;   // the world's globe radius
  float clock;    // game seconds
  // 1 while faces too small for their outlines are drawn (far surface cells, far models):
  // they take the outlines' colour and light, as the lines would all but cover them, that
  // colour being the face's own times hazeScale plus hazeGrey (0..1, as the vertices carry
  // them). 0 leaves every face its own.
  float haze;
  float hazeGrey;
  float hazeScale;
  // 1 while a world's passes draw with the framebuffer's own sRGB encoding off: the fragment
  // stage writes sRGB bytes itself, once a pixel instead of once a sample. 0 elsewhere.
  float encode;
  float pad[3];
};
static_assert(sizeof(CBMeshPerFramePS) == 48);
static_assert(offsetof(CBMeshPerFramePS, radius) == 12 && offsetof(CBMeshPerFramePS, clock) == 16);
static_assert(offsetof(CBMeshPerFramePS, haze) == 20 &&
              offsetof(CBMeshPerFramePS, hazeGrey) == 24 &&
              offsetof(CBMeshPerFramePS, hazeScale) == 28 &&
              offsetof(CBMeshPerFramePS, encode) == 32);

// "CBMeshPerFrameVS": projection x view x world transform, the camera in the world's own
// space, and the radius of the sphere about the world's centre that its surface encloses
// (what that sphere hides from the camera is clipped; 0 clips nothing).
struct CBMeshPerFrameVS {
  Matrix44 mvp;
  Vec3 camPos;
  float occluderRadius;
};
static_assert(sizeof(CBMeshPerFrameVS) == 80);
static_assert(offsetof(CBMeshPerFrameVS, camPos) == 64);
static_assert(offsetof(CBMeshPerFrameVS, occluderRadius) == 76);

// "CBMeshPerInstVS": the transform of one separately drawn model (world space).
struct CBMeshPerInstVS {
  Matrix44 transform;
};
static_assert(sizeof(CBMeshPerInstVS) == 64);

// "CBTextPerInstVS": the text transform and colour.
struct CBTextPerInstVS {
  Matrix44 transform;
  float colour[4];
};
static_assert(sizeof(CBTextPerInstVS) == 80);
static_assert(offsetof(CBTextPerInstVS, colour) == 64);

// Each block's name, size and binding point, for the program table and its checks.
struct VisBlockDef {
  const char* name;
  size_t bytes;
  int binding;
};
inline constexpr VisBlockDef visBlocks[4] = {
    {"CBMeshPerFramePS", sizeof(CBMeshPerFramePS), VIS_BIND_FRAME_PS},
    {"CBMeshPerFrameVS", sizeof(CBMeshPerFrameVS), VIS_BIND_FRAME_VS},
    {"CBMeshPerInstVS", sizeof(CBMeshPerInstVS), VIS_BIND_INST_VS},
    {"CBTextPerInstVS", sizeof(CBTextPerInstVS), VIS_BIND_TEXT},
};
