/*
 * Writes bone, matrix, blend shape and camera values from flat float arrays into External layers
 * and a clip mixer, and checks both the accepted writes and the refusals with their log lines. A
 * layer test creates a pair on the fixture's controller, binds it to a layer by id, calls the
 * update function and reads the result from the layer's clip. The pair must therefore exist before
 * its layer, and the pair's index fields tell which track to read. Tests that look at the target
 * object run the controller's update and then its layer mix first. The mixer test builds its own
 * objects and has to supply a clip with tracks before a write is accepted.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/constants.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "animator/animation/pair.h"
#include "animator/animation_math/animation_clip.h"
#include "animator/animation_math/frame_kind.h"
#include "animator/api/animator_registries.h"
#include "animator/clip_mixer/clip_mixer.h"
#include "animator/state_machine/animator_controller.h"
#include "core/api/kelo_animator_api.h"
#include "tests/animator/api/bone_api_fixture.h"
#include "tests/core/log_capture.h"

namespace {

// Two bones set the sizes used below: 2 * 3 = 6 translation floats, 2 * 4 = 8 rotation floats, 6
// scale floats and 2 * 16 = 32 matrix floats.
constexpr const char* kTwoBones = R"({"hip":{"index":0},"spine":{"index":1}})";

// A controller with an External layer "ext" for a pair made by the test.
class ExternalInputTest : public kelo::test::BoneTreeTest {
 protected:
  void SetUp() override {
    BoneTreeTest::SetUp();
    controller = CreateAnimatorController();
  }
  // The controller goes before the base class cleans up, the reverse of the order in SetUp.
  void TearDown() override {
    DeleteAnimatorController(controller);
    BoneTreeTest::TearDown();
  }
  // An assert in a helper ends the helper and not the test, so after a failed creation the test
  // runs on and its later look-ups fail too.
  void Layer(const char* name, unsigned int pair) { ASSERT_NE(CreateLayerExternal(controller, name, 1.0f, 0, pair), 0u); }
  template <typename T>
  std::vector<T> Track(const char* layer, uint32_t index) {
    // The layer must exist, as the locked pointer is used unchecked. The values are returned as a
    // copy, which lets a test keep them and compare after later writes. A track of another element
    // type records a failure and gives an empty vector.
    auto clip = animator::animatorControllers().at(controller)->GetLayerByName(layer).lock()->animation;
    auto* frame = animator::AsFrame<T>(clip->frameunits.at(index)->currentFrame.get());
    EXPECT_NE(frame, nullptr);
    return frame ? frame->values : std::vector<T>{};
  }
  // The cast is unchecked, so the id must come from CreateBoneAnimPair. The reference outlives the
  // temporary lock because the controller holds the pair.
  animator::PairNodeTrees& Bones(unsigned int pair) {
    return static_cast<animator::PairNodeTrees&>(*animator::animatorControllers().at(controller)->GetPairByUID(pair).lock());
  }

  unsigned int controller = 0;
};

TEST_F(ExternalInputTest, BoneArraysPassOnlyAtTheirExactSizes) {
  kelo::test::LogCapture log;
  const unsigned int pair = CreateBoneAnimPair(controller, tree, kTwoBones);
  Layer("ext", pair);
  // The arrays are longer than two bones need, so the oversized lengths in the table (9, 12 and 9)
  // still lie inside them.
  const std::vector<float> t = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  const std::vector<float> r = {1, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0};
  const std::vector<float> s = {2, 2, 2, 3, 3, 3, 4, 4, 4};
  const auto rest = Track<glm::vec3>("ext", Bones(pair).index_translate);
  ASSERT_EQ(rest.size(), 2u);
  const struct {
    // Each row departs from the accepted 6, 8, 6 in one place, too short or too long. The last has
    // the right magnitude but a negative sign.
    int t, r, s;
  } refused[] = {{3, 8, 6}, {9, 8, 6}, {6, 4, 6}, {6, 12, 6}, {6, 8, 3}, {6, 8, 9}, {-6, 8, 6}};
  for (auto const& c : refused) {
    log.Clear();
    EXPECT_EQ(UpdateExternalLayerBoneAnim(controller, "ext", pair, t.data(), c.t, r.data(), c.r, s.data(), c.s), 0);
    // The expected text ends with the rotation count. For the two rows with a wrong scale length
    // it therefore shows 6 and 8, which both match.
    EXPECT_TRUE(log.Has("(UpdateExternalLayerBoneAnim) t.size()*3(6) != _translate_length(" + std::to_string(c.t) +
                        ") || r.size()*4(8) != _rotate_length(" + std::to_string(c.r) + ")"))
        << log.text();
    // A refusal must come before the first write: one wrong length leaves the translations
    // untouched even when their own length is right.
    EXPECT_EQ(Track<glm::vec3>("ext", Bones(pair).index_translate), rest);
  }
  EXPECT_EQ(UpdateExternalLayerBoneAnim(controller, "ext", pair, t.data(), 6, r.data(), 8, s.data(), 6), 1);
  EXPECT_EQ(Track<glm::vec3>("ext", Bones(pair).index_translate), (std::vector<glm::vec3>{{1, 2, 3}, {4, 5, 6}}));
  const auto rotations = Track<glm::quat>("ext", Bones(pair).index_rotate);
  EXPECT_EQ(rotations[0], glm::quat(1, 0, 0, 0));  // w first: the identity
  // The second group of floats is 0, 0, 0, 1. Read with w first it is z = 1, a half turn about z;
  // read with x first it would be the identity.
  EXPECT_EQ(rotations[1], glm::quat(0, 0, 0, 1));
  EXPECT_EQ(Track<glm::vec3>("ext", Bones(pair).index_scale), (std::vector<glm::vec3>{{2, 2, 2}, {3, 3, 3}}));
  // The lengths are right here, so it is the null pointer that has to be refused.
  EXPECT_EQ(UpdateExternalLayerBoneAnim(controller, "ext", pair, nullptr, 6, r.data(), 8, s.data(), 6), 0);
}

// Each bone takes 16 floats, counted from the offset, and every matrix is split into translation,
// rotation and scale for the three tracks.
TEST_F(ExternalInputTest, MatricesAfterTheSkippedRunAreDecomposed) {
  kelo::test::LogCapture log;
  const unsigned int pair = CreateBoneAnimPair(controller, tree, kTwoBones);
  Layer("ext", pair);
  // 48 is one skipped matrix plus two bones. The fill of 99 would show up in the results if the
  // skipped run were read.
  std::vector<float> mats(48, 99.0f);  // the first matrix is the skipped run
  const glm::mat4 identity(1.0f);
  // The point is scaled first, then turned, then moved, so splitting the matrix must give back
  // these same three parts.
  const glm::mat4 moved = glm::translate(glm::mat4(1.0f), glm::vec3(1, 2, 3)) *
                          glm::mat4_cast(glm::angleAxis(glm::half_pi<float>(), glm::vec3(0, 0, 1))) *
                          glm::scale(glm::mat4(1.0f), glm::vec3(2, 1, 1));
  std::copy_n(glm::value_ptr(identity), 16, mats.begin() + 16);
  std::copy_n(glm::value_ptr(moved), 16, mats.begin() + 32);

  const auto rest = Track<glm::vec3>("ext", Bones(pair).index_translate);
  const struct {
    // Length minus offset must be 32. These rows give 31, 33, 48, 32 + 16 = 48 and 31. The length
    // 49 is also more than the array holds, so it must be refused before any reading.
    int length, offset;
  } refused[] = {{47, 16}, {49, 16}, {48, 0}, {32, -16}, {48, 17}};
  for (auto const& c : refused) {
    log.Clear();
    EXPECT_EQ(UpdateExternalLayerBoneAnim_Mat(controller, "ext", pair, mats.data(), c.length, c.offset), 0);
    EXPECT_TRUE(log.Has("(UpdateExternalLayerBoneAnim_Mat) t.size()*16(32) != _mat_length(" +
                        std::to_string(c.length) + ") - _hackOffset(" + std::to_string(c.offset) + ")"))
        << log.text();
  }
  EXPECT_EQ(Track<glm::vec3>("ext", Bones(pair).index_translate), rest);

  EXPECT_EQ(UpdateExternalLayerBoneAnim_Mat(controller, "ext", pair, mats.data(), 48, 16), 1);
  const auto t = Track<glm::vec3>("ext", Bones(pair).index_translate);
  const auto r = Track<glm::quat>("ext", Bones(pair).index_rotate);
  const auto s = Track<glm::vec3>("ext", Bones(pair).index_scale);
  EXPECT_EQ(t[0], glm::vec3(0.0f));
  // A quaternion and its negative are the same rotation, so the absolute dot product is compared
  // with 1 instead of the components.
  EXPECT_NEAR(std::abs(glm::dot(r[0], glm::quat(1, 0, 0, 0))), 1.0f, 1e-6f);
  EXPECT_EQ(s[0], glm::vec3(1.0f));
  EXPECT_EQ(t[1], glm::vec3(1, 2, 3));
  EXPECT_NEAR(std::abs(glm::dot(r[1], glm::angleAxis(glm::half_pi<float>(), glm::vec3(0, 0, 1)))), 1.0f, 1e-5f);
  // The quarter turn is rounded in float, so the scale recovered from the turned matrix is
  // compared within a tolerance, while the translation is compared exactly.
  EXPECT_NEAR(glm::length(s[1] - glm::vec3(2, 1, 1)), 0.0f, 1e-5f);
}

// The pair starts with four weights. An accepted range that ends beyond them widens the track, and
// mixing then grows the target to the same size.
TEST_F(ExternalInputTest, WeightsWidenTheTrackAndReachTheTarget) {
  kelo::test::LogCapture log;
  const unsigned int weights = CreateBlendShape(4);
  const unsigned int pair = CreateBlendShapeAnimPair(controller, weights);
  Layer("face", pair);
  auto const& bs = static_cast<animator::PairBlendShape&>(*animator::animatorControllers().at(controller)->GetPairByUID(pair).lock());
  std::vector<float> input = {10, 11, 12, 13, 14, 15, 16, 17, 18, 19};

  // The end index is inclusive: 0 to 4 asks for five values, but the input length is given as
  // four.
  EXPECT_EQ(UpdateExternalLayerBlendShapeAnim(controller, "face", pair, 0, 4, input.data(), 4), 0);
  EXPECT_TRUE(log.Has("(UpdateExternalLayerBlendShapeAnim) _bsStartIndex(0)<0 || _bsEndIndex+1(5)>_expression_length(4)"));
  EXPECT_EQ(UpdateExternalLayerBlendShapeAnim(controller, "face", pair, -1, 2, input.data(), 10), 0);
  EXPECT_EQ(UpdateExternalLayerBlendShapeAnim(controller, "face", pair, 0, -3, input.data(), 10), 0);
  // Adding one to this end index does not fit in an int, and the range still has to be refused.
  EXPECT_EQ(UpdateExternalLayerBlendShapeAnim(controller, "face", pair, 0, 2147483647, input.data(), 10), 0);
  // None of the refused ranges may write a weight or widen the track.
  EXPECT_EQ(Track<float>("face", bs.index_blendshape), std::vector<float>(4, 0.0f));

  EXPECT_EQ(UpdateExternalLayerBlendShapeAnim(controller, "face", pair, 0, 1, input.data(), 10), 1);
  // The input is indexed by weight number and not from the start of the range: slot 2 receives
  // input[2] = 12. The range up to 9 widens the track from 4 to 10.
  EXPECT_EQ(UpdateExternalLayerBlendShapeAnim(controller, "face", pair, 2, 9, input.data(), 10), 1);
  EXPECT_EQ(Track<float>("face", bs.index_blendshape), input);

  // The update comes before the mix, which brings the weights to the target. The size and the copy
  // are checked after both.
  EXPECT_EQ(UpdateAnimatorController(controller, 1.0), 1);
  EXPECT_EQ(MixLayerAnimatorController(controller), 1);
  EXPECT_EQ(GetBlendShapeSize(weights), 10);
  // The fill of -1 occurs nowhere in the input, so a slot the copy missed would be seen.
  std::vector<float> out(10, -1.0f);
  EXPECT_EQ(CopyBlendShapeToMemory(weights, out.data(), 10), 1);
  EXPECT_EQ(out, input);
  DeleteBlendShape(weights);
}

TEST_F(ExternalInputTest, CameraTakesExactlyThreeFloatsAVector) {
  kelo::test::LogCapture log;
  // The starting values differ from those written later, so the final comparison can't pass on an
  // unchanged camera.
  const float eye[] = {0, 0, 5, 0, 0, 0, 0, 1, 0, 60};
  const unsigned int cam = CreateCamera(eye, 10);
  const unsigned int pair = CreateCameraAnimPair(controller, cam);
  Layer("view", pair);
  // The look-at array has a fourth float so that the refused call with length 4 stays inside it.
  // The accepted call passes length 3 and leaves the 7 out.
  const float position[] = {1, 2, 3}, lookat[] = {0, 1, 0, 7}, up[] = {0, 0, 1};
  EXPECT_EQ(UpdateExternalLayerCameraAnim(controller, "view", pair, position, 3, lookat, 4, up, 3, 45.0f), 0);
  EXPECT_TRUE(log.Has("(UpdateExternalLayerCameraAnim) _camera_position_length(3)!=3 || _lookat_position_length(4)!=3 || "
                      "_camera_up_length(3)!=3"));
  EXPECT_EQ(UpdateExternalLayerCameraAnim(controller, "view", pair, position, 3, lookat, 3, up, 3, 45.0f), 1);
  // A step of zero is enough for the written values to reach the camera through the mix.
  UpdateAnimatorController(controller, 0.0);
  MixLayerAnimatorController(controller);
  float out[10];
  CopyCameraToMemoryLookAt(cam, out, 10);
  // The copy is laid out as position, look-at, up and the single value passed last, 45.
  const float expected[] = {1, 2, 3, 0, 1, 0, 0, 0, 1, 45};
  for (int i = 0; i < 10; ++i) EXPECT_EQ(out[i], expected[i]) << i;
  DeleteCamera(cam);
}

// Makes one call fail at each stage: controller or mixer id, layer name, pair id, pair type, and a
// valid pair that belongs to another layer.
TEST_F(ExternalInputTest, EachStepOfTheLookUpLogsItsLine) {
  kelo::test::LogCapture log;
  const unsigned int bones = CreateBoneAnimPair(controller, tree, kTwoBones);
  const unsigned int weights = CreateBlendShape(2);
  const unsigned int face = CreateBlendShapeAnimPair(controller, weights);
  Layer("ext", bones);
  Layer("face", face);
  // The lengths passed with these arrays fit two bones, so the bone calls can't be refused for
  // their size.
  const float t[6] = {}, r[8] = {}, s[6] = {};
  const std::string b = std::to_string(bones);
  const struct {
    std::string line;
    int result;
  } calls[] = {
      {"(UpdateExternalLayerBoneAnim) can not find animatorController UID=0",
       UpdateExternalLayerBoneAnim(0, "ext", bones, t, 6, r, 8, s, 6)},
      {"(UpdateExternalLayerBoneAnim) can not find layer name=nope",
       UpdateExternalLayerBoneAnim(controller, "nope", bones, t, 6, r, 8, s, 6)},
      {"(UpdateExternalLayerBoneAnim) can not find bonepair UID=424242",
       UpdateExternalLayerBoneAnim(controller, "ext", 424242, t, 6, r, 8, s, 6)},
      {"(UpdateExternalLayerBoneAnim_Mat) pair type error bonepair UID=" + std::to_string(face),
       UpdateExternalLayerBoneAnim_Mat(controller, "ext", face, t, 0, 0)},
      {"(UpdateExternalLayerBoneAnim) pair do not exist in this layer = face, bonepair UID=" + b,
       UpdateExternalLayerBoneAnim(controller, "face", bones, t, 6, r, 8, s, 6)},
      {"(UpdateExternalLayerCameraAnim) pair type error camerapair UID=" + b,
       UpdateExternalLayerCameraAnim(controller, "ext", bones, t, 3, t, 3, t, 3, 1.0f)},
      {"(UpdateExternalClipMixUnitBoneAnimClipMixer) can not find clipMixers UID=0",
       UpdateExternalClipMixUnitBoneAnimClipMixer(0, bones, t, 6, r, 8, s, 6)},
  };
  // The calls have already run while the table was built, so a single capture holds all their
  // lines and the loop just checks results and text.
  for (auto const& call : calls) {
    EXPECT_EQ(call.result, 0) << call.line;
    EXPECT_TRUE(log.Has(call.line)) << call.line;
  }
  DeleteBlendShape(weights);
}

// Having the pair in the mixer is not enough: the same write is refused at first and accepted
// after a unit with a track for that pair has been added and the mixer updated.
TEST(ExternalInputMixerApi, WritesTheWorkingClipOnceAUnitGaveItTheTracks) {
  kelo::test::LogCapture log;
  const unsigned int mixer = CreateClipMixer();
  const unsigned int weights = CreateBlendShape(2);
  const unsigned int pair = CreateBlendShapeAnimPairClipMixer(mixer, weights);
  const float input[] = {0.25f, 0.75f};
  EXPECT_EQ(UpdateExternalClipMixUnitBlendShapeAnimClipMixer(mixer, pair, 0, 1, input, 2), 0);
  EXPECT_TRUE(log.Has("(UpdateExternalClipMixUnitBlendShapeAnimClipMixer) pair do not exist in this clipMixers UID = " +
                      std::to_string(mixer) + ", bspair UID=" + std::to_string(pair)));
  // The input holds two floats while the call claims three for each vector, so the pair's type has
  // to stop it before the values are read.
  EXPECT_EQ(UpdateExternalClipMixUnitCameraAnimClipMixer(mixer, pair, input, 3, input, 3, input, 3, 1.0f), 0);
  EXPECT_TRUE(log.Has("(UpdateExternalClipMixUnitCameraAnimClipMixer) pair type error camerapair UID=" +
                      std::to_string(pair)));

  animator::ClipMixer& m = *animator::clipMixers().at(mixer);
  auto clip = std::make_shared<animator::AnimationClip>(1, 4.0f, true, "hold_clip");
  // The track starts at zero for both weights, so 0.25 and 0.75 at the end can come from nothing
  // but the external write.
  auto track = std::make_shared<animator::FramesData<float>>(std::vector<float>{0, 0}, 1, 0, 1, "hold", true);
  ASSERT_TRUE(clip->AddFramesData(m.GetPairByUID(pair).lock().get(), {track}));
  ASSERT_NE(m.AddClipMixUnit(std::make_shared<animator::ClipMixUnit>("hold", clip, animator::BlendingType::Override)), 0u);
  // A step of zero is enough to prepare the working clip that the next write goes into.
  UpdateClipMixer(mixer, 0.0, 0, false, 0, false);
  EXPECT_EQ(UpdateExternalClipMixUnitBlendShapeAnimClipMixer(mixer, pair, 0, 1, input, 2), 1);
  auto index = static_cast<animator::PairBlendShape&>(*m.GetPairByUID(pair).lock()).index_blendshape;
  auto* frame = animator::AsFrame<float>(m.current_animation->frameunits.at(index)->currentFrame.get());
  ASSERT_NE(frame, nullptr);
  // The frame belongs to the mixer's current clip, so it is read before the mixer is deleted.
  EXPECT_EQ(frame->values, (std::vector<float>{0.25f, 0.75f}));
  DeleteClipMixer(mixer);
  DeleteBlendShape(weights);
}

}  // namespace
