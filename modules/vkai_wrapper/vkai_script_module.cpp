#include "modules/vkai_wrapper/vkai_script_module.h"

#include <iterator>
#include <utility>

#include "modules/vkai_wrapper/vkai_script_values.h"
#include "modules/vkai_wrapper/vkai_wrapper.h"

using kelo::ai::ArgFloats;
using kelo::ai::ArgInt;

namespace {

using Fn = int (*)(DukValue::jscontext);
VkAIWrapper& W() { return VkAIWrapper::Instance(); }

int PushValue(const DukValue& v) {
  v.push();
  return 1;
}
int PushInt(duk_context* ctx, int v) {
  duk_push_int(ctx, v);
  return 1;
}
int PushUint(duk_context* ctx, unsigned v) {
  duk_push_uint(ctx, v);
  return 1;
}

// Shape 3: the operation reads its own arguments and returns a value.
template <DukValue (VkAIWrapper::*Op)(DukValue::jscontext)>
int Value(DukValue::jscontext ctx) {
  return PushValue((W().*Op)(ctx));
}
// Shape 5: the operation pushed its result and returns the count.
template <int (VkAIWrapper::*Op)(DukValue::jscontext)>
int Forward(DukValue::jscontext ctx) {
  return (W().*Op)(ctx);
}
// Shape 1: no arguments, an unsigned texture name.
template <unsigned (VkAIWrapper::*Op)()>
int Texture(DukValue::jscontext ctx) {
  return PushUint(ctx, (W().*Op)());
}
// Shape 6: the operation's own count becomes the script's result.
template <int (VkAIWrapper::*Op)(DukValue::jscontext)>
int CountAsResult(DukValue::jscontext ctx) {
  return PushInt(ctx, (W().*Op)(ctx));
}

int GetFaceNumResult(DukValue::jscontext ctx) { return PushInt(ctx, W().GetFaceNumResult()); }
int HumanPoseDetectorHasHuman(DukValue::jscontext ctx) { return PushInt(ctx, W().HumanPoseDetectorHasHuman()); }
int GetFaceProcessorExpressionTypes(DukValue::jscontext ctx) {
  return PushUint(ctx, W().GetFaceProcessorExpressionTypes(ArgInt(ctx.Param(0)), ArgInt(ctx.Param(1)) != 0));
}
int GetFaceProcessorEmotionType(DukValue::jscontext ctx) {
  return PushUint(ctx, W().GetFaceProcessorEmotionType(ArgInt(ctx.Param(0))));
}
int GetFaceprocessorMirelloTexId(DukValue::jscontext ctx) {
  return PushUint(ctx, W().GetFaceprocessorMirelloTexId(ArgInt(ctx.Param(0))));
}
int IsSamePersonByHumanMaskAndFaceRect(DukValue::jscontext ctx) {
  return PushInt(ctx, W().IsSamePersonByHumanMaskAndFaceRect(ArgInt(ctx.Param(0))));
}
int HumanProcessorGetResultActionType(DukValue::jscontext ctx) {
  return PushInt(ctx, W().HumanProcessorGetResultActionType(ArgInt(ctx.Param(0))));
}
int HumanProcessorGetResultActionScore(DukValue::jscontext ctx) {
  duk_push_number(ctx, double(W().HumanProcessorGetResultActionScore(ArgInt(ctx.Param(0)))));
  return 1;
}
int HumanActionMatchDistance(DukValue::jscontext ctx) {
  std::vector<float> a = ArgFloats(ctx.Param(0)), b = ArgFloats(ctx.Param(1));
  duk_push_number(ctx, double(W().HumanActionMatchDistance(a, b)));
  return 1;
}
int HumanProcessorGetNumResults(DukValue::jscontext ctx) { return PushInt(ctx, W().HumanProcessorGetNumResults(ctx)); }
int HumanProcessorGetResultHumanMaskTexId(DukValue::jscontext ctx) {
  return PushUint(ctx, W().HumanProcessorGetResultHumanMaskTexId(ctx));
}
int HumanProcessorGetResultJointScores(DukValue::jscontext ctx) {
  std::vector<float> scores = W().HumanProcessorGetResultJointScores(ctx);
  return PushValue(kelo::ai::NumberArray(ctx, scores.data(), scores.size()));
}

int HumanProcessorReset(DukValue::jscontext ctx) { return W().HumanProcessorReset(ctx); }
int HumanProcessorSetFov(DukValue::jscontext ctx) { return W().HumanProcessorSetFov(ctx); }

const std::pair<const char*, Fn> kFunctions[] = {
    {"GetHandGestureDetectionResult", Forward<&VkAIWrapper::GetHandGestureDetectionResult>},
    {"GetHandGestureDetectionResultFromHumanProcessor",
     Forward<&VkAIWrapper::GetHandGestureDetectionResultFromHumanProcessor>},
    {"PointsTransform", Value<&VkAIWrapper::PointsTransformJS>},
    {"PointsTransformNormalized", Value<&VkAIWrapper::PointsTransformNormalized>},
    {"GetFaceLandmarksResult", Value<&VkAIWrapper::GetFaceLandmarksResult>},
    {"GetARMeshPointPosition", Value<&VkAIWrapper::GetARMeshPointPosition>},
    {"HumanPoseDetectorHasHuman", HumanPoseDetectorHasHuman},
    {"HumanActionMatchDistance", HumanActionMatchDistance},
    {"GetHumanPoseDetectionResult", Value<&VkAIWrapper::GetHumanPoseDetectionResult>},
    {"GetHairSegmentationTexId", Texture<&VkAIWrapper::GetHairSegmentationTexId>},
    {"GetBackgroundSegmentationTexId", Texture<&VkAIWrapper::GetBackgroundSegmentationTexId>},
    {"GetBackgroundSegmentationGreenTexId", Texture<&VkAIWrapper::GetBackgroundSegmentationGreenTexId>},
    {"GetFaceprocessorHairSegmentationTexId", Texture<&VkAIWrapper::GetFaceprocessorHairSegmentationTexId>},
    {"GetFaceprocessorHeadSegmentationTexId", Texture<&VkAIWrapper::GetFaceprocessorHeadSegmentationTexId>},
    {"FaceProcessorGetResultLandmarksExtra", Value<&VkAIWrapper::FaceProcessorGetResultLandmarksExtra>},
    {"FaceRectGetResult", Value<&VkAIWrapper::FaceRectGetResult>},
    {"FaceProcessorGetResultData", Value<&VkAIWrapper::FaceProcessorGetResultData>},
    {"FaceProcessorGetConvertRes", Value<&VkAIWrapper::FaceProcessorGetConvertRes>},
    {"GetFaceNumResult", GetFaceNumResult},
    {"GetFaceProcessorExpressionTypes", GetFaceProcessorExpressionTypes},
    {"GetFaceProcessorEmotionType", GetFaceProcessorEmotionType},
    {"NNLoadConfig", Value<&VkAIWrapper::NNLoadConfig>},
    {"NNSetDebugLevel", CountAsResult<&VkAIWrapper::NNSetDebugLevel>},
    {"VKAI_VLogSetLevel", CountAsResult<&VkAIWrapper::VKAI_VLogSetLevelWrapper>},
    {"NNLoadBackgroundSegmenter", Forward<&VkAIWrapper::NNLoadBackgroundSegmenter>},
    {"NNExtractInput", Value<&VkAIWrapper::NNExtractInput>},
    {"NNBackgroundSegmenterInference", Value<&VkAIWrapper::NNBackgroundSegmenterInference>},
    {"NNUploadBackgroundSegmenterResult", Value<&VkAIWrapper::NNUploadBackgroundSegmenterResult>},
    {"NNLoadDetectorModel", Value<&VkAIWrapper::NNLoadDetectorModel>},
    {"NNGestureDetectorDetect", Value<&VkAIWrapper::NNGestureDetectorDetect>},
    {"NNDeleteGestureDetector", Value<&VkAIWrapper::NNDeleteGestureDetector>},
    {"NNLoadGestureDetector", Value<&VkAIWrapper::NNLoadGestureDetector>},
    {"NNExtractSSDInput", Value<&VkAIWrapper::NNExtractSSDInput>},
    {"NNGestureDetectorInference", Value<&VkAIWrapper::NNGestureDetectorInference>},
    {"NNGetHeadMatrix", Value<&VkAIWrapper::NNGetHeadMatrix>},
    {"HumanProcessorGetNumResults", HumanProcessorGetNumResults},
    {"HumanProcessorGetResultData", Value<&VkAIWrapper::HumanProcessorGetResultData>},
    {"HumanProcessorGetResultJointScores", HumanProcessorGetResultJointScores},
    {"HumanProcessorGetResultHumanMaskTexId", HumanProcessorGetResultHumanMaskTexId},
    {"HumanProcessorGet3DResultData", Value<&VkAIWrapper::HumanProcessorGet3DResultData>},
    {"HumanProcessorReset", HumanProcessorReset},
    {"HumanProcessorSetSceneState", Forward<&VkAIWrapper::HumanProcessorSetSceneState>},
    {"HumanProcessorSetFov", HumanProcessorSetFov},
    {"HumanProcessorGetResultActionScore", HumanProcessorGetResultActionScore},
    {"HumanProcessorGetResultActionType", HumanProcessorGetResultActionType},
    {"GetFaceprocessorMirelloTexId", GetFaceprocessorMirelloTexId},
    {"GetFaceProcessorMirelloInfo", Value<&VkAIWrapper::GetFaceProcessorMirelloInfo>},
    {"IsSamePersonByHumanMaskAndFaceRect", IsSamePersonByHumanMaskAndFaceRect},
    {"FaceMaskV2Rect", Value<&VkAIWrapper::GetFaceprocessorFaceMaskV2Rect>},
};
static_assert(std::size(kFunctions) == 49);

}  // namespace

namespace kelo::ai {
int ScriptFunctionCount() { return int(std::size(kFunctions)); }
const char* ScriptFunctionName(int i) { return i >= 0 && i < ScriptFunctionCount() ? kFunctions[i].first : nullptr; }
}  // namespace kelo::ai

int VKAI_module_init(DukValue::jscontext ctx) {
  DukValue global = ctx["Vantelisk"];
  for (const auto& [name, fn] : kFunctions) global[name] = fn;
  global.release_ref_count();
  return 1;
}

int VKAI_module_destory(void) { return 1; }
