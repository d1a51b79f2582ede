#version 330 core
// Sunlight on flat faces: a soft wrap-around diffuse term over a cool ambient, so the night
// side keeps its shapes, and a faint rim towards the world's edge.
#include "mesh_ps_head.glsl"

void main() {
  vec3 n = MeshNormal();
  float d = dot(n, lightDir);
  float diffuse = clamp(d * 0.8 + 0.2, 0.0, 1.0);
  vec3 ambient = vec3(0.22, 0.24, 0.32);
  vec3 colour = fColour.rgb * (ambient + vec3(1.0, 0.97, 0.9) * diffuse * 0.95);
#ifndef OUTLINE
  // Water (clearly blue) glints a little where the light meets it head on: the eighth power
  // of the light's cosine, as three squarings. Outlines (grey or dark) never glint.
  float water = (fColour.b > fColour.r * 1.6 && fColour.b > fColour.g) ? 1.0 : 0.0;
  float d2 = max(d, 0.0) * max(d, 0.0), d4 = d2 * d2;
  colour += water * (d4 * d4) * (0.05 + 0.02 * sin(clock * 1.3 + fPos.x * 40.0));
  // Faces too small on the screen for their outlines (far tiles, far models): the dark lines
  // would all but cover them, so they take the lines' colour and light instead.
  if (haze > 0.0) {
    float lineLight = clamp(dot(normalize(fPos + vec3(0.0, 0.0, 1e-6)), lightDir) * 0.8 + 0.2, 0.0, 1.0);
    colour = (fColour.rgb * hazeScale + vec3(hazeGrey)) * (0.3 + 0.6 * lineLight);
  }
#endif
  outColour = MeshOut(vec4(colour, fColour.a));
}
