// The small value types of 3-D math: Vec3, Matrix44, Quaternion, Box3 and PidController.
// All are plain records of floats, passed by value, with no heap memory. Matrix44 and
// Quaternion are written raw into saved games and instance buffers, so their layout is fixed.
#pragma once
#include <cmath>
#include <cstdint>
#include <type_traits>

struct Vec3 {
  float x, y, z;

  float Length() const { return sqrtf(x * x + y * y + z * z); }
};

inline Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec3 operator-(Vec3 a) { return {-a.x, -a.y, -a.z}; }
inline Vec3 operator*(Vec3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
inline Vec3 operator*(float s, Vec3 a) { return {a.x * s, a.y * s, a.z * s}; }
inline Vec3& operator+=(Vec3& a, Vec3 b) { return a = a + b; }
inline Vec3& operator-=(Vec3& a, Vec3 b) { return a = a - b; }
inline Vec3& operator*=(Vec3& a, float s) { return a = a * s; }

inline float Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vec3 Cross(Vec3 a, Vec3 b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
// No guard against a zero vector: callers never normalise one (the result would be NaN).
inline Vec3 Normalize(Vec3 a) { return a * (1.0f / a.Length()); }

// Column-major: element 4 * column + row; points are column vectors (p becomes M p). In a
// frame the X, Y and Z axes are elements 0-2, 4-6 and 8-10, the translation 12-14, element 15
// is 1. Deliberately without a constructor: start from MakeIdentity or a Make* builder.
struct Matrix44 {
  float m[16];

  void MakeIdentity();
  Matrix44 Multiply(const Matrix44& other) const;  // this * other: other acts on a point first
  Vec3 TransformPoint(Vec3 p) const;               // divides by w without testing it
  Matrix44 Inverse() const;  // |det| <= 2^-23: the undivided adjugate, reported as nothing

  Vec3 GetXAxis() const { return {m[0], m[1], m[2]}; }
  Vec3 GetYAxis() const { return {m[4], m[5], m[6]}; }
  Vec3 GetZAxis() const { return {m[8], m[9], m[10]}; }
  Vec3 GetTranslation() const { return {m[12], m[13], m[14]}; }
  void SetXAxis(Vec3 v) { SetColumn(0, v); }
  void SetYAxis(Vec3 v) { SetColumn(1, v); }
  void SetZAxis(Vec3 v) { SetColumn(2, v); }
  void SetTranslation(Vec3 v) { SetColumn(3, v); }
  // Column 0-3 (X, Y, Z axis, translation); any other index changes nothing.
  void SetColumn(int column, Vec3 v);

  // Frames from an exact axis (stored as given, so pass a unit vector) and a hint that must
  // not be parallel to it; translation 0.
  static Matrix44 MakeFrameXY(Vec3 xAxis, Vec3 yHint);
  static Matrix44 MakeFrameZX(Vec3 xHint, Vec3 zAxis);
  static Matrix44 MakeFrameZY(Vec3 yHint, Vec3 zAxis);

  static Matrix44 MakeTranslation(Vec3 t);
  static Matrix44 MakeScale(Vec3 s);
  // Counter-clockwise seen from the tip of the unit axis; a non-unit axis is reported and
  // used as given.
  static Matrix44 MakeRotation(Vec3 axis, float radians);
  static Matrix44 MakeOrtho(float left, float right, float bottom, float top, float zNear,
                            float zFar);
  static Matrix44 MakePerspective(float fovyRadians, float aspect, float zNear, float zFar);
};

inline Matrix44 operator*(const Matrix44& a, const Matrix44& b) { return a.Multiply(b); }

// -- Checks of values read from outside (saved games): what the game's own builders make.
// Every one of n floats is finite (no NaN, no infinity).
bool FloatsAreFinite(const float* v, int n);
inline bool Vec3IsFinite(Vec3 v) { return FloatsAreFinite(&v.x, 3); }
// A frame as the Make* builders and a uniform scale make it: three axes of length `scale`
// at right angles in a right-handed turn (no mirror), bottom row 0 0 0 1, and a finite
// translation. Lengths and angles are allowed a relative error of 1/1000, far more than a
// frame rebuilt every tick drifts by and far less than any real skew or squash.
bool FrameIsRigid(const Matrix44& m, float scale);

struct Quaternion {
  float x, y, z, w;  // w is the scalar part
};

// The rotation part (elements 0-2, 4-6, 8-10) as a quaternion, by the trace method; equal
// diagonal elements fall to the later branch. Not normalised again.
Quaternion QuatFromMatrix(const Matrix44& m);

// Axis-aligned box; a new box is empty (min above max everywhere) until extended.
struct Box3 {
  Vec3 min, max;

  Box3();
  void Extend(Vec3 p);
};

// A PID controller with a leaky integral (old error decays at rate 1 per second). The owner
// sets the gains and the angle flag, then calls Reset.
struct PidController {
  float m_pGain = 0.0f;
  float m_iGain = 0.0f;
  float m_dGain = 0.0f;
  float m_prevError = 0.0f;
  float m_integral = 0.0f;
  uint8_t m_firstSample = 1;  // the next update starts the history
  uint8_t m_angle = 0;        // the error is an angle: one turn is taken off or added

  void Reset();
  // dt in seconds; dt <= 0 returns 0 and changes nothing.
  float Update(float dt, float target, float current);
};

static_assert(sizeof(Vec3) == 12 && std::is_trivially_copyable_v<Vec3>);
static_assert(sizeof(Matrix44) == 64 && std::is_trivial_v<Matrix44> &&
              std::is_standard_layout_v<Matrix44>);
static_assert(sizeof(Quaternion) == 16 && std::is_trivial_v<Quaternion> &&
              std::is_standard_layout_v<Quaternion>);
static_assert(sizeof(Box3) == 24 && std::is_trivially_copyable_v<Box3>);
