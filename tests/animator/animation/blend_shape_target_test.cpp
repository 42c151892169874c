/*
 * Checks the blend shape target's weight storage: resizing, copying out to raw buffers and
 * vectors, and its two JSON dumps. Buffers are prefilled with values such as 9 or 7, so an
 * untouched element can be told from a written one.
 */
#include <gtest/gtest.h>

#include "animation_test_support.h"
#include "animator/animation/blend_shape.h"

namespace {

using animator::BlendShape;
using Floats = std::vector<float>;

TEST(AnimatorBlendShapeTarget, CountsAndWeights) {
  BlendShape shape(3);
  EXPECT_EQ(shape.bsCount, 3);
  EXPECT_EQ(shape.bsdata, (Floats{0, 0, 0}));
  shape.bsdata = {1, 2, 3};
  shape.Resize(2);
  // The cut to 2 dropped the third weight, so growing again brings zeros, not the old 3: 1, 2
  // becomes 1, 2, 0, 0, 0.
  shape.Resize(5);
  EXPECT_EQ(shape.bsCount, 5);
  EXPECT_EQ(shape.bsdata, (Floats{1, 2, 0, 0, 0}));
  shape.Reset();
  EXPECT_EQ(shape.bsdata, Floats(5, 0.0f));

  // Negative counts count as 0.
  BlendShape none(-4);
  EXPECT_EQ(none.bsCount, 0);
  EXPECT_TRUE(none.bsdata.empty());
  shape.Resize(-1);
  EXPECT_EQ(shape.bsCount, 0);
  EXPECT_TRUE(shape.bsdata.empty());
}

TEST(AnimatorBlendShapeTarget, CopiesOut) {
  BlendShape shape(3);
  shape.bsdata = {0.5f, 0.25f, 1};
  Floats buffer(10, 9.0f);
  shape.GetResult(buffer.data(), 10);
  EXPECT_EQ(buffer, (Floats{0.5f, 0.25f, 1, 9, 9, 9, 9, 9, 9, 9}));
  Floats small(2, 9.0f);
  shape.GetResult(small.data(), 2);
  EXPECT_EQ(small, (Floats{0.5f, 0.25f}));
  shape.GetResult(small.data(), -3);
  shape.GetResult(nullptr, 10);
  EXPECT_EQ(small, (Floats{0.5f, 0.25f}));
  Floats list(7, 1.0f);
  // Unlike the pointer form, the vector form sets the size: 7 elements become 3.
  shape.GetResult(list);
  EXPECT_EQ(list, shape.bsdata);

  BlendShape four(4);
  Floats origin(10, 7.0f);
  // Here the vector keeps its size: 4 zeros go into 10 elements, and 2 into 2.
  four.GetLocalOrigin(origin);
  EXPECT_EQ(origin, (Floats{0, 0, 0, 0, 7, 7, 7, 7, 7, 7}));
  Floats shorter(2, 7.0f);
  four.GetLocalOrigin(shorter);
  EXPECT_EQ(shorter, (Floats{0, 0}));
}

TEST(AnimatorBlendShapeTarget, Dumps) {
  BlendShape shape(2);
  shape.bsdata = {0.5f, 1};
  rapidjson::Document document;
  const rapidjson::Value dump = shape.PrintSelf(document, animator::DetailLevel::None);
  // The uid is a string in this dump but a number in the one below.
  EXPECT_EQ(kelo::test::JsonText(dump),
            R"({"Base":{"uid":")" + std::to_string(shape.uid) + R"("},"bsCount":2,"bsdata":[0.5,1.0]})");
  EXPECT_EQ(
      shape.PrintSelf(animator::DetailLevel::None),
      nlohmann::json::parse(R"({"Base":{"uid":)" + std::to_string(shape.uid) + R"(},"bsCount":2,"bsdata":[0.5,1]})"));
}

}  // namespace
