/*
 * Checks the conversions between translation, rotation and scale frames and matrix frames, in both
 * directions, through typed frames and through base pointers. Where it matters which elements a
 * call wrote, the matrix target starts out filled with a marker value, and the untouched elements
 * are recognised by it. Expected matrices are composed from the same source elements that went
 * into the call. Each test builds its own frames, so no state passes from one to the next.
 */
#include "animator/animation_math/frame_convert.h"

#include <gtest/gtest.h>

#include "animator/base/transform.h"

namespace {

using animator::emptyMask;
using animator::Frame;
using animator::Mask;

// Source frames over [start, end] whose element i is translation (i, 2i, 0), a turn of 0.1 i about
// Y and scale (1 + i, 2, 0.5).
struct Sources {
  Sources(int start, int end)
      : t(start, end, glm::vec3(0)), r(start, end, glm::quat(1, 0, 0, 0)), s(start, end, glm::vec3(1)) {
    // Filling begins at 0 even for a larger start, because a frame stores elements 0 to end. With
    // Sources(3, 5), elements 0 to 2 hold real values too, so a conversion straying below the
    // start would replace markers and be noticed.
    for (int i = 0; i <= end; ++i) {
      t.values[i] = glm::vec3(i, 2 * i, 0);
      r.values[i] = glm::angleAxis(0.1f * i, glm::vec3(0, 1, 0));
      s.values[i] = glm::vec3(1 + i, 2, 0.5f);
    }
  }
  glm::mat4 Expected(int i) const { return animator::compose(t.values[i], r.values[i], s.values[i]); }
  Frame<glm::vec3> t;
  Frame<glm::quat> r;
  Frame<glm::vec3> s;
};

// The matrix has 2 on its diagonal, the bottom right corner included. A composed translation,
// rotation and scale has 1 in that corner, so no composed element can be mistaken for the marker.
const glm::mat4 kMarker(2.0f);

// Lists the indices that no longer hold kMarker, in ascending order. It scans from element 0, not
// from startIndex, so writes below the range are reported too.
std::vector<int> Composed(const Frame<glm::mat4>& m) {
  std::vector<int> composed;
  for (size_t i = 0; i < m.values.size(); ++i)
    if (m.values[i] != kMarker) composed.push_back(static_cast<int>(i));
  return composed;
}

// Inverse products and split matrices carry rounding error, so they are compared within an
// absolute tolerance. glm indexes the column first.
void ExpectNear(const glm::mat4& a, const glm::mat4& b, float tolerance = 1e-5f) {
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r) EXPECT_NEAR(a[c][r], b[c][r], tolerance) << "column " << c << " row " << r;
}

TEST(AnimatorFrameConvert, SourcesOfDifferentRangesAreRefused) {
  Frame<glm::mat4> m(0, 3, kMarker);
  Frame<glm::vec3> t(0, 8, glm::vec3(0)), s(0, 9, glm::vec3(1));
  Frame<glm::quat> r(0, 9, glm::quat(1, 0, 0, 0));
  EXPECT_FALSE(animator::TRS2Matrix(&m, &t, &r, &s, false, emptyMask, 0));
  EXPECT_FALSE(animator::TR2Matrix(&m, &t, &r, false, emptyMask, 0));
  // The target would have to grow to 9 to take these sources; it stays at 3, so a refused call
  // must leave the range alone as well as the values.
  EXPECT_EQ(m.endIndex, 3);
  EXPECT_EQ(Composed(m), std::vector<int>{});
}

TEST(AnimatorFrameConvert, ComposesTheSelectedElementsOfTheSourceRange) {
  struct Case {
    const char* what;
    int matrixStart, matrixEnd, sourceStart, sourceEnd;
    Mask mask;
    int maskValue;
    // The larger of the two ends, even where no element is selected: 3 and 5 give 5 although
    // nothing is composed.
    int endIndex;
    std::vector<int> composed;
  };
  // Under flags {0, 1, 0} with value 0, element 1 is skipped; elements 3 and 4 lie past the last
  // flag and are still composed. An empty mask selects everything for value 0 and nothing for
  // value 1.
  const Case cases[] = {
      {"widened to the sources", 0, 3, 0, 9, emptyMask, 0, 9, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
      {"only the sources' range", 0, 7, 3, 5, emptyMask, 0, 7, {3, 4, 5}},
      {"nothing selected", 0, 3, 0, 5, emptyMask, 1, 5, {}},
      {"flags [0, 1, 0]", 0, 4, 0, 4, Mask{{0, 1, 0}, 1}, 0, 4, {0, 2, 3, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (bool withScale : {true, false}) {
      // Both frames are rebuilt for each form, since a target already widened and written by the
      // first would hide what the second does.
      Sources src(c.sourceStart, c.sourceEnd);
      Frame<glm::mat4> m(c.matrixStart, c.matrixEnd, kMarker);
      const bool done = withScale ? animator::TRS2Matrix(&m, &src.t, &src.r, &src.s, false, c.mask, c.maskValue)
                                  : animator::TR2Matrix(&m, &src.t, &src.r, false, c.mask, c.maskValue);
      EXPECT_TRUE(done);
      EXPECT_EQ(m.startIndex, std::min(c.matrixStart, c.sourceStart));
      EXPECT_EQ(m.endIndex, c.endIndex);
      EXPECT_EQ(Composed(m), c.composed);
      for (int i : c.composed)
        EXPECT_EQ(m.values[i], withScale ? src.Expected(i) : animator::compose(src.t.values[i], src.r.values[i]));
    }
  }
}

TEST(AnimatorFrameConvert, TheInverseUndoesTheComposition) {
  Sources src(0, 4);
  Frame<glm::mat4> forward(0, 4, glm::mat4(1)), inverse(0, 4, glm::mat4(1));
  ASSERT_TRUE(animator::TRS2Matrix(&forward, &src.t, &src.r, &src.s, false, emptyMask, 0));
  ASSERT_TRUE(animator::TRS2Matrix(&inverse, &src.t, &src.r, &src.s, true, emptyMask, 0));
  for (int i = 0; i <= 4; ++i) ExpectNear(inverse.values[i] * forward.values[i], glm::mat4(1));
  ASSERT_TRUE(animator::TR2Matrix(&forward, &src.t, &src.r, false, emptyMask, 0));
  ASSERT_TRUE(animator::TR2Matrix(&inverse, &src.t, &src.r, true, emptyMask, 0));
  for (int i = 0; i <= 4; ++i) ExpectNear(inverse.values[i] * forward.values[i], glm::mat4(1));
}

TEST(AnimatorFrameConvert, SplitsMatricesIntoTheWidenedTargets) {
  Sources src(2, 4);
  Frame<glm::mat4> m(2, 4, glm::mat4(1));
  ASSERT_TRUE(animator::TRS2Matrix(&m, &src.t, &src.r, &src.s, false, emptyMask, 0));

  Frame<glm::vec3> t(0, 1, glm::vec3(-1)), s(0, 1, glm::vec3(-1));
  Frame<glm::quat> r(0, 1, glm::quat(1, 0, 0, 0));
  ASSERT_TRUE(animator::Matrix2TRS(&m, &t, &r, &s, emptyMask, 0));
  EXPECT_EQ(t.startIndex, 0);
  EXPECT_EQ(t.endIndex, 4);
  // Element 1 lies below the matrices' range 2 to 4, so it keeps its -1 although the target was
  // widened around it.
  EXPECT_EQ(t.values[1], glm::vec3(-1));
  for (int i = 2; i <= 4; ++i) {
    for (int k = 0; k < 3; ++k) {
      EXPECT_NEAR(t.values[i][k], src.t.values[i][k], 1e-5f);
      EXPECT_NEAR(s.values[i][k], src.s.values[i][k], 1e-5f);
    }
    // Compared through QuatToAngle and not by component, since q and -q are the same rotation.
    EXPECT_NEAR(animator::QuatToAngle(r.values[i], src.r.values[i]), 0.0f, 1e-3f);
  }

  // And back: the round trip gives the matrices again.
  Frame<glm::mat4> again(0, 4, glm::mat4(1));
  Frame<glm::vec3> t2(2, 4, glm::vec3(0));
  Frame<glm::quat> r2(2, 4, glm::quat(1, 0, 0, 0));
  ASSERT_TRUE(animator::Matrix2TR(&m, &t2, &r2, emptyMask, 0));
  ASSERT_TRUE(animator::TRS2Matrix(&again, &t, &r, &s, false, emptyMask, 0));
  for (int i = 2; i <= 4; ++i) {
    ExpectNear(again.values[i], m.values[i], 1e-4f);
    EXPECT_EQ(t2.values[i], t.values[i]);
  }
}

TEST(AnimatorFrameConvert, BaseFormsCheckTypesAndMissingFramesAreRefused) {
  Sources src(0, 2);
  Frame<glm::mat4> m(0, 2, kMarker);
  animator::FrameBase *mb = &m, *tb = &src.t, *rb = &src.r, *sb = &src.s;
  EXPECT_FALSE(animator::TRS2Matrix(mb, rb, rb, sb, false, emptyMask, 0));  // a rotation as translation
  EXPECT_FALSE(animator::TR2Matrix(tb, tb, rb, false, emptyMask, 0));
  EXPECT_FALSE(animator::Matrix2TRS(mb, tb, rb, rb, emptyMask, 0));
  EXPECT_FALSE(animator::Matrix2TR(mb, rb, rb, emptyMask, 0));
  // This check has to come before the accepted calls below, which overwrite the markers.
  EXPECT_EQ(Composed(m), std::vector<int>{});
  EXPECT_TRUE(animator::TRS2Matrix(mb, tb, rb, sb, false, emptyMask, 0));
  EXPECT_EQ(m.values[1], src.Expected(1));
  EXPECT_TRUE(animator::TR2Matrix(mb, tb, rb, false, emptyMask, 0));
  EXPECT_TRUE(animator::Matrix2TRS(mb, tb, rb, sb, emptyMask, 0));
  EXPECT_TRUE(animator::Matrix2TR(mb, tb, rb, emptyMask, 0));

  EXPECT_FALSE(animator::TRS2Matrix(nullptr, tb, rb, sb, false, emptyMask, 0));
  EXPECT_FALSE(animator::TR2Matrix(mb, tb, nullptr, false, emptyMask, 0));
  EXPECT_FALSE(animator::Matrix2TRS(mb, tb, rb, nullptr, emptyMask, 0));
  EXPECT_FALSE(animator::Matrix2TR(static_cast<Frame<glm::mat4>*>(nullptr), &src.t, &src.r, emptyMask, 0));
  EXPECT_FALSE(animator::TRS2Matrix(&m, &src.t, &src.r, nullptr, false, emptyMask, 0));
}

}  // namespace
