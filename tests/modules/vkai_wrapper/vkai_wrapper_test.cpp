#include <algorithm>
#include <chrono>

#include "tests/modules/vkai_wrapper/wrapper_fixture.h"
#include "modules/vkai_wrapper/vkai_output_space.h"
#include "utils/hmath.h"
#include "tests/support/promised_bounds.h"

namespace {

using namespace kelo;
using namespace kelo::test;

// The models are loaded but nothing has run, so every value here is a default or a failure value.
// The script forms differ in kind: single results give an empty object, the hand list an empty
// array and the textures 0.
TEST_F(WrapperTest, BeforeAnyFrameEveryGetterGivesItsFailureValue) {
  LoadAll();
  EXPECT_EQ(w.GetFaceNumResult(), 0);
  EXPECT_EQ(w.Status().m_processed_ai_type, 0u);
  // Until a face run supplies a field of view, the wrapper answers with fixed defaults: 25 degrees
  // and a focal length of 300.
  EXPECT_EQ(w.FaceFov(), 25.0f);
  EXPECT_EQ(w.FocalLength(), 300.0f);
  EXPECT_EQ(w.FaceProcessorGetNumResults(), 0);
  EXPECT_EQ(w.FaceProcessorGetConfidenceScore(0), 0.0f);
  EXPECT_EQ(w.HumanProcessorGetNumResults(), 0);
  // The 9 is a marker: a getter that returns null must leave the caller's vector as it was.
  std::vector<float> out = {9};
  int n = 5;
  EXPECT_EQ(w.HumanProcessorGetResultRect(out, 0), nullptr);
  EXPECT_EQ(w.HumanProcessorGetResultJoint2ds(out, 0, &n, false), nullptr);
  EXPECT_EQ(out, std::vector<float>{9});
  EXPECT_EQ(w.HumanProcessorGetResultActionScore(0), 0.0f);
  EXPECT_EQ(w.GetFaceProcessorEmotionType(0), 0u);
  EXPECT_EQ(Json("Vantelisk.GetFaceLandmarksResult(8192, 0)"), "{}");
  EXPECT_EQ(Json("Vantelisk.FaceRectGetResult(0)"), "{}");
  EXPECT_EQ(Json("Vantelisk.HumanProcessorGetResultData(0)"), "{}");
  EXPECT_EQ(Number("Vantelisk.HumanProcessorGetResultHumanMaskTexId(0)"), 0);
  EXPECT_EQ(Json("Vantelisk.GetHandGestureDetectionResult()"), "[]");
  EXPECT_EQ(Number("Vantelisk.GetHairSegmentationTexId()"), 0);  // no hair segmenter loaded
}

// Only 16384 and 32768 select denser sets, with 418 / 2 = 209 and 478 / 2 = 239 points. Any other
// type tried here, 0 and 12345 included, falls back to 150 floats, which is 75 points.
TEST_F(WrapperTest, LandmarkLengthsFollowTheDensity) {
  LoadAll();
  ASSERT_NE(Infer(), nullptr);
  ASSERT_EQ(w.GetFaceNumResult(), 2);
  struct Case {
    int type;
    int floats;
  } cases[] = {{8192, 150}, {0, 150}, {12345, 150}, {16384, 418}, {32768, 478}};
  for (const Case& c : cases) {
    const std::string call = "Vantelisk.GetFaceLandmarksResult(" + std::to_string(c.type) + ", 1)";
    // The frame has two faces, but the list holds just the one asked for, so the script reads it
    // at [0].
    EXPECT_EQ(Number(call + ".length"), 1) << c.type;
    EXPECT_EQ(Number(call + "[0].landmarks.length"), c.floats) << c.type;
  }
  // Without a buffer orientation the AI saw the frame's own rows: point 1 keeps y 1 in the 8 x 4
  // frame, not its mirror 2.
  EXPECT_EQ(Number("Vantelisk.GetFaceLandmarksResult(8192, 0)[0].landmarks[3]"), 1);
  EXPECT_EQ(Json("Vantelisk.GetFaceLandmarksResult(8192, 2)"), "{}");  // no third face
}

TEST_F(WrapperTest, IndicesOutsideTheResultGiveFailureValues) {
  LoadAll();
  ASSERT_NE(Infer(), nullptr);
  EXPECT_EQ(Json("Vantelisk.GetARMeshPointPosition(1, 0)"), R"({"x":3.5,"y":4.5,"z":5.5})");
  // Either argument may be the one out of range. The point still has x, y and z, so a script can
  // use it unchecked.
  for (const char* call : {"Vantelisk.GetARMeshPointPosition(2, 0)", "Vantelisk.GetARMeshPointPosition(-1, 0)",
                           "Vantelisk.GetARMeshPointPosition(0, 5)"})
    EXPECT_EQ(Json(call), R"({"x":0,"y":0,"z":0})") << call;
  EXPECT_EQ(w.FaceProcessorGetConfidenceScore(1), 0.5f);
  EXPECT_EQ(w.FaceProcessorGetConfidenceScore(2), 0.0f);
  EXPECT_EQ(w.FaceProcessorGetResultFaceOcclusion(0), -1);
  // Eye and brow scores: the scenario's, 1 where it gives none, 0 for a face that is not there.
  struct Score {
    int face;
    float leftEye, rightEye, leftBrow, rightBrow;
  } scores[] = {{0, 1, 1, 1, 1}, {1, 0.1f, 1, 1, 0.4f}, {2, 0, 0, 0, 0}, {-1, 0, 0, 0, 0}};
  for (const Score& s : scores) {
    EXPECT_FLOAT_EQ(w.FaceProcessorGetLeftEyeScore(s.face), s.leftEye) << s.face;
    EXPECT_FLOAT_EQ(w.FaceProcessorGetRightEyeScore(s.face), s.rightEye) << s.face;
    EXPECT_FLOAT_EQ(w.FaceProcessorGetLeftBrowScore(s.face), s.leftBrow) << s.face;
    EXPECT_FLOAT_EQ(w.FaceProcessorGetRightBrowScore(s.face), s.rightBrow) << s.face;
  }
  std::vector<float> out;
  int n = 0;
  // The scenario has one human at index 0, so 1 is the first index past the end.
  for (int i : {-1, 1, 1000}) {
    EXPECT_EQ(w.HumanProcessorGetResultRect(out, i), nullptr) << i;
    EXPECT_EQ(w.HumanProcessorGetResultJoint3ds(i, &n), nullptr) << i;
    EXPECT_EQ(w.HumanProcessorGetResultTrackId(i), 0) << i;
    EXPECT_EQ(w.HumanProcessorGetHumanState(i), 0) << i;
  }
  // A missing human still gets an object with human_state 0, unlike the empty object that
  // HumanProcessorGetResultData gives before any run.
  EXPECT_EQ(Json("Vantelisk.HumanProcessorGet3DResultData(3)"), R"({"human_state":0})");
  EXPECT_EQ(Json("Vantelisk.HumanProcessorGetResultJointScores(0)"), "[0.5,0.25]");
  EXPECT_EQ(Json("Vantelisk.HumanProcessorGetResultJointScores(1)"), "[]");
}

// Boxes, joints and masks of the human in each orientation of the input buffer.
TEST_F(WrapperTest, HumanResultsAreInOutputSpaceForEachOrientation) {
  LoadAll();
  ASSERT_NE(Infer(), nullptr);
  for (int rotation = 0; rotation < 4; ++rotation) {
    for (int flip_x : {0, 1}) {
      SCOPED_TRACE(testing::Message() << "rotation " << rotation << " flip_x " << flip_x);
      // The single result from above is read again under eight orientations, since the transform
      // is applied on reading.
      w.FrameContext().buf_mat = VkAIBufferMatrix{rotation, flip_x, 0, true};
      const float rect_in[4] = {1, 1, 3, 2};
      float expect[4];
      // The box is mapped as two corner points, and with a y flip of 0, unlike the joints below.
      HMath::PointsTransformOnGrid(rect_in, 4, 8, 4, flip_x, 0, rotation, expect);
      std::vector<float> rect;
      ASSERT_NE(w.HumanProcessorGetResultRect(rect, 0), nullptr);
      // A turn or a flip can swap the corners: mirroring x puts the corner from x = 1 to the right
      // of the one from x = 3. The getter sorts them again so that the result stays left, top,
      // right, bottom.
      EXPECT_EQ(rect[0], std::min(expect[0], expect[2]));
      EXPECT_EQ(rect[1], std::min(expect[1], expect[3]));
      EXPECT_EQ(rect[2], std::max(expect[0], expect[2]));
      EXPECT_EQ(rect[3], std::max(expect[1], expect[3]));

      const float joints_in[4] = {1, 0, 2, 3};
      float joints_expect[4];
      HMath::PointsTransformOnGrid(joints_in, 4, 8, 4, flip_x, 1, rotation, joints_expect);  // 1 - flip y
      std::vector<float> joints;
      int n = 0;
      ASSERT_NE(w.HumanProcessorGetResultJoint2ds(joints, 0, &n, true), nullptr);
      // The count is in floats, not joints: two joints of x and y give 4.
      EXPECT_EQ(n, 4);
      EXPECT_EQ(joints, std::vector<float>(joints_expect, joints_expect + 4));

      const float mask_in[4] = {0, 1, 0.5f, 0.25f};
      std::vector<float> mask_expect(4);
      // The mask takes the same y flip of 1 as the joints, so both line up in output space.
      HMath::KELO_MaskTransform(mask_in, 2, 2, flip_x, 1, rotation, mask_expect.data());
      std::vector<float> mask;
      int mw = 0, mh = 0;
      ASSERT_NE(VKAI_HumanProcessorGetResultHumanMaskWarp(mask, w.Pipeline().GetHumanProcessResult(), 0, &mw, &mh),
                nullptr);
      EXPECT_EQ(mask, mask_expect);
      // The mask is square, so its width stays 2 in a quarter turn too.
      EXPECT_EQ(mw, 2);
    }
  }
  // A default matrix is disabled; it must follow the loop, whose last pass left a turn in place.
  w.FrameContext().buf_mat = VkAIBufferMatrix{};
  std::vector<float> rect;
  w.HumanProcessorGetResultRect(rect, 0);
  EXPECT_EQ(rect, (std::vector<float>{1, 1, 3, 2}));  // copied while the orientation is off
}

TEST_F(WrapperTest, HandsFromBothProcessors) {
  LoadAll();
  ASSERT_NE(Infer(), nullptr);
  // The score is 0.6 as a 32-bit float, printed by the script engine as a double, hence the long
  // tail.
  EXPECT_EQ(Json("Vantelisk.GetHandGestureDetectionResult()"),
            R"([{"score":0.6000000238418579,"handtype":5,"rect":[1,1,3,2],"trackid":2}])");
  // The human processor reports its own hands, two in this scenario, apart from the one found by
  // the hand processor.
  EXPECT_EQ(Number("Vantelisk.GetHandGestureDetectionResultFromHumanProcessor().length"), 2);
  EXPECT_EQ(Json("Vantelisk.GetHandGestureDetectionResultFromHumanProcessor()[1].rect"), "[2,2,3,3]");
  EXPECT_EQ(Number("Vantelisk.GetHandGestureDetectionResultFromHumanProcessor()[1].trackid"), 4);
  EXPECT_EQ(Json("Vantelisk.HumanProcessorGet3DResultData(0).gesture_type_buffer"), "[3,4]");
}

TEST_F(WrapperTest, TheModuleRegistersFortyNineFunctions) {
  // Adding or removing a script function means changing this count, the loop bound and the key
  // count at the end together.
  ASSERT_EQ(kelo::ai::ScriptFunctionCount(), 49);
  for (int i = 0; i < 49; ++i) {
    const std::string name = kelo::ai::ScriptFunctionName(i);
    EXPECT_EQ(Eval("typeof Vantelisk." + name).as_string(), "function") << name;
  }
  EXPECT_EQ(Eval("typeof Vantelisk.VKAI_VLogSetLevel").as_string(), "function");
  // The function is visible only under its script name; the name with the Wrapper suffix must not
  // leak out.
  EXPECT_EQ(Eval("typeof Vantelisk.VKAI_VLogSetLevelWrapper").as_string(), "undefined");
  // Catches a function added to the object without being in the list that the loop walks.
  EXPECT_EQ(Number("Object.keys(Vantelisk).length"), 49);
}

TEST_F(WrapperTest, StubsAndCountsAsResults) {
  VKAITEST_ClearTrace();
  // This one does reach the library, as the trace shows. Those below are called without arguments
  // and must still give the fixed value a script expects.
  EXPECT_EQ(Number("Vantelisk.VKAI_VLogSetLevel(3)"), 1);
  EXPECT_EQ(CallsLike({"VKAI_VLogSetLevel"}), std::vector<std::string>{"VKAI_VLogSetLevel(3)"});
  EXPECT_EQ(Number("Vantelisk.NNSetDebugLevel()"), 1);
  EXPECT_EQ(Number("Vantelisk.HumanPoseDetectorHasHuman()"), 0);
  EXPECT_EQ(Json("Vantelisk.GetHumanPoseDetectionResult()"), "{}");
  EXPECT_EQ(Number("Vantelisk.HumanProcessorReset()"), 1);
  EXPECT_EQ(Number("Vantelisk.HumanProcessorSetSceneState()"), 1);
  EXPECT_EQ(Number("Vantelisk.HumanProcessorSetFov()"), 1);
  EXPECT_EQ(Json("Vantelisk.FaceMaskV2Rect()"), R"({"length":0})");
  EXPECT_EQ(Json("Vantelisk.NNLoadDetectorModel()"), "{}");
  EXPECT_EQ(Number("Vantelisk.NNDeleteGestureDetector()"), 0);
  EXPECT_EQ(w.FaceRecognizerProcess("x", nullptr, 1, 1), "");
}

// The face index reaches the library converted: true 1, "0" 0, 1.9 1, -1.9 -1.
TEST_F(WrapperTest, ArgumentsConvertByTheirKind) {
  LoadAll();
  ASSERT_NE(Infer(), nullptr);
  // An empty arg is a call with no argument at all. That and an object both convert to 0, so they
  // address the first face.
  struct Case {
    const char* arg;
    const char* index;
  } cases[] = {{"true", "1"}, {"'0'", "0"}, {"", "0"}, {"1.9", "1"}, {"-1.9", "-1"}, {"false", "0"}, {"{}", "0"}};
  for (const Case& c : cases) {
    VKAITEST_ClearTrace();
    Eval(std::string("Vantelisk.GetFaceProcessorEmotionType(") + c.arg + ")");
    auto calls = CallsLike({"VKAI_FaceProcessorGetFaceEmotionTypeFromResult"});
    // Exactly one call, for -1 as well: the wrapper does not filter the index before it asks the
    // library.
    ASSERT_EQ(calls.size(), 1u) << c.arg;
    EXPECT_EQ(calls[0], std::string("VKAI_FaceProcessorGetFaceEmotionTypeFromResult(") + c.index + ")") << c.arg;
  }
  // Emotions come back as a bit set: bits 2 and 5 make 4 + 32 = 36.
  EXPECT_EQ(Number("Vantelisk.GetFaceProcessorEmotionType(0)"), (1 << 2) | (1 << 5));
  // The second argument of the expression types is a flag: 2 counts as true.
  w.FrameContext().buf_mat = VkAIBufferMatrix{0, 1, 0, true};
  // With x mirrored and the flag set, bits 3 and 15 come back as bits 4 and 16. The next line
  // omits the flag and gets the bits as the library reported them.
  EXPECT_EQ(Number("Vantelisk.GetFaceProcessorExpressionTypes(0, 2)"), (1 << 4) | (1 << 16));
  EXPECT_EQ(Number("Vantelisk.GetFaceProcessorExpressionTypes(0)"), (1 << 3) | (1 << 15));
  VKAITEST_ClearTrace();
  Eval("Vantelisk.HumanActionMatchDistance(5, [1, 2])");
  // The 5 is no array and is passed as a null pointer with count 0, while [1, 2] becomes a pointer
  // with count 2.
  EXPECT_EQ(CallsLike({"VKAI_HumanActionMatchDistance"}), std::vector<std::string>{"VKAI_HumanActionMatchDistance(0,0,p,2)"});
}

TEST_F(WrapperTest, HumanResetClearsOnlyTheHumanBits) {
  LoadAll();
  // Bit 17 is added to the request so that the reset has it to clear; the skin bit is there to
  // show that face work is left alone.
  const uint64_t ai = kAll | uint64_t(VKAITYPE_FACEPROCESSOR_SKINSEGMENT) | (uint64_t(1) << 17);
  ASSERT_NE(Infer(ai), nullptr);
  ASSERT_EQ(w.Status().m_processed_ai_type, ai);
  Eval("Vantelisk.HumanProcessorReset()");
  EXPECT_EQ(w.Status().m_processed_ai_type, ai);  // the script form leaves it
  w.HumanProcessorReset();
  // Bits 9 and 17 and the eight bits from 28 to 35 belong to the human processor. Everything else
  // that was processed must stay set.
  const uint64_t human = (uint64_t(1) << 9) | (uint64_t(1) << 17) | (uint64_t(0xFF) << 28);
  EXPECT_EQ(w.Status().m_processed_ai_type, ai & ~human);
  EXPECT_EQ(w.HumanProcessorGetNumResults(), 0);  // the readers' human result is dropped
}

TEST_F(WrapperTest, FaceSlotsFollowTrackIdsAndTheFaceCountIsClamped) {
  LoadAll();
  // A request above the number of slots is cut down to kFaceSlots, so the slot array cannot be
  // overrun.
  w.SetMaxFace(25);
  EXPECT_EQ(w.GetMaxFace(), VkAIWrapper::kFaceSlots);
  ASSERT_NE(Infer(), nullptr);
  ASSERT_NE(Infer(), nullptr);  // the queued face count applies from the second run
  EXPECT_EQ(w.FaceSlots()[0], 8);
  EXPECT_EQ(w.FaceSlots()[1], 10);
  // Maps each track id to the bit of its slot: id 8 sits in slot 0 and has bit 1, id 10 sits in
  // slot 1 and has bit 2.
  EXPECT_EQ(w.FaceSlotBits(), (std::map<uint32_t, int32_t>{{8, 1}, {10, 2}}));
  // A camera change forgets the bits of every track; releasing the face model below also sets the
  // slot back to 0.
  w.OnCameraChange();
  EXPECT_TRUE(w.FaceSlotBits().empty());
  w.AIOnDemandReleaseModel(256);
  EXPECT_EQ(w.FaceSlots()[0], 0);
}

TEST_F(WrapperTest, FieldOfViewAndFocalLengthFollowTheFaceProcessor) {
  LoadAll();
  ASSERT_NE(Infer(), nullptr);
  EXPECT_FLOAT_EQ(w.FaceFov(), 60.0f);  // the stand-in's default
  // Half the frame height over the tangent of half the angle: 4 / (2 * tan 30°) is about 3.46 for
  // this frame of height 4.
  EXPECT_NEAR(w.FocalLength(), 4.0f / (2.0f * std::tan(60.0f / 180.0f * 3.1415925f / 2.0f)), 1e-4);
}

// With a slow worker run in flight, the presence check and the field of view do not wait.
TEST_F(WrapperTest, AnAsyncFrameDoesNotWaitForASlowRun) {
  Watchdog dog(std::chrono::seconds(20));
  LoadAll();
  w.SetUseAsyncInference(true);
  // A run far longer than the frame takes on a free core: a frame that waited for it would take
  // twenty times the bound.
  const std::chrono::milliseconds run = std::chrono::seconds(1) * kTreeFactor;
  // The delay is set before the frame, so the run started by Infer is still going when the model
  // check is made.
  VKAITEST_SetProcessDelayUs(int(std::chrono::microseconds(run).count()));
  // Frame and model check are timed together against one twentieth of the run, which is 50 ms when
  // kTreeFactor is 1.
  EXPECT_TRUE(EndedWithin(TimeOf([&] {
                            EXPECT_EQ(Infer(), nullptr);  // the first asynchronous frame has no result yet
                            EXPECT_TRUE(w.AIOnDemandIsModelLoaded(256));
                          }),
                          run / 20));
}

// The faces of the synchronous run must not be handed out as if the worker had produced them, so
// both the wrapper's count and the library result start from nothing.
TEST_F(WrapperTest, SwitchingAsyncModeClearsTheFrameState) {
  LoadAll();
  ASSERT_NE(Infer(), nullptr);
  ASSERT_EQ(w.GetFaceNumResult(), 2);
  w.SetUseAsyncInference(true);
  EXPECT_EQ(w.GetFaceNumResult(), 0);
  EXPECT_EQ(w.FaceProcessorGetNumResults(), 0);
}

TEST_F(WrapperTest, FaceRectAndResultDataForScripts) {
  LoadAll();
  ASSERT_NE(Infer(), nullptr);
  // An array-like object and not an array: numbered keys with a length of its own.
  EXPECT_EQ(Json("Vantelisk.FaceRectGetResult(0)"), R"({"0":1,"1":1,"2":3,"3":2,"length":4})");
  EXPECT_EQ(Number("Vantelisk.FaceProcessorGetResultData(0).is_face"), 1);
  EXPECT_EQ(Number("Vantelisk.FaceProcessorGetResultData(0).expression.length"), 46);
  // Scripts test is_face, so a missing face still gives an object with that field at 0.
  EXPECT_EQ(Json("Vantelisk.FaceProcessorGetResultData(4)"), R"({"is_face":0})");
  // The value comes back under the name that was asked for; an unknown name gives an empty object.
  EXPECT_EQ(Number("Vantelisk.FaceProcessorGetConvertRes(0, 'translation', true, false).translation.length"), 3);
  EXPECT_EQ(Json("Vantelisk.FaceProcessorGetConvertRes(0, 'no such key')"), "{}");
}

TEST_F(WrapperTest, LogLevelReachesTheLibrary) {
  VKAITEST_ClearTrace();
  EXPECT_EQ(w.SetLogLevel(2), 1);
  EXPECT_EQ(CallsLike({"VKAI_SetLogLevel"}), std::vector<std::string>{"VKAI_SetLogLevel(2)"});
}

}  // namespace

namespace {

using namespace kelo::test;

// The library reports its AR mesh as a triangle count; the wrapper keeps three indices for each.
TEST_F(WrapperTest, TheARMeshKeepsEveryTriangleTheLibraryCounts) {
  // Each case lists its indices with the number of triangles they form. The last has 15 indices
  // for 5 triangles, so reading the count as a number of indices would keep too few.
  const struct {
    std::vector<int> triangles;
    int vertices, kept;
  } cases[] = {
      {{0, 1, 2}, 4, 1},
      {{0, 1, 2, 0, 2, 3}, 4, 2},
      {{0, 1, 2, 0, 2, 3, 1, 2, 3, 0, 1, 3, 0, 3, 2}, 4, 5},  // not a multiple of three triangles
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kept);
    nlohmann::json bundle = FaceBundle();
    bundle["dde"] = {{"vertices", c.vertices}, {"triangles", c.triangles}, {"texcoords", std::vector<float>(8, 0.5f)}};
    // The old face processor must go first, so that the mesh is read from the new bundle.
    w.AIOnDemandReleaseModel(256);
    std::vector<uint8_t> bytes = Bytes(bundle);
    ASSERT_TRUE(w.AIOnDemandCreateModel(256, bytes));
    EXPECT_EQ(w.GetARTrianglesSize(), c.kept) << c.triangles.size();
    EXPECT_EQ(w.ARTriangles().size(), size_t(c.kept) * 3);
    // Compares the indices themselves and their order, since a right count could still hide a
    // truncated or shifted copy.
    EXPECT_EQ(std::vector<int>(w.ARTriangles().begin(), w.ARTriangles().end()), c.triangles);
    EXPECT_EQ(w.GetARVerticesSize(), c.vertices);
  }
}

}  // namespace
