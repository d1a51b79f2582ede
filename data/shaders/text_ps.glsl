#version 330 core
// Vector-font text in one flat colour.
layout(std140) uniform CBTextPerInstVS {
  mat4 cTransform;
  vec4 cColour;
};
out vec4 outColour;
void main() {
  outColour = cColour;
}
