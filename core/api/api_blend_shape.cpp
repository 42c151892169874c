// The blendshape-target functions of the animation C API.
#include <memory>

#include "animator/animation/blend_shape.h"
#include "animator/api/api_dump.h"
#include "core/api/api_anim_call.h"
#include "core/api/kelo_animator_api.h"
#include "utils/count_limits.h"

namespace {

using animator::BlendShape;
using animator::BlendShapeGroup;

// The body receives the target by reference and its result is what the export returns; `missing`
// is the lookup's message, which PrintBlendShape replaces with its own wording.
template <typename F>
int OnBlendShape(const char* api, unsigned int handle, F&& body, const char* missing = animator::kNoBlendShape) {
  return kelo::anim_api::OnHandle(api, BlendShapeGroup(), handle, missing, 0, body);
}

// Both ends are inclusive: 0 passes, while -1 or kMaxBlendShapeWeights + 1 is logged and refused.
bool CountAccepted(const char* api, int count) {
  if (count >= 0 && count <= kelo::kMaxBlendShapeWeights) return true;
  KLOGE(LOG_MODULE_ANIMATION, "({}) weight count={} is refused: 0 up to the limit of {}", api, count,
        kelo::kMaxBlendShapeWeights);
  return false;
}

}  // namespace

extern "C" {

KELO_API unsigned int CreateBlendShape(int count) {
  return kelo::GuardedApiCall(LOG_MODULE_ANIMATION, __func__, 0u, [&]() -> unsigned int {
    // The name is a literal because __func__ inside the lambda would name its operator(), not the
    // export.
    if (!CountAccepted("CreateBlendShape", count)) return 0u;
    return animator::Register(BlendShapeGroup(), std::make_shared<BlendShape>(count));
  });
}

KELO_API int PrintBlendShape(unsigned int blendShape, int detailLevel) {
  return OnBlendShape(
      __func__, blendShape,
      [&](BlendShape& target) {
        animator::LogObjectDump("BlendShape", target, static_cast<animator::DetailLevel>(detailLevel), "PrintBlendShape");
        return 1;
      },
      "can not find BlendShape UID=");
}

KELO_API int DeleteBlendShape(unsigned int blendShape) {
  // Erasing can drop the last owner of the target, so the body must not touch its reference
  // afterwards.
  return OnBlendShape(__func__, blendShape, [&](BlendShape&) { return BlendShapeGroup().erase(blendShape) > 0; });
}

KELO_API int ResizeBlendShape(unsigned int blendShape, int count) {
  return OnBlendShape(__func__, blendShape, [&](BlendShape& target) {
    // Checked before Resize, so a refused count returns 0 and leaves the weights untouched.
    if (!CountAccepted("ResizeBlendShape", count)) return 0;
    target.Resize(count);
    return 1;
  });
}

KELO_API int ResetBlendShape(unsigned int blendShape) {
  return OnBlendShape(__func__, blendShape, [](BlendShape& target) {
    target.Reset();
    return 1;
  });
}

KELO_API int GetBlendShapeSize(unsigned int blendShape) {
  // A target of count 0 is legal, so a result of 0 need not mean failure.
  return OnBlendShape(__func__, blendShape, [](BlendShape& target) { return target.bsCount; });
}

KELO_API int CopyBlendShapeToMemory(unsigned int blendShape, float* out, int capacity) {
  return OnBlendShape(__func__, blendShape, [&](BlendShape& target) {
    // Null is refused only when floats are asked for: null with capacity 8 returns 0, null with
    // capacity 0 goes on to GetResult and returns 1.
    if (out == nullptr && capacity > 0) {
      KLOGE(LOG_MODULE_ANIMATION, "(CopyBlendShapeToMemory) null destination");
      return 0;
    }
    target.GetResult(out, capacity);
    return 1;
  });
}

}  // extern "C"
