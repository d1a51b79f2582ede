/*
 * Turns zoom, spin and fly-to state into the camera-to-world matrix. FocusOn() only records the
 * end orientations and duration of a turn; Update() then plays it, after moving the distance and
 * applying the spin, and rebuilds the matrix last from the results. GetOffset() reads that matrix,
 * so it reflects the latest Update() and is zero straight after Reset().
 */
#include "vis/vis_cam.h"

#include <cmath>

#include "engine/log.h"

void PwlTrack::AddKey(float key, float value) {
  ASSERT(!m_cnt || key > keys[m_cnt - 1]);
  if (!ASSERT(m_cnt < PWLMAXKEYS)) return;
  keys[m_cnt] = key;
  values[m_cnt] = value;
  m_cnt++;
}

float PwlTrack::Evaluate(float x) const {
  if (!ASSERT(m_cnt > 0)) return 0.0f;
  if (m_cnt == 1) return values[0];
  // Stops at the first key not below x, so x lies between keys i - 1 and i. With the camera's
  // track, x = 0.75 falls between 0.2 and 1.3, giving f = 0.5 and 0.525.
  int i = 0;
  while (i < m_cnt && x > keys[i]) i++;
  if (i == 0) return values[0];
  if (i == m_cnt) return values[m_cnt - 1];
  float k0 = keys[i - 1], k1 = keys[i];
  float dist = k1 - k0;
  if (!ASSERT(dist > 0.0f)) return values[i];
  float f = (x - k0) / dist;
  return (1.0f - f) * values[i - 1] + f * values[i];
}

Camera::Camera() {
  m_zoomPid.m_pGain = -5.0f;
  m_zoomPid.m_iGain = -0.25f;
  m_zoomPid.m_dGain = -0.125f;
  m_zoomPid.m_angle = 0;
  m_zoomTrack = new PwlTrack();
  m_zoomTrack->AddKey(0.2f, 0.35f);
  m_zoomTrack->AddKey(1.3f, 0.7f);
  m_zoomTrack->AddKey(8.0f, 0.0f);
  // Reset() leaves the fly-to fields alone, so they get their first values here.
  m_flyFrom = m_flyTo = Quaternion{0, 0, 0, 1};
  m_flyRemaining = m_flyDuration = 0.0f;
  Reset();
}

Camera::~Camera() { delete m_zoomTrack; }

void Camera::Reset() {
  m_zoomPid.Reset();
  m_distance = c_camStartDistance;
  m_targetDistance = c_camStartTargetDistance;
  m_dragAnchor = Vec3{0, 0, 0};
  m_dragging = m_rightDown = m_middleDown = 0;
  m_orientation.MakeIdentity();
  m_tiltMax = c_camStartTiltMax;
  m_tilt = 0.0f;
  m_orbitCentre = Vec3{0, 0, 0};
  m_transform.MakeIdentity();
  m_spin = m_spinTarget = Vec3{0, 0, 0};
}

Vec3 Camera::GetOffset() const { return m_transform.GetTranslation() - m_orbitCentre; }

// The rotation of a unit quaternion as the three axes it turns X, Y and Z into.
static void QuatAxes(const Quaternion& q, Vec3* x, Vec3* y, Vec3* z) {
  float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
  float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
  float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
  *x = Vec3{1 - 2 * (yy + zz), 2 * (xy + wz), 2 * (xz - wy)};
  *y = Vec3{2 * (xy - wz), 1 - 2 * (xx + zz), 2 * (yz + wx)};
  *z = Vec3{2 * (xz + wy), 2 * (yz - wx), 1 - 2 * (xx + yy)};
}

void Camera::FocusOn(Vec3 point) {
  // A point at the centre has no direction to turn to.
  if (point.Length() < 1e-6f) return;
  Vec3 d = Normalize(point);
  m_flyFrom = QuatFromMatrix(m_orientation);
  float c = Dot(m_orientation.GetZAxis(), d);
  // Rounding can push the dot product just past 1, where acosf gives NaN.
  float angle = acosf(fminf(1.0f, fmaxf(-1.0f, c)));
  // A tenth of a second per radian: a half turn takes about 0.31 s, and a zero angle starts no
  // flight.
  m_flyDuration = m_flyRemaining = 0.1f * angle;

  // Keep "up" on screen pointing north; at the poles north is no direction, so the current
  // up stays up instead.
  Vec3 hint = Vec3{0, 0, 1};
  if (Cross(hint, d).Length() < 1e-3f) hint = m_orientation.GetYAxis();
  if (Cross(hint, d).Length() < 1e-3f) hint = m_orientation.GetXAxis();
  Matrix44 frame = Matrix44::MakeFrameZY(hint, d);
  float tilt = m_zoomTrack->Evaluate(m_distance);
  // Multiplying from the left tilts the finished frame about its own X axis; from distance 8
  // outwards the track gives no tilt.
  Matrix44 end = Matrix44::MakeRotation(frame.GetXAxis(), tilt) * frame;
  m_flyTo = QuatFromMatrix(end);
}

void Camera::Update(int32_t steps, float dt, float radius) {
  // The error is distance minus target; with the negative gains the distance closes in.
  for (int32_t i = 0; i < steps; i++)
    m_distance += dt * m_zoomPid.Update(dt, m_distance, m_targetDistance);
  // Each step closes 1% of the gap, whatever dt is; after 100 steps about 37% of it is left.
  for (int32_t i = 0; i < steps; i++) m_spin = m_spin * 0.99f + m_spinTarget * 0.01f;
  float spinRate = m_spin.Length();
  // Also keeps the division by spinRate away from zero.
  if (spinRate * spinRate > 1e-8f) {
    m_orientation = m_orientation * Matrix44::MakeRotation(m_spin * (1.0f / spinRate),
                                                           -float(steps) * dt * spinRate);
  }

  // The blend replaces the whole rotation, so a running flight overrides the spin applied above.
  if (m_flyRemaining > 0.0f) {
    m_flyRemaining = fmaxf(0.0f, m_flyRemaining - dt);
    // Eases both ends: t is the weight of the start orientation, falling from 1 to 0, and is 0.85
    // with three quarters of the time remaining.
    double s = sin(M_PI * double(m_flyRemaining) / double(m_flyDuration) - M_PI / 2.0);
    float t = float((s + 1.0) / 2.0);
    Quaternion from = m_flyFrom, to = m_flyTo;
    float c = from.w * to.w + from.x * to.x + from.y * to.y + from.z * to.z;
    // A quaternion and its negative are the same rotation; flipping one takes the shorter way
    // round.
    if (c < 0.0f) {
      from = Quaternion{-from.x, -from.y, -from.z, -from.w};
      c = -c;
    }
    Quaternion q = to;
    if (c < 1.0f) {
      float theta = acosf(c);
      float st = sinf(theta);
      // Nearly equal orientations: sin(theta) vanishes, and the straight blend is exact enough.
      float a = st > 1e-6f ? sinf((1.0f - t) * theta) / st : 1.0f - t;
      float b = st > 1e-6f ? sinf(t * theta) / st : t;
      q = Quaternion{to.x * a + from.x * b, to.y * a + from.y * b, to.z * a + from.z * b,
                     to.w * a + from.w * b};
    }
    float len = sqrtf(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    if (len > 0.0f) q = Quaternion{q.x / len, q.y / len, q.z / len, q.w / len};
    Vec3 x, y, z;
    QuatAxes(q, &x, &y, &z);
    m_orientation.SetColumn(0, x);
    m_orientation.SetColumn(1, y);
    m_orientation.SetColumn(2, z);
    ASSERT(Dot(Cross(x, y), z) > 0.98f);
    ASSERT(Dot(Cross(z, x), y) > 0.98f);
    ASSERT(Dot(Cross(y, z), x) > 0.98f);
  }

  // Full m_tiltMax at distance 0.3, about 15% of it at 4 and almost none at 12.
  m_tilt = m_tiltMax * expf(-6.0f * (m_distance - 0.3f) / 11.7f);
  // Applied right to left: the tilt comes first, so it turns the view without moving the camera,
  // which sits distance + 1 radii from the centre.
  m_transform = Matrix44::MakeTranslation(m_orbitCentre) * m_orientation *
                Matrix44::MakeTranslation(Vec3{0, 0, radius * m_distance + radius}) *
                Matrix44::MakeRotation(Vec3{1, 0, 0}, m_tilt);
}
