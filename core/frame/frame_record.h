// The frame record a render driver hands to AI inference: the frame's AI-type mask, rotation
// and the CPU image description that input conversion left in the context.
#pragma once

#include <concepts>
#include <cstdint>
#include <memory>
#include <utility>

#include "core/frame/pipeline_context.h"
#include "core/script_error_log.h"
#include "script/duk_value.h"
#include "script/script_budget.h"

class KeloContext;
struct VkAIFrameContext;

namespace kelo {

// The item's "aitype" property as a 64-bit mask: a number truncated toward zero; missing,
// undefined, null, not a number or out of range gives 0.
uint64_t ItemAIType(const DukValue& script);
// A script number as an AI-type mask, by the same rule.
uint64_t AITypeFromNumber(double value);

inline const DukValue* ScriptOfEntry(const DukValue& v) { return &v; }
inline const DukValue* ScriptOfEntry(const DukValue* v) { return v; }
inline const DukValue* ScriptOfEntry(const std::shared_ptr<DukValue>& v) { return v.get(); }
template <typename A, typename B>
const DukValue* ScriptOfEntry(const std::pair<A, B>& entry) {
  return ScriptOfEntry(entry.second);
}

// ItemAIType of an entry; of an (item, script) pair read as the item's work, and 0 once its
// budget is spent in the call.
template <typename Entry>
uint64_t EntryAIType(const Entry& entry) {
  const DukValue* script = ScriptOfEntry(entry);
  if (!script) return 0;
  if constexpr (requires { { entry.first } -> std::convertible_to<const CRawItem*>; }) {
    const RealmBudgetScope budget(script->context(), ItemRealmId(entry.first));
    return budget.spent() ? 0 : ItemAIType(*script);
  } else {
    return ItemAIType(*script);
  }
}

// OR of ItemAIType over the active items (script objects, or (item, script) pairs).
template <typename Range>
uint64_t FrameAITypeMask(const Range& active) {
  uint64_t mask = 0;
  for (const auto& entry : active) mask |= EntryAIType(entry);
  return mask;
}

// A zeroed record with the mask, the context's rotation mode and its CPU image description;
// planes the pixel format does not use are null with stride 0.
PipelineContext MakeFrameRecord(const KeloContext& ctx, uint64_t ai_type);

// What the AI wrapper reads of the context this frame: buffer orientation, AI image size, the
// mask and the detector image.
void FillAIFrameContext(const KeloContext& ctx, uint64_t ai_type, VkAIFrameContext& out);

// A frame whose AI image has another size than the frames before restarts tracking, as a camera
// switch does (VkAIWrapper::OnCameraChange): what was tracked lies in the other size's pixels, and
// the stages before this frame's inference would read it. On every input, buffer or texture.
void RestartTrackingOnNewSize(KeloContext& ctx);

// Hands the record to inference once: nothing runs without plane 0 (false); otherwise through
// the context's multi-buffer into VkAIWrapper::AIOnDemandInference. Runs under the global mutex.
// timed_cache times the multi-buffer's store and take as "timer_cache_cpu_buffer" (the item and
// bundle paths do; the full path does not).
bool RunFrameInference(KeloContext& ctx, const PipelineContext& record, bool timed_cache = false);

}  // namespace kelo
