/*
 * Exercises Frame<T>, from construction and range merging to masked arithmetic on floats, vectors,
 * quaternions and matrices. A frame stores elements 0 to endIndex whatever its startIndex, so an
 * index into values is also the element index. An operation on two frames of one type first widens
 * both to a common range, then works on the elements that the mask and its value select. Which
 * elements below startIndex are reached depends on the value type and the operation, and several
 * tests pin down exactly that.
 */
#include "animator/animation_math/frame.h"

#include <gtest/gtest.h>

#include "animator/animation_math/frame_selection.h"
#include "animator/animation_math/value_blend.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

namespace {

using animator::emptyMask;
using animator::Frame;
using animator::Mask;

constexpr float kPi = 3.14159265358979f;

// Flag i belongs to element i, counted from 0 and not from the frame's start.
Mask Flags(std::vector<int32_t> flags) { return Mask{std::move(flags), 1}; }

// Indices past the end of before count as changed, so growth is reported too. The comparison is
// exact: an element overwritten with an equal value goes unnoticed, so callers need source values
// that differ from the old ones.
template <typename T>
std::vector<int> Changed(const std::vector<T>& before, const std::vector<T>& after) {
  std::vector<int> changed;
  for (size_t i = 0; i < after.size(); ++i)
    if (i >= before.size() || !(before[i] == after[i])) changed.push_back(static_cast<int>(i));
  return changed;
}

// Float frames whose values are distinct, own i * 10, theirs 1000 + i.
struct FloatPair {
  // The defaults -1 and -2 fill elements added when a frame grows. They differ, so a grown element
  // shows which frame it came from.
  FloatPair(int ownStart, int ownEnd, int theirStart, int theirEnd)
      : own(ownStart, ownEnd, -1.0f), theirs(theirStart, theirEnd, -2.0f) {
    for (size_t i = 0; i < own.values.size(); ++i) own.values[i] = static_cast<float>(i) * 10;
    for (size_t i = 0; i < theirs.values.size(); ++i) theirs.values[i] = 1000.0f + static_cast<float>(i);
  }
  Frame<float> own, theirs;
};

TEST(AnimatorFrame, Construction) {
  struct Case {
    int start, end;
    int startIndex, endIndex;
  };
  // A negative start becomes 0, then an end below the start is raised to it: 3..1 gives 3..3 and
  // -3..-2 gives 0..0. A frame therefore holds at least one element.
  const Case cases[] = {{2, 5, 2, 5}, {-3, 4, 0, 4}, {0, 0, 0, 0}, {3, 1, 3, 3}, {-3, -2, 0, 0}};
  for (const Case& c : cases) {
    Frame<glm::vec3> frame(c.start, c.end, glm::vec3(1, 2, 3));
    EXPECT_EQ(frame.startIndex, c.startIndex) << c.start << ".." << c.end;
    EXPECT_EQ(frame.endIndex, c.endIndex) << c.start << ".." << c.end;
    // Elements below the start are stored as well, so 2..5 holds 6 values and not 4.
    EXPECT_EQ(frame.values.size(), static_cast<size_t>(c.endIndex) + 1);
    EXPECT_EQ(frame.values.back(), glm::vec3(1, 2, 3));
    EXPECT_EQ(frame.GetType(), animator::FrameType::Vec3);
  }
  Frame<float> fromList(std::vector<float>{1, 2, 3}, 0.0f);
  EXPECT_EQ(fromList.startIndex, 0);
  EXPECT_EQ(fromList.endIndex, 2);
  // An empty list still yields one element, which takes the default value.
  Frame<float> fromNothing(std::vector<float>{}, 4.0f);
  EXPECT_EQ(fromNothing.endIndex, 0);
  EXPECT_EQ(fromNothing.values, std::vector<float>{4.0f});

  EXPECT_EQ(Frame<float>(0, 0, 0).GetType(), animator::FrameType::Float);
  EXPECT_EQ(Frame<glm::vec2>(0, 0, glm::vec2(0)).GetType(), animator::FrameType::Vec2);
  EXPECT_EQ(Frame<glm::vec4>(0, 0, glm::vec4(0)).GetType(), animator::FrameType::Vec4);
  EXPECT_EQ(Frame<glm::quat>(0, 0, glm::quat(1, 0, 0, 0)).GetType(), animator::FrameType::Quat);
  EXPECT_EQ(Frame<glm::mat4>(0, 0, glm::mat4(1)).GetType(), animator::FrameType::Mat4);
}

TEST(AnimatorFrame, CopyOfAnotherFrame) {
  Frame<float> source(1, 3, 5.0f);
  source.values[2] = 9.0f;
  // The cast selects the constructor taking a base pointer. It copies values, range and default,
  // but the new frame gets a uid of its own.
  Frame<float> copy(static_cast<animator::FrameBase*>(&source));
  EXPECT_NE(copy.uid, source.uid);
  EXPECT_EQ(copy.values, source.values);
  EXPECT_EQ(copy.startIndex, 1);
  EXPECT_EQ(copy.endIndex, 3);
  EXPECT_EQ(copy.defaultValue, 5.0f);

  Frame<glm::vec3> other(0, 4, glm::vec3(1));
  // A source of another type, like a null one below, leaves a frame with the single element 0.
  Frame<float> refused(&other);
  EXPECT_EQ(refused.endIndex, 0);
  EXPECT_EQ(refused.values.size(), 1u);
  Frame<float> fromNull(static_cast<animator::FrameBase*>(nullptr));
  EXPECT_EQ(fromNull.values.size(), 1u);
}

TEST(AnimatorFrame, RangesMergeBeforeEveryOperation) {
  // The ranges 2..5 and 0..3 join to 0..5 in both frames. The source is modified as well: it grows
  // from 4 to 6 values, while own already stores 6 and only its start moves.
  FloatPair f(2, 5, 0, 3);
  f.own.CopyFrom(&f.theirs, emptyMask, 0);
  EXPECT_EQ(f.own.startIndex, 0);
  EXPECT_EQ(f.own.endIndex, 5);
  EXPECT_EQ(f.theirs.startIndex, 0);
  EXPECT_EQ(f.theirs.endIndex, 5);
  EXPECT_EQ(f.own.values.size(), 6u);
  EXPECT_EQ(f.theirs.values.size(), 6u);
  EXPECT_EQ(f.theirs.values[4], -2.0f);  // grown with its own default, then copied
  EXPECT_EQ(f.own.values, (std::vector<float>{1000, 1001, 1002, 1003, -2, -2}));

  // Nothing selected: the ranges still merge.
  FloatPair g(2, 5, 0, 3);
  // An empty mask with value 1 selects nothing, so the values stay while the merge still happens.
  // Only theirs gains elements, 4 and 5, filled with its default.
  g.own.Lerp(&g.theirs, 0.5f, emptyMask, 1);
  EXPECT_EQ(g.own.startIndex, 0);
  EXPECT_EQ(g.theirs.endIndex, 5);
  EXPECT_EQ(g.own.values, (std::vector<float>{0, 10, 20, 30, 40, 50}));
  EXPECT_EQ(g.theirs.values, (std::vector<float>{1000, 1001, 1002, 1003, -2, -2}));
}

TEST(AnimatorFrame, FloatOperationsSelectInsideTheRange) {
  struct Case {
    const char* what;
    int ownStart;
    Mask mask;
    int maskValue;
    std::vector<int> processed;
  };
  // Within the flags an element is processed when its flag equals the value. Elements past the
  // last flag are processed for either value, as 3 to 5 are under [1, 0, 1] with value 1. Only an
  // empty mask treats the values differently, taking all for 0 and none for 1. Flags outside the
  // frame's range have no effect.
  const Case cases[] = {
      {"flags {0, 1, 0}", 0, Flags({0, 1, 0}), 0, {0, 2, 3, 4, 5}},
      {"flags [1, 0, 1], value 1", 0, Flags({1, 0, 1}), 1, {0, 2, 3, 4, 5}},
      {"no mask", 0, emptyMask, 0, {0, 1, 2, 3, 4, 5}},
      {"no mask, value 1", 0, emptyMask, 1, {}},
      {"range 3..5 with two flags", 3, Flags({0, 0}), 0, {3, 4, 5}},
      {"flags past the range", 2, Flags({1, 1, 0, 1, 0, 0, 0, 0}), 0, {2, 4, 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Equal ranges keep merging out of the picture. Own values end at 50 and theirs begin at 1000,
    // so every copied element shows as changed.
    FloatPair f(c.ownStart, 5, c.ownStart, 5);
    const std::vector<float> before = f.own.values;
    f.own.CopyFrom(&f.theirs, c.mask, c.maskValue);
    EXPECT_EQ(Changed(before, f.own.values), c.processed);
  }
}

TEST(AnimatorFrame, FloatAndVectorArithmetic) {
  Frame<float> a(std::vector<float>{2, -3}, 0);
  // The inverse of a float is its negation, and a frame may be its own source.
  a.Inverse(&a, emptyMask, 0);
  EXPECT_EQ(a.values, (std::vector<float>{-2, 3}));

  Frame<float> b(std::vector<float>{1, 1}, 0);
  a.MultiplyOrAdd(&b, true, emptyMask, 0);
  EXPECT_EQ(a.values, (std::vector<float>{-1, 4}));
  a.MultiplyOrAdd(&b, false, emptyMask, 0);  // preMultiply changes nothing for sums
  EXPECT_EQ(a.values, (std::vector<float>{0, 5}));
  // The weight scales what is added: 0 + 0.5 * 1 and 5 + 0.5 * 1.
  a.MultiplyOrAdd(0.5f, &b, false, emptyMask, 0);
  EXPECT_EQ(a.values, (std::vector<float>{0.5f, 5.5f}));

  Frame<glm::vec3> v(std::vector<glm::vec3>{glm::vec3(0)}, glm::vec3(0));
  Frame<glm::vec3> w(std::vector<glm::vec3>{glm::vec3(2, 4, 6)}, glm::vec3(0));
  v.Lerp(&w, 0.5f, emptyMask, 0);
  EXPECT_EQ(v.values[0], glm::vec3(1, 2, 3));
  // These calls build on each other: v is at (1, 2, 3) from the step before, and weight 0 has to
  // leave it there.
  v.Lerp(&w, 0.0f, emptyMask, 0);
  EXPECT_EQ(v.values[0], glm::vec3(1, 2, 3));
  v.Lerp(&w, 1.0f, emptyMask, 0);
  EXPECT_EQ(v.values[0], w.values[0]);
  v.Lerp(&w, 2.0f, emptyMask, 0);  // not clamped
  EXPECT_EQ(v.values[0], w.values[0]);

  Frame<glm::vec2> p(std::vector<glm::vec2>{glm::vec2(1, 1)}, glm::vec2(0));
  Frame<glm::vec2> q(std::vector<glm::vec2>{glm::vec2(2, 4)}, glm::vec2(0));
  // Gives (1, 1) + 0.25 * (2, 4) = (1.5, 2).
  p.MultiplyOrAdd(0.25f, &q, false, emptyMask, 0);
  EXPECT_EQ(p.values[0], glm::vec2(1.5f, 2));
}

TEST(AnimatorFrame, AFrameOfAnotherTypeChangesNothing) {
  Frame<glm::vec3> vectors(0, 2, glm::vec3(1));
  // The range 3..6 is deliberately unlike 0..2. If ranges were merged before the types are
  // compared, the start and end checks below would show it.
  Frame<glm::quat> rotations(3, 6, glm::quat(1, 0, 0, 0));
  animator::FrameBase* v = &vectors;
  animator::FrameBase* r = &rotations;
  r->CopyFrom(v, emptyMask, 0);
  r->Lerp(v, 0.5f, emptyMask, 0);
  r->MultiplyOrAdd(v, false, emptyMask, 0);
  r->MultiplyOrAdd(0.5f, v, false, emptyMask, 0);
  r->Inverse(v, emptyMask, 0);
  v->CopyFrom(r, emptyMask, 0);
  v->CopyFrom(nullptr, emptyMask, 0);
  EXPECT_EQ(vectors.startIndex, 0);
  EXPECT_EQ(vectors.endIndex, 2);
  EXPECT_EQ(vectors.values, std::vector<glm::vec3>(3, glm::vec3(1)));
  EXPECT_EQ(rotations.startIndex, 3);
  EXPECT_EQ(rotations.endIndex, 6);
  EXPECT_EQ(rotations.values, std::vector<glm::quat>(7, glm::quat(1, 0, 0, 0)));

  // The same type through the base form does run.
  Frame<glm::vec3> others(0, 2, glm::vec3(5));
  v->CopyFrom(&others, emptyMask, 0);
  EXPECT_EQ(vectors.values[1], glm::vec3(5));
}

// Rotation and matrix arithmetic reads the flags from index 0, the matrix copy from the start.
TEST(AnimatorFrame, RotationAndMatrixOperationsTakeTheFlagPassFromZero) {
  const glm::quat turn = glm::angleAxis(0.5f, glm::vec3(0, 0, 1));
  // Five matching flags cover elements 0 to 4 of a 2..4 frame, so the set of changed elements
  // depends only on where the flag pass begins.
  const Mask allMatch = Flags({0, 0, 0, 0, 0});
  auto quats = [&](int start, int end) {
    Frame<glm::quat> f(start, end, glm::quat(1, 0, 0, 0));
    return f;
  };
  using QuatOp = void (*)(Frame<glm::quat>&, Frame<glm::quat>&, const Mask&);
  // Lambdas without captures convert to one function pointer type, which lets operations with
  // different parameters run through the same loop.
  const std::pair<const char*, QuatOp> quatOps[] = {
      {"Lerp", [](Frame<glm::quat>& a, Frame<glm::quat>& b, const Mask& m) { a.Lerp(&b, 0.5f, m, 0); }},
      {"MultiplyOrAdd", [](Frame<glm::quat>& a, Frame<glm::quat>& b, const Mask& m) { a.MultiplyOrAdd(&b, false, m, 0); }},
      {"Inverse", [](Frame<glm::quat>& a, Frame<glm::quat>& b, const Mask& m) { a.Inverse(&b, m, 0); }},
      {"CopyFrom (inside the range)",
       [](Frame<glm::quat>& a, Frame<glm::quat>& b, const Mask& m) { a.CopyFrom(&b, m, 0); }},
  };
  for (const auto& [name, op] : quatOps) {
    SCOPED_TRACE(name);
    Frame<glm::quat> own = quats(2, 4), theirs = quats(2, 4);
    // Elements 0 and 1, below the start, get the turn as well; left at identity, processing them
    // would not show up as a change.
    for (auto& q : theirs.values) q = turn;
    const auto before = own.values;
    op(own, theirs, allMatch);
    const bool copy = std::string(name).starts_with("CopyFrom");
    // The arithmetic reaches elements 0 and 1 although the range starts at 2, whereas the
    // quaternion copy stays inside the range.
    EXPECT_EQ(Changed(before, own.values), copy ? (std::vector<int>{2, 3, 4}) : (std::vector<int>{0, 1, 2, 3, 4}));
  }

  // glm takes columns, so the last vector is the translation (1, 2, 3).
  const glm::mat4 moved = glm::mat4(glm::vec4(1, 0, 0, 0), glm::vec4(0, 1, 0, 0), glm::vec4(0, 0, 1, 0),
                                    glm::vec4(1, 2, 3, 1));
  auto matrices = [&](int start, int end, const glm::mat4& value) { return Frame<glm::mat4>(start, end, value); };
  {
    Frame<glm::mat4> own = matrices(2, 4, glm::mat4(1)), theirs = matrices(2, 4, moved);
    const auto before = own.values;
    own.CopyFrom(&theirs, allMatch, 0);
    EXPECT_EQ(Changed(before, own.values), (std::vector<int>{2, 3, 4}));
  }
  {
    Frame<glm::mat4> own = matrices(2, 4, glm::mat4(1)), theirs = matrices(2, 4, moved);
    const auto before = own.values;
    own.Lerp(&theirs, 0.5f, allMatch, 0);
    EXPECT_EQ(Changed(before, own.values), (std::vector<int>{0, 1, 2, 3, 4}));
  }
  {
    // Range 3..6 with two flags: the copy's flag pass is empty, its tail starts at index 2.
    Frame<glm::mat4> own = matrices(3, 6, glm::mat4(1)), theirs = matrices(3, 6, moved);
    const auto before = own.values;
    own.CopyFrom(&theirs, Flags({0, 0}), 0);
    // Element 2 is below the start and is copied all the same, because the tail begins at the
    // number of flags. The float copy under the same flags stays inside its range.
    EXPECT_EQ(Changed(before, own.values), (std::vector<int>{2, 3, 4, 5, 6}));
  }
}

// The stretches visit exactly the indices one by one would, in order, for every pass.
TEST(AnimatorFrame, SelectionInStretchesVisitsTheSameIndices) {
  using animator::FlagPass;
  // The cases mix empty masks, flags that end before, inside and beyond the range, and flags of
  // which none match. For example, {0, 1, 1, 0, 0, 1} with value 0 over 0..9 selects 0, 3, 4 and
  // then 6 to 9, past the flags.
  struct Case {
    Mask mask;
    int value;
    int32_t start, end;
  } cases[] = {{emptyMask, 0, 2, 9},
               {emptyMask, 1, 2, 9},
               {Flags({0, 1, 1, 0, 0, 1}), 0, 0, 9},
               {Flags({0, 1, 1, 0, 0, 1}), 1, 2, 9},
               {Flags({1, 0}), 0, 4, 7},
               {Flags({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}), 0, 3, 6},
               {Flags({1, 1, 1}), 0, 0, 2}};
  for (Case const& c : cases) {
    for (FlagPass pass : {FlagPass::InRange, FlagPass::FromZero, FlagPass::FromStart}) {
      std::vector<int32_t> single, stretched;
      animator::ForEachSelected(c.mask, c.value, c.start, c.end, pass, [&](int32_t i) { single.push_back(i); });
      // Each stretch is unrolled into single indices, so the test fixes which elements are visited
      // and in what order, but not how they are divided into stretches. An empty stretch must not
      // be reported.
      animator::ForEachSelectedRun(c.mask, c.value, c.start, c.end, pass, [&](int32_t first, int32_t count) {
        EXPECT_GT(count, 0);
        for (int32_t i = first; i < first + count; ++i) stretched.push_back(i);
      });
      EXPECT_EQ(stretched, single) << "range " << c.start << "-" << c.end << " pass " << static_cast<int>(pass);
    }
  }
}

// Blends in stretches give each element what blending it alone gives.
TEST(AnimatorFrame, MaskedBlendsMatchElementByElement) {
  Frame<glm::quat> own(1, 11, glm::quat(1, 0, 0, 0)), theirs(1, 11, glm::quat(1, 0, 0, 0));
  Frame<glm::vec3> ownV(1, 11, glm::vec3(0)), theirsV(1, 11, glm::vec3(0));
  for (size_t i = 0; i < own.values.size(); ++i) {
    const float f = static_cast<float>(i);
    own.values[i] = glm::angleAxis(0.2f * f, glm::normalize(glm::vec3(1, f, 2)));
    theirs.values[i] = glm::angleAxis(2.9f - 0.3f * f, glm::normalize(glm::vec3(f, 1, 0)));
    ownV.values[i] = glm::vec3(f, -f, 1);
    theirsV.values[i] = glm::vec3(2 * f, 3, f);
  }
  // Selects 0 and 1, 3 to 7, and 9 to 11 past the flags, so the blends run over stretches of
  // different lengths with gaps at 2 and 8.
  const Mask mask = Flags({0, 0, 1, 0, 0, 0, 0, 0, 1});
  // The expected values start as copies of the old ones, so the skipped elements are checked for
  // staying unchanged. They must be worked out before Lerp overwrites own.
  auto expected = own.values;
  auto expectedV = ownV.values;
  animator::ForEachSelected(mask, 0, 1, 11, animator::FlagPass::FromZero, [&](int32_t i) {
    expected[size_t(i)] = animator::BlendValues(own.values[size_t(i)], theirs.values[size_t(i)], 0.3f);
  });
  // Vectors select inside the range while quaternions start at 0, so element 0 is blended above
  // but not here.
  animator::ForEachSelected(mask, 0, 1, 11, animator::FlagPass::InRange, [&](int32_t i) {
    expectedV[size_t(i)] = animator::BlendValues(ownV.values[size_t(i)], theirsV.values[size_t(i)], 0.3f);
  });
  own.Lerp(&theirs, 0.3f, mask, 0);
  ownV.Lerp(&theirsV, 0.3f, mask, 0);
  EXPECT_EQ(own.values, expected);
  EXPECT_EQ(ownV.values, expectedV);
}

TEST(AnimatorFrame, QuaternionArithmetic) {
  const glm::quat aboutZ = glm::angleAxis(kPi / 2, glm::vec3(0, 0, 1));
  const glm::quat aboutX = glm::angleAxis(kPi / 2, glm::vec3(1, 0, 0));
  Frame<glm::quat> own(std::vector<glm::quat>{aboutZ}, glm::quat(1, 0, 0, 0));
  Frame<glm::quat> theirs(std::vector<glm::quat>{aboutX}, glm::quat(1, 0, 0, 0));

  // Copies are used so that own keeps its quarter turn for the later steps, down to the half-way
  // blend at the end.
  Frame<glm::quat> post(&own), pre(&own);
  post.MultiplyOrAdd(&theirs, false, emptyMask, 0);
  // With preMultiply the other frame goes on the left. Quarter turns about Z and X do not commute,
  // so the two orders give different results.
  pre.MultiplyOrAdd(&theirs, true, emptyMask, 0);
  EXPECT_EQ(post.values[0], aboutZ * aboutX);
  EXPECT_EQ(pre.values[0], aboutX * aboutZ);
  EXPECT_NE(post.values[0], pre.values[0]);

  Frame<glm::quat> weighted(&own);
  weighted.MultiplyOrAdd(0.0f, &theirs, false, emptyMask, 0);  // the weight has no effect
  EXPECT_EQ(weighted.values[0], post.values[0]);

  Frame<glm::quat> withValue(&own), byValue(&own);
  // The extra quaternion is applied to the right of the other frame's element before that product
  // is joined with own.
  withValue.MultiplyOrAdd(&theirs, aboutZ, false, emptyMask, 0);
  EXPECT_EQ(withValue.values[0], aboutZ * (aboutX * aboutZ));
  byValue.MultiplyOrAdd(aboutX, true, emptyMask, 0);
  EXPECT_EQ(byValue.values[0], aboutX * aboutZ);

  Frame<glm::quat> inverted(std::vector<glm::quat>{glm::quat(2, 0, 0, 0)}, glm::quat(1, 0, 0, 0));
  // A quaternion's inverse is its conjugate divided by its squared length: 2 / 4 = 0.5. A
  // conjugate alone would leave 2, so this tells the two apart for input that is not of unit
  // length.
  inverted.Inverse(&inverted, emptyMask, 0);
  EXPECT_EQ(inverted.values[0], glm::quat(0.5f, 0, 0, 0));

  // Toward -q the frame stays on q, for every weight.
  const glm::quat q = glm::angleAxis(0.9f, glm::normalize(glm::vec3(1, 2, 0)));
  for (float weight : {0.0f, 0.3f, 0.5f, 1.0f}) {
    Frame<glm::quat> a(std::vector<glm::quat>{q}, glm::quat(1, 0, 0, 0));
    Frame<glm::quat> b(std::vector<glm::quat>{-q}, glm::quat(1, 0, 0, 0));
    a.Lerp(&b, weight, emptyMask, 0);
    EXPECT_NEAR(a.values[0].x, q.x, 1e-6f);
    EXPECT_NEAR(a.values[0].y, q.y, 1e-6f);
    EXPECT_NEAR(a.values[0].z, q.z, 1e-6f);
    EXPECT_NEAR(a.values[0].w, q.w, 1e-6f);
  }

  Frame<glm::quat> half(std::vector<glm::quat>{glm::quat(1, 0, 0, 0)}, glm::quat(1, 0, 0, 0));
  // Half way from no turn to 90 degrees is 45 degrees, an eighth of a full turn.
  half.Lerp(&own, 0.5f, emptyMask, 0);
  const glm::quat eighth = glm::angleAxis(kPi / 4, glm::vec3(0, 0, 1));
  EXPECT_NEAR(half.values[0].z, eighth.z, 1e-6f);
  EXPECT_NEAR(half.values[0].w, eighth.w, 1e-6f);
}

TEST(AnimatorFrame, MatrixArithmetic) {
  glm::mat4 a(1.0f), b(1.0f);
  a[3] = glm::vec4(1, 0, 0, 1);
  b[0] = glm::vec4(0, 1, 0, 0);
  b[1] = glm::vec4(-1, 0, 0, 0);  // 90 degrees about Z
  // pre is copied from post before either is multiplied, so both begin as a. The order shows in
  // the translation: a * b keeps (1, 0, 0), while b * a turns it to (0, 1, 0).
  Frame<glm::mat4> post(std::vector<glm::mat4>{a}, glm::mat4(1)), pre(&post);
  Frame<glm::mat4> theirs(std::vector<glm::mat4>{b}, glm::mat4(1));
  post.MultiplyOrAdd(&theirs, false, emptyMask, 0);
  pre.MultiplyOrAdd(&theirs, true, emptyMask, 0);
  EXPECT_EQ(post.values[0], a * b);
  EXPECT_EQ(pre.values[0], b * a);

  Frame<glm::mat4> inverted(std::vector<glm::mat4>{a * b}, glm::mat4(1));
  inverted.Inverse(&inverted, emptyMask, 0);
  EXPECT_EQ(inverted.values[0], glm::inverse(a * b));

  // Lerp decomposes even at weight 0: a shear does not survive.
  glm::mat4 sheared(1.0f);
  // Column 1, row 0 adds half of y to x. Translation, rotation and scale together cannot express
  // such a slant.
  sheared[1][0] = 0.5f;
  Frame<glm::mat4> lerped(std::vector<glm::mat4>{sheared}, glm::mat4(1));
  lerped.Lerp(&theirs, 0.0f, emptyMask, 0);
  EXPECT_NE(lerped.values[0], sheared);

  glm::mat4 translated(1.0f), scaled(1.0f);
  translated[3] = glm::vec4(2, 0, 0, 1);
  scaled = glm::mat4(glm::vec4(3, 0, 0, 0), glm::vec4(0, 3, 0, 0), glm::vec4(0, 0, 3, 0), glm::vec4(0, 0, 0, 1));
  Frame<glm::mat4> from(std::vector<glm::mat4>{glm::mat4(1), glm::mat4(1)}, glm::mat4(1));
  // Element 0 moves from 0 to 2 along x and element 1 scales from 1 to 3, so weight 0.5 gives 1
  // and 2.
  Frame<glm::mat4> to(std::vector<glm::mat4>{translated, scaled}, glm::mat4(1));
  from.Lerp(&to, 0.5f, emptyMask, 0);
  EXPECT_NEAR(from.values[0][3][0], 1.0f, 1e-6f);
  EXPECT_NEAR(from.values[1][0][0], 2.0f, 1e-6f);
  EXPECT_NEAR(from.values[1][2][2], 2.0f, 1e-6f);
}

TEST(AnimatorFrame, Dumps) {
  Frame<glm::vec3> frame(0, 4, glm::vec3(0));
  rapidjson::Document document;
  const rapidjson::Value dump = frame.PrintSelf(document, animator::DetailLevel::High);
  rapidjson::StringBuffer buffer;
  rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
  dump.Accept(writer);
  // The whole text is compared, so the order of members counts too. The uid is a quoted string
  // here but a number in the nlohmann dump below.
  EXPECT_EQ(std::string(buffer.GetString()), R"({"FrameBase":{"Base":{"uid":")" + std::to_string(frame.uid) +
                                                R"("},"type":"Vec3","startIndex":0,"endIndex":4},"current size":5})");

  const nlohmann::json json = frame.PrintSelf(animator::DetailLevel::None);
  EXPECT_EQ(json["current size"], 5);
  EXPECT_EQ(json["FrameBase"]["Base"]["uid"], frame.uid);
  EXPECT_EQ(json["FrameBase"]["type"], "Vec3");
  EXPECT_EQ(json["FrameBase"]["endIndex"], 4);
  // The size counts the stored elements 0 to 5, not only the range 2..5.
  EXPECT_EQ(Frame<glm::mat4>(2, 5, glm::mat4(1)).PrintSelf(animator::DetailLevel::None)["current size"], 6);
}

}  // namespace
