/*
 * Combines two frames of one value type element by element and writes the result into the frame
 * the call is made on. Calls through FrameBase are narrowed by SameType first, and a null frame or
 * one of another type ends there with nothing changed. The typed overloads that take another frame
 * go through Combine or CombineRuns, which bring both frames to a common range, so the other frame
 * can grow as well. The code keeps values at endIndex + 1 entries, which is what lets an absolute
 * element index address the vector directly.
 */
#include "animator/animation_math/frame.h"

#include <algorithm>

#include "animator/animation_math/frame_selection.h"
#include "animator/animation_math/value_blend.h"
#include "utils/log.h"

namespace animator {
namespace {

// The flag pass of products, inverses and interpolations: sums and copies stay inside the
// range, quaternion and matrix arithmetic starts its flag pass at 0, and the matrix copy at the
// range's start.
template <typename T>
constexpr FlagPass kArithmeticPass = ProductValue<T> ? FlagPass::FromZero : FlagPass::InRange;
template <typename T>
constexpr FlagPass kCopyPass = std::same_as<T, glm::mat4> ? FlagPass::FromStart : FlagPass::InRange;

// An empty source maps to 0 rather than -1, matching the one entry its constructor then adds.
int32_t EndOf(size_t count) { return count == 0 ? 0 : static_cast<int32_t>(count - 1); }

}  // namespace

// The range is clamped before values is sized from endIndex, so at least one entry exists. Start 5
// with end 3 gives [5, 5] and six entries; start -2 with end -1 gives [0, 0] and one.
template <FrameValue T>
Frame<T>::Frame(int start, int end, T const& value)
    : FrameBase(kFrameTypeOf<T>, std::max(start, 0), std::max(end >= start ? end : start, std::max(start, 0))),
      defaultValue(value),
      values(static_cast<size_t>(endIndex) + 1, value) {}

template <FrameValue T>
Frame<T>::Frame(std::vector<T> const& source, T const& value)
    : FrameBase(kFrameTypeOf<T>, 0, EndOf(source.size())), defaultValue(value), values(source) {
  // EndOf has already set the range to [0, 0], so element 0 has to exist.
  if (values.empty()) values.push_back(value);
}

template <FrameValue T>
Frame<T>::Frame(FrameBase* source) : FrameBase(kFrameTypeOf<T>, 0, 0), defaultValue{}, values(1) {
  // The cast also gives null for a null source, so that case takes the error path too and leaves
  // the one value-initialised entry.
  auto* same = dynamic_cast<Frame*>(source);
  if (same == nullptr) {
    KLOGE(LOG_MODULE_ANIMATION, "(Frame) copy source is not a {} frame", to_string(kFrameTypeOf<T>));
    return;
  }
  startIndex = same->startIndex;
  endIndex = same->endIndex;
  defaultValue = same->defaultValue;
  values = same->values;
}

template <FrameValue T>
rapidjson::Value Frame<T>::PrintSelf(rapidjson::Document& document, DetailLevel level) {
  rapidjson::Value out(rapidjson::kObjectType);
  out.AddMember("FrameBase", FrameBase::PrintSelf(document, level), document.GetAllocator());
  // Counts the entries below startIndex as well: a frame over [5, 7] prints 8.
  out.AddMember("current size", static_cast<int32_t>(values.size()), document.GetAllocator());
  return out;
}

template <FrameValue T>
nlohmann::json Frame<T>::PrintSelf(DetailLevel level) {
  nlohmann::json out = nlohmann::json::object();
  out["FrameBase"] = FrameBase::PrintSelf(level);
  out["current size"] = static_cast<int32_t>(values.size());
  return out;
}

// Lowering startIndex needs no growth, because the entries below it are already stored. Widening
// [2, 4] to take in [1, 6] moves the start to 1 and grows values from five entries to seven.
template <FrameValue T>
void Frame<T>::Widen(int32_t start, int32_t end) {
  startIndex = std::min(startIndex, start);
  if (endIndex < end) {
    endIndex = end;
    values.resize(static_cast<size_t>(endIndex) + 1, defaultValue);
  }
}

template <FrameValue T>
void Frame<T>::MergeRange(Frame& other) {
  // This frame takes the union first, and the other then takes it from here: [0, 3] and [2, 5]
  // both become [0, 5].
  Widen(other.startIndex, other.endIndex);
  other.Widen(startIndex, endIndex);
}

template <FrameValue T>
Frame<T>* Frame<T>::SameType(FrameBase* other) const {
  return other != nullptr && other->type == type ? static_cast<Frame*>(other) : nullptr;
}

template <FrameValue T>
void Frame<T>::MultiplyOrAdd(FrameBase* other, bool preMultiply, Mask const& mask, int maskValue) {
  // The narrowed pointer selects the Frame* overload. Passing other itself would pick this
  // override again and recurse without end. The four overrides below depend on the same overload
  // choice.
  if (Frame* same = SameType(other)) MultiplyOrAdd(same, preMultiply, mask, maskValue);
}

template <FrameValue T>
void Frame<T>::MultiplyOrAdd(float weight, FrameBase* other, bool preMultiply, Mask const& mask, int maskValue) {
  if (Frame* same = SameType(other)) MultiplyOrAdd(weight, same, preMultiply, mask, maskValue);
}

template <FrameValue T>
void Frame<T>::Inverse(FrameBase* other, Mask const& mask, int maskValue) {
  if (Frame* same = SameType(other)) Inverse(same, mask, maskValue);
}

template <FrameValue T>
void Frame<T>::CopyFrom(FrameBase* other, Mask const& mask, int maskValue) {
  if (Frame* same = SameType(other)) CopyFrom(same, mask, maskValue);
}

template <FrameValue T>
void Frame<T>::Lerp(FrameBase* other, float weight, Mask const& mask, int maskValue) {
  if (Frame* same = SameType(other)) Lerp(same, weight, mask, maskValue);
}

template <FrameValue T>
template <typename Op>
void Frame<T>::Combine(Frame* other, Mask const& mask, int maskValue, FlagPass pass, Op&& op) {
  if (other == nullptr) return;
  MergeRange(*other);
  // Taken only after the merge, since widening can reallocate the other frame's values. When other
  // is this frame, own and theirs are the same element, so op must finish reading theirs before it
  // writes own.
  const T* theirs = other->values.data();
  ForEachSelected(mask, maskValue, startIndex, endIndex, pass,
                  [&](int32_t i) { op(values[static_cast<size_t>(i)], theirs[i]); });
}

template <FrameValue T>
template <typename Runs>
void Frame<T>::CombineRuns(Frame* other, Mask const& mask, int maskValue, FlagPass pass, Runs&& runs) {
  if (other == nullptr) return;
  MergeRange(*other);
  T* own = values.data();
  const T* theirs = other->values.data();
  ForEachSelectedRun(mask, maskValue, startIndex, endIndex, pass,
                     [&](int32_t first, int32_t count) { runs(own + first, theirs + first, size_t(count)); });
}

template <FrameValue T>
void Frame<T>::MultiplyOrAdd(Frame* other, bool preMultiply, Mask const& mask, int maskValue) {
  Combine(other, mask, maskValue, kArithmeticPass<T>, [&](T& own, T const& theirs) {
    if constexpr (ProductValue<T>) {
      // The order matters because quaternion and matrix products do not commute.
      own = preMultiply ? theirs * own : own * theirs;
    } else {
      own += theirs;
    }
  });
}

template <FrameValue T>
void Frame<T>::MultiplyOrAdd(float weight, Frame* other, bool preMultiply, Mask const& mask, int maskValue) {
  if constexpr (ProductValue<T>) {
    // Additive layers of rotations are weighted by interpolating before the product.
    MultiplyOrAdd(other, preMultiply, mask, maskValue);
  } else {
    // With own 1, theirs 4 and weight 0.5 the element becomes 3.
    Combine(other, mask, maskValue, FlagPass::InRange, [&](T& own, T const& theirs) { own += theirs * weight; });
  }
}

template <FrameValue T>
void Frame<T>::Inverse(Frame* other, Mask const& mask, int maskValue) {
  // In the sum case other supplies only its range and theirs is not read. In the product case
  // glm::inverse returns a new value before the assignment, so a frame can be inverted in place.
  Combine(other, mask, maskValue, kArithmeticPass<T>, [](T& own, T const& theirs) {
    if constexpr (ProductValue<T>) {
      own = glm::inverse(theirs);
    } else {
      own = -own;
    }
  });
}

template <FrameValue T>
void Frame<T>::CopyFrom(Frame* other, Mask const& mask, int maskValue) {
  if (other == this) return;  // every element is its own source
  CombineRuns(other, mask, maskValue, kCopyPass<T>,
              [](T* own, T const* theirs, size_t count) { std::copy_n(theirs, count, own); });
}

template <FrameValue T>
void Frame<T>::Lerp(Frame* other, float weight, Mask const& mask, int maskValue) {
  // Own is both the first input and the destination of the blend, so the starting values are gone
  // afterwards. For a float frame, own 2, theirs 6 and weight 0.25 leave 3.
  CombineRuns(other, mask, maskValue, kArithmeticPass<T>,
              [&](T* own, T const* theirs, size_t count) { BlendRun(own, theirs, weight, own, count); });
}

template <FrameValue T>
void Frame<T>::MultiplyOrAdd(Frame* other, T const& value, bool preMultiply, Mask const& mask, int maskValue)
  requires ProductValue<T>
{
  Combine(other, mask, maskValue, FlagPass::FromZero, [&](T& own, T const& theirs) {
    // preMultiply moves only the combined r to the other side of own; value stays to the right of
    // theirs either way.
    const T r = theirs * value;
    own = preMultiply ? r * own : own * r;
  });
}

template <FrameValue T>
void Frame<T>::MultiplyOrAdd(T const& value, bool preMultiply, Mask const& mask, int maskValue)
  requires ProductValue<T>
{
  ForEachSelected(mask, maskValue, startIndex, endIndex, FlagPass::FromZero, [&](int32_t i) {
    T& own = values[static_cast<size_t>(i)];
    own = preMultiply ? value * own : own * value;
  });
}

// The member templates are defined in this source file and the header declares these
// instantiations extern, so a further value type needs a line in both places. The overloads
// constrained by ProductValue are left out for types that do not satisfy it.
template class Frame<float>;
template class Frame<glm::vec2>;
template class Frame<glm::vec3>;
template class Frame<glm::vec4>;
template class Frame<glm::quat>;
template class Frame<glm::mat4>;

}  // namespace animator
