// What the lit mesh fragment stages share: the light, the position in the world's space and
// the colour, and the normal to light them by.
#include "mesh_light.glsl"

in vec3 fPos;
in vec4 fColour;

out vec4 outColour;

// Faces are shaded flat: the normal of the triangle's own plane, from how the position
// changes across the screen, turned to point out of the side that winds counter-clockwise;
// where that fails, the surface's upright.
vec3 MeshNormal() {
  vec3 n = cross(dFdx(fPos), dFdy(fPos));
  float len = length(n);
  if (!(len > 0.0)) return normalize(fPos + vec3(0.0, 0.0, 1e-6));
  return (gl_FrontFacing ? n : -n) / len;
}
