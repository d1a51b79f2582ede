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

// sin(x) to within a thousandth: x folded into one turn (t = x / pi in [-1, 1)), a parabola
// through the sine's zeros and peaks, and one correction of its shape. The renderer's own
// sine cost about a tenth of the surface pass, for a ripple of two hundredths.
float MeshWave(float x) {
  float t = fract(x * 0.159154943 + 0.5) * 2.0 - 1.0;
  float y = 4.0 * t * (1.0 - abs(t));
  return y + 0.225 * (y * abs(y) - y);
}

// Water (clearly blue) glints a little where the light meets it head on, rippling with the
// clock; `weight` is MeshGlintWeight of the face's light cosine.
float MeshGlint(float weight) {
  float water = (fColour.b > fColour.r * 1.6 && fColour.b > fColour.g) ? 1.0 : 0.0;
  return water * weight * (0.05 + 0.02 * MeshWave(clock * 1.3 + fPos.x * 40.0));
}

// Faces too small on the screen for their outlines (far tiles, far models): the dark lines
// would all but cover them, so they take the lines' colour and light instead.
vec3 MeshHaze() {
  return MeshOutlineShade(fColour.rgb * hazeScale + vec3(hazeGrey), MeshOutlineDiffuse(fPos));
}
