// AI-type configuration: a change of the frame's AI-type mask switches the processors' modules.
#include "modules/vkai_wrapper/vkai_pipeline.h"

namespace {

constexpr const char* kName = "SetConfigByAiType";
// The shift starts from a 64-bit one because the tables below use bits up to 40, which a 32-bit
// int cannot hold. Bit(35), for example, is 34359738368.
constexpr int64_t Bit(int n) { return int64_t(1) << n; }

// Human modes in the order they are applied; the last applied scene state wins.
struct HumanMode {
  // A bit position passed to Bit(), not a mask value.
  int bit;
  const char* message;  // "{}" takes the operation name
  void (*call)(VKAI_HumanProcessor*, int);
  int scene;  // -1: no scene state
};

// Several modes may be set at once, and each matching row is applied in turn. With bits 35 and 33
// both set, the scene state goes to 3 and then to 0, so the processor ends on 0. Moving a row
// therefore changes which scene wins.
const HumanMode kHumanModes[] = {
    {28, "VKAITYPE_HUMAN_PROCESSOR_DETECT 1", VKAI_HumanProcessorSetResetEveryNFrames, -1},
    {30, "VKAITYPE_HUMAN_PROCESSOR_2D_SELFIE 1", VKAI_HumanProcessorSetUseHumanKeypointProcessor, 0},
    {31, "VKAITYPE_HUMAN_PROCESSOR_2D_DANCE 1", VKAI_HumanProcessorSetUseHumanKeypointProcessor, 1},
    {32, "VKAITYPE_HUMAN_PROCESSOR_2D_SLIM 1", VKAI_HumanProcessorSetUseHumanKeypointProcessor, 2},
    {35, "VKAITYPE_HUMAN_PROCESSOR_2D_IMGSLIM 1", VKAI_HumanProcessorSetUseHumanKeypointProcessor, 3},
    {33, "{}: VKAITYPE_HUMAN_PROCESSOR_3D_SELFIE", VKAI_HumanProcessorSetUseHumanKeypoint3d, 0},
    {34, "{}: VKAITYPE_HUMAN_PROCESSOR_3D_DANCE", VKAI_HumanProcessorSetUseHumanKeypoint3d, 1},
    {29, "VKAITYPE_HUMAN_PROCESSOR_SEGMENTATION 1", VKAI_HumanProcessorSetUseHumanSegmenter, -1},
};

using FaceSwitch = void (*)(VKAI_FaceProcessor*, int);

// Face features in the order they are applied. `pre` runs first when the landmark-with-DDE
// mark is still clear (expression recognizer); `marks` sets that mark.
struct FaceFeature {
  int bit;
  const char* messages[2];
  // Rows list fewer than three switches; the remaining entries are null by aggregate
  // initialization, and the loops skip them.
  FaceSwitch on[3];
  // Switched to 0 after the `on` entries. Rows 37 and 38 use it to exclude each other: with both
  // bits set, 37 turns the lips segmenter on, then 38 turns the face one on and the lips one off.
  FaceSwitch off;
  bool marks;
  bool needs_landmarks_dde_unless_marked;
};

// Rows 8 and 20 set the mark that row 24 tests. The table is walked once, from top to bottom, so
// both must stay ahead of row 24.
const FaceFeature kFaceFeatures[] = {
    {8,
     {"VKAI_FaceProcessorSetUseFaceLandmark 1", "VKAI_FaceProcessorSetUseFaceDde 1"},
     {VKAI_FaceProcessorSetUseFaceLandmark, VKAI_FaceProcessorSetUseFaceDde},
     nullptr, true, false},
    {13, {"VKAI_FaceProcessorSetUseFaceLandmark 1"}, {VKAI_FaceProcessorSetUseFaceLandmark}, nullptr, false, false},
    {15,
     {"VKAI_FaceProcessorSetUseFaceLandmark 1", "VKAI_FaceProcessorSetUseDenseLandmark 1"},
     {VKAI_FaceProcessorSetUseFaceLandmark, VKAI_FaceProcessorSetUseDenseLandmark},
     nullptr, false, false},
    {37,
     {"VKAI_FaceProcessorSetUseLipsOccuSegmenter 1"},
     {VKAI_FaceProcessorSetUseLipsOccuSegmenter},
     VKAI_FaceProcessorSetUseFaceOccuSegmenter, false, false},
    {38,
     {"VKAI_FaceProcessorSetUseFaceOccuSegmenter 1"},
     {VKAI_FaceProcessorSetUseFaceOccuSegmenter},
     VKAI_FaceProcessorSetUseLipsOccuSegmenter, false, false},
    {20,
     {"VKAI_FaceProcessorSetUseFaceCapture 1"},
     {VKAI_FaceProcessorSetUseFaceLandmark, VKAI_FaceProcessorSetUseFaceCapture},
     nullptr, true, false},
    {21,
     {"VKAI_FaceProcessorSetFaceCaptureUseTongueExpression 1"},
     {VKAI_FaceProcessorSetFaceCaptureUseTongueExpression},
     nullptr, false, false},
    {22,
     {"VKAI_FaceProcessorSetUseHairSegmenter 1"},
     {VKAI_FaceProcessorSetUseFaceLandmark, VKAI_FaceProcessorSetUseHairSegmenter},
     nullptr, false, false},
    {23,
     {"VKAI_FaceProcessorSetUseHeadSegmenter 1"},
     {VKAI_FaceProcessorSetUseFaceLandmark, VKAI_FaceProcessorSetUseHeadSegmenter},
     nullptr, false, false},
    {24,
     {"VKAI_FaceProcessorSetUseFaceExpressionRecognizer"},
     {VKAI_FaceProcessorSetUseFaceExpressionRecognizer},
     nullptr, false, true},
    {25,
     {"VKAI_FaceProcessorSetUseFaceEmotionRecognizer"},
     {VKAI_FaceProcessorSetUseFaceLandmark, VKAI_FaceProcessorSetUseFaceEmotionRecognizer},
     nullptr, false, false},
    {26,
     {"VKAI_FaceProcessorSetUseMirelloGenerator"},
     {VKAI_FaceProcessorSetUseFaceLandmark, VKAI_FaceProcessorSetUseMirelloGenerator},
     nullptr, false, false},
    {27, {"VKAI_FaceProcessorSetUseFaceId"}, {VKAI_FaceProcessorSetUseFaceId}, nullptr, false, false},
    {39, {"VKAI_FaceProcessorSetUseSkinSeg"}, {VKAI_FaceProcessorSetUseSkinSeg}, nullptr, false, false},
    {40, {"VKAI_FaceProcessorSetUseDelSpot"}, {VKAI_FaceProcessorSetUseDelSpot}, nullptr, false, false},
};

// The "Clear ALL Flag" sequence: these go off before the module reset, these after it.
const FaceSwitch kFaceOffBeforeReset[] = {
    VKAI_FaceProcessorSetUseFaceLandmark,      VKAI_FaceProcessorSetUseDenseLandmark,
    VKAI_FaceProcessorSetUseFaceCapture,       VKAI_FaceProcessorSetUseFaceDde,
    VKAI_FaceProcessorSetUseHairSegmenter,     VKAI_FaceProcessorSetUseHeadSegmenter,
    VKAI_FaceProcessorSetUseFaceExpressionRecognizer,
};
const FaceSwitch kFaceOffAfterReset[] = {
    VKAI_FaceProcessorSetUseLipsOccuSegmenter,
    VKAI_FaceProcessorSetUseFaceOccuSegmenter,
    VKAI_FaceProcessorSetUseSkinSeg,
    VKAI_FaceProcessorSetUseDelSpot,
};

// The text comes from a table, so fmt::runtime is needed to pass a format string unknown at
// compile time. Messages without "{}" simply ignore the name argument.
void LogStep(const char* message) {
  KLOGD(LOG_MODULE_KELO_VKAI, fmt::runtime(message), kName);
}

}  // namespace

// Rebuilds the whole configuration from the mask instead of applying differences: each loaded
// processor is reset, then the requested features are turned on. Both use flags stay 0 for a
// processor that is not loaded, even when the mask asks for its features.
void VkAIPipeline::SetConfigByAiType(int64_t& mask, int32_t& use_face, int32_t& use_human) {
  use_face = 0;
  use_human = 0;

  if (VKAI_HumanProcessor* human = m_human_processor) {
    LogStep("{}:VKAI_HumanProcessorResetModules and VKAI_HumanProcessorReset");
    // The loop below only turns modes on, so the reset has to come first; otherwise modes from an
    // earlier mask could stay active.
    VKAI_HumanProcessorResetModules(human);
    VKAI_HumanProcessorReset(human);
    for (const HumanMode& mode : kHumanModes) {
      if (!(mask & Bit(mode.bit))) continue;
      use_human = 1;
      LogStep(mode.message);
      // Writes to the caller's mask, which comes back changed after any human mode. A mask with
      // only bit 30, 1073741824, returns as 1073742336. No row of the face table tests bit 9, so
      // the face part below is unaffected.
      mask |= Bit(9);
      mode.call(human, 1);
      if (mode.scene >= 0) VKAI_HumanProcessorSetSceneState(human, mode.scene);
    }
  }

  if (VKAI_FaceProcessor* face = m_face_processor) {
    LogStep("Clear ALL Flag");
    for (FaceSwitch off : kFaceOffBeforeReset) off(face, 0);
    VKAI_FaceProcessorResetModules(face);
    for (FaceSwitch off : kFaceOffAfterReset) off(face, 0);

    // Starts clear on every call, so the mark reflects only the rows of this mask.
    bool marked = false;
    for (const FaceFeature& feature : kFaceFeatures) {
      // When no bit matches, use_face stays 0 although the processor is loaded and has just had
      // its features cleared.
      if (!(mask & Bit(feature.bit))) continue;
      use_face = 1;
      for (const char* message : feature.messages)
        if (message) LogStep(message);
      // With bit 24 alone, landmarks and DDE are turned on here before the recognizer. With bits 8
      // and 24, row 8 has already done so and set the mark, so this is skipped.
      if (feature.needs_landmarks_dde_unless_marked && !marked) {
        VKAI_FaceProcessorSetUseFaceLandmark(face, 1);
        VKAI_FaceProcessorSetUseFaceDde(face, 1);
      }
      for (FaceSwitch on : feature.on)
        if (on) on(face, 1);
      if (feature.off) feature.off(face, 0);
      if (feature.marks) marked = true;
    }
  }
}
