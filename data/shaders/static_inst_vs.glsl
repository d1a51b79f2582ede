#version 330 core
// Instanced models: one 4x4 transform per instance (attributes 2 to 5, one column each).
#include "mesh_vs_head.glsl"

layout(location = 2) in vec4 inInst0;
layout(location = 3) in vec4 inInst1;
layout(location = 4) in vec4 inInst2;
layout(location = 5) in vec4 inInst3;

#ifdef OUTLINE
// The unit normals, in the model's space, of the two faces beside the line's edge; 0 where
// the edge has not two faces (the line is always drawn).
layout(location = 6) in vec3 inFaceA;
layout(location = 7) in vec3 inFaceB;

// Whether both faces beside the edge turn their backs to the camera: then the edge lies behind
// the model and its line is clipped before it is set up. toCam runs from the vertex to the
// camera in the world's space; m is the instance's linear part. Both faces' planes pass
// through the vertex, so both ends of a line come to the same answer. A face within about a
// degree of edge-on counts as facing the camera, beyond the normals' rounding to bytes.
bool MeshEdgeBehind(mat3 m, vec3 toCam) {
  // adjugate(m) * toCam is det(m) times toCam in the model's space; times det(m) again it
  // points that way whichever the transform's handedness.
  vec3 c = vec3(dot(cross(m[1], m[2]), toCam), dot(cross(m[2], m[0]), toCam),
                dot(cross(m[0], m[1]), toCam));
  c *= dot(m[0], cross(m[1], m[2]));
  float margin = -0.02 * length(c);
  return dot(inFaceA, c) < margin && dot(inFaceB, c) < margin;
}
#endif

void main() {
  mat4 inst = mat4(inInst0, inInst1, inInst2, inInst3);
  vec4 p = inst * vec4(inPos, 1.0);
  fPos = p.xyz;
  fColour = MeshColour(p.xyz);
  gl_Position = MeshClip(p.xyz);
#ifdef OUTLINE
  if (MeshEdgeBehind(mat3(inst), camPos - p.xyz)) gl_ClipDistance[0] = -1.0;
#endif
}
