// A blendshape target: a vector of weights that blendshape pairs write and the C API copies
// out. Its rest weights are all 0. Negative counts and sizes count as 0.
#pragma once

#include <cstdint>
#include <vector>

#include "animator/base/base.h"

namespace animator {

class BlendShape : public Base {
 public:
  // n weights of 0
  explicit BlendShape(int n);

  // {"Base", "bsCount", "bsdata"}
  rapidjson::Value PrintSelf(rapidjson::Document& document, DetailLevel level) override;
  nlohmann::json PrintSelf(DetailLevel level) override;

  // Keeps the first min(old, n) weights; added ones are 0.
  void Resize(int n);
  // Every weight 0, the count kept.
  void Reset();
  // 0 into the first min(bsCount, size) entries of the list; the rest of it stays.
  void GetLocalOrigin(std::vector<float>& weights);
  // The list becomes a copy of the weights.
  void GetResult(std::vector<float>& out);
  // The first min(bsCount, size) weights into out; entries past them stay.
  void GetResult(float* out, int size);

  int32_t bsCount = 0;
  std::vector<float> bsdata;  // bsCount weights
};

}  // namespace animator
