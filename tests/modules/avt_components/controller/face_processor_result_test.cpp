/*
 * Checks the fixed-size face record that passes between a host and the controller. A record is
 * first filled with defaults, then read back through two views whose lengths come from the
 * record's own counts, and finally copied in from raw host memory. The stored counts and the size
 * field are treated as input that may be wrong: counts are clamped and a wrong size is refused.
 */
#include "modules/avt_components/controller/face_processor_result.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <numeric>
#include <vector>

namespace {

// Expressions hold 1 to 47 and tongue values 100 to 109, so a value tells both its array and its
// index.
FaceProcessorResult Numbered() {
  FaceProcessorResult r;
  InitFaceProcessorResult(r, 1, 30.0f, 0.0f, 0.0f, 0.0f);
  std::iota(std::begin(r.expression), std::end(r.expression), 1.0f);
  std::iota(std::begin(r.tongue), std::end(r.tongue), 100.0f);
  return r;
}

TEST(FaceProcessorResult, InitFillsTheDefaults) {
  FaceProcessorResult r;
  // Fills every byte with a nonzero pattern first, so that the zeros expected below must have been
  // written by the init.
  std::memset(&r, 0x7F, sizeof r);
  InitFaceProcessorResult(r, 1, 8.6f, 1.0f, 2.0f, -20.0f);
  // 74 fields of four bytes: 4 leading ones, 3 + 4 + 4 for the transforms, 2 counts, 47
  // expressions and 10 tongue values.
  EXPECT_EQ(r.size, 296);
  EXPECT_EQ(r.is_face, 1);
  EXPECT_FLOAT_EQ(r.fov, 8.6f);
  EXPECT_FLOAT_EQ(r.confidence, 1.0f);
  EXPECT_EQ(std::vector<float>(r.translation, r.translation + 3), (std::vector<float>{1, 2, -20}));
  EXPECT_EQ(std::vector<float>(r.rotation, r.rotation + 4), (std::vector<float>{0, 0, 0, 1}));
  EXPECT_EQ(std::vector<float>(r.eyes_rotation, r.eyes_rotation + 4), (std::vector<float>{0, 0, 0, 1}));
  EXPECT_EQ(r.expression_num, 47);
  EXPECT_EQ(r.tongue_num, 10);
  EXPECT_TRUE(std::all_of(std::begin(r.expression), std::end(r.expression), [](float v) { return v == 0.0f; }));
  EXPECT_TRUE(std::all_of(std::begin(r.tongue), std::end(r.tongue), [](float v) { return v == 0.0f; }));
}

TEST(FaceProcessorResult, CountsClampToTheRecordsArrays) {
  struct Case {
    int32_t expression_num, tongue_num;
    size_t expressions, tongues;
  };
  // Each count is clamped by itself to its array: 60 becomes 47, 11 becomes 10 and negative counts
  // become 0.
  const Case cases[] = {{60, 4, 47, 4}, {-3, -1, 0, 0}, {0, 11, 0, 10}, {12, 10, 12, 10}, {47, 0, 47, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.expression_num << ", " << c.tongue_num);
    FaceProcessorResult r = Numbered();
    r.expression_num = c.expression_num;
    r.tongue_num = c.tongue_num;
    const auto expression = FaceProcessorResultExpression(r);
    const auto tongue = FaceProcessorResultTongue(r);
    ASSERT_EQ(expression.size(), c.expressions);
    ASSERT_EQ(tongue.size(), c.tongues);
    for (size_t i = 0; i < expression.size(); ++i) EXPECT_EQ(expression[i], float(i + 1));
    for (size_t i = 0; i < tongue.size(); ++i) EXPECT_EQ(tongue[i], float(i + 100));
  }
}

// A host's record sits anywhere in its memory; only its size field decides whether it is read.
TEST(FaceProcessorResult, HostRecordsAreReadOnlyWithTheRightSize) {
  const FaceProcessorResult good = Numbered();
  // One spare byte lets the record start at offset 1, where its four-byte fields are misaligned.
  std::vector<unsigned char> memory(sizeof good + 1);
  std::memcpy(memory.data() + 1, &good, sizeof good);

  FaceProcessorResult out;
  InitFaceProcessorResult(out, 0, 1.0f, 0.0f, 0.0f, 0.0f);
  ASSERT_TRUE(ReadFaceProcessorResult(memory.data() + 1, out));
  EXPECT_EQ(std::memcmp(&out, &good, sizeof out), 0);

  for (int32_t size : {295, 297, 0, -296}) {
    SCOPED_TRACE(size);
    std::memcpy(memory.data() + 1, &size, sizeof size);
    FaceProcessorResult untouched;
    InitFaceProcessorResult(untouched, 0, 2.0f, 0.0f, 0.0f, 0.0f);
    // A refused read must leave the output byte for byte as it was.
    const FaceProcessorResult before = untouched;
    EXPECT_FALSE(ReadFaceProcessorResult(memory.data() + 1, untouched));
    EXPECT_EQ(std::memcmp(&untouched, &before, sizeof before), 0);
  }
  // Only the size field is read from a record that is too small to be one.
  const int32_t shorter = 295;
  // The memory behind this pointer is only four bytes long, so the size has to be checked before
  // anything after it is touched.
  EXPECT_FALSE(ReadFaceProcessorResult(&shorter, out));
  EXPECT_FALSE(ReadFaceProcessorResult(nullptr, out));
}

}  // namespace
