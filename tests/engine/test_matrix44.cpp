/*
 * Checks the engine's vector, matrix, quaternion, box and PID code against results worked out by
 * hand or by a second formula. Helpers build a matrix from listed elements, compare within a
 * tolerance and turn a vector by a quaternion, so that most tests are a table of cases run through
 * one loop. A tolerance of 0 is used where the float results must come out exact, a small one
 * where rounding enters. The tests can run in any order; the state they could share is the global
 * assertHook and the recorder's static list, which AssertRecorder swaps, clears and restores.
 */
#include "engine/matrix44.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/log.h"

namespace {

// Fills m in list order, so a list reads column by column: elements 0 to 3 are the first column
// and 12 to 14 the translation. Callers pass sixteen values; nothing here checks the count.
Matrix44 FromElements(std::initializer_list<float> e) {
  Matrix44 r;
  int i = 0;
  for (float v : e) r.m[i++] = v;
  return r;
}

Matrix44 Identity() {
  Matrix44 r;
  r.MakeIdentity();
  return r;
}

// With tol 0 this demands equal values, though 0 and -0 still match. A NaN on either side fails at
// any tolerance.
void ExpectNear(Vec3 a, Vec3 b, float tol, const char* what = "") {
  EXPECT_NEAR(a.x, b.x, tol) << what;
  EXPECT_NEAR(a.y, b.y, tol) << what;
  EXPECT_NEAR(a.z, b.z, tol) << what;
}

// EXPECT rather than ASSERT, so one run lists each element that differs, with its index.
void ExpectNearMatrix(const Matrix44& a, const Matrix44& b, float tol, const std::string& what) {
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(a.m[i], b.m[i], tol) << what << " element " << i;
}

// Turns v by the unit quaternion q: v + 2w (u x v) + 2 u x (u x v), u the vector part.
Vec3 QuatRotate(Quaternion q, Vec3 v) {
  Vec3 u{q.x, q.y, q.z};
  // Both remaining terms of the formula reuse t. For a quarter turn about Z, u = (0, 0, 0.7071)
  // and w = 0.7071: v = (1, 0, 0) gives t = (0, 1.4142, 0), w t = (0, 1, 0) and u x t = (-1, 0,
  // 0), which sum with v to (0, 1, 0).
  Vec3 t = 2.0f * Cross(u, v);
  return v + q.w * t + Cross(u, t);
}

// Records the assertions raised while it lives.
struct AssertRecorder {
  // Static because the hook is a plain function pointer: its lambda can capture nothing, so it
  // cannot reach a particular recorder.
  static inline std::vector<std::string> conditions;
  // A member initialiser runs before the constructor body, so this holds the previous hook, not
  // the one installed below.
  AssertHookFn saved = assertHook;
  AssertRecorder() {
    // The list outlives each recorder, so entries from an earlier one must go first.
    conditions.clear();
    assertHook = [](const char* condition, const char*, int) { conditions.push_back(condition); };
  }
  // Without this, assertions in later tests would still go to the list instead of the usual hook.
  ~AssertRecorder() { assertHook = saved; }
};

TEST(Vec3, CrossDotLengthAndNormalize) {
  Vec3 x{1, 0, 0}, y{0, 1, 0};
  ExpectNear(Cross(x, y), {0, 0, 1}, 0);
  ExpectNear(Cross(y, x), {0, 0, -1}, 0);
  EXPECT_FLOAT_EQ(Dot({1, 2, 3}, {4, -5, 6}), 12.0f);
  EXPECT_FLOAT_EQ((Vec3{3, 4, 12}).Length(), 13.0f);
  ExpectNear(Normalize({0, 3, 4}), {0, 0.6f, 0.8f}, 1e-7f);
  // By component: 1 - 2 + 0 = -1, 2 - 2 + 0 = 0, 3 - 2 + 3 = 4. Small whole numbers are exact in
  // float, hence tolerance 0.
  ExpectNear(Vec3{1, 2, 3} - 2.0f * Vec3{1, 1, 1} + Vec3{0, 0, 1} * 3.0f, {-1, 0, 4}, 0);
}

TEST(Matrix44, LayoutIsColumnMajorWithAxesAndTranslation) {
  Matrix44 m = Matrix44::MakeTranslation({7, 8, 9});
  m.SetXAxis({1, 2, 3});
  m.SetYAxis({4, 5, 6});
  m.SetZAxis({10, 11, 12});
  // The axis setters must leave the fourth row alone: the zeros at 3, 7 and 11 and the 1 at 15
  // come from MakeTranslation.
  Matrix44 want = FromElements({1, 2, 3, 0, 4, 5, 6, 0, 10, 11, 12, 0, 7, 8, 9, 1});
  ExpectNearMatrix(m, want, 0, "set axes");
  ExpectNear(m.GetXAxis(), {1, 2, 3}, 0);
  ExpectNear(m.GetYAxis(), {4, 5, 6}, 0);
  ExpectNear(m.GetZAxis(), {10, 11, 12}, 0);
  ExpectNear(m.GetTranslation(), {7, 8, 9}, 0);
  // The translation column acts on points: (1,0,0) becomes X axis + translation.
  ExpectNear(m.TransformPoint({1, 0, 0}), {8, 10, 12}, 0);
}

TEST(Matrix44, SetColumnOutsideZeroToThreeChangesNothing) {
  Matrix44 m = FromElements({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
  const Matrix44 before = m;
  // -1 and 4 are the nearest invalid columns on either side; sixteen distinct elements make any
  // stray write visible.
  for (int column : {-1, 4, 100}) {
    m.SetColumn(column, {-9, -9, -9});
    ExpectNearMatrix(m, before, 0, "column " + std::to_string(column));
  }
  m.SetColumn(2, {-1, -2, -3});
  Matrix44 want = FromElements({1, 2, 3, 4, 5, 6, 7, 8, -1, -2, -3, 12, 13, 14, 15, 16});
  ExpectNearMatrix(m, want, 0, "column 2 keeps element 11");
}

TEST(Matrix44, MultiplyAppliesTheRightHandMatrixFirst) {
  Matrix44 t = Matrix44::MakeTranslation({1, 2, -5});
  Matrix44 r = Matrix44::MakeRotation({0, 0, 1}, 1.5707964f);
  Matrix44 s = Matrix44::MakeScale({2, 3, 4});
  // A projective matrix is included because TransformPoint divides by w. In p*t the translation
  // takes the points' z to -5, -5, -8 and 2, so w = -z is never 0 there.
  Matrix44 p = Matrix44::MakePerspective(1.0f, 1.5f, 0.1f, 50.0f);
  const Vec3 points[] = {{0, 0, 0}, {1, 0, 0}, {-2.5f, 0.5f, -3}, {0.25f, -4, 7}};
  struct Pair {
    const char* name;
    Matrix44 a, b;
  } pairs[] = {{"t*r", t, r}, {"r*t", r, t}, {"s*r", s, r}, {"p*t", p, t}, {"t*s", t, s}};
  for (const Pair& c : pairs) {
    Matrix44 ab = c.a.Multiply(c.b);
    for (Vec3 q : points) {
      ExpectNear(ab.TransformPoint(q), c.a.TransformPoint(c.b.TransformPoint(q)), 1e-4f, c.name);
    }
  }
  // Translate after rotating: (1,0,0) turns to (0,1,0), then moves by (1,2,-5).
  ExpectNear((t * r).TransformPoint({1, 0, 0}), {1, 3, -5}, 1e-6f);
  // Exact, since each element is a sum of products with 0 or 1.
  ExpectNearMatrix(Identity() * s, s, 0, "identity on the left");
  ExpectNearMatrix(s * Identity(), s, 0, "identity on the right");
}

TEST(Matrix44, InverseUndoesRigidScaledAndProjectiveMatrices) {
  Matrix44 rigid = Matrix44::MakeTranslation({4, -2, 9}) *
                   Matrix44::MakeRotation(Normalize({1, 2, -1}), 0.8f);
  // Scaling after the rotation stretches rows, not axes, so the columns are no longer
  // perpendicular and a transpose would not serve as the inverse.
  Matrix44 scaled = Matrix44::MakeScale({0.05f, 3, 40}) * rigid;
  // The determinant is 1 - 0.25 * 0.5 = 0.875, well clear of the near-singular threshold.
  Matrix44 shear = FromElements({1, 0.5f, 0, 0, 0.25f, 1, 0.3f, 0, 0, 0, 1, 0, 1, 2, 3, 1});
  Matrix44 frame = Matrix44::MakeFrameZX({1, 0, 0}, Normalize({0.2f, 0.3f, 0.9f}));
  frame.SetTranslation({0.1f, 0.2f, 0.97f});
  struct Case {
    const char* name;
    Matrix44 m;
  } cases[] = {
      {"identity", Identity()},
      {"rigid", rigid},
      {"scaled", scaled},
      {"sheared", shear},
      {"tile frame", frame},
      {"perspective", Matrix44::MakePerspective(0.9f, 16.0f / 9.0f, 0.01f, 100.0f)},
      {"ortho", Matrix44::MakeOrtho(-960, 960, -540, 540, -1, 1)},
      {"camera mvp", Matrix44::MakePerspective(0.9f, 1.6f, 0.1f, 40.0f) * rigid},
  };
  // The ortho case has a determinant of about -1/(960 * 540) = -1.9e-6: small and negative, yet in
  // magnitude above the 1.19e-7 threshold, so it must still be divided.
  for (const Case& c : cases) {
    Matrix44 inv = c.m.Inverse();
    ExpectNearMatrix(c.m * inv, Identity(), 2e-4f, std::string(c.name) + " M*inv");
    ExpectNearMatrix(inv * c.m, Identity(), 2e-4f, std::string(c.name) + " inv*M");
  }
}

TEST(Matrix44, InverseOfNearSingularMatrixIsTheUndividedAdjugate) {
  // det 1e-8: the adjugate of diag(a, b, c, d) is diag(bcd, acd, abd, abc).
  Matrix44 tiny = Matrix44::MakeScale({1e-2f, 1e-3f, 1e-3f});
  Matrix44 adj = tiny.Inverse();
  Matrix44 want = Matrix44::MakeScale({1e-6f, 1e-5f, 1e-5f});
  // MakeScale leaves 1 here, but the adjugate's last entry is abc = 1e-2 * 1e-3 * 1e-3.
  want.m[15] = 1e-8f;
  // The tolerance is a thousandth of the smallest diagonal entry, so even that one is really
  // tested.
  ExpectNearMatrix(adj, want, 1e-11f, "det 1e-8");

  Matrix44 zero = FromElements({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  // Dividing by the zero determinant would give NaN, which fails the comparison.
  ExpectNearMatrix(zero.Inverse(), zero, 0, "zero matrix");

  // The threshold is 2^-23 itself: exactly there the adjugate comes back undivided, just above
  // it the true inverse.
  const float eps = 1.1920929e-7f;
  Matrix44 atEps = Matrix44::MakeScale({eps, 1, 1}).Inverse();
  // A divided result would be 1 / 2^-23 = 8388608 here and 1 in m[5].
  EXPECT_EQ(atEps.m[0], 1.0f);
  EXPECT_EQ(atEps.m[5], eps);
  Matrix44 aboveEps = Matrix44::MakeScale({2 * eps, 1, 1}).Inverse();
  EXPECT_EQ(aboveEps.m[0], 1.0f / (2 * eps));
  EXPECT_EQ(aboveEps.m[5], 1.0f);
  // The determinant is -2^-22, so this passes only if its magnitude, not its signed value, is held
  // against the threshold.
  Matrix44 negative = Matrix44::MakeScale({-2 * eps, 1, 1}).Inverse();
  EXPECT_EQ(negative.m[0], -1.0f / (2 * eps));
}

TEST(Matrix44, RotationTurnsCounterClockwiseAboutTheAxisTip) {
  const float quarter = 1.5707964f;
  struct Case {
    Vec3 axis, from, to;
  } cases[] = {
      {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},
      {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
      {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}},
      {{0, 0, -1}, {1, 0, 0}, {0, -1, 0}},
  };
  for (const Case& c : cases) {
    Matrix44 r = Matrix44::MakeRotation(c.axis, quarter);
    ExpectNear(r.TransformPoint(c.from), c.to, 1e-6f);
    ExpectNear(r.TransformPoint(c.axis), c.axis, 1e-6f);  // the axis stays put
  }
  // A general rotation keeps lengths and stays right-handed.
  Matrix44 r = Matrix44::MakeRotation(Normalize({1, -2, 0.5f}), 2.3f);
  // This triple product is the determinant of the three axes: 1 for a rotation, -1 for a mirror.
  EXPECT_NEAR(Dot(Cross(r.GetXAxis(), r.GetYAxis()), r.GetZAxis()), 1.0f, 1e-6f);
  EXPECT_NEAR(r.TransformPoint({3, 4, 12}).Length(), 13.0f, 1e-5f);
}

TEST(Matrix44, RotationReportsANonUnitAxisAndStillBuildsTheMatrix) {
  AssertRecorder rec;
  // The length is off by 0.0005, within the 0.001 allowed; the later axis is off by 0.002 and must
  // be reported.
  Matrix44 nearlyUnit = Matrix44::MakeRotation({0, 0, 1.0005f}, 0.5f);
  EXPECT_TRUE(AssertRecorder::conditions.empty());
  EXPECT_NEAR(nearlyUnit.m[0], cosf(0.5f), 1e-6f);

  Matrix44 longAxis = Matrix44::MakeRotation({0, 0, 1.002f}, 0.5f);
  // ASSERT stops the test here if the list is empty, before the next line indexes it.
  ASSERT_EQ(AssertRecorder::conditions.size(), 1u);
  // The recorded text is the condition's source, so rewording the assertion in MakeRotation means
  // changing this string too.
  EXPECT_EQ(AssertRecorder::conditions[0], "fabsf(axis.Length() - 1.0f) < 0.001f");
  // Built from the axis as given: m10 = t z z + c with z = 1.002.
  float c = cosf(0.5f), t = 1 - c;
  EXPECT_NEAR(longAxis.m[10], t * 1.002f * 1.002f + c, 1e-6f);
  EXPECT_NEAR(longAxis.m[1], sinf(0.5f) * 1.002f, 1e-6f);
  EXPECT_EQ(longAxis.m[15], 1.0f);
}

TEST(Matrix44, FramesKeepTheExactAxisAndAreOrthonormal) {
  struct Case {
    const char* name;
    Matrix44 m;
    int exact;  // which axis was given exactly
    Vec3 axis, hint;
    // Index of the axis built from the hint, counted like exact: 0 X, 1 Y, 2 Z.
    int hinted;
  };
  // h is neither of unit length nor perpendicular to a, so the builders must both project and
  // normalise it. MakeFrameXY takes the exact axis first, the ZX and ZY builders take it last.
  Vec3 a = Normalize({0.3f, -0.5f, 0.81f}), h = {0.9f, 0.4f, -0.2f};
  std::vector<Case> cases = {
      {"XY", Matrix44::MakeFrameXY(a, h), 0, a, h, 1},
      {"ZX", Matrix44::MakeFrameZX(h, a), 2, a, h, 0},
      {"ZY", Matrix44::MakeFrameZY(h, a), 2, a, h, 1},
      {"ZX on pole", Matrix44::MakeFrameZX({1, 0, 0}, {0, 0, 1}), 2, {0, 0, 1}, {1, 0, 0}, 0},
  };
  for (const Case& c : cases) {
    Vec3 axes[3] = {c.m.GetXAxis(), c.m.GetYAxis(), c.m.GetZAxis()};
    // Tolerance 0: the given axis must be stored as it came, not normalised again or rebuilt from
    // cross products.
    ExpectNear(axes[c.exact], c.axis, 0, c.name);
    for (int i = 0; i < 3; ++i) {
      EXPECT_NEAR(axes[i].Length(), 1.0f, 1e-6f) << c.name << " axis " << i;
      EXPECT_NEAR(Dot(axes[i], axes[(i + 1) % 3]), 0.0f, 1e-6f) << c.name;
    }
    EXPECT_NEAR(Dot(Cross(axes[0], axes[1]), axes[2]), 1.0f, 1e-6f) << c.name << " handedness";
    // The hinted axis leans towards its hint (it is the hint with its exact-axis part removed).
    Vec3 inPlane = c.hint - Dot(c.hint, c.axis) * c.axis;
    ExpectNear(axes[c.hinted], Normalize(inPlane), 1e-6f, c.name);
    ExpectNear(c.m.GetTranslation(), {0, 0, 0}, 0, c.name);
    EXPECT_EQ(c.m.m[3], 0.0f);
    EXPECT_EQ(c.m.m[7], 0.0f);
    EXPECT_EQ(c.m.m[11], 0.0f);
    EXPECT_EQ(c.m.m[15], 1.0f);
  }
}

TEST(Matrix44, ProjectionsMapTheViewVolumeOntoTheUnitCube) {
  // The bounds are left, right, bottom, top, near, far. The view looks down -Z, so near 1 and far
  // 9 are the planes z = -1 and z = -9.
  Matrix44 ortho = Matrix44::MakeOrtho(-4, 12, -3, 5, 1, 9);
  ExpectNear(ortho.TransformPoint({-4, -3, -1}), {-1, -1, -1}, 1e-6f, "ortho near corner");
  ExpectNear(ortho.TransformPoint({12, 5, -9}), {1, 1, 1}, 1e-6f, "ortho far corner");

  // Perspective: w = -z, so a point on the near plane's top right edge lands on (1, 1, -1).
  const float fovy = 1.0f, aspect = 2.0f, zNear = 0.5f, zFar = 20.0f;
  Matrix44 persp = Matrix44::MakePerspective(fovy, aspect, zNear, zFar);
  EXPECT_EQ(persp.m[15], 0.0f);
  EXPECT_EQ(persp.m[11], -1.0f);
  // fovy is the full vertical angle, so half of it gives the half height at a distance: tan(0.5) *
  // 0.5 = 0.273 here, and twice that sideways for aspect 2.
  float top = tanf(fovy / 2) * zNear;
  ExpectNear(persp.TransformPoint({top * aspect, top, -zNear}), {1, 1, -1}, 1e-5f, "near");
  float farTop = tanf(fovy / 2) * zFar;
  ExpectNear(persp.TransformPoint({-farTop * aspect, farTop, -zFar}), {-1, 1, 1}, 1e-5f, "far");
}

TEST(QuatFromMatrix, EachBranchAndTieGivesTheRotation) {
  const float r2 = 0.70710678f;
  struct Case {
    const char* name;
    Matrix44 m;
    Quaternion want;
  } cases[] = {
      {"identity, positive trace", Identity(), {0, 0, 0, 1}},
      {"half turn about X: m0 largest", Matrix44::MakeScale({1, -1, -1}), {1, 0, 0, 0}},
      {"half turn about Y: m5 largest", Matrix44::MakeScale({-1, 1, -1}), {0, 1, 0, 0}},
      {"half turn about Z: m10 largest", Matrix44::MakeScale({-1, -1, 1}), {0, 0, 1, 0}},
      // At a tie the two branches give q and -q, the same rotation; the later branch makes
      // its own component positive. Half turn about (1,-1,0): m0 = m5 = 0 > m10 = -1.
      {"tie m0 = m5", FromElements({0, -1, 0, 0, -1, 0, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1}),
       {-r2, r2, 0, 0}},
      // Half turn about (1,0,-1): m0 = m10 = 0 > m5 = -1.
      {"tie m0 = m10", FromElements({0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, 0, 0, 0, 0, 1}),
       {-r2, 0, r2, 0}},
      // Half turn about (0,1,-1): m5 = m10 = 0 > m0 = -1.
      {"tie m5 = m10", FromElements({-1, 0, 0, 0, 0, 0, -1, 0, 0, -1, 0, 0, 0, 0, 0, 1}),
       {0, -r2, r2, 0}},
      // A signed permutation of the axes (a third of a turn): trace exactly 0 leaves the first
      // branch, and the all-zero diagonal falls through to the last one.
      {"trace 0, all tied", FromElements({0, -1, 0, 0, 0, 0, 1, 0, -1, 0, 0, 0, 0, 0, 0, 1}),
       {-0.5f, 0.5f, 0.5f, -0.5f}},
  };
  for (const Case& c : cases) {
    // The components are compared with their signs, although q and -q turn alike, because the sign
    // shows which branch ran at a tie.
    Quaternion q = QuatFromMatrix(c.m);
    EXPECT_NEAR(q.x, c.want.x, 1e-6f) << c.name;
    EXPECT_NEAR(q.y, c.want.y, 1e-6f) << c.name;
    EXPECT_NEAR(q.z, c.want.z, 1e-6f) << c.name;
    EXPECT_NEAR(q.w, c.want.w, 1e-6f) << c.name;
    // Checks the expected values themselves: the quaternion must move each unit axis as the matrix
    // does.
    for (int i = 0; i < 3; ++i) {
      Vec3 unit{i == 0 ? 1.0f : 0.0f, i == 1 ? 1.0f : 0.0f, i == 2 ? 1.0f : 0.0f};
      ExpectNear(QuatRotate(q, unit), c.m.TransformPoint(unit), 1e-6f, c.name);
    }
  }
}

TEST(QuatFromMatrix, ReproducesRotationsOfEveryAngle) {
  const Vec3 axes[] = {{1, 0, 0}, Normalize({1, 1, 1}), Normalize({-0.3f, 0.9f, 0.1f}),
                       Normalize({0.2f, -0.1f, -1})};
  for (Vec3 axis : axes) {
    // The trace is 1 + 2 cos(angle), positive up to about 2.09 either way, so the sweep passes
    // through both the trace branch and the diagonal ones.
    for (float angle = -3.1f; angle < 3.15f; angle += 0.25f) {
      Matrix44 m = Matrix44::MakeRotation(axis, angle);
      Quaternion q = QuatFromMatrix(m);
      EXPECT_NEAR(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w, 1.0f, 1e-5f);
      Vec3 v{0.3f, -0.7f, 0.2f};
      // Compares the effect on a vector, not components, since either sign of q is right.
      ExpectNear(QuatRotate(q, v), m.TransformPoint(v), 1e-5f);
    }
  }
}

TEST(Box3, StartsEmptyAndGrowsToHoldEveryPoint) {
  Box3 box;
  // An empty box is inside out, min at the largest float and max at the lowest, so the first point
  // replaces both.
  EXPECT_EQ(box.min.x, 3.4028235e38f);
  EXPECT_EQ(box.max.z, -3.4028235e38f);
  box.Extend({1, -2, 3});
  ExpectNear(box.min, {1, -2, 3}, 0);
  ExpectNear(box.max, {1, -2, 3}, 0);
  box.Extend({-1, 5, 3});
  // Inside the box in x and y, so this raises max.z alone, from 3 to 4.
  box.Extend({0, 0, 4});
  ExpectNear(box.min, {-1, -2, 3}, 0);
  ExpectNear(box.max, {1, 5, 4}, 0);
}

// The error is target minus current. The first update after a reset takes the error as the
// integral; later ones mix it in as (1 - dt) * integral + dt * e, so old errors fade.
TEST(PidController, FirstUpdateHasNoDerivativeAndLaterOnesLeak) {
  PidController pid;
  pid.m_pGain = -5.0f;
  pid.m_iGain = -0.25f;
  pid.m_dGain = -0.125f;
  pid.Reset();
  // e = 2: p e + i e.
  EXPECT_FLOAT_EQ(pid.Update(0.1f, 3.0f, 1.0f), -5.0f * 2 - 0.25f * 2);
  // e = 1: integral 0.9 * 2 + 0.1 * 1 = 1.9, derivative (1 - 2) / 0.1 = -10.
  EXPECT_FLOAT_EQ(pid.Update(0.1f, 3.0f, 2.0f), -5.0f * 1 - 0.25f * 1.9f - 0.125f * -10);

  // A reset keeps the gains and starts the history again.
  pid.Reset();
  // Had the last error of 1 survived the reset, a derivative of (-4 - 1) / 0.5 = -10 would add
  // 1.25 to the expected 21.
  EXPECT_FLOAT_EQ(pid.Update(0.5f, 0.0f, 4.0f), -5.0f * -4 - 0.25f * -4);
}

TEST(PidController, NonPositiveStepReturnsZeroAndKeepsTheHistory) {
  PidController pid;
  pid.m_pGain = 1.0f;
  pid.m_iGain = 1.0f;
  pid.m_dGain = 1.0f;
  pid.Reset();
  pid.Update(0.5f, 1.0f, 0.0f);  // e = 1, integral 1
  // The copy carries the same history but skips the two rejected steps, so it shows what the next
  // update should give.
  PidController copy = pid;
  // The error of 100 is large enough to show in the next integral and derivative if it were
  // stored.
  EXPECT_EQ(pid.Update(0.0f, 100.0f, 0.0f), 0.0f);
  EXPECT_EQ(pid.Update(-1.0f, 100.0f, 0.0f), 0.0f);
  // The next real update sees the history of the first one only.
  EXPECT_FLOAT_EQ(pid.Update(0.5f, 3.0f, 0.0f), copy.Update(0.5f, 3.0f, 0.0f));
  // e = 3: integral 0.5 * 1 + 0.5 * 3 = 2, derivative (3 - 1) / 0.5 = 4.
  EXPECT_FLOAT_EQ(copy.m_integral, 2.0f);
}

TEST(PidController, AngleErrorsAreWrappedByOneTurn) {
  struct Case {
    float target, current, error;
  } cases[] = {
      {3.0f, -3.0f, 6.0f - 6.2831855f},
      {-3.0f, 3.0f, -6.0f + 6.2831855f},
      {0.5f, -0.5f, 1.0f},
      {3.1415927f, 0.0f, 3.1415927f},  // exactly a half turn stays
  };
  for (const Case& c : cases) {
    PidController pid;
    // With the proportional gain alone the output is the error itself. This relies on the integral
    // gain starting at 0, as a first update's integral equals the error and would double the
    // result.
    pid.m_pGain = 1.0f;
    pid.m_angle = 1;
    pid.Reset();
    EXPECT_FLOAT_EQ(pid.Update(1.0f, c.target, c.current), c.error)
        << c.target << " from " << c.current;
  }
  // The first case's angles without m_angle: the error stays 6 instead of wrapping to about -0.28.
  PidController plain;
  plain.m_pGain = 1.0f;
  plain.Reset();
  EXPECT_FLOAT_EQ(plain.Update(1.0f, 3.0f, -3.0f), 6.0f);
}

}  // namespace

// Frames as the builders make them, uniformly scaled, are rigid; a skew, a squash, a mirror,
// a projective row or any number that is not finite is not.
TEST(Matrix44Test, RigidFramesAreThoseTheBuildersMake) {
  const Matrix44 turn =
      Matrix44::MakeFrameXY(Normalize(Vec3{1.0f, 2.0f, 3.0f}), {0.0f, 0.0f, 1.0f});
  // The translation is set after the scale and so is not halved; the scale given to FrameIsRigid
  // concerns the axes' length.
  Matrix44 moon = Matrix44::MakeScale({0.5f, 0.5f, 0.5f});
  moon.SetTranslation({4.5f, 0.0f, 0.0f});
  EXPECT_TRUE(FrameIsRigid(turn, 1.0f));
  EXPECT_TRUE(FrameIsRigid(moon, 0.5f));
  EXPECT_FALSE(FrameIsRigid(moon, 1.0f));
  const struct {
    const char* what;
    int element;
    float value;
  } spoilt[] = {{"skewed", 4, 0.01f},
                {"squashed", 5, 0.99f},
                {"mirrored", 10, -1.0f},
                {"projective row", 3, 0.1f},
                {"w not 1", 15, 2.0f},
                {"NaN axis", 1, std::nanf("")},
                {"endless translation", 14, INFINITY}};
  // Each case spoils a single element of the identity, so a failure names the one check that let
  // it through.
  for (const auto& s : spoilt) {
    Matrix44 m;
    m.MakeIdentity();
    m.m[s.element] = s.value;
    EXPECT_FALSE(FrameIsRigid(m, 1.0f)) << s.what;
  }
  // -1e30 is huge but finite and must pass; the count of 2 stops short of the NaN, the count of 3
  // reaches it.
  const float values[] = {0.0f, -1e30f, std::nanf("")};
  EXPECT_TRUE(FloatsAreFinite(values, 2));
  EXPECT_FALSE(FloatsAreFinite(values, 3));
}
