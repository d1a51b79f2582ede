#version 330 core
// Sunlight on flat faces, and a faint rim towards the world's edge.
#include "mesh_ps_head.glsl"

void main() {
  float d = dot(MeshNormal(), lightDir);
  vec3 colour = fColour.rgb * MeshSunlight(clamp(d * 0.8 + 0.2, 0.0, 1.0));
  colour += MeshGlint(MeshGlintWeight(d));
  if (haze > 0.0) colour = MeshHaze();
  outColour = MeshOut(vec4(colour, fColour.a));
}
