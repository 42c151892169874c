/*
 * Writes a parameter into a JSON tree for either rapidjson or nlohmann, nesting one object per
 * class level: the typed dump holds "Param", which in turn holds "Base".
 */
#include "animator/state_machine/param.h"

#include "animator/base/json_value.h"

namespace animator {

rapidjson::Value Param::PrintSelf(rapidjson::Document& document, DetailLevel level) {
  auto& allocator = document.GetAllocator();
  rapidjson::Value out(rapidjson::kObjectType);
  out.AddMember("Base", Base::PrintSelf(document, level), allocator);
  out.AddMember("name", to_value(name, document), allocator);
  out.AddMember("type", to_value(to_string(type), document), allocator);
  return out;
}

nlohmann::json Param::PrintSelf(DetailLevel level) {
  // The name passes through valid_utf8 because nlohmann's dump() throws by default on a string
  // that is not valid UTF-8.
  return {{"Base", Base::PrintSelf(level)}, {"name", valid_utf8(name)}, {"type", to_string(type)}};
}

template <typename Value, ParamType Kind>
rapidjson::Value ParamOf<Value, Kind>::PrintSelf(rapidjson::Document& document, DetailLevel level) {
  auto& allocator = document.GetAllocator();
  rapidjson::Value out(rapidjson::kObjectType);
  out.AddMember("Param", Param::PrintSelf(document, level), allocator);
  out.AddMember("value", to_value(value, document), allocator);
  out.AddMember("value_origin", to_value(value_origin, document), allocator);
  return out;
}

template <typename Value, ParamType Kind>
nlohmann::json ParamOf<Value, Kind>::PrintSelf(DetailLevel level) {
  return {{"Param", Param::PrintSelf(level)}, {"value", value}, {"value_origin", value_origin}};
}

// The header declares these four instantiations extern, so their member code is emitted here. A
// new kind needs a line in both places, or its users fail to link.
template class ParamOf<float, ParamType::Float>;
template class ParamOf<int32_t, ParamType::Int>;
template class ParamOf<bool, ParamType::Bool>;
template class ParamOf<bool, ParamType::Trigger>;

}  // namespace animator
