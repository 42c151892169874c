// Frames handled by their type code: the one switch from a FrameType to the Frame<T> behind it,
// and the frames the clip makes by type (copies, and frames filled with the additive identity).
#pragma once

#include <memory>
#include <type_traits>

#include "animator/animation_math/frame.h"
#include "animator/animation_math/frame_selection.h"

namespace animator {

// fn(std::type_identity<T>{}) for the value type of the code; false for a code outside 0 to 5.
template <typename Fn>
bool WithValueType(FrameType type, Fn&& fn) {
  switch (type) {
    case FrameType::Float: fn(std::type_identity<float>{}); return true;
    case FrameType::Vec2: fn(std::type_identity<glm::vec2>{}); return true;
    case FrameType::Vec3: fn(std::type_identity<glm::vec3>{}); return true;
    case FrameType::Vec4: fn(std::type_identity<glm::vec4>{}); return true;
    case FrameType::Quat: fn(std::type_identity<glm::quat>{}); return true;
    case FrameType::Mat4: fn(std::type_identity<glm::mat4>{}); return true;
    default: return false;
  }
}

// The value that leaves a pose unchanged when added or multiplied in: 0, the identity rotation or
// the identity matrix.
template <FrameValue T>
T AdditiveIdentity() {
  if constexpr (std::same_as<T, glm::quat>) {
    return glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
  } else if constexpr (std::same_as<T, glm::mat4>) {
    return glm::mat4(1.0f);
  } else {
    return T(0.0f);
  }
}

// The frame as its own value type, or null when the pointer is null or holds another type.
template <FrameValue T>
Frame<T>* AsFrame(FrameBase* frame) {
  return frame != nullptr && frame->type == kFrameTypeOf<T> ? static_cast<Frame<T>*>(frame) : nullptr;
}

// The selected indices of the frame's range become the value.
template <FrameValue T>
void WriteSelected(Frame<T>* frame, T const& value, Mask const& mask, int maskValue) {
  if (frame == nullptr) return;
  ForEachSelected(mask, maskValue, frame->startIndex, frame->endIndex, FlagPass::InRange,
                  [&](int32_t i) { frame->values[static_cast<size_t>(i)] = value; });
}

// A copy of the source made as a frame of the given type; null for a type outside 0 to 5 or a
// null source.
std::shared_ptr<FrameBase> CopyFrameAs(FrameType type, FrameBase* source);
// [start, end] filled with the additive identity of the type; null for a type outside 0 to 5.
std::shared_ptr<FrameBase> MakeIdentityFrame(FrameType type, int start, int end);
// Every value of the frame becomes the additive identity of its type.
void FillIdentity(FrameBase* frame);
// The selected indices of the frame's range become the additive identity of its type.
void WriteIdentity(FrameBase* frame, Mask const& mask, int maskValue);

}  // namespace animator
