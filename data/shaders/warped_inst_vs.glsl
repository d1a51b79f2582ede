#version 330 core
// Track and train models bent along their pieces. x runs along the track in pieces, y across
// and z up in tile widths. The instance holds three frames (orientation quaternion, then
// position) and (t, 0, 0, tile width): s = t + x lies on A..B below 0, on B..C from 0.
#include "mesh_vs_head.glsl"

layout(location = 2) in vec4 inQA;
layout(location = 3) in vec4 inPA;
layout(location = 4) in vec4 inQB;
layout(location = 5) in vec4 inPB;
layout(location = 6) in vec4 inQC;
layout(location = 7) in vec4 inPC;
layout(location = 8) in vec4 inParam;

vec3 QuatRotate(vec4 q, vec3 v) {
  vec3 t = 2.0 * cross(q.xyz, v);
  return v + q.w * t + cross(q.xyz, t);
}

vec4 QuatSlerp(vec4 q0, vec4 q1, float u) {
  float c = dot(q0, q1);
  if (c < 0.0) {
    q1 = -q1;
    c = -c;
  }
  if (c >= 1.0) return q0;
  float theta = acos(c);
  float st = sin(theta);
  if (st < 1e-5) return normalize(mix(q0, q1, u));
  return (q0 * sin((1.0 - u) * theta) + q1 * sin(u * theta)) / st;
}

void main() {
  float s = inParam.x + inPos.x;
  vec4 q0 = inQB, q1 = inQC;
  vec3 p0 = inPB.xyz, p1 = inPC.xyz;
  float u = s;
  if (s < 0.0) {
    q0 = inQA;
    q1 = inQB;
    p0 = inPA.xyz;
    p1 = inPB.xyz;
    u = s + 1.0;
  }
  float L = distance(p0, p1);
  vec3 f0 = QuatRotate(q0, vec3(1.0, 0.0, 0.0));
  vec3 f1 = QuatRotate(q1, vec3(1.0, 0.0, 0.0));
  float u2 = u * u, u3 = u2 * u;
  vec3 curve = (2.0 * u3 - 3.0 * u2 + 1.0) * p0 + (u3 - 2.0 * u2 + u) * L * f0 +
               (3.0 * u2 - 2.0 * u3) * p1 + (u3 - u2) * L * f1;
  vec4 q = QuatSlerp(q0, q1, u);
  float w = inParam.w;
  vec3 p = curve + QuatRotate(q, vec3(0.0, 1.0, 0.0)) * (inPos.y * w) +
           QuatRotate(q, vec3(0.0, 0.0, 1.0)) * (inPos.z * w);
  fPos = p;
  fColour = MeshColour(p);
  gl_Position = MeshClip(p);
}
