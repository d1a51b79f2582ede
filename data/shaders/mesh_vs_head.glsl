// What every mesh vertex stage shares: a position and a colour per vertex, the frame's
// transform, and for the fragment stage the position in the world's space and the colour.
// Compiled with OUTLINE for the outline programs, with FACE_NORMAL for faces lit by their
// vertex stage.
layout(location = 0) in vec3 inPos;
layout(location = 1) in vec4 inColour;

layout(std140) uniform CBMeshPerFrameVS {
  mat4 mvp;
  vec3 camPos;           // in the world's space
  float occluderRadius;  // the sphere the world's surface encloses; 0 hides nothing
};

out vec3 fPos;
out vec4 fColour;

// Below 0 where the world's surface surely hides the point from the camera: the segment from
// the camera to the point passes through the occluding sphere. Drawn with the first clip
// distance on, such points are clipped before they cost any rasterising.
float MeshHidden(vec3 p) {
  vec3 d = p - camPos;
  float t = clamp(-dot(camPos, d) / max(dot(d, d), 1e-20), 0.0, 1.0);
  vec3 q = camPos + t * d;
  return dot(q, q) - occluderRadius * occluderRadius;
}

// Clip coordinates of a point in the world's space. Outlines are pulled a little towards the
// viewer so they win over the faces they outline.
vec4 MeshClip(vec3 p) {
  gl_ClipDistance[0] = MeshHidden(p);
  vec4 c = mvp * vec4(p, 1.0);
#ifdef OUTLINE
  c.z -= 0.00002 * c.w;
#endif
  return c;
}

#if defined(OUTLINE) || defined(FACE_NORMAL)
#include "mesh_light.glsl"
#endif

// The colour a vertex hands the fragment stage: its own, or an outline's lit at p and
// encoded as the framebuffer stores it, which the outlines' fragment stage passes on. The
// globe's outlines (OUTLINE_SUNLIT) take the sunlight its faces take, a model's the darker
// outline shade.
vec4 MeshColour(vec3 p) {
#ifdef OUTLINE
  float diffuse = MeshOutlineDiffuse(p);
#ifdef OUTLINE_SUNLIT
  vec3 c = inColour.rgb * MeshSunlight(diffuse);
#else
  vec3 c = MeshOutlineShade(inColour.rgb, diffuse);
#endif
  return MeshOut(vec4(c, inColour.a));
#else
  return inColour;
#endif
}
