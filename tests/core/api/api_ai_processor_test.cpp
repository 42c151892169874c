// The exported AI processor functions over the stand-in processors: failure values before any
// inference, the stand-in's values after one, the functions' own buffers, refused
// out-parameters, the detection modes and the action match.
#include <vector>

#include "core/api/kelo_ai_api.h"
#include "core/api/kelo_cxx_api.h"
#include "core/kelo_context.h"
#include "tests/modules/vkai_wrapper/wrapper_fixture.h"

namespace kelo::test {
namespace {

using AIProcessorApiTest = WrapperTest;

std::vector<float> Floats(const float* p, int n) { return p ? std::vector<float>(p, p + n) : std::vector<float>(); }

TEST_F(AIProcessorApiTest, BeforeInferenceEveryGetterGivesItsFailureValue) {
  LoadAll();
  EXPECT_EQ(vkHumanProcessorGetNumResults(), 0);
  EXPECT_EQ(vkFaceProcessorGetNumResults(), 0);
  EXPECT_EQ(vkHandDetectorGetResultNumHands(), 0);
  EXPECT_EQ(vkHumanProcessorGetResultRect(0), nullptr);
  EXPECT_EQ(vkHandDetectorGetResultHandRect(0), nullptr);
  int size = 0, width = 0, height = 0;
  EXPECT_EQ(vkHumanProcessorGetResultJoint2ds(0, &size), nullptr);
  EXPECT_EQ(vkHumanProcessorGetResultPofJoint2ds(0, &size), nullptr);
  EXPECT_EQ(vkHumanProcessorGetResultJoint3ds(0, &size), nullptr);
  EXPECT_EQ(vkHumanProcessorGetResultPofJointScores(0, &size), nullptr);
  EXPECT_EQ(vkHumanProcessorGetResultBVHMotionFrameOutput(0, &size), nullptr);
  EXPECT_EQ(vkHumanProcessorGetResultHumanMask(0, &width, &height), nullptr);
  EXPECT_EQ(vkHumanProcessorGetGestureTypes(0, &size), nullptr);
  EXPECT_EQ(vkFaceProcessorGetResultHairMask(0, &width, &height), nullptr);
  EXPECT_EQ(vkFaceProcessorGetResultHeadMask(0, &width, &height), nullptr);
  EXPECT_EQ(vkHumanProcessorGetResultTrackId(0), 0);
  EXPECT_EQ(vkHumanProcessorGetResultActionType(0), 0);
  EXPECT_EQ(vkHumanProcessorGetResultActionScore(0), 0.0f);
  EXPECT_EQ(vkHumanProcessorGetHumanState(0), 0);
  EXPECT_EQ(vkFaceProcessorGetConfidenceScore(0), 0.0f);
  EXPECT_EQ(vkHandDetectorGetResultGestureType(0), 0);
  EXPECT_EQ(vkHandDetectorGetResultHandScore(0), 0.0f);
  EXPECT_EQ(vkFaceProcessorGetResultFaceOcclusion(0), -1);
}

TEST_F(AIProcessorApiTest, GettersReturnTheStandInsValues) {
  LoadAll();
  ASSERT_NE(Infer(), nullptr);
  EXPECT_EQ(vkHumanProcessorGetNumResults(), 1);
  EXPECT_EQ(vkFaceProcessorGetNumResults(), 2);
  EXPECT_EQ(vkHandDetectorGetResultNumHands(), 1);
  EXPECT_EQ(vkHumanProcessorGetResultTrackId(0), 4);
  EXPECT_EQ(vkHumanProcessorGetHumanState(0), 1);
  EXPECT_EQ(vkHumanProcessorGetHumanState(1), 0);  // index == count
  EXPECT_EQ(vkHumanProcessorGetHumanState(-1), 0);
  EXPECT_EQ(Floats(vkHumanProcessorGetResultRect(0), 4), (std::vector<float>{1, 1, 3, 2}));
  int size = -7;
  const float* joints = vkHumanProcessorGetResultJoint2ds(0, &size);
  EXPECT_EQ(Floats(joints, size), (std::vector<float>{1, 0, 2, 3}));
  const float* joints3d = vkHumanProcessorGetResultJoint3ds(0, &size);
  EXPECT_EQ(Floats(joints3d, size), (std::vector<float>{1, 2, 3}));
  const int* gestures = vkHumanProcessorGetGestureTypes(0, &size);
  ASSERT_EQ(size, 2);
  EXPECT_EQ(std::vector<int>(gestures, gestures + size), (std::vector<int>{3, 4}));
  int width = 0, height = 0;
  const float* mask = vkHumanProcessorGetResultHumanMask(0, &width, &height);
  ASSERT_EQ(width * height, 4);
  EXPECT_EQ(Floats(mask, 4), (std::vector<float>{0, 1, 0.5f, 0.25f}));
  EXPECT_EQ(vkFaceProcessorGetConfidenceScore(1), 0.5f);
  EXPECT_EQ(vkFaceProcessorGetResultFaceOcclusion(0), -1);  // even with a face
  // The hand box keeps its corner order.
  EXPECT_EQ(Floats(vkHandDetectorGetResultHandRect(0), 4), (std::vector<float>{3, 2, 1, 1}));
  EXPECT_FLOAT_EQ(vkHandDetectorGetResultHandScore(0), 0.6f);
  EXPECT_EQ(vkHandDetectorGetResultGestureType(0), 5);
}

TEST_F(AIProcessorApiTest, BuffersBelongToEachFunctionAndOutliveAFrameWithoutResult) {
  LoadAll();
  ASSERT_NE(Infer(), nullptr);
  const float* rect = vkHumanProcessorGetResultRect(0);
  const float* hand = vkHandDetectorGetResultHandRect(0);
  ASSERT_NE(rect, nullptr);
  EXPECT_NE(rect, hand);
  EXPECT_EQ(Floats(rect, 4), (std::vector<float>{1, 1, 3, 2}));  // unchanged by the hand call
  int size = 0;
  const float* joints = vkHumanProcessorGetResultJoint2ds(0, &size);
  EXPECT_EQ(vkHumanProcessorGetResultJoint2ds(0, &size), joints);

  // A frame without the body type: the earlier joints stay readable.
  ASSERT_NE(Infer(uint64_t(VKAITYPE_FACEPROCESSOR)), nullptr);
  EXPECT_EQ(vkHumanProcessorGetNumResults(), 0);
  EXPECT_EQ(vkHumanProcessorGetResultJoint2ds(0, &size), joints);
  EXPECT_EQ(Floats(joints, 4), (std::vector<float>{1, 0, 2, 3}));
  EXPECT_EQ(vkHumanProcessorGetResultRect(0), rect);
}

TEST_F(AIProcessorApiTest, NullOutParametersAreRefused) {
  LoadAll();
  ASSERT_NE(Infer(), nullptr);
  int n = 0;
  EXPECT_EQ(vkHumanProcessorGetResultJoint2ds(0, nullptr), nullptr);
  EXPECT_EQ(vkHumanProcessorGetResultPofJoint2ds(0, nullptr), nullptr);
  EXPECT_EQ(vkHumanProcessorGetResultJoint3ds(0, nullptr), nullptr);
  EXPECT_EQ(vkHumanProcessorGetResultPofJointScores(0, nullptr), nullptr);
  EXPECT_EQ(vkHumanProcessorGetResultBVHMotionFrameOutput(0, nullptr), nullptr);
  EXPECT_EQ(vkHumanProcessorGetGestureTypes(0, nullptr), nullptr);
  EXPECT_EQ(vkHumanProcessorGetResultHumanMask(0, nullptr, &n), nullptr);
  EXPECT_EQ(vkHumanProcessorGetResultHumanMask(0, &n, nullptr), nullptr);
  EXPECT_EQ(vkFaceProcessorGetResultHairMask(0, nullptr, &n), nullptr);
  EXPECT_EQ(vkFaceProcessorGetResultHeadMask(0, &n, nullptr), nullptr);
}

TEST_F(AIProcessorApiTest, ActionMatchChecksItsArrays) {
  const float a[] = {0, 0}, b[] = {3, 4};
  EXPECT_FLOAT_EQ(vkHumanActionMatchDistance(a, 2, b, 2), 5.0f);
  const float left[] = {1, 2}, right[] = {2, 1};
  EXPECT_FLOAT_EQ(vkHumanActionMatchLeftRightHandDistance(left, 2, right, 2, true), 0.0f);
  struct Case {
    const float* a;
    int a_count;
    const float* b;
    int b_count;
  } bad[] = {{nullptr, 2, b, 2}, {a, 2, nullptr, 2}, {a, 0, b, 2}, {a, 2, b, -3}};
  for (const Case& c : bad) {
    EXPECT_EQ(vkHumanActionMatchDistance(c.a, c.a_count, c.b, c.b_count), -1.0f);
    EXPECT_EQ(vkHumanActionMatchLeftRightHandDistance(c.a, c.a_count, c.b, c.b_count, false), -1.0f);
  }
}

TEST_F(AIProcessorApiTest, FaceDetectModeClearsThePreviousSkinMaskOnlyOnChange) {
  LoadAll();
  ASSERT_EQ(g_context.m_face_detect_mode, 1);
  g_context.m_texid_skin_mask_last = 7;
  EXPECT_EQ(vkSetFaceProcessorDetectMode(1), 1);
  EXPECT_EQ(g_context.m_texid_skin_mask_last, 7);
  EXPECT_EQ(vkSetFaceProcessorDetectMode(2), 1);
  EXPECT_EQ(g_context.m_texid_skin_mask_last, 0);
  EXPECT_EQ(g_context.m_face_detect_mode, 2);
  EXPECT_EQ(vkSetFaceProcessorDetectMode(1), 1);
  EXPECT_EQ(vkSetHumanProcessorDetectMode(3), 1);
}

TEST_F(AIProcessorApiTest, SettersWithoutProcessorsChangeNothing) {
  EXPECT_EQ(vkFaceProcessorSetUseCaptureEyeLookCam(2), 0);
  EXPECT_EQ(vkSetHumanProcessorDetectMode(1), 1);
  EXPECT_EQ(vkSetFaceProcessorDetectMode(1), 1);
  EXPECT_EQ(vkHumanProcessorGetFov(), 0.0f);
  vkHumanProcessorSetResetEveryNFrames(3);
  vkHumanProcessorSetMaxHumans(2);
  vkHumanProcessorSetFov(40.0f);
  vkFaceProcessorSetMinFaceRatio(0.1f);
  vkFaceProcessorSetFaceLandmarkQuality(1);
  vkFaceProcessorSetDetectSmallFace(1);
  vkHumanProcessorSetAvatarAnimFilterParams(3, 0.5f, 0.25f);
  vkHumanProcessorReset();
  EXPECT_EQ(vkHumanProcessorGetNumResults(), 0);
}

TEST_F(AIProcessorApiTest, EyeLookCamTakesPositiveAsOn) {
  LoadAll();
  VKAITEST_SetTraceEnabled(1);
  for (int enable : {2, 0, -1}) {
    VKAITEST_ClearTrace();
    EXPECT_EQ(vkFaceProcessorSetUseCaptureEyeLookCam(enable), 1) << enable;
    const std::vector<std::string> calls = CallsLike({"VKAI_FaceProcessorSetUseCaptureEyeLookCam"});
    ASSERT_EQ(calls.size(), 1u) << enable;
    EXPECT_EQ(calls[0].back() == ')' && calls[0][calls[0].size() - 2] == (enable > 0 ? '1' : '0'), true) << calls[0];
  }
  VKAITEST_SetTraceEnabled(0);
}

}  // namespace
}  // namespace kelo::test
