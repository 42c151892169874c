// The named, typed values that steer a controller's state machines. `value` is the current
// value, which callers write directly; `value_origin` is the value given at construction, which
// Reset restores (so a trigger created set is set again).
#pragma once

#include <string>

#include "animator/base/base.h"

namespace animator {

class Param : public Base {
 public:
  Param(std::string name, ParamType type) : name(std::move(name)), type(type) {}

  // {"Base", "name", "type"}
  rapidjson::Value PrintSelf(rapidjson::Document& document, DetailLevel level) override;
  nlohmann::json PrintSelf(DetailLevel level) override;
  virtual void Reset() = 0;

  std::string name;
  ParamType type;
};

// One class per kind: {"Param", "value", "value_origin"}.
template <typename Value, ParamType Kind>
class ParamOf : public Param {
 public:
  ParamOf(std::string name, Value initial) : Param(std::move(name), Kind), value(initial), value_origin(initial) {}

  rapidjson::Value PrintSelf(rapidjson::Document& document, DetailLevel level) override;
  nlohmann::json PrintSelf(DetailLevel level) override;
  void Reset() override { value = value_origin; }

  Value value;
  Value value_origin;
};

using ParamFloat = ParamOf<float, ParamType::Float>;
using ParamInt = ParamOf<int32_t, ParamType::Int>;
using ParamBool = ParamOf<bool, ParamType::Bool>;
using ParamTrigger = ParamOf<bool, ParamType::Trigger>;

extern template class ParamOf<float, ParamType::Float>;
extern template class ParamOf<int32_t, ParamType::Int>;
extern template class ParamOf<bool, ParamType::Bool>;
extern template class ParamOf<bool, ParamType::Trigger>;

}  // namespace animator
