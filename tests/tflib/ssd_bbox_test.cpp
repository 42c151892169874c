/*
 * Checks the box arithmetic behind an SSD detector on small inputs worked out by hand. The cases
 * follow the data: raw arrays are split into locations, scores and priors, offsets are decoded
 * against the priors, and overlapping boxes are thinned out by score. Many sit on a boundary, such
 * as a score or overlap equal to its threshold, and several reuse an output to show that old
 * content is replaced.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "tflib/ssd_bbox.h"

namespace {

new_NormalizedBBox Box(float x0, float y0, float x1, float y1) { return new_NormalizedBBox(x0, y0, x1, y1); }

// The inversion wins over the stored size of 7. For a proper box the stored size wins over the
// sides, so the last check gives 3 and not 0.25.
TEST(BBoxSize, InvertedBoxHasNoAreaEvenWithStoredSize) {
  new_NormalizedBBox b = Box(0.5f, 0, 0.2f, 1);
  b.has_size = true;
  b.size = 7;
  EXPECT_EQ(BBoxSize(b), 0.0f);
  new_NormalizedBBox s = Box(0, 0, 0.5f, 0.5f);
  EXPECT_FLOAT_EQ(BBoxSize(s), 0.25f);
  // (0.5 + 1) * (0.5 + 1) = 2.25.
  EXPECT_FLOAT_EQ(BBoxSize(s, false), 2.25f);  // pixel convention adds one to each side
  s.has_size = true;
  s.size = 3;
  EXPECT_EQ(BBoxSize(s), 3.0f);
}

TEST(JaccardOverlap, IdenticalDisjointAndTouchingBoxes) {
  struct Case {
    new_NormalizedBBox a, b;
    float iou;
  } cases[] = {
      {Box(0.1f, 0.1f, 0.4f, 0.4f), Box(0.1f, 0.1f, 0.4f, 0.4f), 1.0f},
      {Box(0, 0, 0.2f, 0.2f), Box(0.5f, 0.5f, 0.7f, 0.7f), 0.0f},
      {Box(0, 0, 0.5f, 1), Box(0.5f, 0, 1, 1), 0.0f},  // a shared edge has zero width
      {Box(0, 0, 1, 1), Box(0, 0, 0.5f, 1), 0.5f},
  };
  for (const Case& c : cases) EXPECT_FLOAT_EQ(JaccardOverlap(c.a, c.b), c.iou);
}

// Both 1.2 and 1.5 clip to 1, which leaves no width, so the size stored with the result is 0. The
// y values lie inside the image and stay.
TEST(ClipBBox, BoxRightOfTheImageCollapsesOntoTheEdge) {
  new_NormalizedBBox out;
  ClipBBox(Box(1.2f, 0.2f, 1.5f, 0.6f), &out);
  EXPECT_EQ(out.xmin, 1.0f);
  EXPECT_EQ(out.xmax, 1.0f);
  EXPECT_FLOAT_EQ(out.ymin, 0.2f);
  EXPECT_TRUE(out.has_size);
  EXPECT_EQ(out.size, 0.0f);
}

// The size comes out with the box: 0.4 * 0.6 = 0.24. Both codes have to agree here, whether or not
// the variance counts as encoded in the target.
TEST(DecodeBBox, ZeroOffsetsGiveThePriorAndUnknownCodesLeaveTheBox) {
  const new_NormalizedBBox prior = Box(0.2f, 0.3f, 0.6f, 0.9f);
  const std::vector<float> var = {0.1f, 0.1f, 0.2f, 0.2f};
  for (CodeType code : {CORNER, CENTER_SIZE}) {
    for (bool in_target : {false, true}) {
      new_NormalizedBBox out;
      DecodeBBox(prior, var, code, in_target, Box(0, 0, 0, 0), &out);
      EXPECT_NEAR(out.xmin, 0.2f, 1e-6);
      EXPECT_NEAR(out.ymin, 0.3f, 1e-6);
      EXPECT_NEAR(out.xmax, 0.6f, 1e-6);
      EXPECT_NEAR(out.ymax, 0.9f, 1e-6);
      EXPECT_NEAR(out.size, 0.24f, 1e-6);
    }
  }
  // A code outside the two above prints a message and keeps the coordinates, but the size is still
  // computed from them: 0.1 * 0.2 = 0.02.
  new_NormalizedBBox out = Box(0.1f, 0.1f, 0.2f, 0.3f);
  testing::internal::CaptureStdout();
  DecodeBBox(prior, var, CodeType(3), false, Box(1, 1, 1, 1), &out);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Unknown LocLossType.");
  EXPECT_FLOAT_EQ(out.xmax, 0.2f);
  EXPECT_NEAR(out.size, 0.02f, 1e-7);
}

TEST(DecodeBBox, CenterSizeMovesTheCentreAndScalesTheSides) {
  const new_NormalizedBBox prior = Box(0.4f, 0.4f, 0.6f, 0.6f);
  new_NormalizedBBox out;
  // cx moves by 0.1 * 1 * width; the width doubles with log(2) / 0.2.
  DecodeBBox(prior, {0.1f, 0.1f, 0.2f, 0.2f}, CENTER_SIZE, false,
             Box(1.0f, 0.0f, std::log(2.0f) / 0.2f, 0.0f), &out);
  // The prior has centre 0.5 and width 0.2. The centre moves to 0.52 and the width becomes 0.4, so
  // x runs from 0.52 - 0.2 to 0.52 + 0.2, while y keeps the prior's sides.
  EXPECT_NEAR(out.xmin, 0.32f, 1e-6);
  EXPECT_NEAR(out.xmax, 0.72f, 1e-6);
  EXPECT_NEAR(out.ymin, 0.4f, 1e-6);
  EXPECT_NEAR(out.ymax, 0.6f, 1e-6);
}

// Three priors and two predictions give two boxes, and the box already in out is gone. Default
// predictions are expected to act as zero offsets, so each result equals its prior.
TEST(DecodeBBoxes, UnequalListsDecodeTheirCommonLength) {
  std::vector<new_NormalizedBBox> priors(3, Box(0, 0, 1, 1)), preds(2), out = {Box(9, 9, 9, 9)};
  std::vector<std::vector<float>> vars(3, {0.1f, 0.1f, 0.2f, 0.2f});
  DecodeBBoxes(priors, vars, CENTER_SIZE, false, preds, &out);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_FLOAT_EQ(out[1].xmax, 1.0f);
}

// Shared locations are filed under label -1 rather than under a class.
TEST(DecodeBBoxesAll, SharedLocationIsNeverSkippedAsBackground) {
  std::vector<LabelBBox> loc(1);
  loc[0][-1] = {Box(0, 0, 0, 0)};
  std::vector<new_NormalizedBBox> priors = {Box(0.1f, 0.1f, 0.3f, 0.3f)};
  std::vector<std::vector<float>> vars = {{0.1f, 0.1f, 0.2f, 0.2f}};
  std::vector<LabelBBox> out;
  DecodeBBoxesAll(loc, priors, vars, 1, true, 1, 0, CENTER_SIZE, false, &out);
  ASSERT_EQ(out[0][-1].size(), 1u);
  EXPECT_NEAR(out[0][-1][0].xmax, 0.3f, 1e-6);

  // With the predictions gone, out must lose the box from the first call too.
  loc[0].clear();
  testing::internal::CaptureStdout();
  DecodeBBoxesAll(loc, priors, vars, 1, true, 1, 0, CENTER_SIZE, false, &out);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Could not find location predictions for label -1");
  EXPECT_TRUE(out[0][-1].empty());
}

// The score 0.01 equals the threshold and drops out, while 0.011 stays. The two scores of 0.5 keep
// index order, 1 before 3. A top_k of -1 means no cut, and 0 leaves nothing.
TEST(GetMaxScoreIndex, ThresholdIsExclusiveTiesKeepIndexOrderAndTopKCuts) {
  const std::vector<float> scores = {0.01f, 0.5f, 0.2f, 0.5f, 0.011f};
  struct Case {
    int top_k;
    std::vector<int> order;
  } cases[] = {{-1, {1, 3, 2, 4}}, {2, {1, 3}}, {0, {}}};
  for (const Case& c : cases) {
    std::vector<ScorePair> pairs;
    GetMaxScoreIndex(scores, 0.01f, c.top_k, &pairs);
    std::vector<int> order;
    for (auto& p : pairs) order.push_back(p.second);
    EXPECT_EQ(order, c.order) << "top_k " << c.top_k;
  }
}

TEST(ApplyNMSFast, OverlapAtTheThresholdIsKept) {
  std::vector<new_NormalizedBBox> boxes = {Box(0, 0, 1, 1), Box(0, 0, 0.5f, 1), Box(0, 0, 0.49f, 1)};
  std::vector<float> scores = {0.9f, 0.8f, 0.7f};
  std::vector<int> kept;
  ApplyNMSFast(boxes, scores, 0.01f, 0.5f, 100, &kept);
  // Box 1 overlaps box 0 by exactly 0.5 and stays; box 2 overlaps box 1 by 0.98.
  EXPECT_EQ(kept, (std::vector<int>{0, 1}));
  // At 0.45 both smaller boxes fall to box 0, with overlaps of 0.5 and 0.49. The indices kept by
  // the first call must not remain.
  ApplyNMSFast(boxes, scores, 0.01f, 0.45f, 100, &kept);
  EXPECT_EQ(kept, (std::vector<int>{0}));
}

// Boxes 0 and 1 overlap by 0.2401 / 0.25, about 0.96, so the one scoring 0.6 removes the one
// scoring 0.3. The score 0.99 has no box and must not yield index 3. Kept indices come in score
// order.
TEST(ApplyNMSFast, HigherScoreWinsAndMoreScoresThanBoxesAreIgnored) {
  std::vector<new_NormalizedBBox> boxes = {Box(0, 0, 0.5f, 0.5f), Box(0.01f, 0.01f, 0.5f, 0.5f),
                                           Box(0.6f, 0.6f, 0.9f, 0.9f)};
  std::vector<float> scores = {0.3f, 0.6f, 0.2f, 0.99f};
  std::vector<int> kept;
  ApplyNMSFast(boxes, scores, 0.01f, 0.45f, 100, &kept);
  EXPECT_EQ(kept, (std::vector<int>{1, 2}));
}

TEST(SplitOutputs, LocationsScoresAndPriorsByIndex) {
  const float loc[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  std::vector<LabelBBox> locs;
  GetLocPredictions(loc, 1, 2, 1, true, &locs);
  ASSERT_EQ(locs[0][-1].size(), 2u);
  // Each location takes four values, so the second starts at 5.
  EXPECT_EQ(locs[0][-1][1].xmin, 5);
  EXPECT_FALSE(locs[0][-1][1].has_size);

  const float conf[6] = {0.1f, 0.9f, 0.2f, 0.8f, 0.3f, 0.7f};
  std::vector<LabelScores> confs;
  GetConfidenceScores(conf, 1, 3, 2, &confs);
  // Scores lie prior by prior with two classes each, so class 1 is every second value.
  EXPECT_EQ(confs[0][1], (std::vector<float>{0.9f, 0.8f, 0.7f}));

  const float prior[16] = {0, 0, 0.5f, 0.5f, 0.5f, 0.5f, 1, 1, 0.1f, 0.1f, 0.2f, 0.2f, 1, 2, 3, 4};
  std::vector<new_NormalizedBBox> boxes;
  std::vector<std::vector<float>> vars;
  // The boxes of all priors come first, then their variances: box 1 is values 4 to 7, and its
  // variances are values 12 to 15.
  GetPriorBBoxes(prior, 2, &boxes, &vars);
  EXPECT_TRUE(boxes[1].has_size);
  EXPECT_FLOAT_EQ(boxes[1].size, 0.25f);
  EXPECT_EQ(vars[1], (std::vector<float>{1, 2, 3, 4}));
}

}  // namespace
