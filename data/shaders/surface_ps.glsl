#version 330 core
// A globe's surface: its faces lit flat by the vertex stage (fSunlight, the same for the
// whole triangle), the water glinting. Compiled with HAZE for the faces too small on the
// screen for their outlines, which take the lines' colour instead.
#include "mesh_ps_head.glsl"

flat in vec4 fSunlight;  // rgb the sunlight on the face, a its water's glint weight

void main() {
#ifdef HAZE
  vec3 colour = MeshHaze();
#else
  vec3 colour = fColour.rgb * fSunlight.rgb + MeshGlint(fSunlight.a);
#endif
  outColour = MeshOut(vec4(colour, fColour.a));
}
