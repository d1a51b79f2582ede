#version 330 core
// Sunlight on flat faces, and a faint rim towards the world's edge.
#include "mesh_ps_head.glsl"

// sin(x) to within a thousandth: x folded into one turn (t = x / pi in [-1, 1)), a parabola
// through the sine's zeros and peaks, and one correction of its shape. The renderer's own
// sine cost about a tenth of the surface pass, for a ripple of two hundredths.
float MeshWave(float x) {
  float t = fract(x * 0.159154943 + 0.5) * 2.0 - 1.0;
  float y = 4.0 * t * (1.0 - abs(t));
  return y + 0.225 * (y * abs(y) - y);
}

void main() {
  float d = dot(MeshNormal(), lightDir);
  vec3 colour = fColour.rgb * MeshSunlight(clamp(d * 0.8 + 0.2, 0.0, 1.0));
  // Water (clearly blue) glints a little where the light meets it head on: the eighth power
  // of the light's cosine, as three squarings.
  float water = (fColour.b > fColour.r * 1.6 && fColour.b > fColour.g) ? 1.0 : 0.0;
  float d2 = max(d, 0.0) * max(d, 0.0), d4 = d2 * d2;
  colour += water * (d4 * d4) * (0.05 + 0.02 * MeshWave(clock * 1.3 + fPos.x * 40.0));
  // Faces too small on the screen for their outlines (far tiles, far models): the dark lines
  // would all but cover them, so they take the lines' colour and light instead.
  if (haze > 0.0)
    colour = MeshOutlineShade(fColour.rgb * hazeScale + vec3(hazeGrey), MeshOutlineDiffuse(fPos));
  outColour = MeshOut(vec4(colour, fColour.a));
}
