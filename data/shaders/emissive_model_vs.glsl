#version 330 core
// Self-lit lines and shapes (rocket trails, supply arcs): colour as given, no shading.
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

out vec3 fNormal;
out vec4 fColour;
out vec3 fPos;

void main() {
  vec4 p = instTransform * vec4(inPos, 1.0);
  fPos = p.xyz;
  fNormal = normalize(p.xyz - camPos + vec3(0.0, 0.0, 1e-6));
  fColour = inColour;
  gl_Position = mvp * p;
}
