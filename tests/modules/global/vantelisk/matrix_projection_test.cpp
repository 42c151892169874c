// Matrix, quaternion and projection functions of the global object, by the worked cases.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "modules/global/vantelisk/vantelisk_functions.h"
#include "tests/modules/modules_heap.h"

namespace kelo::test {
namespace {

// Evaluates matrix, quaternion and projection calls in the script and compares chosen elements
// with worked values. Array turns a call's result into doubles, and ExpectElements checks the
// listed index and value pairs, so a case names just the elements that matter. Matrices are flat
// arrays of 16 with the translation in elements 12 to 14. The projections also depend on g_context
// and g_projection_flip_y, which outlive a test, so the fixture resets them before and after each
// one.
std::vector<double> Array(const std::string& call) {
  DukValue v = EvalOnModules("Vantelisk." + call);
  std::vector<double> out;
  for (float x : v.asVector<float>()) out.push_back(x);
  return out;
}

struct ElementCase {
  const char* call;
  std::vector<std::pair<int, double>> elements;  // index and expected value
};

void ExpectElements(const std::vector<ElementCase>& cases, double tolerance = 1e-5) {
  for (const auto& c : cases) {
    const std::vector<double> m = Array(c.call);
    for (const auto& [i, value] : c.elements) {
      // Guards the m[i] read below. A failed ASSERT returns from this helper only: its remaining
      // cases are skipped, but the calling test goes on.
      ASSERT_LT(static_cast<size_t>(i), m.size()) << c.call;
      EXPECT_NEAR(m[i], value, tolerance) << c.call << " element " << i;
    }
  }
}

class MatrixTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ModulesHeap();
    g_context.m_buf_mat = mat_s{};
    g_context.m_rotation_mode = 0;
    g_context.m_ar_rotation = 0;
    g_context.m_ar_flags = 0;
    g_context.g_image_w = 720;
    g_context.g_image_h = 1280;
    g_projection_flip_y = false;
  }
  // SetUp doubles as the reset, but it also sets a 720 x 1280 image, so the size is zeroed
  // afterwards.
  void TearDown() override {
    SetUp();
    g_context.g_image_w = g_context.g_image_h = 0;
  }
};

const char* kTranslateX = "[1,0,0,0, 0,1,0,0, 0,0,1,0, 1,0,0,1]";
const char* kScale2 = "[2,0,0,0, 0,2,0,0, 0,0,2,0, 0,0,0,1]";

// Projection elements 10 and 14 are (far + near) / (far - near) and -2 * far * near / (far -
// near): for 1 and 3 that is 4 / 2 = 2 and -6 / 2 = -3. Left out, the planes are 10 and 30000,
// giving 30010 / 29990 and -600000 / 29990. In the dual quaternion cases 15360 is the half float
// for 1.
TEST_F(MatrixTest, PlainAndGlmFamilies) {
  // The two families multiply in opposite orders. MatrixMul(t, s) moves first and then scales, so
  // the translation of 1 becomes 2; GLM_MulMatrix(t, s) scales first and leaves it at 1.
  const std::string t = kTranslateX, s = kScale2;
  // The c_str() pointers belong to temporary strings that live until the end of this full
  // expression, so the list has to stay inside the call; stored in a variable first, its pointers
  // would dangle.
  ExpectElements({
      {("MatrixMul(" + t + "," + s + ")").c_str(), {{12, 2}}},
      {("GLM_MulMatrix(" + t + "," + s + ")").c_str(), {{12, 1}}},
      {("MatrixTransformPoint(" + t + ",[0,0,0])").c_str(), {{0, 1}, {1, 0}, {2, 0}}},
      {("MatrixTransformVector(" + t + ",[0,0,0])").c_str(), {{0, 0}}},
      {"MatrixLookAt([0,0,5],[0,0,0],[0,1,0])", {{0, 1}, {5, 1}, {10, 1}, {14, 5}}},
      {"MatrixLookAtRH([0,0,5],[0,0,0],[0,1,0])", {{0, 1}, {5, 1}, {10, 1}, {14, -5}}},
      {"GLM_LookAtRH([0,0,5],[0,0,0],[0,1,0])", {{0, 1}, {5, 1}, {10, 1}, {14, -5}}},
      {"MatrixProjection(90,1,1,3)", {{0, 1}, {5, 1}, {10, 2}, {11, 1}, {14, -3}, {15, 0}}},
      {"MatrixProjection(90,1)", {{10, 30010.0 / 29990.0}, {14, -600000.0 / 29990.0}}},
      {"MatrixRotationFromQuaternion([0,0,0,2])", {{0, 1}, {5, 1}, {10, 1}, {15, 1}, {1, 0}}},
      {"MulQuat([0,0,0,1],[0.1,0.2,0.3,0.9])", {{0, 0.1}, {1, 0.2}, {2, 0.3}, {3, 0.9}}},
      {"MatrixRotateAtoB([0,0,1],[0,0,-1])", {{0, 1}, {5, -1}, {10, -1}}},
      {"RotateAtoBQuat([0,0,1],[0,0,-1])", {{0, 1}, {1, 0}, {2, 0}, {3, 0}}},
      {("MatrixInverse(" + s + ")").c_str(), {{0, 0.5}, {5, 0.5}, {10, 0.5}}},
      // A mirroring matrix is inverted too: HMath compares the determinant's magnitude.
      {"MatrixInverse([-2,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1])", {{0, -0.5}, {5, 1}}},
      {"MatrixInverse([0.001,0,0,0, 0,0.001,0,0, 0,0,0.001,0, 0,0,0,1])", {{0, 0.001}}},
      {"MatrixToDq([1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1])", {{0, 0}, {3, 15360}, {4, 0}, {7, 15360}}},
      {"MulDq([0,0,0,15360,0,0,0,15360],[1,2,3])", {{0, 1.00009}, {1, 1.99991}, {2, 3.00009}}},
      {"DqToMatrix([0,0,0,1,1,2,3,1])", {{0, 1}, {5, 1}, {12, 1}, {13, 2}, {14, 3}}},
      {"DqToMatrix([0,0,0,1,1,2,3,2])", {{0, 2}, {10, 2}}},
      {"GLM_MatrixToTRS([1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1])", {{3, 0}, {6, 1}, {7, 1}, {9, 1}}},
      {"GLM_MatrixToTRS([1,2,3,4,5,6,7,8,9,10,11,12,13,14,15])", {{6, 1}, {7, 1}, {8, 1}, {9, 1}, {0, 0}}},
      {"GLM_MulQuat([0,0,0],[1,2,3,4])", {{0, 0}, {3, 1}}},
  }, 1e-4);
}

TEST_F(MatrixTest, ShortArraysGiveNaNNeverAReadPastThem) {
  for (const char* call : {"MatrixMul([1,2],[3])", "MatrixTransformPoint([1],[1,2,3])", "MatrixToQuat(5)",
                           "MulDq([1,2],[1,2,3])", "CreateEyeMatrix([0,0,0],[1])"}) {
    const std::vector<double> m = Array(call);
    // An empty result would pass the loop below without a single check.
    ASSERT_FALSE(m.empty()) << call;
    for (double x : m) EXPECT_TRUE(std::isnan(x)) << call;
  }
  EXPECT_NE(RunOnModules("return Vantelisk.MatrixMul([1,'a'], [2]);").find("expected float"), std::string::npos);
}

TEST_F(MatrixTest, OrientationFollowsTheBufferStateOnly) {
  EXPECT_EQ(RunOnModules("return Vantelisk.ConvertTranslate(5,5,1,2).join(',');"), "4,3");
  // The context's own mode is not enough: with the buffer state disabled the view rotation stays
  // the identity quaternion.
  g_context.m_rotation_mode = 1;
  EXPECT_EQ(RunOnModules("return Vantelisk.GetViewRot().join(',');"), "0,0,0,1");
  g_context.m_buf_mat.enabled = 1;
  g_context.m_buf_mat.rotation_mode = 2;  // aligned mode (2 - 1) & 3 = 1
  // Before, the offset (1, 2) was simply subtracted: 5 - 1 = 4 and 5 - 2 = 3. Turned a quarter, it
  // gives 5 - 2 = 3 and 5 + 1 = 6.
  EXPECT_EQ(RunOnModules("return Vantelisk.ConvertTranslate(5,5,1,2).join(',');"), "3,6");
  // A quarter turn about z. The function's own value is the three-digit 0.707: the exact 0.70711
  // would be off by about 1e-4, more than the tolerance of 1e-5.
  ExpectElements({{"GetViewRot()", {{2, 0.707}, {3, 0.707}}}});
}

TEST_F(MatrixTest, CameraProjectionOfTheFrame) {
  // Twice the tracking camera's focal length: the AI wrapper's, before any frame its default.
  const double f2 = 2.0 * g_context.GetFocalLength();
  // A focal length of 0 would make the scale elements 0 and their signs and divisors untestable.
  ASSERT_GT(f2, 0.0);
  ExpectElements({{"CreateProjectionMatrix()",
                   {{0, -f2 / 720}, {5, -f2 / 1280}, {10, 30010.0 / 29990}, {11, 1},
                    {14, -600000.0 / 29990}, {1, 0}, {4, 0}, {15, 0}}}});
  g_projection_flip_y = true;
  ExpectElements({{"CreateProjectionMatrix()", {{5, f2 / 1280}}}});
  g_projection_flip_y = false;
  g_context.m_ar_rotation = 1;
  g_context.m_rotation_mode = 1;
  // Both rotations at 1 cancel out, so the matrix stays diagonal, but width and height change
  // places as divisors: 1280 for x and 720 for y.
  ExpectElements({{"CreateProjectionMatrix()", {{0, -f2 / 1280}, {5, -f2 / 720}}}});
  g_context.m_rotation_mode = 0;  // three quarter turns
  ExpectElements({{"CreateProjectionMatrix()", {{0, 0}, {5, 0}, {4, -f2 / 1280}, {1, f2 / 720}}}});
  // An explicit rotation replaces the mode; -1 keeps the context's.
  ExpectElements({{"CreateProjectionMatrix(10, 30000, [], 1)", {{0, -f2 / 1280}}},
                  {"CreateProjectionMatrix(10, 30000, [], -1)", {{4, -f2 / 1280}}}});
}

TEST_F(MatrixTest, OtherProjections) {
  // The same four numbers act as a rotation only in a plain array; given as a Float32Array they
  // are ignored and the scales, 2 * 1000 / 720 and 2 * 1000 / 1280, stay on the diagonal. In the
  // last case true counts as 1, giving -2 * 1 / 1 = -2.
  ExpectElements({
      {"CreateVerdaneProjectionMatrix(720, 1280, 1000, 10, 30000, [0, 1, -1, 0])",
       {{0, 0}, {4, 2000.0 / 720}, {1, -2000.0 / 1280}, {5, 0}}},
      {"CreateVerdaneProjectionMatrix(720, 1280, 1000, 10, 30000, new Float32Array([0, 1, -1, 0]))",
       {{0, -2000.0 / 720}, {5, -2000.0 / 1280}}},
      {"CreateProjectionMatrix_FOV_OpenGL()", {{11, -1}, {10, -(300 + 0.1) / (300 - 0.1)}}},
      {"NonFace_CreateProjectionMatrixFromFOVAndAspect(90, 1)", {{0, 1}, {5, 1}}},
      {"CreateVerdaneProjectionMatrix(true, true, true, 0, 1)", {{0, -2}, {5, -2}}},
  }, 1e-4);
}

}  // namespace
}  // namespace kelo::test
