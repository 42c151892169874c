// The frame of one value type: values indexed by absolute element index from 0 to endIndex
// (entries below startIndex exist and keep defaultValue until written). Every operation with
// another frame first widens both to their common range, then processes the selected elements
// in place. Float and vector frames add, negate, copy and interpolate inside the range;
// quaternion and matrix frames multiply, invert and interpolate with the flag pass from index 0,
// and a matrix copy with the flag pass from startIndex (see FlagPass).
#pragma once

#include <cstdint>
#include <vector>

#include "animator/animation_math/frame_base.h"
#include "animator/animation_math/frame_value.h"

namespace animator {

enum class FlagPass;

template <FrameValue T>
class Frame : public FrameBase {
 public:
  // Range [max(start, 0), end], or a one-element range at start when end is below it; values
  // are endIndex + 1 copies of value.
  Frame(int start, int end, T const& value);
  // Range [0, size - 1] holding a copy of source; an empty source gives one entry of value.
  Frame(std::vector<T> const& source, T const& value);
  // A copy of another frame of the same type, with its own identifier; another type is refused
  // with an error line and gives the range [0, 0].
  explicit Frame(FrameBase* source);

  // {"FrameBase", "current size"}
  rapidjson::Value PrintSelf(rapidjson::Document& document, DetailLevel level) override;
  nlohmann::json PrintSelf(DetailLevel level) override;

  void MultiplyOrAdd(FrameBase* other, bool preMultiply, Mask const& mask, int maskValue) override;
  void MultiplyOrAdd(float weight, FrameBase* other, bool preMultiply, Mask const& mask, int maskValue) override;
  void Inverse(FrameBase* other, Mask const& mask, int maskValue) override;
  void CopyFrom(FrameBase* other, Mask const& mask, int maskValue) override;
  void Lerp(FrameBase* other, float weight, Mask const& mask, int maskValue) override;

  // own + theirs, or own x theirs (theirs x own with preMultiply).
  void MultiplyOrAdd(Frame* other, bool preMultiply, Mask const& mask, int maskValue);
  // own + weight x theirs; quaternions and matrices: the unweighted product.
  void MultiplyOrAdd(float weight, Frame* other, bool preMultiply, Mask const& mask, int maskValue);
  // Float and vectors: own negated; quaternions and matrices: the inverse of theirs (callers pass
  // the frame itself).
  void Inverse(Frame* other, Mask const& mask, int maskValue);
  void CopyFrom(Frame* other, Mask const& mask, int maskValue);
  // From own (weight 0) to theirs (weight 1), not clamped: linear for float and vectors, along the
  // shorter arc for quaternions, by translation, rotation and scale for matrices.
  void Lerp(Frame* other, float weight, Mask const& mask, int maskValue);
  // With r = theirs x value: own x r, or r x own.
  void MultiplyOrAdd(Frame* other, T const& value, bool preMultiply, Mask const& mask, int maskValue)
    requires ProductValue<T>;
  // own x value, or value x own, over the frame's own range.
  void MultiplyOrAdd(T const& value, bool preMultiply, Mask const& mask, int maskValue)
    requires ProductValue<T>;

  // Lowers startIndex to start and raises endIndex to end, growing values with defaultValue.
  void Widen(int32_t start, int32_t end);

  T defaultValue;
  std::vector<T> values;

 private:
  // Both frames leave with their common range.
  void MergeRange(Frame& other);
  Frame* SameType(FrameBase* other) const;
  // Merges the ranges, then op(own, theirs) on every selected element.
  template <typename Op>
  void Combine(Frame* other, Mask const& mask, int maskValue, FlagPass pass, Op&& op);
  // The same with runs(own, theirs, count) on every stretch of consecutive selected elements.
  template <typename Runs>
  void CombineRuns(Frame* other, Mask const& mask, int maskValue, FlagPass pass, Runs&& runs);
};

extern template class Frame<float>;
extern template class Frame<glm::vec2>;
extern template class Frame<glm::vec3>;
extern template class Frame<glm::vec4>;
extern template class Frame<glm::quat>;
extern template class Frame<glm::mat4>;

}  // namespace animator
