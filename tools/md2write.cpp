/*
 * Packs float vertex positions into MD2 frames and lays a whole model out as one byte vector.
 * Md2FrameQuantise makes a frame; Md2Write works out the offsets from the counts and then appends
 * the blocks in that same order, so both halves must change together. The first frame alone sets
 * the vertex count and frame size, so the others must match it.
 */
#include "tools/md2write.h"

#include "engine/animmodel.h"
#include "tools/genfile.h"

#include <cstring>

Md2Frame Md2FrameQuantise(const std::string& name, const std::vector<float>& positions) {
  Md2Frame f;
  f.name = name;
  size_t n = positions.size() / 3;
  for (int k = 0; k < 3; k++) {
    // The bounds start from the first vertex, so positions must hold at least one.
    float lo = positions[k], hi = positions[k];
    for (size_t i = 0; i < n; i++) {
      lo = positions[3 * i + k] < lo ? positions[3 * i + k] : lo;
      hi = positions[3 * i + k] > hi ? positions[3 * i + k] : hi;
    }
    f.translate[k] = lo;
    // A flat axis would give a scale of 0 and a division by zero below; with 1 its bytes all
    // become 0.
    f.scale[k] = hi > lo ? (hi - lo) / 255.0f : 1.0f;
  }
  for (size_t i = 0; i < n; i++) {
    for (int k = 0; k < 3; k++) {
      // Over a range of 0..51 a step is 0.2, so 10 is stored as 50.
      float q = (positions[3 * i + k] - f.translate[k]) / f.scale[k] + 0.5f;
      f.verts.push_back(uint8_t(q < 0 ? 0 : q > 255 ? 255 : q));
    }
    // Fills the fourth byte of the stride that Md2Write divides by.
    f.verts.push_back(0);
  }
  return f;
}

std::vector<uint8_t> Md2Write(const Md2Mesh& mesh) {
  int verts = mesh.frames.empty() ? 0 : int(mesh.frames[0].verts.size() / 4);
  int frameBytes = c_md2FrameHeaderBytes + 4 * verts;
  Md2Header h = {};
  memcpy(h.magic, "IDP2", 4);
  h.version = c_md2Version;
  h.skinWidth = mesh.skinWidth;
  h.skinHeight = mesh.skinHeight;
  h.frameSize = frameBytes;
  h.skinCount = int32_t(mesh.skins.size());
  h.vertCount = verts;
  h.stCount = int32_t(mesh.st.size() / 2);
  h.triCount = int32_t(mesh.tris.size());
  h.glCmdCount = 0;
  h.frameCount = int32_t(mesh.frames.size());
  h.ofsSkins = sizeof h;
  h.ofsSt = h.ofsSkins + h.skinCount * c_md2SkinNameBytes;
  h.ofsTris = h.ofsSt + h.stCount * c_md2StBytes;
  h.ofsFrames = h.ofsTris + h.triCount * c_md2TriangleBytes;
  h.ofsGlCmds = h.ofsFrames + h.frameCount * frameBytes;
  // The GL command block is empty, so it starts where the file ends.
  h.ofsEnd = h.ofsGlCmds;

  std::vector<uint8_t> out;
  GenPutBytes(&out, &h, sizeof h);
  for (const std::string& skin : mesh.skins) {
    char name[c_md2SkinNameBytes] = {};
    // Longer names are cut; one that must keep a closing NUL has to be shorter than the field.
    memcpy(name, skin.data(), skin.size() < sizeof name ? skin.size() : sizeof name);
    GenPutBytes(&out, name, sizeof name);
  }
  for (int16_t v : mesh.st) GenPutU16(&out, uint16_t(v));
  for (const Md2Triangle& t : mesh.tris) {
    for (uint16_t v : t.vert) GenPutU16(&out, v);
    for (uint16_t v : t.st) GenPutU16(&out, v);
  }
  for (const Md2Frame& f : mesh.frames) {
    for (float v : f.scale) GenPutF32(&out, v);
    for (float v : f.translate) GenPutF32(&out, v);
    char name[c_md2FrameNameBytes] = {};
    memcpy(name, f.name.data(), f.name.size() < sizeof name ? f.name.size() : sizeof name);
    GenPutBytes(&out, name, sizeof name);
    GenPutBytes(&out, f.verts.data(), f.verts.size());
  }
  return out;
}
