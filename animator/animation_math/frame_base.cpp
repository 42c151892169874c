/*
 * Writes a frame's type and element range on top of the Base description, once for each JSON
 * library, under the same keys.
 */
#include "animator/animation_math/frame_base.h"

#include "animator/base/json_value.h"

namespace animator {

rapidjson::Value FrameBase::PrintSelf(rapidjson::Document& document, DetailLevel level) {
  auto& allocator = document.GetAllocator();
  rapidjson::Value out(rapidjson::kObjectType);
  out.AddMember("Base", Base::PrintSelf(document, level), allocator);
  out.AddMember("type", to_value(to_string(type), document), allocator);
  // Both bounds are inclusive, so equal numbers describe one element rather than an empty range.
  out.AddMember("startIndex", startIndex, allocator);
  out.AddMember("endIndex", endIndex, allocator);
  return out;
}

nlohmann::json FrameBase::PrintSelf(DetailLevel level) {
  nlohmann::json out = nlohmann::json::object();
  out["Base"] = Base::PrintSelf(level);
  out["type"] = to_string(type);
  out["startIndex"] = startIndex;
  out["endIndex"] = endIndex;
  return out;
}

}  // namespace animator
