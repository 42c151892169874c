/*
 * Keeps bsCount and the weight list in step: the constructor and Resize both pass the requested
 * count through Count and size the list from the result. Reset, the two GetResult forms and the
 * two dumps then work from that pair.
 */
#include "animator/animation/blend_shape.h"

#include <algorithm>

#include "animator/base/json_value.h"

namespace animator {
namespace {

int32_t Count(int n) { return std::max(n, 0); }

}  // namespace

// The class declares bsCount ahead of bsdata, so the count is already set when it sizes the list;
// swapping the declarations would size it from an unset value.
BlendShape::BlendShape(int n) : bsCount(Count(n)), bsdata(size_t(bsCount), 0.0f) {}

rapidjson::Value BlendShape::PrintSelf(rapidjson::Document& document, DetailLevel level) {
  auto& allocator = document.GetAllocator();
  rapidjson::Value out(rapidjson::kObjectType);
  out.AddMember("Base", Base::PrintSelf(document, level), allocator);
  out.AddMember("bsCount", to_value(bsCount, document), allocator);
  out.AddMember("bsdata", to_value(bsdata, document), allocator);
  return out;
}

nlohmann::json BlendShape::PrintSelf(DetailLevel level) {
  nlohmann::json out = nlohmann::json::object();
  out["Base"] = Base::PrintSelf(level);
  out["bsCount"] = bsCount;
  out["bsdata"] = nlohmann::json::array();
  for (float w : bsdata) out["bsdata"].push_back(static_cast<double>(w));
  return out;
}

void BlendShape::Resize(int n) {
  bsCount = Count(n);
  bsdata.resize(size_t(bsCount), 0.0f);
}

void BlendShape::Reset() { std::fill(bsdata.begin(), bsdata.end(), 0.0f); }

void BlendShape::GetLocalOrigin(std::vector<float>& weights) {
  std::fill_n(weights.begin(), std::min(size_t(bsCount), weights.size()), 0.0f);
}

void BlendShape::GetResult(std::vector<float>& out) { out = bsdata; }

void BlendShape::GetResult(float* out, int size) {
  if (out == nullptr) return;
  // With 5 weights and a size of 3, three are copied; a size of -1 becomes 0 and copies nothing.
  std::copy_n(bsdata.begin(), std::min(bsCount, Count(size)), out);
}

}  // namespace animator
