/*
 * Turns an item's script number into an AI-type bit mask, copies it with the context's CPU image
 * description into a plain record, and passes that record through the context's multi-buffer to
 * the AI wrapper. The wrapper's own frame context is filled from the same KeloContext just before
 * inference, so the context must still describe the image the record was made from. The size last
 * tracked is kept in the context between frames.
 */
#include "core/frame/frame_record.h"

#include <array>
#include <cmath>
#include <optional>

#include "core/frame/ai_library_calls.h"
#include "core/kelo_context.h"
#include "modules/vkai_wrapper/vkai_wrapper.h"
#include "script/dukglue/detail_errors.h"
#include "script/pinned_names.h"
#include "utils/log.h"

namespace kelo {
namespace {

// Planes of each AI image format: NV21 and NV12 have two, I420 three, packed formats one.
int PlaneCount(int format) {
  switch (format) {
    case 3:
    case 4:
      return 2;
    case 5:
      return 3;
    default:
      return 1;
  }
}

}  // namespace

uint64_t ItemAIType(const DukValue& script) {
  if (!script.is_object()) return 0;
  double value = 0.0;
  duk_context* c = script.context();
  try {
    script.push();
    // The property read runs inside a protected call because a getter may throw; value stays 0
    // unless a number was read.
    dukglue::detail::safe_run(c, 1, 0, [&value](duk_context* cc, duk_idx_t object) -> duk_ret_t {
      PinPropertyName(cc, "aitype");
      duk_get_prop_string(cc, object, "aitype");
      if (duk_is_number(cc, -1)) value = duk_get_number(cc, -1);
      return 0;
    });
  } catch (const std::exception& e) {
    // A read the budget stopped is named once, with its item, by the budget's own line.
    if (!ScriptBudgetSpent()) KLOGE(LOG_MODULE_PIPE, "duk error:{}", e.what());
    return 0;
  }
  return AITypeFromNumber(value);
}

uint64_t AITypeFromNumber(double value) {
  // NaN fails both comparisons and so gives 0, as the infinities do.
  const double t = std::trunc(value);
  // Only values a 64-bit integer holds; the mask reads the integer's bits.
  if (!(t > -9223372036854775808.0 && t < 18446744073709551616.0)) return 0;
  // Negatives go through the signed type, since converting a negative double straight to unsigned
  // is undefined: -1.5 truncates to -1 and gives a mask with all 64 bits set.
  return t < 0 ? static_cast<uint64_t>(static_cast<int64_t>(t)) : static_cast<uint64_t>(t);
}

PipelineContext MakeFrameRecord(const KeloContext& ctx, uint64_t ai_type) {
  PipelineContext r{};
  r.ai_type = ai_type;
  r.rotation_mode = ctx.m_rotation_mode;
  r.pixel_format = ctx.m_ai_format;
  r.width = ctx.m_ai_width;
  r.height = ctx.m_ai_height;
  const int planes = PlaneCount(ctx.m_ai_format);
  r.plane0 = ctx.m_ai_planes[0];
  r.stride0 = ctx.m_ai_strides[0];
  if (planes >= 2) {
    r.plane1 = ctx.m_ai_planes[1];
    // A missing plane gets stride 0 even if the context still holds a stride for it.
    r.stride1 = ctx.m_ai_planes[1] ? ctx.m_ai_strides[1] : 0;
  }
  if (planes >= 3) {
    r.plane2 = ctx.m_ai_planes[2];
    r.stride2 = ctx.m_ai_planes[2] ? ctx.m_ai_strides[2] : 0;
  }
  if (!r.plane0) r.stride0 = 0;
  return r;
}

void FillAIFrameContext(const KeloContext& ctx, uint64_t ai_type, VkAIFrameContext& out) {
  out.buf_mat = VkAIBufferMatrix{ctx.m_buf_mat.rotation_mode, ctx.m_buf_mat.flip_x, ctx.m_buf_mat.flip_y,
                                 ctx.m_buf_mat.enabled != 0};
  out.input_width = ctx.m_ai_width;
  out.input_height = ctx.m_ai_height;
  out.ai_type = ai_type;
  out.detector_input = ctx.m_tdetector_input ? *ctx.m_tdetector_input : TDetectorInputImage{};
}

void RestartTrackingOnNewSize(KeloContext& ctx) {
  // A frame without a CPU image keeps the remembered size, so 640x480, no image, 640x480 restarts
  // nothing.
  if (!ctx.m_ai_planes[0] || ctx.m_ai_width <= 0 || ctx.m_ai_height <= 0) return;
  const std::array<int, 2> size{ctx.m_ai_width, ctx.m_ai_height};
  // An all-zero size means no frame was tracked yet, so the first image is not a change.
  if (ctx.m_tracked_size != size && ctx.m_tracked_size != std::array<int, 2>{}) VkAIWrapper::Instance().OnCameraChange();
  ctx.m_tracked_size = size;
}

bool RunFrameInference(KeloContext& ctx, const PipelineContext& record, bool timed_cache) {
  if (!record.plane0) return false;
  const PipelineContext* slot = nullptr;
  {
    // The timer ends with this block, which keeps inference out of its measurement.
    std::optional<StackTimeProfile> timer;
    if (timed_cache) timer.emplace("timer_cache_cpu_buffer");
    if (!ctx.m_multi_buffer.SetFrameData(&record)) return false;
    slot = ctx.m_multi_buffer.GetFrameData();
  }
  VkAIWrapper& ai = VkAIWrapper::Instance();
  FillAIFrameContext(ctx, record.ai_type, ai.FrameContext());
  ai.AIOnDemandInference(slot);
  return true;
}

}  // namespace kelo
