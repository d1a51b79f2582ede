#version 330 core
// Instanced models: one 4x4 transform per instance (attributes 2 to 5, one column each).
layout(location = 0) in vec3 inPos;
layout(location = 1) in vec4 inColour;
layout(location = 2) in vec4 inInst0;
layout(location = 3) in vec4 inInst1;
layout(location = 4) in vec4 inInst2;
layout(location = 5) in vec4 inInst3;

layout(std140) uniform CBMeshPerFrameVS {
  mat4 mvp;
  vec3 camPos;
  float framePad;
};

out vec3 vPos;
out vec4 vColour;

void main() {
  mat4 inst = mat4(inInst0, inInst1, inInst2, inInst3);
  vec4 p = inst * vec4(inPos, 1.0);
  vPos = p.xyz;
  vColour = inColour;
  gl_Position = mvp * p;
}
