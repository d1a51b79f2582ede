// Out-of-line matrix operations, the quaternion conversion, the box and the PID controller.
#include "engine/matrix44.h"

#include "engine/log.h"

static constexpr float kFloatMax = 3.4028235e38f;
static constexpr float kDetEpsilon = 1.1920929e-7f;  // 2^-23, the float epsilon
static constexpr float kPi = 3.1415927f;
static constexpr float kTwoPi = 6.2831855f;

static Matrix44 MatrixZero() {
  Matrix44 r;
  for (float& e : r.m) e = 0.0f;
  return r;
}

static Matrix44 MatrixFromAxes(Vec3 x, Vec3 y, Vec3 z) {
  Matrix44 r;
  r.MakeIdentity();
  r.SetXAxis(x);
  r.SetYAxis(y);
  r.SetZAxis(z);
  return r;
}

// Indices 0, 5, 10 and 15 are the diagonal.
void Matrix44::MakeIdentity() {
  for (int i = 0; i < 16; ++i) m[i] = (i % 5 == 0) ? 1.0f : 0.0f;
}

// Storage is column by column: row r of column c is m[4 * c + r]. The product is this * other, so
// a point transformed by it goes through `other` first. The sums go to a separate matrix, so
// `other` may be this same object.
Matrix44 Matrix44::Multiply(const Matrix44& other) const {
  Matrix44 r;
  for (int c = 0; c < 4; ++c) {
    for (int row = 0; row < 4; ++row) {
      float sum = 0.0f;
      for (int k = 0; k < 4; ++k) sum += m[4 * k + row] * other.m[4 * c + k];
      r.m[4 * c + row] = sum;
    }
  }
  return r;
}

// The division by w is what makes a perspective matrix work; for an affine matrix w is 1. The
// caller must keep w away from 0: under MakePerspective that is a point with z = 0, in the eye's
// plane.
Vec3 Matrix44::TransformPoint(Vec3 p) const {
  float w = m[3] * p.x + m[7] * p.y + m[11] * p.z + m[15];
  float inv = 1.0f / w;
  return {(m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12]) * inv,
          (m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13]) * inv,
          (m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]) * inv};
}

// Cofactor expansion: a is the adjugate (the transposed cofactor matrix).
Matrix44 Matrix44::Inverse() const {
  Matrix44 r;
  float* a = r.m;
  a[0] = m[5] * m[10] * m[15] - m[5] * m[14] * m[11] - m[9] * m[6] * m[15] + m[9] * m[14] * m[7] + m[13] * m[6] * m[11] - m[13] * m[10] * m[7];
  a[1] = -m[1] * m[10] * m[15] + m[1] * m[14] * m[11] + m[9] * m[2] * m[15] - m[9] * m[14] * m[3] - m[13] * m[2] * m[11] + m[13] * m[10] * m[3];
  a[2] = m[1] * m[6] * m[15] - m[1] * m[14] * m[7] - m[5] * m[2] * m[15] + m[5] * m[14] * m[3] + m[13] * m[2] * m[7] - m[13] * m[6] * m[3];
  a[3] = -m[1] * m[6] * m[11] + m[1] * m[10] * m[7] + m[5] * m[2] * m[11] - m[5] * m[10] * m[3] - m[9] * m[2] * m[7] + m[9] * m[6] * m[3];
  a[4] = -m[4] * m[10] * m[15] + m[4] * m[14] * m[11] + m[8] * m[6] * m[15] - m[8] * m[14] * m[7] - m[12] * m[6] * m[11] + m[12] * m[10] * m[7];
  a[5] = m[0] * m[10] * m[15] - m[0] * m[14] * m[11] - m[8] * m[2] * m[15] + m[8] * m[14] * m[3] + m[12] * m[2] * m[11] - m[12] * m[10] * m[3];
  a[6] = -m[0] * m[6] * m[15] + m[0] * m[14] * m[7] + m[4] * m[2] * m[15] - m[4] * m[14] * m[3] - m[12] * m[2] * m[7] + m[12] * m[6] * m[3];
  a[7] = m[0] * m[6] * m[11] - m[0] * m[10] * m[7] - m[4] * m[2] * m[11] + m[4] * m[10] * m[3] + m[8] * m[2] * m[7] - m[8] * m[6] * m[3];
  a[8] = m[4] * m[9] * m[15] - m[4] * m[13] * m[11] - m[8] * m[5] * m[15] + m[8] * m[13] * m[7] + m[12] * m[5] * m[11] - m[12] * m[9] * m[7];
  a[9] = -m[0] * m[9] * m[15] + m[0] * m[13] * m[11] + m[8] * m[1] * m[15] - m[8] * m[13] * m[3] - m[12] * m[1] * m[11] + m[12] * m[9] * m[3];
  a[10] = m[0] * m[5] * m[15] - m[0] * m[13] * m[7] - m[4] * m[1] * m[15] + m[4] * m[13] * m[3] + m[12] * m[1] * m[7] - m[12] * m[5] * m[3];
  a[11] = -m[0] * m[5] * m[11] + m[0] * m[9] * m[7] + m[4] * m[1] * m[11] - m[4] * m[9] * m[3] - m[8] * m[1] * m[7] + m[8] * m[5] * m[3];
  a[12] = -m[4] * m[9] * m[14] + m[4] * m[13] * m[10] + m[8] * m[5] * m[14] - m[8] * m[13] * m[6] - m[12] * m[5] * m[10] + m[12] * m[9] * m[6];
  a[13] = m[0] * m[9] * m[14] - m[0] * m[13] * m[10] - m[8] * m[1] * m[14] + m[8] * m[13] * m[2] + m[12] * m[1] * m[10] - m[12] * m[9] * m[2];
  a[14] = -m[0] * m[5] * m[14] + m[0] * m[13] * m[6] + m[4] * m[1] * m[14] - m[4] * m[13] * m[2] - m[12] * m[1] * m[6] + m[12] * m[5] * m[2];
  a[15] = m[0] * m[5] * m[10] - m[0] * m[9] * m[6] - m[4] * m[1] * m[10] + m[4] * m[9] * m[2] + m[8] * m[1] * m[6] - m[8] * m[5] * m[2];
  // The first row of the adjugate times the first column of the matrix gives the determinant, so
  // no minors are computed twice.
  float det = m[0] * a[0] + m[1] * a[4] + m[2] * a[8] + m[3] * a[12];
  // With a determinant this small the adjugate is returned undivided, which is not the inverse. A
  // uniform scale of 0.004 already lands here, its determinant being 6.4e-8.
  if (det > kDetEpsilon || det < -kDetEpsilon) {
    float inv = 1.0f / det;
    for (float& e : r.m) e *= inv;
  }
  return r;
}

// The column's fourth element is left alone, so setting column 3, the translation, keeps m[15]. A
// column outside 0..3 is ignored.
void Matrix44::SetColumn(int column, Vec3 v) {
  if (column < 0 || column > 3) return;
  m[4 * column + 0] = v.x;
  m[4 * column + 1] = v.y;
  m[4 * column + 2] = v.z;
}

bool FloatsAreFinite(const float* v, int n) {
  for (int i = 0; i < n; ++i) {
    if (!std::isfinite(v[i])) return false;
  }
  return true;
}

bool FrameIsRigid(const Matrix44& m, float scale) {
  // Written as !(scale > 0) so that a NaN scale is refused as well as zero and negative ones.
  if (!FloatsAreFinite(m.m, 16) || !(scale > 0.0f) || !std::isfinite(scale)) return false;
  if (m.m[3] != 0.0f || m.m[7] != 0.0f || m.m[11] != 0.0f || m.m[15] != 1.0f) return false;
  // Axes divided by the scale must be orthonormal; a cross product of the first two must be
  // the third, which also refuses a mirror.
  const float tolerance = 1e-3f;
  const float inv = 1.0f / scale;
  const Vec3 x = m.GetXAxis() * inv, y = m.GetYAxis() * inv, z = m.GetZAxis() * inv;
  // The third axis needs no length or angle test of its own, since it must lie close to this
  // product. For a mirror with x = (1,0,0), y = (0,1,0), z = (0,0,-1) the distance is 2, far over
  // the tolerance.
  const Vec3 zWant = Cross(x, y);
  return fabsf(Dot(x, x) - 1.0f) <= tolerance && fabsf(Dot(y, y) - 1.0f) <= tolerance &&
         fabsf(Dot(x, y)) <= tolerance && (z - zWant).Length() <= tolerance;
}

// Keeps xAxis as given and bends the hint until it is perpendicular: x = (1,0,0) with hint (1,1,0)
// gives z = (0,0,1) and y = (0,1,0). xAxis must have unit length, as it is not normalized here,
// and the hint must not be parallel to it, or the cross product is zero.
Matrix44 Matrix44::MakeFrameXY(Vec3 xAxis, Vec3 yHint) {
  Vec3 z = Normalize(Cross(xAxis, yHint));
  return MatrixFromAxes(xAxis, Cross(z, xAxis), z);
}

// Here zAxis is the one kept exactly and must have unit length. The order of the cross products, y
// = z x x and then x = y x z, keeps the frame right-handed.
Matrix44 Matrix44::MakeFrameZX(Vec3 xHint, Vec3 zAxis) {
  Vec3 y = Normalize(Cross(zAxis, xHint));
  return MatrixFromAxes(Cross(y, zAxis), y, zAxis);
}

Matrix44 Matrix44::MakeFrameZY(Vec3 yHint, Vec3 zAxis) {
  Vec3 x = Normalize(Cross(yHint, zAxis));
  return MatrixFromAxes(x, Cross(zAxis, x), zAxis);
}

Matrix44 Matrix44::MakeTranslation(Vec3 t) {
  Matrix44 r;
  r.MakeIdentity();
  r.SetTranslation(t);
  return r;
}

Matrix44 Matrix44::MakeScale(Vec3 s) {
  Matrix44 r = MatrixZero();
  r.m[0] = s.x;
  r.m[5] = s.y;
  r.m[10] = s.z;
  r.m[15] = 1.0f;
  return r;
}

// Axis and angle to matrix, counterclockwise for a positive angle when the axis points at the
// viewer: a quarter turn about z gives m[1] = 1 and m[4] = -1, taking x to y. A failed assertion
// does not stop it, and an axis that is not of unit length then gives a matrix that is no pure
// rotation.
Matrix44 Matrix44::MakeRotation(Vec3 axis, float radians) {
  ASSERT(fabsf(axis.Length() - 1.0f) < 0.001f);
  float c = cosf(radians), s = sinf(radians), t = 1.0f - c;
  float x = axis.x, y = axis.y, z = axis.z;
  Matrix44 r = MatrixZero();
  r.m[0] = t * x * x + c;
  r.m[1] = t * x * y + s * z;
  r.m[2] = t * x * z - s * y;
  r.m[4] = t * x * y - s * z;
  r.m[5] = t * y * y + c;
  r.m[6] = t * y * z + s * x;
  r.m[8] = t * x * z + s * y;
  r.m[9] = t * y * z - s * x;
  r.m[10] = t * z * z + c;
  r.m[15] = 1.0f;
  return r;
}

// Maps the box to -1..1 on each axis, looking down negative z, so z = -zNear goes to -1. With left
// 0 and right 800, x = 400 gives 400 * 0.0025 - 1 = 0. The two limits of each pair must differ.
Matrix44 Matrix44::MakeOrtho(float left, float right, float bottom, float top, float zNear,
                             float zFar) {
  Matrix44 r = MatrixZero();
  r.m[0] = 2.0f / (right - left);
  r.m[5] = 2.0f / (top - bottom);
  r.m[10] = -2.0f / (zFar - zNear);
  r.m[12] = -(right + left) / (right - left);
  r.m[13] = -(top + bottom) / (top - bottom);
  r.m[14] = -(zFar + zNear) / (zFar - zNear);
  r.m[15] = 1.0f;
  return r;
}

// ymax and xmax are half the near plane's size, so a 90 degree angle gives m[5] = 1. zNear must be
// above 0, or m[0] and m[5] become 0 / 0.
Matrix44 Matrix44::MakePerspective(float fovyRadians, float aspect, float zNear, float zFar) {
  float ymax = tanf(fovyRadians * 0.5f) * zNear;
  float xmax = ymax * aspect;
  Matrix44 r = MatrixZero();
  r.m[0] = zNear / xmax;
  r.m[5] = zNear / ymax;
  r.m[10] = -(zFar + zNear) / (zFar - zNear);
  // Makes w equal to -z, so the later division shrinks what is farther away; m[15] stays 0 for the
  // same reason.
  r.m[11] = -1.0f;
  r.m[14] = -2.0f * zFar * zNear / (zFar - zNear);
  return r;
}

// Strict comparisons throughout: a tie between diagonal elements takes the later branch.
Quaternion QuatFromMatrix(const Matrix44& mat) {
  const float* m = mat.m;
  float trace = m[0] + m[5] + m[10];
  // Each branch divides by four times one quaternion element and picks one that is not near 0. The
  // identity has trace 3, so s = 0.25 and the scalar part is 1; a half turn about x has trace -1
  // and takes the next branch with s = 4. The matrix must be a rotation without scale.
  if (trace > 0.0f) {
    float s = 0.5f / sqrtf(trace + 1.0f);
    return {(m[6] - m[9]) * s, (m[8] - m[2]) * s, (m[1] - m[4]) * s, 0.25f / s};
  }
  if (m[0] > m[5] && m[0] > m[10]) {
    float s = 2.0f * sqrtf(1.0f + m[0] - m[5] - m[10]);
    return {0.25f * s, (m[1] + m[4]) / s, (m[2] + m[8]) / s, (m[6] - m[9]) / s};
  }
  if (m[5] > m[10]) {
    float s = 2.0f * sqrtf(1.0f + m[5] - m[0] - m[10]);
    return {(m[1] + m[4]) / s, 0.25f * s, (m[6] + m[9]) / s, (m[8] - m[2]) / s};
  }
  float s = 2.0f * sqrtf(1.0f + m[10] - m[0] - m[5]);
  return {(m[2] + m[8]) / s, (m[6] + m[9]) / s, 0.25f * s, (m[1] - m[4]) / s};
}

// Starts inside out, so the first point extended becomes both corners.
Box3::Box3() : min{kFloatMax, kFloatMax, kFloatMax}, max{-kFloatMax, -kFloatMax, -kFloatMax} {}

// Two separate tests per axis, not an else: the first point has to set min and max alike. A NaN
// coordinate fails both and changes nothing.
void Box3::Extend(Vec3 p) {
  if (p.x < min.x) min.x = p.x;
  if (p.y < min.y) min.y = p.y;
  if (p.z < min.z) min.z = p.z;
  if (p.x > max.x) max.x = p.x;
  if (p.y > max.y) max.y = p.y;
  if (p.z > max.z) max.z = p.z;
}

// The integral needs no clearing here, because the next Update starts it afresh from its own
// error.
void PidController::Reset() {
  m_firstSample = 1;
  m_prevError = 0.0f;
}

float PidController::Update(float dt, float target, float current) {
  // Returns before touching any state, so a paused frame neither uses up the first sample nor
  // divides by zero.
  if (dt <= 0.0f) return 0.0f;
  float e = target - current;
  if (m_angle) {
    // Takes the short way round: target 3 and current -3 give 6, which becomes about -0.283. One
    // turn is enough when both angles lie within -pi..pi.
    if (e < -kPi) e += kTwoPi;
    if (e > kPi) e -= kTwoPi;
  }
  // Starting from the current error makes the first derivative 0, so there is no kick after a
  // reset.
  if (m_firstSample) {
    m_integral = e;
    m_prevError = e;
  }
  // A running average of the error, not a growing sum: with dt = 0.1 it keeps 0.9 of the old value
  // and adds 0.1 of the new. It expects dt in seconds well below 1, since above 1 the old value's
  // weight turns negative.
  m_integral = (1.0f - dt) * m_integral + dt * e;
  float derivative = (e - m_prevError) / dt;
  m_prevError = e;
  m_firstSample = 0;
  return m_pGain * e + m_iGain * m_integral + m_dGain * derivative;
}
