#version 330 core
// GUI geometry in window points (y down), projected by cProj.
uniform mat4 cProj;
layout(location = 0) in vec2 inPos;
layout(location = 1) in vec2 inUV;
layout(location = 2) in vec4 inColour;
out vec2 vUV;
out vec4 vColour;
void main() {
  vUV = inUV;
  vColour = inColour;
  gl_Position = cProj * vec4(inPos, 0.0, 1.0);
}
