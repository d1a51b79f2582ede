// The camera: an orbit about the shown world's centre. It keeps an orientation whose Z axis
// points from the orbit centre to the camera, a distance above the surface in world radii
// that a PID controller moves smoothly towards its target, a slow spin, a tilt towards the
// horizon near the surface, and a fly-to that turns the orbit onto a point of the globe.
// Each update produces m_transform, the camera-to-world matrix (its inverse is the view).
//
// The input handling writes the user fields directly: m_targetDistance, m_tiltMax,
// m_spinTarget, the button flags, the drag anchor and (while the globe is dragged)
// m_orientation. Everything else is written here only.
#pragma once
#include <cstdint>

#include "engine/matrix44.h"

constexpr int PWLMAXKEYS = 16;

// A piece-wise linear function of keys in strictly increasing order; flat outside them.
struct PwlTrack {
  int32_t m_cnt = 0;
  float keys[PWLMAXKEYS] = {};
  float values[PWLMAXKEYS] = {};

  void AddKey(float key, float value);  // a 17th key is reported and not stored
  float Evaluate(float x) const;
};

constexpr float c_camStartDistance = 12.0f;      // world radii above the surface
constexpr float c_camStartTargetDistance = 4.0f;
constexpr float c_camMinDistance = 0.3f;         // the input clamps the target to these
constexpr float c_camMaxDistance = 12.0f;
constexpr float c_camStartTiltMax = 0.79168135f;  // radians

struct Camera {
  PidController m_zoomPid;
  float m_distance;
  float m_targetDistance;
  Vec3 m_dragAnchor;  // unit direction under the mouse at the previous drag step; zero: none
  uint8_t m_dragging;
  Matrix44 m_orientation;
  uint8_t m_rightDown;
  uint8_t m_middleDown;
  float m_tiltMax;
  float m_tilt;
  Vec3 m_orbitCentre;  // solar-system coordinates
  Matrix44 m_transform;
  Vec3 m_spin;        // axis times rate (radians per second), in the orientation's frame
  Vec3 m_spinTarget;
  PwlTrack* m_zoomTrack;  // owned: a fly-to's end tilt by distance
  Quaternion m_flyFrom;
  Quaternion m_flyTo;
  float m_flyRemaining;  // seconds; a fly-to runs while above 0
  float m_flyDuration;

  Camera();
  ~Camera();
  Camera(const Camera&) = delete;
  Camera& operator=(const Camera&) = delete;

  // Back to the start view. A fly-to under way is left running.
  void Reset();
  Vec3 GetOffset() const;  // camera position minus the orbit centre
  // Flies the orbit round so that the point (relative to the orbit centre) faces the camera.
  // A point shorter than 1e-6 is ignored.
  void FocusOn(Vec3 point);
  // steps simulation steps of dt seconds; radius of the shown world.
  void Update(int32_t steps, float dt, float radius);
};
