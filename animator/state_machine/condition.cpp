/*
 * Decides whether a condition on a parameter holds, and dumps conditions as JSON. Compare locks
 * the weakly held parameter and passes it to the Holds of the concrete kind, which picks the test
 * by the condition's type. A type that the kind does not handle gives false, so such a condition
 * blocks while its parameter lives.
 */
#include "animator/state_machine/condition.h"

#include "animator/base/json_value.h"

namespace animator {

rapidjson::Value Condition::PrintSelf(rapidjson::Document& document, DetailLevel level) {
  auto& allocator = document.GetAllocator();
  rapidjson::Value out(rapidjson::kObjectType);
  out.AddMember("Base", Base::PrintSelf(document, level), allocator);
  out.AddMember("type", to_value(to_string(type), document), allocator);
  return out;
}

nlohmann::json Condition::PrintSelf(DetailLevel level) {
  return {{"Base", Base::PrintSelf(level)}, {"type", to_string(type)}};
}

template <typename P>
bool ConditionOn<P>::Compare() {
  // The lock keeps the parameter alive for the whole test; the short circuit below avoids reading
  // one that is gone.
  const auto parameter = param.lock();
  return !parameter || Holds(*parameter);
}

template <typename P>
std::string ConditionOn<P>::ParamName() {
  const auto parameter = param.lock();
  return parameter ? parameter->name : std::string();
}

template <typename P>
rapidjson::Value ConditionOn<P>::PrintSelf(rapidjson::Document& document, DetailLevel level) {
  auto& allocator = document.GetAllocator();
  rapidjson::Value out(rapidjson::kObjectType);
  out.AddMember("Condition", Condition::PrintSelf(document, level), allocator);
  // Adds nothing for bool and trigger conditions, which keep the empty base version.
  DumpCompareValue(out, document);
  const auto parameter = param.lock();
  out.AddMember("param name", parameter ? to_value(parameter->name, document) : empty_value(), allocator);
  return out;
}

template <typename P>
nlohmann::json ConditionOn<P>::PrintSelf(DetailLevel level) {
  nlohmann::json out = {{"Condition", Condition::PrintSelf(level)}};
  DumpCompareValue(out);
  const auto parameter = param.lock();
  // nlohmann's dump throws by default on text that is not valid UTF-8, hence valid_utf8.
  out["param name"] = parameter ? nlohmann::json(valid_utf8(parameter->name)) : nlohmann::json();
  return out;
}

// The member templates are defined in this file and the header declares these instances extern, so
// a new parameter kind needs a line in both places or it will not link.
template class ConditionOn<ParamFloat>;
template class ConditionOn<ParamInt>;
template class ConditionOn<ParamBool>;
template class ConditionOn<ParamTrigger>;

// Float values are never compared for equality.
bool ConditionFloat::Holds(ParamFloat const& parameter) const {
  switch (type) {
    case ConditionCompareType::Greater: return parameter.value > comparevalue;
    case ConditionCompareType::Less: return parameter.value < comparevalue;
    default: return false;
  }
}

bool ConditionInt::Holds(ParamInt const& parameter) const {
  // With Greater and a comparevalue of 5, a value of 6 holds and 5 does not.
  switch (type) {
    case ConditionCompareType::Greater: return parameter.value > comparevalue;
    case ConditionCompareType::Less: return parameter.value < comparevalue;
    case ConditionCompareType::Equals: return parameter.value == comparevalue;
    case ConditionCompareType::NotEqual: return parameter.value != comparevalue;
    default: return false;
  }
}

bool ConditionBool::Holds(ParamBool const& parameter) const {
  switch (type) {
    case ConditionCompareType::True: return parameter.value;
    case ConditionCompareType::False: return !parameter.value;
    default: return false;
  }
}

bool ConditionTrigger::Holds(ParamTrigger const& parameter) const {
  // The test only reads the trigger and does not clear it.
  return type == ConditionCompareType::Trigger && parameter.value;
}

}  // namespace animator
