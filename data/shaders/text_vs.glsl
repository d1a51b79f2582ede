#version 330 core
// Text glyphs as filled triangles in the text's own frame.
layout(location = 0) in vec3 inPos;

layout(std140) uniform CBTextPerInstVS {
  mat4 textTransform;
  vec4 textColour;
};

out vec4 vColour;

void main() {
  vColour = textColour;
  gl_Position = textTransform * vec4(inPos, 1.0);
}
