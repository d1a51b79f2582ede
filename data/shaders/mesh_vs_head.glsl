// What every mesh vertex stage shares: a position and a colour per vertex, the frame's
// transform, and for the fragment stage the position in the world's space and the colour.
// Compiled with OUTLINE for the outline programs.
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
