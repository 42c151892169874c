// Human and hand results: counts, states, boxes and joints in output space, scores, masks and
// the 3D result of the avatar controller. Every index is checked against the human count.
#include <algorithm>

#include "modules/vkai_wrapper/vkai_output_space.h"
#include "modules/vkai_wrapper/vkai_script_values.h"
#include "modules/vkai_wrapper/vkai_wrapper.h"
#include "utils/hmath.h"
#include "utils/log.h"

using namespace kelo::ai;

namespace {
constexpr const char* kNoHuman = "Get human processor result failed";

// The human result when index names one of its humans; logs and gives null otherwise.
const VKAI_HumanProcessorResult* HumanAt(VkAIPipeline& pipe, int index, const char* missing = kNoHuman) {
  const VKAI_HumanProcessorResult* r = pipe.GetHumanProcessResult();
  if (!r) {
    KLOGE(LOG_MODULE_KELO_VKAI, "{}", missing);
    return nullptr;
  }
  if (index < 0 || index >= VKAI_HumanProcessorGetNumFromResult(r)) return nullptr;
  return r;
}
}  // namespace

int VkAIWrapper::HumanProcessorGetNumResults() {
  const VKAI_HumanProcessorResult* r = m_pipeline.GetHumanProcessResult();
  if (!r) {
    KLOGE(LOG_MODULE_KELO_VKAI, "{}", kNoHuman);
    return 0;
  }
  return VKAI_HumanProcessorGetNumFromResult(r);
}

int VkAIWrapper::HumanProcessorGetHumanState(int index) {
  auto* r = HumanAt(m_pipeline, index);
  return r ? VKAI_HumanProcessorGetHumanStateFromResult(r, index) : 0;
}

const int* VkAIWrapper::HumanProcessorGetGestureTypes(int index, int* count) {
  auto* r = HumanAt(m_pipeline, index);
  if (count) *count = 0;
  return r ? VKAI_HumanProcessorGetGestureTypesFromResult(r, index, count) : nullptr;
}

int VkAIWrapper::HumanProcessorGetResultTrackId(int index) {
  auto* r = HumanAt(m_pipeline, index);
  return r ? VKAI_HumanProcessorGetTrackIdFromResult(r, index) : 0;
}

const float* VkAIWrapper::HumanProcessorGetResultRect(std::vector<float>& out, int index) {
  auto* r = HumanAt(m_pipeline, index);
  return r ? VKAI_HumanProcessorGetResultRectWarp(out, r, index) : nullptr;
}

const float* VkAIWrapper::HumanProcessorGetResultJoint2ds(std::vector<float>& out, int index, int* count, bool flipY) {
  auto* r = HumanAt(m_pipeline, index);
  if (count) *count = 0;
  return r ? VKAI_HumanProcessorGetResultJoint2dsWarp(out, r, index, count, flipY) : nullptr;
}

const float* VkAIWrapper::HumanProcessorGetResultJoint3ds(int index, int* count) {
  auto* r = HumanAt(m_pipeline, index);
  if (count) *count = 0;
  return r ? VKAI_HumanProcessorGetJoint3dsFromResult(r, index, count) : nullptr;
}

const float* VkAIWrapper::HumanProcessorGetResultPofJoint2ds(std::vector<float>& out, int index, int* count,
                                                             bool flipY) {
  auto* r = HumanAt(m_pipeline, index);
  if (count) *count = 0;
  return r ? VKAI_HumanProcessorGetResultPofJoint2dsWarp(out, r, index, count, flipY) : nullptr;
}

const float* VkAIWrapper::HumanProcessorGetResultPofJointScores(int index, int* count) {
  auto* r = HumanAt(m_pipeline, index, "HumanProcessorGetResultPofJointScores failed");
  if (count) *count = 0;
  return r ? VKAI_HumanProcessorGetPofJointScoresFromResult(r, index, count) : nullptr;
}

const float* VkAIWrapper::HumanProcessorGetBVHMotionFrameOutput(int index, int* count) {
  auto* r = HumanAt(m_pipeline, index, "HumanProcessorGetBVHMotionFrameOutput failed");
  if (count) *count = 0;
  return r ? VKAI_HumanProcessorGetBVHMotionFrameOutputFromResult(r, index, count) : nullptr;
}

int VkAIWrapper::HumanProcessorGetResultActionType(int index) {
  auto* r = HumanAt(m_pipeline, index);
  return r ? VKAI_HumanProcessorGetActionTypeFromResult(r, index) : 0;
}

float VkAIWrapper::HumanProcessorGetResultActionScore(int index) {
  auto* r = HumanAt(m_pipeline, index);
  return r ? VKAI_HumanProcessorGetActionScoreFromResult(r, index) : 0.0f;
}

const float* VkAIWrapper::HumanProcessorGetResultHumanMask(int index, int* width, int* height) {
  auto* r = HumanAt(m_pipeline, index);
  if (width) *width = 0;
  if (height) *height = 0;
  return r ? VKAI_HumanProcessorGetHumanMaskFromResult(r, index, width, height) : nullptr;
}

const float* VkAIWrapper::HumanProcessorGetResultJointScores(int index, int* count) {
  auto* r = HumanAt(m_pipeline, index);
  if (count) *count = 0;
  return r ? VKAI_HumanProcessorGetJointScoresFromResult(r, index, count) : nullptr;
}

std::vector<float> VkAIWrapper::HumanProcessorGetResultJointScores(DukValue::jscontext ctx) {
  const int index = ArgInt(ctx.Param(0));
  auto* r = HumanAt(m_pipeline, index);
  int n = 0;
  const float* p = r ? VKAI_HumanProcessorGetJointScoresFromResult(r, index, &n) : nullptr;
  return p && n > 0 ? std::vector<float>(p, p + n) : std::vector<float>();
}

unsigned VkAIWrapper::HumanProcessorGetResultHumanMaskTexId(DukValue::jscontext ctx) {
  const int index = ArgInt(ctx.Param(0));
  auto* r = HumanAt(m_pipeline, index);
  if (!r) return 0;
  int w = 0, h = 0;
  const float* mask = VKAI_HumanProcessorGetResultHumanMaskWarp(m_scratch, r, index, &w, &h);
  if (!mask) return 0;
  int32_t uploaded = 0;
  return UploadCachedMask(m_human_mask_tex, uploaded, "vkai_human_mask", mask, w, h);
}

void VkAIWrapper::HumanProcessorGet3DResult(int index, int& humanState, VKAI_SceneState& sceneState,
                                            std::vector<float>& globalRTS, std::vector<int32_t>& gestureTypes,
                                            std::vector<int32_t>& pofContacts) {
  humanState = 0;
  auto* r = HumanAt(m_pipeline, index);
  if (!r) return;
  humanState = VKAI_HumanProcessorGetHumanStateFromResult(r, index);
  sceneState = VKAI_HumanProcessorGetSceneStateFromResult(r, index);
  if (humanState <= 0) return;
  int n = 0;
  const float* rts = VKAI_HumanProcessorGetDetectionGlobalRTSFromResult(r, index, &n);
  if (rts && n > 0) globalRTS.assign(rts, rts + n);
  const int* gestures = VKAI_HumanProcessorGetGestureTypesFromResult(r, index, &n);
  if (gestures && n >= 1) gestureTypes.assign(gestures, gestures + n);
  else gestureTypes.assign(2, 0);
  const int* contacts = VKAI_HumanProcessorGetPofContactsFromResult(r, index, &n);
  if (contacts && n >= 1) pofContacts.assign(contacts, contacts + n);
  else pofContacts.assign(4, 0);
}

DukValue VkAIWrapper::HumanProcessorGet3DResultData(DukValue::jscontext ctx) {
  DukValue object = ctx.New();
  const int index = ArgInt(ctx.Param(0));
  int state = 0;
  VKAI_SceneState scene = 0;
  std::vector<float> rts;
  std::vector<int32_t> gestures, contacts;
  HumanProcessorGet3DResult(index, state, scene, rts, gestures, contacts);
  Put(object, "human_state", state);
  if (state > 0) {
    Put(object, "internal_global_rts", NumberArray(ctx, rts.data(), rts.size()));
    Put(object, "gesture_type_buffer", IntArray(ctx, gestures.data(), gestures.size()));
  }
  return object;
}

DukValue VkAIWrapper::HumanProcessorGetResultData(DukValue::jscontext ctx) {
  DukValue object = ctx.New();
  const int index = ArgInt(ctx.Param(0));
  auto* r = HumanAt(m_pipeline, index);
  if (!r) return object;
  std::vector<float> rect, joints;
  int n = 0;
  if (VKAI_HumanProcessorGetResultRectWarp(rect, r, index)) Put(object, "rect", NumberArray(ctx, rect.data(), 4));
  const float* j2 = VKAI_HumanProcessorGetResultJoint2dsWarp(joints, r, index, &n, true);
  Put(object, "joint2ds", NumberArray(ctx, j2, j2 ? size_t(n) : 0));
  const float* j3 = VKAI_HumanProcessorGetJoint3dsFromResult(r, index, &n);
  Put(object, "joint3ds", NumberArray(ctx, j3, j3 ? size_t(n) : 0));
  Put(object, "track_id", VKAI_HumanProcessorGetTrackIdFromResult(r, index));
  return object;
}

void VkAIWrapper::HumanProcessorGetRotationAndMirrorType(int& rotation, bool& flipX, bool& flipY) {
  m_pipeline.HumanProcessorGetRotationAndMirrorType(rotation, flipX, flipY);
}

float VkAIWrapper::HumanProcessorGetFov() { return m_pipeline.HumanProcessorGetFov(); }

float VkAIWrapper::HumanActionMatchDistance(std::vector<float>& a, std::vector<float>& b) {
  return VKAI_HumanActionMatchDistance(a.data(), int(a.size()), b.data(), int(b.size()));
}

// ---- Hands ----------------------------------------------------------------------------------
namespace {
DukValue HandObject(DukValue::jscontext ctx, float score, int type, const float* rect, int track) {
  DukValue hand = ctx.New();
  Put(hand, "score", score);
  Put(hand, "handtype", type);
  Put(hand, "rect", NumberArray(ctx, rect, 4));
  Put(hand, "trackid", track);
  return hand;
}
}  // namespace

int VkAIWrapper::GetHandGestureDetectionResult(DukValue::jscontext ctx) {
  DukValue array = ctx.NewArray();
  const VKAI_HandProcessorResult* r = m_pipeline.GetHandProcessResult();
  if (!r) {
    KLOGE(LOG_MODULE_KELO_VKAI, "Get hand processor result failed.");
  } else {
    const int n = VKAI_HandProcessorGetNumFromResult(r);
    for (int i = 0, k = 0; i < n; ++i) {
      const float* rect = VKAI_HandProcessorGetHandRectFromResult(r, i);
      if (!rect) continue;
      float out[4];
      MapRect(m_frame_context.buf_mat, rect, m_frame_context.input_width, m_frame_context.input_height, out);
      Put(array, std::to_string(k++).c_str(),
          HandObject(ctx, VKAI_HandProcessorGetHandScoreFromResult(r, i), VKAI_HandProcessorGetGestureTypeFromResult(r, i),
                     out, VKAI_HandProcessorGetTrackIdFromResult(r, i)));
    }
  }
  array.push();
  return 1;
}

int VkAIWrapper::GetHandGestureDetectionResultFromHumanProcessor(DukValue::jscontext ctx) {
  DukValue array = ctx.NewArray();
  const VKAI_HumanProcessorResult* r = m_pipeline.GetHumanProcessResult();
  if (!r) {
    KLOGE(LOG_MODULE_KELO_VKAI, "Get human processor result failed.");
  } else {
    const int n = VKAI_HumanProcessorGetNumFromResult(r);
    int k = 0;
    for (int i = 0; i < n; ++i) {
      int scores_n = 0, types_n = 0;
      const float* scores = VKAI_HumanProcessorGetGestureScoresFromResult(r, i, &scores_n);
      const int* types = VKAI_HumanProcessorGetGestureTypesFromResult(r, i, &types_n);
      if (!scores || scores_n <= 0) continue;
      const int track = VKAI_HumanProcessorGetTrackIdFromResult(r, i);
      for (int hand = 0; hand < 2; ++hand) {
        std::vector<float> rect;
        const float* box = VKAI_HumanProcessorGetResultHandRectWarp(rect, r, i, hand);
        const float zero[4] = {0, 0, 0, 0};
        Put(array, std::to_string(k++).c_str(),
            HandObject(ctx, hand < scores_n ? scores[hand] : 0.0f, types && hand < types_n ? types[hand] : 0,
                       box ? box : zero, track));
      }
    }
  }
  array.push();
  return 1;
}

// ---- Points ---------------------------------------------------------------------------------
void VkAIWrapper::PointsTransform(const std::vector<float>& points, int width, int height, std::vector<float>& out) {
  if (out.size() < points.size()) out.resize(points.size());
  MapPoints(m_frame_context.buf_mat, points.data(), int(points.size() & ~size_t(1)), width, height, true, out.data());
  if (points.size() & 1) out[points.size() - 1] = points.back();
}

void VkAIWrapper::PointsTransform_zolvin(const std::vector<float>& points, int width, int height,
                                         std::vector<float>& out) {
  if (out.size() < points.size()) out.resize(points.size());
  const int pairs = int(points.size() & ~size_t(1));
  if (pairs > 0) HMath::KELO_PointsTransform(points.data(), pairs, width, height, 0, 0, 0, out.data());
  if (points.size() & 1) out[points.size() - 1] = points.back();
}

DukValue VkAIWrapper::PointsTransformJS(DukValue::jscontext ctx) {
  std::vector<float> points = ArgFloats(ctx.Param(0));
  const int width = ArgInt(ctx.Param(1)), height = ArgInt(ctx.Param(2));
  std::vector<float> out(points.size());
  PointsTransform(points, width, height, out);
  DukValue object = ctx.New();
  Put(object, "ret", NumberArray(ctx, out.data(), out.size()));
  return object;
}

DukValue VkAIWrapper::PointsTransformNormalized(DukValue::jscontext ctx) {
  std::vector<float> points = ArgFloats(ctx.Param(0));
  DukValue flag = ctx.Param(1);
  const bool invert = (flag.type() == DukValue::BOOLEAN || flag.type() == DukValue::NUMBER) ? ArgInt(flag) != 0 : true;
  const VkAIBufferMatrix& m = m_frame_context.buf_mat;
  const int flip_y = invert ? 1 - (m.flip_y != 0) : (m.flip_y != 0);
  std::vector<float> out(points.size());
  if (!points.empty()) out = points;
  HMath::KELO_PointsTransformNormalized(points.data(), int(points.size() & ~size_t(1)), m.flip_x != 0, flip_y,
                                        m.rotation_mode, out.data());
  DukValue object = ctx.New();
  Put(object, "ret", NumberArray(ctx, out.data(), out.size()));
  return object;
}
