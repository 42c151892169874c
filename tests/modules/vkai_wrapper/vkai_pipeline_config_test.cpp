/*
 * Checks which library switches a change of the type mask produces, in which order, and which
 * processors then deliver a result. A parameterized test runs one frame with a different mask,
 * clears the trace, runs the mask under test and compares the shortened trace with an exact list.
 * The expected list is built from four parts: the human reset, the human switches, the face clear
 * and the face switches. A further test covers face bits when only the human processor is loaded.
 */
#include <cstring>

#include "tests/modules/vkai_wrapper/pipeline_fixture.h"

namespace {

using namespace kelo;
using namespace kelo::test;

constexpr int64_t Bit(int n) { return int64_t(1) << n; }

// The module switches a configuration makes, as "Name(value)" without the processor argument.
std::vector<std::string> Switches() {
  std::vector<std::string> out;
  // The filters work as prefixes, so "VKAI_HumanProcessorReset" also catches ResetModules. On the
  // face side only ResetModules is listed, and a plain face reset would not show up here.
  for (const std::string& c : CallsLike({"VKAI_FaceProcessorSet", "VKAI_FaceProcessorResetModules",
                                          "VKAI_HumanProcessorSet", "VKAI_HumanProcessorReset"})) {
    std::string s = c.substr(std::string("VKAI_").size());
    // "VKAI_FaceProcessorSetUseSkinSeg(1)" has lost "VKAI_" by now and becomes
    // "F.SetUseSkinSeg(1)". The second pass leaves it alone, since it no longer starts with a
    // processor name.
    for (const char* p : {"FaceProcessor", "HumanProcessor"})
      if (s.rfind(p, 0) == 0) s = std::string(p[0] == 'F' ? "F." : "H.") + s.substr(std::strlen(p));
    out.push_back(s);
  }
  return out;
}

const std::vector<std::string> kHumanReset = {"H.ResetModules()", "H.Reset()"};
// Made on a mask change whenever a face processor is loaded, even if the new mask has no face bit.
// The lists are compared in order, so the place of ResetModules in the middle matters.
const std::vector<std::string> kFaceClear = {
    "F.SetUseFaceLandmark(0)",    "F.SetUseDenseLandmark(0)",   "F.SetUseFaceCapture(0)",
    "F.SetUseFaceDde(0)",         "F.SetUseHairSegmenter(0)",   "F.SetUseHeadSegmenter(0)",
    "F.SetUseFaceExpressionRecognizer(0)", "F.ResetModules()",  "F.SetUseLipsOccuSegmenter(0)",
    "F.SetUseFaceOccuSegmenter(0)", "F.SetUseSkinSeg(0)",       "F.SetUseDelSpot(0)"};

std::vector<std::string> Join(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// One row of the table. The mask is given whole, while human and face hold just the switches that
// its bits add to the fixed reset and clear lists.
struct Case {
  const char* name;
  int64_t mask;
  std::vector<std::string> human;  // after the human reset
  std::vector<std::string> face;   // after the face clear
  bool runs_face, runs_human;
};

class ConfigTest : public PipelineTest, public ::testing::WithParamInterface<Case> {};

TEST_P(ConfigTest, MaskSwitchesExactlyTheModulesOfItsBits) {
  const Case& c = GetParam();
  LoadAll();
  ASSERT_TRUE(Run(0, uint64_t(VKAITYPE_FACELANDMARKS75)));  // something else first, so the mask changes
  VKAITEST_ClearTrace();
  ASSERT_TRUE(Run(1, uint64_t(c.mask)));
  // The human is configured before the face. Mask 0 still gives 14 calls: 2 for the human reset
  // and 12 for the face clear.
  EXPECT_EQ(Switches(), Join({kHumanReset, c.human, kFaceClear, c.face}));
  EXPECT_EQ(pipe.GetFaceProcessResult() != nullptr, c.runs_face);
  EXPECT_EQ(pipe.GetHumanProcessResult() != nullptr, c.runs_human);

  // The same mask again configures nothing.
  VKAITEST_ClearTrace();
  ASSERT_TRUE(Run(2, uint64_t(c.mask)));
  // Reconfiguring is tied to a change of the mask, not to a run; the processors still run with the
  // switches they have.
  EXPECT_EQ(Switches(), std::vector<std::string>{});
  EXPECT_EQ(pipe.GetFaceProcessResult() != nullptr, c.runs_face);
}

const std::vector<std::string> kLandmarks = {"F.SetUseFaceLandmark(1)"};
const std::vector<std::string> kLandmarksDde = {"F.SetUseFaceLandmark(1)", "F.SetUseFaceDde(1)"};

// Bits add their switches one after another, so repeats are expected and the last call for a
// module decides. Selfie with dance sets scene 0 and then 1. 2D slim with 3D dance sets scene 2
// and then 1, so the 3D mode wins. The two occlusion segmenters switch each other off, and with
// both bits the face one stays on. The expression recognizer brings the DDE along, with or without
// the face bit, but not when capture is on. Rows where both flags are false still expect the reset
// and the clear.
INSTANTIATE_TEST_SUITE_P(
    Bits, ConfigTest,
    ::testing::Values(
        Case{"zero", 0, {}, {}, false, false},
        Case{"human_bit_only", VKAITYPE_HUMAN_PROCESSOR, {}, {}, false, false},
        Case{"detect", VKAITYPE_HUMAN_PROCESSOR_DETECT, {"H.SetResetEveryNFrames(1)"}, {}, false, true},
        Case{"imgslim_without_bit9", VKAITYPE_HUMAN_PROCESSOR_2D_IMGSLIM,
             {"H.SetUseHumanKeypointProcessor(1)", "H.SetSceneState(3)"}, {}, false, true},
        Case{"selfie_and_dance", VKAITYPE_HUMAN_PROCESSOR_2D_SELIFE | VKAITYPE_HUMAN_PROCESSOR_2D_DANCE,
             {"H.SetUseHumanKeypointProcessor(1)", "H.SetSceneState(0)", "H.SetUseHumanKeypointProcessor(1)",
              "H.SetSceneState(1)"},
             {}, false, true},
        Case{"3d_over_2d_and_segmenter",
             VKAITYPE_HUMAN_PROCESSOR_2D_SLIM | VKAITYPE_HUMAN_PROCESSOR_3D_DANCE |
                 VKAITYPE_HUMAN_PROCESSOR_SEGMENTATION,
             {"H.SetUseHumanKeypointProcessor(1)", "H.SetSceneState(2)", "H.SetUseHumanKeypoint3d(1)",
              "H.SetSceneState(1)", "H.SetUseHumanSegmenter(1)"},
             {}, false, true},
        Case{"face", VKAITYPE_FACEPROCESSOR, {}, kLandmarksDde, true, false},
        Case{"dense", VKAITYPE_FACELANDMARKS239, {}, {"F.SetUseFaceLandmark(1)", "F.SetUseDenseLandmark(1)"},
             true, false},
        Case{"expression_alone", VKAITYPE_FACEPROCESSOR_EXPRESSION_RECOGNIZER, {},
             {"F.SetUseFaceLandmark(1)", "F.SetUseFaceDde(1)", "F.SetUseFaceExpressionRecognizer(1)"}, true,
             false},
        Case{"expression_with_face", VKAITYPE_FACEPROCESSOR_EXPRESSION_RECOGNIZER | VKAITYPE_FACEPROCESSOR, {},
             {"F.SetUseFaceLandmark(1)", "F.SetUseFaceDde(1)", "F.SetUseFaceExpressionRecognizer(1)"}, true,
             false},
        Case{"expression_after_capture",
             VKAITYPE_FACEPROCESSOR_EXPRESSION_RECOGNIZER | VKAITYPE_FACEPROCESSOR_FACECAPTURE, {},
             {"F.SetUseFaceLandmark(1)", "F.SetUseFaceCapture(1)", "F.SetUseFaceExpressionRecognizer(1)"}, true,
             false},
        Case{"lips_and_face_occlusion",
             VKAITYPE_FACEPROCESSOR_LIPSOCCUSEGMENT | VKAITYPE_FACEPROCESSOR_FACEOCCUSEGMENT, {},
             {"F.SetUseLipsOccuSegmenter(1)", "F.SetUseFaceOccuSegmenter(0)", "F.SetUseFaceOccuSegmenter(1)",
              "F.SetUseLipsOccuSegmenter(0)"},
             true, false},
        Case{"capture_with_tongue",
             VKAITYPE_FACEPROCESSOR_FACECAPTURE | VKAITYPE_FACEPROCESSOR_FACECAPTURE_TONGUETRACKING, {},
             {"F.SetUseFaceLandmark(1)", "F.SetUseFaceCapture(1)", "F.SetFaceCaptureUseTongueExpression(1)"}, true,
             false},
        Case{"segmenters_and_generators",
             VKAITYPE_FACEPROCESSOR_HAIRSEGMENTATION | VKAITYPE_FACEPROCESSOR_HEADSEGMENTATION |
                 VKAITYPE_FACEPROCESSOR_EMOTION_RECOGNIZER | VKAITYPE_FACEPROCESSOR_MIRELLOGAN |
                 VKAITYPE_FACEPROCESSOR_FACEID,
             {},
             {"F.SetUseFaceLandmark(1)", "F.SetUseHairSegmenter(1)", "F.SetUseFaceLandmark(1)",
              "F.SetUseHeadSegmenter(1)", "F.SetUseFaceLandmark(1)", "F.SetUseFaceEmotionRecognizer(1)",
              "F.SetUseFaceLandmark(1)", "F.SetUseMirelloGenerator(1)", "F.SetUseFaceId(1)"},
             true, false},
        Case{"skin_alone_runs_the_face", VKAITYPE_FACEPROCESSOR_SKINSEGMENT, {}, {"F.SetUseSkinSeg(1)"}, true,
             false},
        Case{"delspot_alone_runs_the_face", VKAITYPE_FACEPROCESSOR_DELSPOT, {}, {"F.SetUseDelSpot(1)"}, true,
             false},
        Case{"unread_bits", VKAITYPE_BACKGROUNDSEGMENTATION | VKAITYPE_FACELANDMARKS209 |
                                VKAITYPE_FACEPROCESSOR_ARMESHV2 | VKAITYPE_IMAGE_BEAUTY,
             {}, {}, false, false}),
    [](const ::testing::TestParamInfo<Case>& info) { return info.param.name; });

// The face bit is in the mask but no face processor is loaded, so even the face clear is left out.
// The human part is configured as usual, and its result carries the tag of frame 0.
TEST_F(PipelineTest, FaceBitsWithoutAFaceProcessorMakeNoFaceCall) {
  ASSERT_TRUE(pipe.CreateModel(int32_t(VKAITYPE_HUMAN_PROCESSOR), Bytes(TaggedBundle("human", 4))));
  VKAITEST_ClearTrace();
  ASSERT_TRUE(Run(0, uint64_t(VKAITYPE_FACEPROCESSOR | VKAITYPE_HUMAN_PROCESSOR_3D_SELFIE)));
  EXPECT_EQ(Switches(), Join({kHumanReset, {"H.SetUseHumanKeypoint3d(1)", "H.SetSceneState(0)"}}));
  EXPECT_EQ(pipe.GetFaceProcessResult(), nullptr);
  EXPECT_EQ(HumanTag(), 0);
}

}  // namespace
