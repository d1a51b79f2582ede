#version 330 core
// One model with its own transform (globe surfaces, markers): positions in the world's
// space after the instance transform. As an outline: the globe's lines, lit as its faces;
// with FACE_NORMAL: the globe's faces, lit here.
#define OUTLINE_SUNLIT
#include "mesh_vs_head.glsl"

layout(std140) uniform CBMeshPerInstVS {
  mat4 instTransform;
};

#ifdef FACE_NORMAL
// Faces lit flat by the normal of their own plane, which the vertex that ends a triangle's
// corners carries (the provoking vertex: a flat output takes its value over the whole
// triangle). Without normals (the attribute unset reads 0) a face takes the surface's
// upright at its last vertex.
layout(location = 2) in vec3 inNormal;
flat out vec4 fSunlight;  // rgb the sunlight on the face, a its water's glint weight

void MeshFaceLight(vec3 p) {
  vec3 n = mat3(instTransform) * inNormal;
  if (!(dot(n, n) > 0.0)) n = p + vec3(0.0, 0.0, 1e-6);
  float d = dot(n, lightDir) * inversesqrt(dot(n, n));
  fSunlight = vec4(MeshSunlight(clamp(d * 0.8 + 0.2, 0.0, 1.0)), MeshGlintWeight(d));
}
#endif

void main() {
  vec4 p = instTransform * vec4(inPos, 1.0);
  fPos = p.xyz;
  fColour = MeshColour(p.xyz);
#ifdef FACE_NORMAL
  MeshFaceLight(p.xyz);
#endif
  gl_Position = MeshClip(p.xyz);
}
