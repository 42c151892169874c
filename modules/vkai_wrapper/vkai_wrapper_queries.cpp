// Face identifiers and the human and hand values of the C API's AI query. Positions are mapped
// into the frame only when the caller asks for rotated values and the buffer orientation is on.
#include <algorithm>
#include <cstring>
#include <vector>

#include "modules/vkai_wrapper/vkai_ai_params.h"
#include "modules/vkai_wrapper/vkai_output_space.h"
#include "modules/vkai_wrapper/vkai_wrapper.h"
#include "utils/log.h"

using namespace kelo::ai;

namespace {

// Copies n values when the caller's room holds them; the count written, 0 otherwise.
template <typename T>
int Write(void* out, int count, const T* values, int n) {
  // Null or empty input is accepted here, so callers can pass a library pointer straight on and
  // get 0 back.
  if (!values || n <= 0) return 0;
  // Nothing is written in part: a rectangle of 4 values with room for 3 gives 0 and leaves the
  // caller's memory alone. The room is counted in values, not bytes.
  if (count < n) {
    KLOGE(LOG_MODULE_KELO_VKAI, "Not enough container size:{} require:{}", count, n);
    return 0;
  }
  std::memcpy(out, values, size_t(n) * sizeof(T));
  return n;
}

// The type of the argument decides what lands in the caller's memory, hence the explicit casts at
// the calls. A human track id is written as a float, a hand's id as an int32_t.
template <typename T>
int WriteOne(void* out, int count, T value) {
  return Write(out, count, &value, 1);
}

}  // namespace

VKAI_FaceProcessorResult* VkAIWrapper::FaceProcessorGetResult() { return m_pipeline.GetFaceProcessResult(); }

int VkAIWrapper::GetFaceIdentifier(int face) {
  // With at most one face allowed, the index is ignored and the answer is 1 whenever a face is
  // present.
  if (m_max_faces <= 1) return m_status.m_face_num > 0 ? 1 : 0;
  VKAI_FaceProcessorResult* r = m_pipeline.GetFaceProcessResult();
  if (!r) {
    KLOGW(LOG_MODULE_KELO_VKAI, "FacePostProcessInference failed");
    return 0;
  }
  if (face < 0 || face >= VKAI_FaceProcessorGetNumFromResult(r)) return 0;
  // The map is keyed by track id plus one, so track id 4 is looked up as 5. A face without an
  // entry gives 0, and OnCameraChange empties the map.
  auto it = m_face_slot_bits.find(uint32_t(VKAI_FaceProcessorGetTrackIdFromResult(r, face) + 1));
  return it == m_face_slot_bits.end() ? 0 : it->second;
}

// Writes one value or array of a person, selected by code, and returns how many values were
// written. A return of 0 covers no result, a bad index, a null buffer, too little room and an
// unknown code.
int VkAIWrapper::GetHumanInfo(int index, int code, void* out, int count, bool rotated) {
  const VKAI_HumanProcessorResult* r = m_pipeline.GetHumanProcessResult();
  if (!r) {
    KLOGE(LOG_MODULE_KELO_VKAI, "Get human processor result failed");
    return 0;
  }
  const int humans = VKAI_HumanProcessorGetNumFromResult(r);
  if (index < 0 || index >= humans) {
    KLOGE(LOG_MODULE_KELO_VKAI, "num_hum:{} index:{}", humans, index);
    return 0;
  }
  if (!out) return 0;
  const VkAIBufferMatrix& m = m_frame_context.buf_mat;
  const bool map = rotated && m.enabled;
  const int w = m_frame_context.input_width, h = m_frame_context.input_height;
  int n = 0;
  switch (code) {
    case AI_HUMAN_RECT: {
      const float* rect = VKAI_HumanProcessorGetRectFromResult(r, index);
      // A null rectangle takes this path too, and Write turns it into 0, so MapRect is never given
      // null.
      if (!rect || !map) return Write(out, count, rect, 4);
      float mapped[4];
      MapRect(m, rect, w, h, mapped);
      return Write(out, count, mapped, 4);
    }
    case AI_HUMAN_TRACK_ID:
      return WriteOne(out, count, float(VKAI_HumanProcessorGetTrackIdFromResult(r, index)));
    case AI_HUMAN_JOINT2DS: {
      const float* joints = VKAI_HumanProcessorGetJoint2dsFromResult(r, index, &n);
      if (!joints || n <= 0 || !map) return Write(out, count, joints, n);
      // The vector starts as a full copy because only whole pairs are mapped. With 35 floats, n &
      // ~1 is 34, and the last one keeps its unmapped value.
      std::vector<float> mapped(joints, joints + n);
      MapPoints(m, joints, n & ~1, w, h, false, mapped.data());
      return Write(out, count, mapped.data(), n);
    }
    case AI_HUMAN_JOINT3DS:
      return Write(out, count, VKAI_HumanProcessorGetJoint3dsFromResult(r, index, &n), n);
    case AI_HUMAN_MASK_W:
    case AI_HUMAN_MASK_H:
    case AI_HUMAN_MASK: {
      int mw = 0, mh = 0;
      const float* mask = VKAI_HumanProcessorGetHumanMaskFromResult(r, index, &mw, &mh);
      if (!mask || mw <= 0 || mh <= 0) return 0;
      // In rotation modes 1 and 3 the reported sides change places, so a 256 x 144 mask is
      // announced as 144 wide and 256 high. The caller should use the same rotated flag for the
      // size and mask queries, or the sizes will not describe the mask it receives.
      const bool swap = map && (m.rotation_mode == 1 || m.rotation_mode == 3);
      if (code == AI_HUMAN_MASK_W) return WriteOne(out, count, int32_t(swap ? mh : mw));
      if (code == AI_HUMAN_MASK_H) return WriteOne(out, count, int32_t(swap ? mw : mh));
      if (!map) return Write(out, count, mask, mw * mh);
      std::vector<float> warped;
      MapMask(m, mask, mw, mh, warped);
      return Write(out, count, warped.data(), int(warped.size()));
    }
    default:
      return 0;
  }
}

// The hand count is set on every call, but the type is written only when true is returned, so the
// caller must not read it after false.
bool VkAIWrapper::FirstHandGesture(int& hands, int& type) {
  const VKAI_HandProcessorResult* r = m_pipeline.GetHandProcessResult();
  hands = r ? VKAI_HandProcessorGetNumFromResult(r) : 0;
  if (hands <= 0) return false;
  type = int(VKAI_HandProcessorGetGestureTypeFromResult(r, 0));
  return true;
}

int VkAIWrapper::GetHandInfo(int index, int code, void* out, int count, bool rotated) {
  const VKAI_HandProcessorResult* r = m_pipeline.GetHandProcessResult();
  if (!r) {
    KLOGE(LOG_MODULE_KELO_VKAI, "Get hand processor result failed");
    return 0;
  }
  const int hands = VKAI_HandProcessorGetNumFromResult(r);
  if (index < 0 || index >= hands) {
    KLOGE(LOG_MODULE_KELO_VKAI, "num_hand:{} index:{}", hands, index);
    return 0;
  }
  if (!out) return 0;
  const VkAIBufferMatrix& m = m_frame_context.buf_mat;
  switch (code) {
    case AI_HAND_RECT: {
      const float* rect = VKAI_HandProcessorGetHandRectFromResult(r, index);
      // An unmapped or null rectangle goes straight to Write, which gives 0 for null.
      if (!rect || !(rotated && m.enabled)) return Write(out, count, rect, 4);
      float mapped[4];
      MapRect(m, rect, m_frame_context.input_width, m_frame_context.input_height, mapped);
      return Write(out, count, mapped, 4);
    }
    case AI_HAND_TYPE:
      return WriteOne(out, count, int32_t(VKAI_HandProcessorGetGestureTypeFromResult(r, index)));
    case AI_HAND_SCORE:
      return WriteOne(out, count, VKAI_HandProcessorGetHandScoreFromResult(r, index));
    case AI_HAND_ID:
      return WriteOne(out, count, int32_t(VKAI_HandProcessorGetTrackIdFromResult(r, index)));
    default:
      return 0;
  }
}
