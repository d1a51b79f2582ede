#version 330 core
// One model with its own transform (globe surfaces, markers): positions in the world's
// space after the instance transform. As an outline: the globe's lines, lit as its faces.
#define OUTLINE_SUNLIT
#include "mesh_vs_head.glsl"

layout(std140) uniform CBMeshPerInstVS {
  mat4 instTransform;
};

void main() {
  vec4 p = instTransform * vec4(inPos, 1.0);
  fPos = p.xyz;
  fColour = MeshColour(p.xyz);
  gl_Position = MeshClip(p.xyz);
}
