#version 330 core
// Outlines of instanced models: darker than the faces and lit the same way.
#define OUTLINE
#include "mesh_ps_head.glsl"

void main() {
  float d = clamp(dot(MeshNormal(), lightDir) * 0.8 + 0.2, 0.0, 1.0);
  outColour = MeshOut(vec4(fColour.rgb * (0.3 + 0.6 * d), fColour.a));
}
