// The tests that guard transitions. A condition refers weakly to one parameter of its
// controller and compares the parameter's current value; a parameter that is gone no longer
// blocks (Compare is true).
#pragma once

#include <memory>
#include <string>

#include "animator/base/json_value.h"
#include "animator/state_machine/param.h"

namespace animator {

class Condition : public Base {
 public:
  explicit Condition(ConditionCompareType type) : type(type) {}

  // {"Base", "type"}
  rapidjson::Value PrintSelf(rapidjson::Document& document, DetailLevel level) override;
  nlohmann::json PrintSelf(DetailLevel level) override;
  virtual bool Compare() = 0;
  virtual bool isParamExpired() = 0;
  // The parameter's name, or "" when it is gone.
  virtual std::string ParamName() = 0;

  ConditionCompareType type;
};

// {"Condition", "comparevalue" (float and int only), "param name"}
template <typename P>
class ConditionOn : public Condition {
 public:
  ConditionOn(ConditionCompareType type, std::shared_ptr<P> const& parameter) : Condition(type), param(parameter) {}

  rapidjson::Value PrintSelf(rapidjson::Document& document, DetailLevel level) override;
  nlohmann::json PrintSelf(DetailLevel level) override;
  bool Compare() override;
  bool isParamExpired() override { return param.expired(); }
  std::string ParamName() override;

  std::weak_ptr<P> param;

 protected:
  // The test on a live parameter's value.
  virtual bool Holds(P const& parameter) const = 0;
  virtual void DumpCompareValue(rapidjson::Value&, rapidjson::Document&) const {}
  virtual void DumpCompareValue(nlohmann::json&) const {}
};

// A condition that compares its parameter with a value of the parameter's kind.
template <typename P, typename V>
class ConditionWithValue : public ConditionOn<P> {
 public:
  ConditionWithValue(ConditionCompareType type, V value, std::shared_ptr<P> const& parameter)
      : ConditionOn<P>(type, parameter), comparevalue(value) {}
  V comparevalue;

 protected:
  void DumpCompareValue(rapidjson::Value& out, rapidjson::Document& document) const override {
    out.AddMember("comparevalue", to_value(comparevalue, document), document.GetAllocator());
  }
  void DumpCompareValue(nlohmann::json& out) const override { out["comparevalue"] = comparevalue; }
};

class ConditionFloat : public ConditionWithValue<ParamFloat, float> {
 public:
  using ConditionWithValue::ConditionWithValue;

 protected:
  bool Holds(ParamFloat const& parameter) const override;
};

class ConditionInt : public ConditionWithValue<ParamInt, int32_t> {
 public:
  using ConditionWithValue::ConditionWithValue;

 protected:
  bool Holds(ParamInt const& parameter) const override;
};

class ConditionBool : public ConditionOn<ParamBool> {
 public:
  using ConditionOn::ConditionOn;

 protected:
  bool Holds(ParamBool const& parameter) const override;
};

class ConditionTrigger : public ConditionOn<ParamTrigger> {
 public:
  explicit ConditionTrigger(std::shared_ptr<ParamTrigger> const& parameter)
      : ConditionOn(ConditionCompareType::Trigger, parameter) {}

 protected:
  bool Holds(ParamTrigger const& parameter) const override;
};

extern template class ConditionOn<ParamFloat>;
extern template class ConditionOn<ParamInt>;
extern template class ConditionOn<ParamBool>;
extern template class ConditionOn<ParamTrigger>;

}  // namespace animator
