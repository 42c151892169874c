// Wrapper settings with a behaviour of their own: the human reset, the script setters and the
// camera change. The plain forwards live in the header.
#include "modules/vkai_wrapper/vkai_script_values.h"
#include "modules/vkai_wrapper/vkai_types.h"
#include "modules/vkai_wrapper/vkai_wrapper.h"

namespace {
// Bits 9, 17 and the human sub-modes 28 to 35.
constexpr uint64_t kHumanBits = (uint64_t(1) << 9) | (uint64_t(1) << 17) | (uint64_t(0xFF) << 28);
}  // namespace

void VkAIWrapper::HumanProcessorReset() {
  m_pipeline.HumanProcessorReset();
  m_status.m_processed_ai_type &= ~kHumanBits;
}

int VkAIWrapper::HumanProcessorReset(DukValue::jscontext ctx) {
  m_pipeline.HumanProcessorReset();
  duk_push_int(ctx, 1);
  return 1;
}

int VkAIWrapper::HumanProcessorSetSceneState(DukValue::jscontext ctx) {
  m_pipeline.HumanProcessorSetSceneState(VKAI_SceneState(kelo::ai::ArgInt(ctx.Param(0))));
  duk_push_int(ctx, 1);
  return 1;
}

int VkAIWrapper::HumanProcessorSetFov(DukValue::jscontext ctx) {
  m_pipeline.HumanProcessorSetFov(kelo::ai::ArgFloat(ctx.Param(0)));
  duk_push_int(ctx, 1);
  return 1;
}

void VkAIWrapper::OnCameraChange() {
  m_pipeline.OnCameraChange();
  m_face_slot_bits.clear();
}
