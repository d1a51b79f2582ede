// Writer of animated models in the layout AnimModel reads: header, skins, texture
// coordinates, triangles and packed frames, no GL commands.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct Md2Triangle {
  uint16_t vert[3];  // stored as given: clockwise seen from outside, the reader reverses it
  uint16_t st[3];
};

struct Md2Frame {
  std::string name;         // at most 15 characters, NUL-padded to 16
  float scale[3];
  float translate[3];
  std::vector<uint8_t> verts;  // x, y, z, normal index per vertex
};

struct Md2Mesh {
  int skinWidth = 0;
  int skinHeight = 0;
  std::vector<std::string> skins;  // bare file names, e.g. "ork.pcx"
  std::vector<int16_t> st;         // s, t in skin pixels
  std::vector<Md2Triangle> tris;
  std::vector<Md2Frame> frames;
};

// Quantises positions (x, y, z per vertex) into one frame's bytes over their bounding box.
Md2Frame Md2FrameQuantise(const std::string& name, const std::vector<float>& positions);
std::vector<uint8_t> Md2Write(const Md2Mesh& mesh);
