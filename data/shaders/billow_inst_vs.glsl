#version 330 core
// Smoke and steam puffs: an instance transform whose last element carries the puff's age
// (0 new .. 1 gone); a puff swells and pales as it ages.
#include "mesh_vs_head.glsl"

layout(location = 2) in vec4 inInst0;
layout(location = 3) in vec4 inInst1;
layout(location = 4) in vec4 inInst2;
layout(location = 5) in vec4 inInst3;

void main() {
  float age = clamp(inInst3.w, 0.0, 1.0);
  mat4 inst = mat4(inInst0, inInst1, inInst2, vec4(inInst3.xyz, 1.0));
  vec4 p = inst * vec4(inPos * (0.6 + 0.8 * age), 1.0);
  fPos = p.xyz;
  fColour = vec4(mix(inColour.rgb, vec3(0.9), age), inColour.a);
  gl_Position = MeshClip(p.xyz);
}
