// What the exported processor functions need beyond the script-facing getters: the detection
// modes and the hand detector's results one value at a time.
#include "modules/vkai_wrapper/vkai_output_space.h"
#include "modules/vkai_wrapper/vkai_wrapper.h"
#include "utils/log.h"

namespace {
constexpr const char* kNoHand = "Get hand processor result failed.";
}  // namespace

// The mode is passed on unchecked by this method, and the result is 1 whatever the pipeline does
// with it.
int VkAIWrapper::SetFaceProcessorDetectMode(int mode) {
  m_pipeline.FaceProcessorSetDetectMode(mode);
  return 1;
}

int VkAIWrapper::SetHumanProcessorDetectMode(int mode) {
  m_pipeline.HumanProcessorSetDetectMode(mode);
  return 1;
}

// Returns 0 both for no result and for no hands. The missing result is logged at debug level here,
// while the per-hand getters below log it as an error.
int VkAIWrapper::HandDetectorGetResultNumHands() {
  const VKAI_HandProcessorResult* r = m_pipeline.GetHandProcessResult();
  if (!r) {
    KLOGD(LOG_MODULE_KELO_VKAI, "{}", kNoHand);
    return 0;
  }
  return VKAI_HandProcessorGetNumFromResult(r);
}

int VkAIWrapper::HandDetectorGetResultGestureType(int index) {
  const VKAI_HandProcessorResult* r = m_pipeline.GetHandProcessResult();
  if (!r) {
    KLOGE(LOG_MODULE_KELO_VKAI, "{}", kNoHand);
    return 0;
  }
  return VKAI_HandProcessorGetGestureTypeFromResult(r, index);
}

float VkAIWrapper::HandDetectorGetResultHandScore(int index) {
  const VKAI_HandProcessorResult* r = m_pipeline.GetHandProcessResult();
  if (!r) {
    KLOGE(LOG_MODULE_KELO_VKAI, "{}", kNoHand);
    return 0.0f;
  }
  return VKAI_HandProcessorGetHandScoreFromResult(r, index);
}

// Fills the caller's vector with the mapped box and returns a pointer into it, so the pointer
// lasts only until the vector is resized or destroyed. Without a result or a box it returns null
// and leaves the vector untouched.
const float* VkAIWrapper::HandDetectorGetResultHandRect(std::vector<float>& out, int index) {
  const VKAI_HandProcessorResult* r = m_pipeline.GetHandProcessResult();
  if (!r) {
    KLOGE(LOG_MODULE_KELO_VKAI, "{}", kNoHand);
    return nullptr;
  }
  const float* box = VKAI_HandProcessorGetHandRectFromResult(r, index);
  if (!box) return nullptr;
  out.resize(4);
  // The 4 counts floats, not points: the box goes through as two coordinate pairs.
  kelo::ai::MapPoints(m_frame_context.buf_mat, box, 4, m_frame_context.input_width, m_frame_context.input_height,
                      false, out.data());
  return out.data();
}
