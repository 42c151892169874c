// The joint-marker and bone-line layouts of the body overlay buffers, and the indices and counts
// they drop rather than read or write out of range.
#include <gtest/gtest.h>

#include <vector>

#include "modules/beautify/beautify_body.h"

namespace beautify_body {
namespace {

constexpr int kJ = JointLayout::kJointsPerPerson;
constexpr float kW = 200.f, kH = 100.f;

// People whose joint j sits at (j, 10 p + j) pixels.
std::vector<float> People(int n) {
  std::vector<float> joints;
  for (int p = 0; p < n; ++p)
    for (int j = 0; j < kJ; ++j) {
      joints.push_back(float(j));
      joints.push_back(float(10 * p + j));
    }
  return joints;
}

TEST(BodyJointLayout, OnePersonSizesAndTheCentre) {
  std::vector<float> joints = People(1);
  joints[2 * 3] = kW / 2;
  joints[2 * 3 + 1] = kH / 2;
  std::vector<float> markers, bones;
  BuildMarkers(joints, {kJ}, kW, kH, 8.f, {}, nullptr, markers);
  BuildBones(joints, {kJ}, kW, kH, {{3, 0}}, bones);
  ASSERT_EQ(markers.size(), 600u);
  ASSERT_EQ(bones.size(), 120u);
  // Joint 3's marker: corners at (0, 0) plus or minus (s/W/2, s/H/2), corner codes as u, v.
  const float* m = &markers[3 * 24];
  const float expected[8] = {0.02f, 0.04f, 1.f, 1.f, -0.02f, 0.04f, -1.f, 1.f};
  for (int i = 0; i < 8; ++i) EXPECT_FLOAT_EQ(m[i], expected[i]) << i;
  EXPECT_FLOAT_EQ(bones[0], 0.f);
  EXPECT_FLOAT_EQ(bones[1], 0.f);
  EXPECT_FLOAT_EQ(bones[2], -1.f);
  EXPECT_FLOAT_EQ(bones[3], -1.f);
}

TEST(BodyJointLayout, TwoPeopleThreePairsAndHiddenJoints) {
  std::vector<float> joints = People(2);
  std::vector<float> markers, bones;
  BuildMarkers(joints, {kJ, kJ}, kW, kH, 4.f, {0}, nullptr, markers);
  BuildBones(joints, {kJ, kJ}, kW, kH, {{0, 1}, {1, 2}, {2, 3}}, bones);
  ASSERT_EQ(bones.size(), 240u);
  for (size_t i = 0; i < bones.size(); ++i) {
    const bool filled = i < 12 || (i >= 120 && i < 132);
    if (!filled) {
      EXPECT_EQ(bones[i], 0.f) << i;
    }
  }
  // Hidden joint 0 of both people is at (-1, -1) pixels before bones are built.
  EXPECT_FLOAT_EQ(bones[0], 2.f * -1.f / kW - 1.f);
  EXPECT_FLOAT_EQ(bones[121], 2.f * -1.f / kH - 1.f);
  EXPECT_FLOAT_EQ(bones[125], 2.f * 11.f / kH - 1.f);  // person 1's joint 1 at y 11
}

TEST(BodyJointLayout, ScoresAreTheMarkersUV) {
  std::vector<float> joints = People(1), scores(2 * kJ, 0.f);
  scores[2 * 5] = scores[2 * 5 + 1] = 0.8f;
  std::vector<float> markers;
  BuildMarkers(joints, {kJ}, kW, kH, 4.f, {}, &scores, markers);
  for (int v = 0; v < 6; ++v) {
    EXPECT_FLOAT_EQ(markers[size_t(5 * 24 + 4 * v + 2)], 0.8f);
    EXPECT_FLOAT_EQ(markers[size_t(5 * 24 + 4 * v + 3)], 0.8f);
  }
}

TEST(BodyJointLayout, BadIndicesAndCountsWriteNothingOutOfRange) {
  struct Case {
    const char* name;
    std::vector<int> counts;
    std::vector<int> hidden;
    std::vector<std::vector<int>> pairs;
    size_t markerFloats;
    size_t filledBoneFloats;
  };
  std::vector<std::vector<int>> many(40, std::vector<int>{0, 1});
  const Case cases[] = {
      {"hidden out of range", {kJ}, {-1, 25, 1000}, {}, 600, 0},
      {"pairs out of range", {kJ}, {}, {{-1, 0}, {0, 25}, {24, 24}, {3}, {}}, 600, 4},
      {"more than thirty pairs", {kJ}, {}, many, 600, 120},
      {"a short person", {10}, {}, {{0, 9}, {0, 10}}, 240, 4},
      {"a count above the layout", {40}, {}, {{0, 24}}, 600, 4},
      {"a negative count", {-3}, {12}, {{0, 1}}, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<float> joints = People(1);
    std::vector<float> markers, bones;
    BuildMarkers(joints, c.counts, kW, kH, 4.f, c.hidden, nullptr, markers);
    BuildBones(joints, c.counts, kW, kH, c.pairs, bones);
    EXPECT_EQ(joints.size(), size_t(2 * kJ));
    EXPECT_EQ(markers.size(), c.markerFloats);
    ASSERT_EQ(bones.size(), 120u);
    size_t filled = 0;
    for (float b : bones) filled += b != 0.f;
    EXPECT_EQ(filled, c.filledBoneFloats);  // no joint of People maps to a 0 coordinate
  }
  // More people claimed than the joints hold: only the held ones are laid out.
  std::vector<float> joints = People(1), markers, bones;
  BuildMarkers(joints, {kJ, kJ, kJ}, kW, kH, 4.f, {2}, nullptr, markers);
  BuildBones(joints, {kJ, kJ, kJ}, kW, kH, {{0, 1}}, bones);
  EXPECT_EQ(markers.size(), 600u);
  EXPECT_EQ(bones.size(), 120u);
}

}  // namespace
}  // namespace beautify_body
