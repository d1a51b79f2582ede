// What every mesh vertex stage shares: a position and a colour per vertex, the frame's
// transform, and for the fragment stage the position in the world's space and the colour.
// Compiled with OUTLINE for the outline programs.
layout(location = 0) in vec3 inPos;
layout(location = 1) in vec4 inColour;

layout(std140) uniform CBMeshPerFrameVS {
  mat4 mvp;
  vec3 camPos;
  float framePad;
};

out vec3 fPos;
out vec4 fColour;

// Clip coordinates of a point in the world's space. Outlines are pulled a little towards the
// viewer so they win over the faces they outline.
vec4 MeshClip(vec3 p) {
  vec4 c = mvp * vec4(p, 1.0);
#ifdef OUTLINE
  c.z -= 0.00002 * c.w;
#endif
  return c;
}
