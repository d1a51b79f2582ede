// The instance view the culling tests share: a globe of radius 1 (hiding sphere 0.98) seen from
// 5 units out along z with the game's field of view, in a 1920 x 1080 frame.
#pragma once
#include "vis/vis.h"

// Sets the view on; returns the pixels per unit at clip w 1 that it sets (about 4260).
inline float InstanceViewFromAfar(VisInstanceView& v) {
  v.on = true;
  v.eye = {0.0f, 0.0f, 5.0f};
  v.occluder = 0.98f;
  Matrix44 proj = Matrix44::MakePerspective(0.25132743f, 16.0f / 9.0f, 0.1f, 14.0f);
  v.mvp = proj * Matrix44::MakeTranslation(v.eye).Inverse();
  v.pixelsPerUnit = proj.m[5] * 0.5f * 1080.0f;
  return v.pixelsPerUnit;
}
