/*
 * Bridges a runtime type code to typed frame code: each function passes WithValueType a generic
 * lambda, which is instantiated for all six value types and run only for the one the code names.
 */
#include "animator/animation_math/frame_kind.h"

#include <algorithm>


namespace animator {

// The type argument alone picks the result's Frame<T>, so it may differ from source->type.
std::shared_ptr<FrameBase> CopyFrameAs(FrameType type, FrameBase* source) {
  std::shared_ptr<FrameBase> out;
  if (source == nullptr) return out;
  WithValueType(type, [&]<typename T>(std::type_identity<T>) { out = std::make_shared<Frame<T>>(source); });
  return out;
}

std::shared_ptr<FrameBase> MakeIdentityFrame(FrameType type, int start, int end) {
  std::shared_ptr<FrameBase> out;
  WithValueType(type, [&]<typename T>(std::type_identity<T>) {
    out = std::make_shared<Frame<T>>(start, end, AdditiveIdentity<T>());
  });
  return out;
}

// Fills the whole vector, slots outside startIndex to endIndex included, unlike WriteIdentity.
void FillIdentity(FrameBase* frame) {
  if (frame == nullptr) return;
  WithValueType(frame->type, [&]<typename T>(std::type_identity<T>) {
    auto& values = static_cast<Frame<T>*>(frame)->values;
    std::fill(values.begin(), values.end(), AdditiveIdentity<T>());
  });
}

void WriteIdentity(FrameBase* frame, Mask const& mask, int maskValue) {
  if (frame == nullptr) return;
  WithValueType(frame->type, [&]<typename T>(std::type_identity<T>) {
    WriteSelected(static_cast<Frame<T>*>(frame), AdditiveIdentity<T>(), mask, maskValue);
  });
}

}  // namespace animator
