#version 330 core
// The vertex colour times the font atlas (whose white texel fills solid shapes).
uniform sampler2D cSamp;
in vec2 vUV;
in vec4 vColour;
out vec4 outColour;
void main() {
  outColour = vColour * texture(cSamp, vUV);
}
