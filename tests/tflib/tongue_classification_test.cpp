#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include <vivazur_test.h>

#include "tflib/tongue_classification.h"

namespace {

using Scores = std::array<float, 10>;
constexpr Scores kNet = {0.9f, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.05f, 0.05f, 0.05f};

// An RGBA image whose red byte is x and green byte is y, so a sampled value tells its place.
struct CoordImage {
  int size = 250;
  std::vector<uint8_t> pixels;
  TDetectorInputImage image{};
  CoordImage() : pixels(size_t(size) * size * 4, 255) {
    for (int y = 0; y < size; ++y)
      for (int x = 0; x < size; ++x) {
        pixels[(size_t(y) * size + x) * 4 + 0] = uint8_t(x);
        pixels[(size_t(y) * size + x) * 4 + 1] = uint8_t(y);
      }
    image.format = 0;
    image.width = size;
    image.height = size;
    image.packed.data = pixels.data();
    image.packed.stride = size * 4;
  }
};

class TongueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    nlohmann::json bundle = {{"kind", "tflite"}, {"outputs", {{0.0f}, std::vector<float>(kNet.begin(), kNet.end())}}};
    std::string s = bundle.dump();
    ASSERT_NE(tongue_model_tflite_init(s.data(), int(s.size()), 1), nullptr);
    // 75 landmarks inside the image: the mouth (46..63) in the middle.
    landmarks.assign(150, 100.0f);
    Place(1, 60, 60);
    Place(13, 190, 60);
    Place(7, 125, 180);
  }
  void TearDown() override {
    if (tongue_model_tflite_ctx) tongue_model_tflite_destory();
  }
  void Place(int i, float x, float y) {
    landmarks[size_t(2 * i)] = x;
    landmarks[size_t(2 * i + 1)] = y;
  }
  int Run(int face = 0) { return tongue_model_tflite_run(expression.data(), landmarks.data(), &img.image, scores.data(), face); }

  CoordImage img;
  std::vector<float> landmarks;
  std::vector<float> expression = std::vector<float>(46, 0.0f);
  Scores scores{};
};

TEST_F(TongueTest, FirstCountedFrameIsThreeTenthsOfTheNetwork) {
  expression[21] = 1.0f;
  ASSERT_EQ(Run(), 1);
  for (int k = 1; k < 10; ++k) EXPECT_FLOAT_EQ(scores[size_t(k)], kNet[size_t(k)] * 0.3f) << k;
  const float t = (1 - (scores[7] + scores[8] + scores[9])) * 0.9f;
  const float s = scores[1] + scores[3] + scores[4] + scores[6];
  EXPECT_FLOAT_EQ(scores[0], (1 - 0.5f * s) * t);
  EXPECT_FLOAT_EQ(tongue_model_tflite_ctx->history[0][0], 0.7f + kNet[0] * 0.3f);  // slot 0 smoothed too
}

TEST_F(TongueTest, DroppedFramesDecayTheHistory) {
  struct Case {
    const char* what;
    int landmark;
    float x, y;
    float e21;
  } cases[] = {
      {"mouth on the right edge", 50, 250.0f, 100.0f, 1.0f},
      {"mouth on the bottom edge", 63, 100.0f, 250.0f, 1.0f},
      {"closed mouth", 50, 100.0f, 100.0f, 0.05f},
  };
  for (const Case& c : cases) {
    tongue_tflite_reset_coefs();
    Place(50, 100, 100);
    Place(63, 100, 100);
    expression[21] = 1.0f;
    expression[27] = expression[29] = expression[28] = expression[30] = 0.3f;
    ASSERT_EQ(Run(), 1);
    Place(c.landmark, c.x, c.y);
    expression[21] = c.e21;
    ASSERT_EQ(Run(), 1);
    for (int k = 1; k < 10; ++k)
      EXPECT_FLOAT_EQ(scores[size_t(k)], float(double(kNet[size_t(k)] * 0.3f) * 0.7)) << c.what << " " << k;
  }
  // At e21 = 0.1 the closed-mouth rule no longer holds.
  tongue_tflite_reset_coefs();
  Place(50, 100, 100);
  expression[21] = 0.1f;
  ASSERT_EQ(Run(), 1);
  EXPECT_FLOAT_EQ(scores[1], kNet[1] * 0.3f);
}

TEST_F(TongueTest, ClosedEyesDampTheTongueScores) {
  expression[21] = 0.8f;
  expression[38] = 1.0f;
  ASSERT_EQ(Run(), 1);
  for (int k : {2, 4, 5, 6, 7, 8, 9}) EXPECT_EQ(scores[size_t(k)], 0.0f) << k;
  EXPECT_FLOAT_EQ(scores[1], kNet[1] * 0.3f);
  EXPECT_FLOAT_EQ(scores[0], (1 - 0.5f * (scores[1] + scores[3])) * 0.8f * 0.9f);
}

TEST_F(TongueTest, HistoryGrowsForANewFaceIndex) {
  testing::internal::CaptureStdout();
  ASSERT_EQ(Run(1), 1);
  std::string text = testing::internal::GetCapturedStdout();
  EXPECT_NE(text.find("resize tongue face index buffer 1->4"), std::string::npos) << text;
  ASSERT_EQ(tongue_model_tflite_ctx->history.size(), 4u);
  EXPECT_EQ(tongue_model_tflite_ctx->history[3], std::vector<float>(11, 0.0f));
  EXPECT_EQ(tongue_model_tflite_ctx->history[0][0], 1.0f);
}

// The patch follows the anchors also for a turned face: patch (u, v) samples
// x = a u + b v + tx, y = c u + d v + ty of the fit.
TEST_F(TongueTest, CropFollowsTheAnchorsOfATurnedFace) {
  Place(1, 180, 40);
  Place(13, 190, 170);
  Place(7, 70, 110);
  ASSERT_EQ(Run(), 1);
  const float tmpl[6] = {-0.05f, -0.13f, 1.05f, -0.13f, 0.5f, 0.82f};
  const float dst[6] = {180, 40, 190, 170, 70, 110};
  float m[6];
  TransMatrix(tmpl, dst, 3, m);
  int n = 0;
  const float* input = VKAITEST_TfliteInput(tongue_model_tflite_ctx->model, 0, &n);
  ASSERT_EQ(n, 30000);
  for (auto [i, j] : {std::pair{10, 20}, std::pair{80, 30}, std::pair{50, 90}}) {
    const float u = (i + 0.5f) / 100, v = (j + 0.5f) / 100;
    const float x = m[0] * u + m[1] * v + m[4], y = m[2] * u + m[3] * v + m[5];
    const float* px = input + (size_t(j) * 100 + i) * 3;
    EXPECT_NEAR(px[0] / 256.0f * 255.0f, std::floor(x), 1.01f) << i << "," << j;
    EXPECT_NEAR(px[1] / 256.0f * 255.0f, std::floor(y), 1.01f) << i << "," << j;
  }
}

TEST_F(TongueTest, FailedRunAndBadInputReturnZero) {
  VKAITEST_SetTfliteRunFails(tongue_model_tflite_ctx->model, 1);
  EXPECT_EQ(Run(), 0);
  VKAITEST_SetTfliteRunFails(tongue_model_tflite_ctx->model, 0);
  EXPECT_EQ(Run(-1), 0);
  EXPECT_EQ(tongue_model_tflite_run(nullptr, landmarks.data(), &img.image, scores.data(), 0), 0);
}

TEST_F(TongueTest, DestroyForgetsTheContextAndInitReplacesIt) {
  const int live = VKAITEST_LiveHandleCount();
  nlohmann::json bundle = {{"kind", "tflite"}, {"outputs", {{0.0f}, std::vector<float>(10, 0.5f)}}};
  std::string s = bundle.dump();
  TongueModelContext* second = tongue_model_tflite_init(s.data(), int(s.size()), 2);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(tongue_model_tflite_ctx, second);
  EXPECT_EQ(VKAITEST_LiveHandleCount(), live);  // the first model went with its context
  EXPECT_EQ(tongue_model_tflite_destory(), 1);
  EXPECT_EQ(tongue_model_tflite_ctx, nullptr);
  testing::internal::CaptureStdout();
  EXPECT_EQ(tongue_model_tflite_destory(), 0);
  EXPECT_EQ(tongue_tflite_reset_coefs(), 0);
  EXPECT_EQ(Run(), 0);
  std::string text = testing::internal::GetCapturedStdout();
  EXPECT_NE(text.find("null pointer!"), std::string::npos);
  EXPECT_EQ(tongue_model_tflite_init("{", 1, 1), nullptr);
  EXPECT_EQ(tongue_model_tflite_ctx, nullptr);
}

TEST(TonguePostprocess, WithoutTongueScoresOnlyFloorsAndClamps) {
  std::vector<float> e(56, 0.0f);
  for (int i = 0; i < 46; ++i) e[size_t(i)] = float(i % 5) * 0.2f;  // 0 .. 0.8
  e[23] = -0.5f;
  e[21] = 1.5f;
  std::vector<float> before = e;
  tongue_model_tflite_postprocess(e.data());
  EXPECT_EQ(e[23], 0.0f);
  EXPECT_EQ(e[21], 1.0f);
  for (int i : {24, 31, 33, 40}) EXPECT_EQ(e[size_t(i)], before[size_t(i)]) << i;
}

TEST(TonguePostprocess, TongueScoresComeOffTheirCoefficients) {
  std::vector<float> e(56, 0.0f);
  e[31] = 0.5f;
  e[24] = 0.5f;
  e[33] = 0.9f;
  e[49] = 0.1f;  // A
  e[47] = 0.2f;  // B
  e[51] = 0.05f;  // C
  tongue_model_tflite_postprocess(e.data());
  EXPECT_FLOAT_EQ(e[31], 0.35f);
  EXPECT_FLOAT_EQ(e[24], 0.25f);
  EXPECT_FLOAT_EQ(e[33], 0.55f);
  EXPECT_FLOAT_EQ(e[21], 0.1f * std::pow(0.3f, 0.25f));
}

TEST(TransMatrix, TemplateOntoItselfIsTheIdentity) {
  const float t[6] = {-0.05f, -0.13f, 1.05f, -0.13f, 0.5f, 0.82f};
  float m[6];
  TransMatrix(t, t, 3, m);
  const float id[6] = {1, 0, 0, 1, 0, 0};
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(m[i], id[i], 1e-5) << i;
}

}  // namespace
