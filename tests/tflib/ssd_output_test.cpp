#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "tflib/ssd_output.h"

namespace {

using namespace kelo::ssd;

// Network outputs over the 1917 priors: every prior is background unless a test raises a class.
struct Tensors {
  explicit Tensors(int classes) : classes(classes), conf(size_t(kPriors) * classes, 0.0f), loc(size_t(kPriors) * 4, 0.0f) {
    for (int p = 0; p < kPriors; ++p) conf[size_t(p) * classes] = 10.0f;
  }
  void Raise(int prior, int cls, float logit = 20.0f) { conf[size_t(prior) * classes + cls] = logit; }

  int Run(std::array<float, 70>& out, int keep = kKeepTopK) {
    GestureTables t;
    BuildGestureTables(classes, &t);
    return get_ssd_output(t.conf_shapes, t.loc_shapes, kShapeCount, conf.data(), loc.data(), t.prior_params, classes,
                          out.data(), keep);
  }

  int classes;
  std::vector<float> conf, loc;
};

struct PriorCase {
  int prior;
  float xmin, ymin, xmax, ymax;
};

// Map 0's cell (9, 9) is centred on the input, so its boxes need no clamping; the last map's
// single cell holds the six largest priors, the last of them (ratio 1/3) at index 1916.
const PriorCase kPriorCases[] = {
    {540, 0.4f, 0.4f, 0.6f, 0.6f},
    {541, 0.5f - 0.1414214f, 0.5f - 0.0707107f, 0.5f + 0.1414214f, 0.5f + 0.0707107f},
    {542, 0.5f - 0.0707107f, 0.5f - 0.1414214f, 0.5f + 0.0707107f, 0.5f + 0.1414214f},
    {1911, 0.025f, 0.025f, 0.975f, 0.975f},
    {1912, 0.5f - 0.4873397f, 0.5f - 0.4873397f, 0.5f + 0.4873397f, 0.5f + 0.4873397f},
    {1916, 0.5f - 0.2742414f, 0.0f, 0.5f + 0.2742414f, 1.0f},
};

TEST(SsdOutput, ChosenPriorsDecodeToTheirBoxes) {
  for (const PriorCase& c : kPriorCases) {
    Tensors t(2);
    t.Raise(c.prior, 1);
    std::array<float, 70> out;
    out.fill(-1);
    ASSERT_EQ(t.Run(out), 1) << c.prior;
    EXPECT_EQ(out[0], 0.0f);
    EXPECT_EQ(out[1], 1.0f);
    EXPECT_NEAR(out[2], 1.0f, 1e-4);
    EXPECT_NEAR(out[3], c.xmin, 1e-5) << c.prior;
    EXPECT_NEAR(out[4], c.ymin, 1e-5) << c.prior;
    EXPECT_NEAR(out[5], c.xmax, 1e-5) << c.prior;
    EXPECT_NEAR(out[6], c.ymax, 1e-5) << c.prior;
    EXPECT_TRUE(std::all_of(out.begin() + 7, out.end(), [](float v) { return v == 0.0f; }));
  }
}

TEST(SsdOutput, OffsetsMoveTheBoxAndClampingHappensOnlyInTheRecord) {
  Tensors t(2);
  t.Raise(540, 1);
  // Centre x moves right by 0.1 * 10 * 0.2 = 0.2; height doubles.
  t.loc[540 * 4 + 0] = 10.0f;
  t.loc[540 * 4 + 3] = std::log(2.0f) / 0.2f;
  std::array<float, 70> out;
  ASSERT_EQ(t.Run(out), 1);
  EXPECT_NEAR(out[3], 0.6f, 1e-5);
  EXPECT_NEAR(out[4], 0.3f, 1e-5);
  EXPECT_NEAR(out[5], 0.8f, 1e-5);
  EXPECT_NEAR(out[6], 0.7f, 1e-5);

  Tensors edge(2);
  edge.Raise(0, 1);  // the corner prior reaches outside the input
  ASSERT_EQ(edge.Run(out), 1);
  EXPECT_EQ(out[3], 0.0f);
  EXPECT_EQ(out[4], 0.0f);
}

TEST(SsdOutput, SuppressionIsPerClassAndKeepsTheBetterScore) {
  Tensors t(3);
  t.Raise(540, 1, 20.0f);
  t.Raise(541, 1, 30.0f);  // overlaps prior 540 by 0.55 in class 1: 540 goes
  t.Raise(540, 2, 20.0f);  // class 2 keeps its own box on the same prior
  std::array<float, 70> out;
  ASSERT_EQ(t.Run(out), 2);
  EXPECT_EQ(out[1], 1.0f);
  EXPECT_NEAR(out[3], 0.5f - 0.1414214f, 1e-5);  // prior 541's wide box
  EXPECT_EQ(out[7 + 1], 2.0f);
  EXPECT_NEAR(out[7 + 3], 0.4f, 1e-5);
}

// Far-apart priors of map 1 (10 x 10 cells, 6 boxes each): one box per cell never overlaps.
int CellPrior(int cell) { return 1083 + cell * 6; }

TEST(SsdOutput, GlobalCutKeepsTheBestTenGroupedByClass) {
  struct Case {
    int detections;
    int expected;
  } cases[] = {{12, 10}, {7, 7}};
  for (const Case& c : cases) {
    Tensors t(3);
    for (int i = 0; i < c.detections; ++i) {
      int cell = (i % 5) * 2 + (i / 5) * 20;  // every other column, every other row
      t.Raise(CellPrior(cell), 1 + i % 2, 10.0f + float(i) * 0.5f);
    }
    std::array<float, 70> out;
    out.fill(-1);
    ASSERT_EQ(t.Run(out), c.expected) << c.detections;
    float last_class = 0;
    for (int r = 0; r < c.expected; ++r) {
      EXPECT_GE(out[size_t(r) * 7 + 1], last_class);
      last_class = out[size_t(r) * 7 + 1];
      EXPECT_GT(out[size_t(r) * 7 + 2], 0.01f);
    }
    for (size_t k = size_t(c.expected) * 7; k < out.size(); ++k) EXPECT_EQ(out[k], 0.0f) << k;
    if (c.detections == 12) {
      // Detections 0 and 1 had the two lowest scores (0.5 and 0.62); the third is 0.73.
      for (int r = 0; r < 10; ++r) EXPECT_GT(out[size_t(r) * 7 + 2], 0.7f);
    }
  }
}

TEST(SsdOutput, NothingFoundZeroesTheRecordsAndSaysSo) {
  Tensors t(2);
  std::array<float, 70> out;
  out.fill(5);
  testing::internal::CaptureStdout();
  EXPECT_EQ(t.Run(out), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Couldn't find any detections");
  EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](float v) { return v == 0.0f; }));
}

TEST(SsdOutput, OneClassOrNegativeKeepTopKFindsNothing) {
  Tensors one(1);
  std::array<float, 70> out;
  EXPECT_EQ(one.Run(out), 0);

  Tensors t(2);
  t.Raise(540, 1);
  out.fill(5);
  EXPECT_EQ(t.Run(out, -1), 0);
  EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](float v) { return v == 5.0f; }));  // refused, untouched
}

TEST(SsdOutput, NoPriorsMeansNoDetections) {
  std::array<float, 70> out;
  out.fill(5);
  int shapes[4] = {1, 1, 1, 1};
  float params[8] = {60, -1, 2, -1, 0.1f, 0.1f, 0.2f, 0.2f};
  testing::internal::CaptureStdout();
  EXPECT_EQ(get_ssd_output(shapes, shapes, 4, nullptr, nullptr, params, 2, out.data(), 10), 0);
  std::string text = testing::internal::GetCapturedStdout();
  EXPECT_NE(text.find("Could not find location predictions for label -1"), std::string::npos);
  EXPECT_NE(text.find("Could not find confidence predictions for label 1"), std::string::npos);
  EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](float v) { return v == 0.0f; }));
}

TEST(SsdOutput, VarianceMismatchKeepsLaterMapsInPlace) {
  GestureTables t;
  BuildGestureTables(2, &t);
  t.prior_params[0 * 8 + 6] = 0;  // map 0 has three variances
  std::vector<float> conf(size_t(kPriors) * 2, 0.0f), loc(size_t(kPriors) * 4, 0.0f);
  for (int p = 0; p < kPriors; ++p) conf[size_t(p) * 2] = 10.0f;
  conf[1911 * 2 + 1] = 20.0f;
  loc[1911 * 4 + 0] = 1.0f;  // 0.1 * 1 * 0.95 to the right with map 5's own variances
  std::array<float, 70> out;
  testing::internal::CaptureStdout();
  ASSERT_EQ(get_ssd_output(t.conf_shapes, t.loc_shapes, kShapeCount, conf.data(), loc.data(), t.prior_params, 2,
                           out.data(), 10),
            1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error! Variance size doesn't match.\n");
  EXPECT_NEAR(out[3], 0.025f + 0.095f, 1e-5);
}

}  // namespace
