/*
 * Checks curve animation from raw bytes to the entity's local transform. MakePack cuts a byte
 * buffer into typed frames, a clip groups packs by channel and turns time into looping progress,
 * and the manager blends the clips bound to an entity and writes the result through the transform
 * manager. The fixture owns the state and transform managers, which the curves manager needs for
 * its active flags and its output. OnAwake has to run after an entity is added and before update,
 * since it captures the base transform that channels without animation fall back to.
 */
#include "core/ecs/anim_curves_manager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <glm/gtc/matrix_transform.hpp>
#include <memory>
#include <vector>

#include "core/ecs/anim_curves_manager_impl.h"
#include "core/ecs/state_manager.h"
#include "core/ecs/transform_manager_impl.h"
#include "log_capture.h"

namespace kelo {
namespace {

using AI = AnimCurvesManager::Instance;

// The bytes of a curve file section: frames of little-endian floats.
std::vector<uint8_t> Bytes(const std::vector<float>& values) {
  // Copies the floats in the host's byte order, four bytes each, so an offset of 8 in the tests
  // below means the third value.
  std::vector<uint8_t> out(values.size() * 4);
  std::memcpy(out.data(), values.data(), out.size());
  return out;
}

// A clip without packs; the duration is in milliseconds, the unit in which update receives its
// time step.
std::shared_ptr<AnimCurvesClip> ClipOf(const std::string& name, float durationMs) {
  auto clip = std::make_shared<AnimCurvesClip>();
  clip->name = name;
  clip->duration = durationMs;
  clip->fps = 30;
  return clip;
}

// A translation curve that holds one value all the time.
std::shared_ptr<AnimCurvesClip> HoldingTranslation(const std::string& name, float x, float y) {
  // One frame of 8 bytes, two floats, starting at offset 0.
  auto clip = ClipOf(name, 1000);
  clip->packs[KEY_FRAME_TRANSLATION] = AnimCurvesClip::MakePack(KEY_FRAME_TRANSLATION, Bytes({x, y}), 0, 8, 1);
  return clip;
}

TEST(AnimCurvesClip, ProgressLoopsOverTheDuration) {
  auto clip = ClipOf("c", 1000);
  // Progress is the remainder of the time over the duration: 1500 in a 1000 ms clip leaves 500,
  // hence 0.5. Exactly 1000 wraps to 0, not 1.
  EXPECT_FLOAT_EQ(clip->GetProcessByTime(1500), 0.5f);
  EXPECT_FLOAT_EQ(clip->GetProcessByTime(1000), 0.0f);
  EXPECT_FLOAT_EQ(clip->GetProcessByTime(250), 0.25f);
  // A zero duration has to give 0, not the NaN of a division by zero.
  clip->duration = 0;  // fps or frame count of 0
  EXPECT_EQ(clip->GetProcessByTime(1500), 0.0f);
}

TEST(AnimCurvesClip, PacksSampleLinearly) {
  const auto file = Bytes({7, 0, 10, 20});  // 4 bytes of padding, then three float frames
  // The frame size picks the value type, 4 bytes for a float and 8 for a vec2; the key given here
  // does not. That is why the pack reports KEY_FRAME_FLOAT although it was asked for as a
  // rotation.
  auto base = AnimCurvesClip::MakePack(KEY_FRAME_ROTATION, file, 4, 4, 3);
  ASSERT_TRUE(base);
  auto* pack = dynamic_cast<SampleFramePack<float>*>(base.get());
  ASSERT_NE(pack, nullptr);
  EXPECT_EQ(pack->GetDataNum(), 3);
  EXPECT_EQ(pack->frameType, KEY_FRAME_FLOAT);
  EXPECT_EQ(pack->GetDataByProcess(0.0f), 0.0f);
  EXPECT_EQ(pack->GetDataByProcess(0.5f), 10.0f);
  // Three frames span two steps, so 0.75 lands at 1.5, halfway between 10 and 20. Progress outside
  // 0 to 1, or NaN, gives zero and is not clamped to the nearest frame.
  EXPECT_EQ(pack->GetDataByProcess(0.75f), 15.0f);
  EXPECT_EQ(pack->GetDataByProcess(1.0f), 20.0f);
  EXPECT_EQ(pack->GetDataByProcess(-0.01f), 0.0f);
  EXPECT_EQ(pack->GetDataByProcess(1.01f), 0.0f);
  EXPECT_EQ(pack->GetDataByProcess(std::nanf("")), 0.0f);

  auto one = AnimCurvesClip::MakePack(KEY_FRAME_TRANSLATION, Bytes({3, 4}), 0, 8, 1);
  auto* single = dynamic_cast<SampleFramePack<glm::vec2>*>(one.get());
  ASSERT_NE(single, nullptr);
  for (float p : {0.0f, 0.3f, 1.0f}) EXPECT_EQ(single->GetDataByProcess(p), glm::vec2(3, 4));

  // Zero frames is valid input: there is a pack, and sampling it gives zero.
  auto none = AnimCurvesClip::MakePack(KEY_FRAME_SCALE, file, 0, 8, 0);
  ASSERT_TRUE(none);
  EXPECT_EQ(static_cast<SampleFramePack<glm::vec2>*>(none.get())->GetDataByProcess(0.5f), glm::vec2(0));
}

struct BadPack {
  int offset, frameSize, frameCount;
};
class MakePackRefuses : public ::testing::TestWithParam<BadPack> {};

// Each refused input gives a null pack and a log line naming MakePack.
TEST_P(MakePackRefuses, InputOutsideTheFileOrFrameSizes) {
  test::LogCapture log;
  const BadPack c = GetParam();
  const auto file = Bytes({1, 2, 3, 4});  // 16 bytes
  EXPECT_EQ(AnimCurvesClip::MakePack(KEY_FRAME_ROTATION, file, c.offset, c.frameSize, c.frameCount), nullptr);
  EXPECT_TRUE(log.contains("MakePack"));
}

// The cases cover frame sizes that are too small, too large or negative, a negative offset or
// count, and frames that run past the 16 bytes: offset 4 plus 4 frames of 4 ends at 20. In the
// last case offset plus length exceeds a 32-bit int and would wrap to a negative end that looks in
// range.
INSTANTIATE_TEST_SUITE_P(Cases, MakePackRefuses,
                         ::testing::Values(BadPack{0, 3, 1}, BadPack{0, 16, 1}, BadPack{0, -4, 1}, BadPack{-4, 4, 1},
                                           BadPack{0, 4, -1}, BadPack{4, 4, 4}, BadPack{0, 8, 3},
                                           BadPack{0x7FFFFFF0, 12, 0x7FFFFFF}));

TEST(AnimCurvesClip, OddFrameSizesReadOnlyTheirValues) {
  // 6-byte frames hold one float and two bytes that belong to nothing.
  std::vector<uint8_t> file(12, 0xEE);
  const float a = 1.5f, b = 2.5f;
  // Offset 6 is not aligned for a float, so the values are copied in as bytes. The second one is
  // found only if the reader steps by the frame size of 6 and not by the 4 bytes it uses.
  std::memcpy(&file[0], &a, 4);
  std::memcpy(&file[6], &b, 4);
  auto pack = AnimCurvesClip::MakePack(KEY_FRAME_ROTATION, file, 0, 6, 2);
  auto* floats = dynamic_cast<SampleFramePack<float>*>(pack.get());
  ASSERT_NE(floats, nullptr);
  EXPECT_EQ(floats->data, (std::vector<float>{1.5f, 2.5f}));
}

class AnimCurvesTest : public ::testing::Test {
 protected:
  AnimCurvesTest() {
    curves.SetStateManager(states);
    curves.SetTransManager(transforms);
  }

  // Builds an entity with a transform, a state and a curves component. OnAwake is left to the
  // test, because whether it has run decides which base the component has. The returned instance
  // can go stale once a component is destroyed.
  AI Add(uint32_t id, const glm::mat4& local = glm::mat4(1.0f)) {
    const Entity e(id);
    transforms->create(e);
    transforms->setTransform(transforms->getInstance(e), local);
    states->create(e);
    states->setActive(states->getInstance(e), ECS_STATE_GAME_OBJECT, true);
    curves.create(e);
    return curves.getInstance(e);
  }
  const glm::mat4& Local(uint32_t id) { return transforms->getTransform(transforms->getInstance(Entity(id))); }

  std::shared_ptr<StateManager> states = std::make_shared<StateManager>();
  std::shared_ptr<TransformManagerImpl> transforms = std::make_shared<TransformManagerImpl>();
  AnimCurvesManagerImpl curves;
};

TEST_F(AnimCurvesTest, BlendRatiosAddWithoutNormalising) {
  const AI i = Add(1);
  curves.OnAwake();
  curves.addClip(i, HoldingTranslation("a", 10, 0), {true, 0.5f});
  curves.addClip(i, HoldingTranslation("b", 30, 0), {true, 0.5f});
  // The contributions are summed: 0.5 * 10 + 0.5 * 30 = 20. With full ratios below the result is
  // 10 + 30 = 40, not the average.
  curves.update(16);
  EXPECT_FLOAT_EQ(Local(1)[3][0], 20.0f);
  AI j = Add(2);
  curves.OnAwake();
  curves.addClip(j, HoldingTranslation("a", 10, 0), {true, 1.0f});
  curves.addClip(j, HoldingTranslation("b", 30, 0), {true, 1.0f});
  curves.update(16);
  EXPECT_FLOAT_EQ(Local(2)[3][0], 40.0f);
}

TEST_F(AnimCurvesTest, NegligibleRatioKeepsTheBase) {
  const AI i = Add(1, glm::scale(glm::translate(glm::mat4(1.0f), {5, 6, 0}), {2, 3, 1}));
  curves.OnAwake();
  // Ratios this close to zero, on either side, do not claim the channel. If they did, the base
  // translation (5, 6) would be replaced by 0.05 - 0.05 = 0.
  curves.addClip(i, HoldingTranslation("a", 100, 100), {true, 0.0005f});
  curves.addClip(i, HoldingTranslation("b", 100, 100), {true, -0.0005f});
  curves.update(16);
  const glm::mat4 expected = glm::scale(glm::translate(glm::mat4(1.0f), {5, 6, 0}), {2, 3, 1});
  EXPECT_EQ(Local(1), expected);
}

TEST_F(AnimCurvesTest, InactiveBindingDropsBaseRotation) {
  glm::mat4 base = glm::rotate(glm::translate(glm::mat4(1.0f), {5, 6, 0}), 0.7f, {0, 0, 1});
  // Overwriting the diagonal gives the base a readable scale of (2, 3) while the off-diagonal
  // rotation terms stay. The update rebuilds the matrix from translation and scale alone, so those
  // terms vanish even though the binding is inactive.
  base[0][0] = 2.0f;  // B[0][0] and B[1][1] are read as the scale
  base[1][1] = 3.0f;
  const AI i = Add(1, base);
  curves.OnAwake();
  curves.addClip(i, HoldingTranslation("a", 1, 1), {false, 1.0f});
  curves.update(16);
  const glm::mat4 expected = glm::scale(glm::translate(glm::mat4(1.0f), {5, 6, 0}), {2, 3, 1});
  EXPECT_EQ(Local(1), expected);
}

TEST_F(AnimCurvesTest, ComposesTranslateRotateScale) {
  const AI i = Add(1);
  curves.OnAwake();
  auto clip = ClipOf("trs", 1000);
  // The buffer holds two 4-byte rotation frames at 0, two 8-byte translation frames at 8 and two
  // 8-byte scale frames at 24.
  const auto file = Bytes({0.0f, 1.0f, /*translation*/ 0, 0, 8, 4, /*scale*/ 2, 2, 4, 4});
  clip->packs[KEY_FRAME_ROTATION] = AnimCurvesClip::MakePack(KEY_FRAME_ROTATION, file, 0, 4, 2);
  clip->packs[KEY_FRAME_TRANSLATION] = AnimCurvesClip::MakePack(KEY_FRAME_TRANSLATION, file, 8, 8, 2);
  clip->packs[KEY_FRAME_SCALE] = AnimCurvesClip::MakePack(KEY_FRAME_SCALE, file, 24, 8, 2);
  // A key outside the three channels is present in the clip and must not affect the result.
  clip->packs[eKeyFrameSeniorType(7)] = AnimCurvesClip::MakePack(eKeyFrameSeniorType(7), file, 0, 4, 1);
  curves.addClip(i, clip, {true, 1.0f});
  curves.update(1500);  // progress 0.5
  // Halfway through, the channels give translation (4, 2), rotation 0.5 radians and scale (3, 3),
  // applied to a point as scale, then rotation, then translation.
  const glm::mat4 expected =
      glm::scale(glm::rotate(glm::translate(glm::mat4(1.0f), {4, 2, 0}), 0.5f, {0, 0, 1}), {3, 3, 1});
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r) EXPECT_NEAR(Local(1)[c][r], expected[c][r], 1e-5f) << c << "," << r;
  // The component's time keeps growing past the duration; the wrap happens when progress is
  // computed.
  EXPECT_DOUBLE_EQ(curves.component(i).time, 1500.0);
}

TEST_F(AnimCurvesTest, MismatchedPackMarksTheChannelAndAddsNothing) {
  const AI i = Add(1, glm::scale(glm::mat4(1.0f), {2, 2, 1}));
  curves.OnAwake();
  auto clip = ClipOf("bad", 1000);
  // Four-byte frames make a float pack, which can't serve as the vec2 pack that scale needs. The
  // channel still counts as animated, so the base scale of 2 is replaced by a sum of nothing.
  clip->packs[KEY_FRAME_SCALE] = AnimCurvesClip::MakePack(KEY_FRAME_SCALE, Bytes({5}), 0, 4, 1);  // a float pack
  curves.addClip(i, clip, {true, 1.0f});
  curves.update(16);
  EXPECT_EQ(Local(1)[0][0], 0.0f);  // animated scale (0, 0)
}

TEST_F(AnimCurvesTest, OnlyActiveComponentsAdvanceAndWrite) {
  const AI i = Add(1);
  curves.OnAwake();
  curves.addClip(i, HoldingTranslation("a", 9, 0), {true, 1.0f});
  states->setActive(states->getInstance(Entity(1)), ECS_STATE_ANIM_CURVES, false);
  curves.update(100);
  EXPECT_EQ(curves.component(i).time, 0.0);
  EXPECT_EQ(Local(1), glm::mat4(1.0f));
  states->setActive(states->getInstance(Entity(1)), ECS_STATE_ANIM_CURVES, true);
  curves.update(100);
  // The time is 100, not 200: the step taken while inactive is not made up later.
  EXPECT_EQ(curves.component(i).time, 100.0);
  EXPECT_EQ(Local(1)[3][0], 9.0f);
  // Before OnAwake a base is all zeros: zero scale.
  const AI j = Add(2);
  curves.addClip(j, HoldingTranslation("a", 1, 1), {true, 1.0f});
  curves.update(1);
  // The clip moves only the translation, so scale comes from the base, which OnAwake has not
  // filled yet.
  EXPECT_EQ(Local(2)[0][0], 0.0f);
}

TEST_F(AnimCurvesTest, ClipNamesAndActivation) {
  const AI i = Add(1);
  curves.addClip(i, HoldingTranslation("x", 1, 0), {true, 1.0f});
  curves.addClip(i, HoldingTranslation("y", 1, 0), {true, 1.0f});
  curves.addClip(i, HoldingTranslation("x", 1, 0), {true, 1.0f});
  EXPECT_EQ(curves.getBindedClipIDs(i), (std::vector<std::string>{"x", "y", "x"}));
  // Names may repeat, and lookup by name stops at the first match: binding 0 changes while binding
  // 2, also "x", stays active.
  curves.deactiveClip(i, "x");
  EXPECT_FALSE(curves.component(i).bindings[0].second.active);
  EXPECT_TRUE(curves.component(i).bindings[2].second.active);
  curves.deactiveClip(i, "X");  // exact match only
  EXPECT_TRUE(curves.component(i).bindings[1].second.active);
  curves.activeClip(i, "x");
  EXPECT_TRUE(curves.component(i).bindings[0].second.active);
  EXPECT_TRUE(curves.getBindedClipIDs(AI()).empty());
  // Adding to an invalid instance must be harmless.
  curves.addClip(AI(), HoldingTranslation("z", 1, 0), {true, 1.0f});
}

TEST_F(AnimCurvesTest, CreateTwiceAndSwapWithLast) {
  test::LogCapture log;
  Add(1);
  Add(2);
  Add(3);
  curves.addClip(curves.getInstance(Entity(3)), HoldingTranslation("three", 1, 0), {true, 1.0f});
  curves.create(Entity(3));
  EXPECT_EQ(log.count("Entity:3 already comtains a AnimCurves component:3"), 1u);
  curves.destroy(Entity(1));
  // Instances count from 1. Destroying the first moves the last component into its place, so
  // entity 3 now answers to instance 1 and brings its clip along.
  EXPECT_EQ(curves.getInstance(Entity(3)), AI(1));
  EXPECT_EQ(curves.getBindedClipIDs(AI(1)), std::vector<std::string>{"three"});
  EXPECT_FALSE(curves.hasComponent(Entity(1)));
}

TEST_F(AnimCurvesTest, GoneManagersStopEverything) {
  const AI i = Add(1);
  curves.addClip(i, HoldingTranslation("a", 9, 0), {true, 1.0f});
  // The fixture's pointers are the owners, so resetting one takes that manager away from the
  // curves manager as well. Without transforms time still runs to 10; without states the second
  // update does nothing and it stays there.
  transforms.reset();
  curves.OnAwake();
  curves.update(10);  // still advances, writes nowhere
  states.reset();
  curves.update(10);
  EXPECT_EQ(curves.component(i).time, 10.0);
}

}  // namespace
}  // namespace kelo
