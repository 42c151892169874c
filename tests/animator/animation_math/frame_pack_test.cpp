/*
 * Checks the packs that join frame units with scratch frames, and the copying of a single unit.
 * Unit() builds a unit whose rest frame, current frame and track share one value type and range;
 * the tests then alter or remove one part and look at what the pack, the copy or the dump makes of
 * it. Failed copies are recognised by a missing current frame together with a captured log
 * message.
 */
#include "animator/animation_math/frame_pack.h"

#include <gtest/gtest.h>

#include "animator/animation_math/frame_kind.h"
#include "tests/core/log_capture.h"

namespace {

using animator::Frame;
using animator::FrameUnit;

// The track has one keyframe, so it needs one value per unit: for 0 to 9 that is 10 copies of the
// rest value. Rest and current values are separate arguments so that a test can tell them apart.
template <typename T>
std::shared_ptr<FrameUnit> Unit(int start, int end, T const& rest, T const& current) {
  auto unit = std::make_shared<FrameUnit>();
  unit->originFrame = std::make_shared<Frame<T>>(start, end, rest);
  unit->currentFrame = std::make_shared<Frame<T>>(start, end, current);
  unit->frameData = std::make_shared<animator::FramesData<T>>(std::vector<T>(size_t(end - start + 1), rest), 1, start,
                                                              end, "track", true);
  return unit;
}

TEST(AnimatorFramePack, NormalScratchFollowsTheUnitType) {
  animator::FramePackNormal quats(7, Unit(0, 9, glm::quat(1, 0, 0, 0), glm::quat(1, 0, 0, 0)), 11);
  auto* scratch = animator::AsFrame<glm::quat>(quats.tempFrame.get());
  ASSERT_NE(scratch, nullptr);
  EXPECT_EQ(scratch->values, std::vector<glm::quat>(10, glm::quat(1, 0, 0, 0)));
  EXPECT_EQ(quats.characteristic, 11u);
  EXPECT_EQ(quats.pairUid, 7u);

  // A vec3 unit gets no scratch frame, so code using tempFrame must expect null.
  animator::FramePackNormal vectors(7, Unit(0, 3, glm::vec3(0), glm::vec3(0)), 12);
  EXPECT_EQ(vectors.tempFrame, nullptr);
}

TEST(AnimatorFramePack, SkeletonPackFramesCoverTheTranslateRange) {
  animator::FramePackMat4TRS pack(3, Unit(0, 29, glm::vec3(0), glm::vec3(0)), 20, Unit(0, 29, glm::quat(1, 0, 0, 0), glm::quat(1, 0, 0, 0)),
                                  21, Unit(0, 29, glm::vec3(1), glm::vec3(1)), 22);
  EXPECT_EQ(pack.characteristic, 20u);
  // The frames differ in value type, so the list is spelled out as base pointers to hold them
  // together.
  for (animator::FrameBase* f : std::initializer_list<animator::FrameBase*>{
           pack.tempMatrixFrame.get(), pack.tempTranslateFrame.get(), pack.tempRotateFrame.get(),
           pack.tempScaleFrame.get(), pack.matrixFrame.get()}) {
    EXPECT_EQ(f->startIndex, 0);
    EXPECT_EQ(f->endIndex, 29);
  }
  EXPECT_EQ(pack.tempScaleFrame->values, std::vector<glm::vec3>(30, glm::vec3(1)));
  EXPECT_EQ(pack.matrixFrame->values.size(), 30u);

  // The start follows the unit's current frame once it widens.
  Frame<glm::vec3> wider(0, 40, glm::vec3(0));
  // CopyFrom first widens the unit's frame from 29 to 40. The pack reports 40 straight away, so
  // its end is read from the unit and not kept from construction.
  pack.frameunit_translate->currentFrame->CopyFrom(&wider, animator::emptyMask, 0);
  EXPECT_EQ(pack.GetEndIndex(), 40);
}

TEST(AnimatorFramePack, UnitCopiesStartAtTheRestValues) {
  auto source = Unit(0, 2, glm::vec3(1, 2, 3), glm::vec3(9));
  source->referenceFrame = std::make_shared<Frame<glm::vec3>>(0, 2, glm::vec3(0));
  FrameUnit fake(*source, true);
  EXPECT_TRUE(fake.isFake);
  EXPECT_EQ(fake.frameData, nullptr);
  EXPECT_EQ(fake.referenceFrame, nullptr);
  EXPECT_EQ(fake.originFrame, source->originFrame);
  ASSERT_NE(fake.currentFrame, nullptr);
  // The copy must own its current frame: sharing the rest frame here would let writes to the copy
  // change the rest values of the source.
  EXPECT_NE(fake.currentFrame, source->originFrame);
  EXPECT_EQ(animator::AsFrame<glm::vec3>(fake.currentFrame.get())->values, std::vector<glm::vec3>(3, glm::vec3(1, 2, 3)));

  FrameUnit real(*source, false);
  EXPECT_EQ(real.frameData, source->frameData);
  EXPECT_EQ(real.referenceFrame, source->referenceFrame);
}

TEST(AnimatorFramePack, CopyOfAnUnknownOrMissingFrameHasNoCurrentFrame) {
  auto unknown = Unit(0, 2, 0.0f, 0.0f);
  // Only the type tag changes and the values stay floats, so the tag alone decides whether the
  // copy gets a frame.
  unknown->currentFrame->type = animator::FrameType::Unknown;
  auto missing = Unit(0, 2, 0.0f, 0.0f);
  missing->currentFrame.reset();
  for (auto const& source : {unknown, missing}) {
    kelo::test::LogCapture log;
    FrameUnit copy(*source, true);
    EXPECT_EQ(copy.currentFrame, nullptr);
    EXPECT_TRUE(log.Has("_t.currentFrame->GetType() == ???"));
  }
}

TEST(AnimatorFramePack, DumpsNameTheKindAndEmptyUnits) {
  animator::FramePackMat4TR pack(3, Unit(0, 1, glm::vec3(0), glm::vec3(0)), 30, Unit(0, 1, glm::quat(1, 0, 0, 0), glm::quat(1, 0, 0, 0)), 31);
  const nlohmann::json dump = pack.PrintSelf(animator::DetailLevel::None);
  EXPECT_EQ(dump["FramePack"]["type"], "Mat4TR");
  EXPECT_FALSE(dump.contains("index_scale"));
  EXPECT_EQ(dump["index_rotate"], 31);

  animator::FramePackNormal normal(3, Unit(0, 1, 0.0f, 0.0f), 32);
  normal.frameunit->frameData.reset();
  rapidjson::Document document;
  // RapidJSON values can allocate from the document, so it has to outlive them.
  rapidjson::Value value = normal.PrintSelf(document, animator::DetailLevel::None);
  EXPECT_STREQ(value["frameunit"]["frameData"].GetString(), "NULL");
  EXPECT_STREQ(value["index"].GetString(), "32");
  normal.frameunit.reset();
  EXPECT_STREQ(normal.PrintSelf(document, animator::DetailLevel::None)["frameunit"].GetString(), "NULL");
}

}  // namespace
