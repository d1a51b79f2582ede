#version 330 core
// Instanced models: one 4x4 transform per instance (attributes 2 to 5, one column each).
#include "mesh_vs_head.glsl"

layout(location = 2) in vec4 inInst0;
layout(location = 3) in vec4 inInst1;
layout(location = 4) in vec4 inInst2;
layout(location = 5) in vec4 inInst3;

void main() {
  mat4 inst = mat4(inInst0, inInst1, inInst2, inInst3);
  vec4 p = inst * vec4(inPos, 1.0);
  fPos = p.xyz;
  fColour = MeshColour(p.xyz);
  gl_Position = MeshClip(p.xyz);
}
