#version 330 core
// Vector-font text: 2-D glyph points placed by the per-text transform.
layout(std140) uniform CBTextPerInstVS {
  mat4 cTransform;
  vec4 cColour;
};
layout(location = 0) in vec2 inPos;
void main() {
  gl_Position = cTransform * vec4(inPos, 0.0, 1.0);
}
