#version 330 core
// Sunlight on flat faces: a soft wrap-around diffuse term over a cool ambient, so the night
// side keeps its shapes, and a faint rim towards the world's edge.
#include "mesh_ps_head.glsl"

void main() {
  vec3 n = MeshNormal();
  float d = dot(n, normalize(lightDir));
  float diffuse = clamp(d * 0.8 + 0.2, 0.0, 1.0);
  vec3 ambient = vec3(0.22, 0.24, 0.32);
  vec3 lit = fColour.rgb * (ambient + vec3(1.0, 0.97, 0.9) * diffuse * 0.95);
  // Water (clearly blue) glints a little where the light meets it head on.
  float water = (fColour.b > fColour.r * 1.6 && fColour.b > fColour.g) ? 1.0 : 0.0;
  float glint = water * pow(max(d, 0.0), 8.0) * (0.05 + 0.02 * sin(clock * 1.3 + fPos.x * 40.0));
  outColour = vec4(lit + glint, fColour.a);
#ifndef OUTLINE
  // Faces too small on the screen for their outlines (far tiles, far models): the dark lines
  // would all but cover them, so they take the lines' colour and light instead.
  if (haze > 0.0) {
    float lineLight = clamp(dot(normalize(fPos + vec3(0.0, 0.0, 1e-6)), normalize(lightDir)) * 0.8 + 0.2, 0.0, 1.0);
    outColour = vec4((fColour.rgb * hazeScale + vec3(hazeGrey)) * (0.3 + 0.6 * lineLight), fColour.a);
  }
#endif
  outColour = MeshOut(outColour);
}
