#version 330 core
// Added onto the sky: the star's colour times its brightness, fading towards the rim.
in vec4 gColour;
in vec2 gCorner;

out vec4 outColour;

void main() {
  float r2 = dot(gCorner, gCorner);
  float fall = clamp(1.0 - r2, 0.0, 1.0);
  fall *= fall;
  outColour = vec4(gColour.rgb * gColour.a * fall * 1.6, 1.0);
}
