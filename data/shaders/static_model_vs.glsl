#version 330 core
// One model with its own transform (globe surfaces, markers): positions in the world's
// space after the instance transform; the geometry stage makes the flat normals.
layout(location = 0) in vec3 inPos;
layout(location = 1) in vec4 inColour;

layout(std140) uniform CBMeshPerFrameVS {
  mat4 mvp;
  vec3 camPos;
  float framePad;
};
layout(std140) uniform CBMeshPerInstVS {
  mat4 instTransform;
};

out vec3 vPos;
out vec4 vColour;

void main() {
  vec4 p = instTransform * vec4(inPos, 1.0);
  vPos = p.xyz;
  vColour = inColour;
  gl_Position = mvp * p;
}
