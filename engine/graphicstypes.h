// The names the OpenGL layer hands out and takes, without OpenGL itself: a module that keeps
// ids or describes vertex layouts includes this, and only a module that draws includes
// engine/graphics.h, so a file that never draws never reaches the GL headers.
#pragma once
#include <cstdint>

// An OpenGL object name kept in a 64-bit field; 0 means none. Ids above 32 bits are refused,
// since OpenGL would see them truncated onto some live object.
typedef uint64_t GraphicsId;

constexpr int c_cbufferSlotLimit = 28;  // uniform-buffer binding points the cache tracks

enum ShaderType : int { SHADER_VERTEX = 0, SHADER_FRAGMENT = 1, SHADER_GEOMETRY = 2 };

// Per-vertex attribute kinds; attributes are packed in the order given, with no gaps.
enum VLayoutAttrib : int {
  VLAYOUT_FLOAT2 = 0,  // 8 bytes
  VLAYOUT_FLOAT3 = 1,  // 12 bytes
  VLAYOUT_FLOAT4 = 2,  // 16 bytes
  VLAYOUT_UBYTE4 = 3,  // 4 bytes, read as 0..1
  VLAYOUT_BYTE4 = 4,   // 4 signed bytes, read as -1..1
};

enum TextureFormat : int {
  TEXFMT_R8 = 1,
  TEXFMT_RG8 = 2,
  TEXFMT_RGB8 = 3,
  TEXFMT_BGRA8 = 4,  // swapped to RGBA in the caller's buffer, in place, before the upload
  TEXFMT_DXT1 = -1,
  TEXFMT_DXT5 = -2,
};

// Texture filter codes; every code outside these gives nearest. No mipmap filter is ever set,
// so only level 0 is sampled, whatever levels were uploaded.
enum TextureFilter : int {
  TEXFILTER_NEAREST = 0,
  TEXFILTER_LINEAR = 1,
  TEXFILTER_LINEAR_LEVELS = 2,  // linear too: a texture that came with several levels
};
