// A frame holds the current value of one track for every element index of its target (a bone, a
// blendshape weight, a camera value). FrameBase is its value-type-free face: the element range
// and the five blending operations, which do nothing when the other frame holds another type.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "animator/base/base.h"
#include "animator/base/mask.h"

namespace animator {

class FrameBase : public Base {
 public:
  FrameType GetType() const { return type; }

  // {"Base", "type", "startIndex", "endIndex"}
  rapidjson::Value PrintSelf(rapidjson::Document& document, DetailLevel level) override;
  nlohmann::json PrintSelf(DetailLevel level) override;

  // Float and vectors add; quaternions and matrices multiply (own x theirs, or theirs x own when
  // preMultiply is set).
  virtual void MultiplyOrAdd(FrameBase* other, bool preMultiply, Mask const& mask, int maskValue) = 0;
  // Float and vectors add weight x theirs; quaternions and matrices ignore the weight.
  virtual void MultiplyOrAdd(float weight, FrameBase* other, bool preMultiply, Mask const& mask,
                             int maskValue) = 0;
  virtual void Inverse(FrameBase* other, Mask const& mask, int maskValue) = 0;
  virtual void CopyFrom(FrameBase* other, Mask const& mask, int maskValue) = 0;
  virtual void Lerp(FrameBase* other, float weight, Mask const& mask, int maskValue) = 0;

  FrameType type = FrameType::Unknown;
  int32_t startIndex = 0;  // the active range, never narrowed
  int32_t endIndex = 0;

 protected:
  FrameBase(FrameType frameType, int32_t start, int32_t end) : type(frameType), startIndex(start), endIndex(end) {}
};

// Whether every frame is there and all of them share one range.
inline bool SameRanges(std::initializer_list<FrameBase const*> frames) {
  FrameBase const* first = *frames.begin();
  for (FrameBase const* f : frames)
    if (f == nullptr || first == nullptr || f->startIndex != first->startIndex || f->endIndex != first->endIndex)
      return false;
  return true;
}

}  // namespace animator
