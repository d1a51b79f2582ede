#version 330 core
// The star field: points on a sphere about the camera, turned with it but never moved.
layout(location = 0) in vec4 inPos;
layout(location = 1) in vec4 inColour;

uniform mat4 c_matV;
uniform mat4 c_matP;

out vec4 vColour;

void main() {
  vColour = inColour;
  gl_Position = c_matP * (c_matV * inPos);
}
