// The face-geometry library's worked values, one row each.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "face_change/blendshape2d.h"
#include "face_change/face_pose_api.h"
#include "face_change/mesh_blendshape_api.h"
#include "face_change/mls_api.h"
#include "face_change/mls_deform.h"
#include "face_makeup/face_template_api.h"
#include "face_makeup/face_template_cxx_api.h"

namespace {

using testing::AssertionFailure;
using testing::AssertionResult;
using testing::AssertionSuccess;

// Runs the face geometry, warp and mesh calls on small inputs whose results can be worked out by
// hand. Helpers build the input, make the call and return either the output or an AssertionResult;
// the one test at the end walks a table pairing a description with a check. Float outputs of
// several helpers start filled with kSentinel, so an element the call left alone is told apart
// from one it wrote. The mesh check depends on the global g_triangle_mesh, which it clears before
// its first call.
constexpr float kSentinel = 7.25f;

// Loops over want, so got may be longer but must not be shorter. The negated comparison makes a
// NaN fail, which a plain > test would let through.
AssertionResult Near(const std::vector<float>& got, const std::vector<float>& want, float tolerance = 1e-5f) {
  for (size_t i = 0; i < want.size(); ++i)
    if (!(std::fabs(got[i] - want[i]) <= tolerance))
      return AssertionFailure() << "element " << i << " is " << got[i] << ", not " << want[i];
  return AssertionSuccess();
}

// Template anchors A(0, 0), B(1, 0), image anchors C(0, 0), D(2, 0), template point (0, 1).
std::vector<float> Placed(bool similarity, int mirror, float scale) {
  // |AB| is 1 and |CD| is 2, so lengths double: (0, 1) becomes (0, 2), or (0, 1) at scale 0.5.
  const float a[2] = {0, 0}, b[2] = {1, 0}, c[2] = {0, 0}, d[2] = {2, 0}, p[2] = {0, 1};
  // The return codes are dropped; a call that writes nothing shows up as 7.25 in the comparison.
  std::vector<float> out(2, kSentinel);
  if (similarity)
    CalcPosFromUV2(out.data(), p, 1, nullptr, 0, nullptr, a, b, c, d, -1, 0, 0, 0, 1.0f);
  else
    CalcPosFromUV(out.data(), p, 1, nullptr, mirror, nullptr, a, b, c, d, -1, 0, 0, scale);
  return out;
}

// Turns and scales four points about the origin, then has the given function recover the transform
// from the pairs. At a turn of 90 degrees and scale 1, (4, 0) goes to (0, 4).
std::vector<float> Fit(int (*fit)(const float*, const float*, int, float*), float scale, float turn) {
  const std::vector<float> from = {0, 0, 4, 0, 4, 3, 1, 5};
  std::vector<float> to;
  for (size_t i = 0; i < from.size(); i += 2)
    to.insert(to.end(), {scale * (std::cos(turn) * from[i] - std::sin(turn) * from[i + 1]),
                         scale * (std::sin(turn) * from[i] + std::cos(turn) * from[i + 1])});
  std::vector<float> out(16, kSentinel);
  fit(from.data(), to.data(), 4, out.data());
  return out;
}

// gtest allows one stdout capture at a time, so run must not call Printed itself.
std::string Printed(const std::function<void()>& run) {
  testing::internal::CaptureStdout();
  run();
  return testing::internal::GetCapturedStdout();
}

AssertionResult BrowOfNoMidpointsWrites4NPlus4() {
  constexpr int n = 13;
  std::vector<float> landmarks(2 * 120, 0), templ(2 * 17, 0), radius(n, 0.1f), angle(n, 0.3f);
  std::vector<int> index(n);
  // Brow points 0 and 5 land apart, at (0, 0) and (25, 2); calcBrowData refuses a brow where they
  // coincide.
  for (int i = 0; i < n; ++i) index[size_t(i)] = 80 + i, landmarks[size_t(2 * (80 + i))] = float(5 * i), landmarks[size_t(2 * (80 + i) + 1)] = float(i % 3);
  landmarks[2 * 74] = 10;
  templ[10] = 5;
  std::vector<float> out(4 * (n + 4) + 4, kSentinel);
  if (calcBrowData(out.data(), n, templ.data(), radius.data(), angle.data(), index.data(), 0, landmarks.data(), 0,
                   nullptr, 0) != 0)
    return AssertionFailure() << "refused";
  // Fails both ways: a sentinel among the first 4 * 17 = 68 floats was never written, and a
  // changed one in the last four is an overrun.
  for (size_t i = 0; i < out.size(); ++i)
    if ((out[i] == kSentinel) != (i >= 4 * (n + 4))) return AssertionFailure() << "float " << i;
  return AssertionSuccess();
}

AssertionResult ShiftReadsTheSourceTenToTheLeft() {
  constexpr int kW = 40, kH = 20;
  std::vector<unsigned char> src(4 * kW * kH), dst(src.size());
  // Only the first channel varies, by 5 a column; the largest value, 39 * 5 = 195, fits a byte.
  for (int i = 0; i < kW * kH; ++i) src[size_t(4 * i)] = static_cast<unsigned char>(i % kW * 5);
  const std::vector<float> p = {5, 5, 30, 5, 20, 15}, q = {15, 5, 40, 5, 30, 15};
  MLS(src.data(), kW, kH, 4 * kW, dst.data(), kW, kH, 4 * kW, p.data(), q.data(), 3, 0, 4, KELO_MLS_SIMILARITY, 1.0);
  // Column 25 should show source column 15, so 75; columns left of 10 expect 0, the value of
  // source column 0.
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x)
      if (std::abs(int(dst[size_t(4 * (y * kW + x))]) - std::max(x - 10, 0) * 5) > 1)
        return AssertionFailure() << "pixel " << x << "," << y;
  return AssertionSuccess();
}

AssertionResult MeshSetFiveThenAgainThenOutOfRange() {
  delete g_triangle_mesh;  // a fresh process's state
  // Nulled so no dangling pointer remains; the first call below must find expression 5 not yet
  // set, even when the test is repeated in one process.
  g_triangle_mesh = nullptr;
  std::vector<float> p, q;  // a ring of 16 control points around the mesh, moved by (2, 0)
  for (int k = 0; k < 16; ++k) {
    // 0.39269908 is 2 pi / 16, so the points close a circle of radius 60 about (100, 100).
    const float x = float(100 + 60 * std::cos(k * 0.39269908)), y = float(100 + 60 * std::sin(k * 0.39269908));
    p.insert(p.end(), {x, y});
    q.insert(q.end(), {x + 2, y});
  }
  const std::vector<float> vertices = {0.5f, 0.5f, 0.45f, 0.55f};
  int r1 = -9, r2 = -9, r47 = -9, r_neg = -9;
  const auto call = [&](int exp) {
    return MLSMesh(200, 200, p.data(), q.data(), 16, vertices.data(), 2, nullptr, exp, 1, 0);
  };
  const std::string first = Printed([&] { r1 = call(5); });
  const std::string second = Printed([&] { r2 = call(5); });
  // 47 and -1 lie just outside 0 to 46; both calls share one capture, hence range + range below.
  const std::string refused = Printed([&] { r47 = call(47), r_neg = call(-1); });
  if (r1 != 0 || first != "blendshape2D --- mls: 5\n") return AssertionFailure() << r1 << " " << first;
  if (r2 != 1 || second != "blendshape2D --- mls: the NO 5 blendshape has been processed!!!\n")
    return AssertionFailure() << r2 << " " << second;
  const std::string range = "blendshape2D --- mls: exp isn't in range [0, 46]!!!\n";
  if (r47 != 1 || r_neg != 1 || refused != range + range) return AssertionFailure() << refused;
  return AssertionSuccess();
}

TEST(FaceGeometry, WorkedValues) {
  const float right[2] = {1, 0}, down[2] = {0, -1};
  const double zero[4] = {};
  double inv[4];
  int gauss = -9;
  struct Row {
    const char* what;
    std::function<AssertionResult()> check;
  };
  const Row rows[] = {
      {"CalcPosFromUV2 maps (0, 1) to (0, 2)", [] { return Near(Placed(true, 0, 1), {0, 2}); }},
      {"CalcPosFromUV, mirror 0, gives (0, 2)", [] { return Near(Placed(false, 0, 1), {0, 2}); }},
      {"CalcPosFromUV, mirror 1, gives (0, -2)", [] { return Near(Placed(false, 1, 1), {0, -2}); }},
      {"CalcPosFromUV, scale 0.5, gives (0, 1)", [] { return Near(Placed(false, 0, 0.5f), {0, 1}); }},
      {"calcAngle((1, 0), (0, -1)) is 4.712389", [&] { return Near({calcAngle(right, down)}, {4.712389f}, 1e-6f); }},
      {"calcBrowData with m = 0 writes 4 (n + 4) floats", BrowOfNoMidpointsWrites4NPlus4},
      {"CalcPNPTrans of a x2 scaling: T00 = T11 = 2",
       [] {
         const std::vector<float> t = Fit(CalcPNPTrans, 2, 0);
         return Near({t[0], t[5], t[1], t[4]}, {2, 2, 0, 0}, 1e-4f);
       }},
      {"CalcPNP of a 90-degree turn: out[1] = 1, out[4] = -1, 12 to 14 untouched",
       [] {
         // A turn by t puts sin t at element 1 and -sin t at element 4.
         const std::vector<float> t = Fit(CalcPNP, 1, 1.5707963f);
         return Near({t[1], t[4], t[12], t[13], t[14]}, {1, -1, kSentinel, kSentinel, kSentinel}, 1e-4f);
       }},
      {"f_GaussInverseMatrix of the zero matrix prints its line and returns 1",
       [&]() -> AssertionResult {
         const std::string printed = Printed([&] { gauss = f_GaussInverseMatrix(zero, inv, 2); });
         if (gauss == 1 && printed == "err**not inv\n") return AssertionSuccess();
         return AssertionFailure() << gauss << " " << printed;
       }},
      {"MLS with a (10, 0) shift reads the source at (x - 10, y)", ShiftReadsTheSourceTenToTheLeft},
      {"node columns for width 12, step 5 are 0, 5, 10, 11",
       []() -> AssertionResult {
         // Steps of 5 give 0, 5 and 10; the last column, 12 - 1 = 11, is included although it is
         // off the step.
         if (kelo::mls::GridNodes(12, 5) == std::vector<int>{0, 5, 10, 11}) return AssertionSuccess();
         return AssertionFailure();
       }},
      {"MLSMesh for expression 5 returns 0, then 1 with its message; 47 and -1 are refused",
       MeshSetFiveThenAgainThenOutOfRange},
  };
  // EXPECT_TRUE is non-fatal, so later rows still run after a failure.
  for (const Row& row : rows) EXPECT_TRUE(row.check()) << row.what;
}

}  // namespace
