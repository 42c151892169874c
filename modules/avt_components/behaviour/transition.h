// One transition description of a data bundle's "transition.json": for one kind of face data and
// one tracking condition, where the blend starts and ends, its weight curve and time, and the
// controller parameters that change its time and its on/off state.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "modules/avt_components/behaviour/equation_evaluator.h"
#include "modules/avt_components/behaviour/transition_names.h"

namespace Controller {

struct Transition {
  struct Source {
    TransitionSource type = TransitionSource::constant;
    std::vector<float> value;  // the numbers of a constant source
    std::string var;           // the variable a variable source reads
  };

  // Null, after a warn line naming the cause, when the description is rejected: an unknown name,
  // a missing key, a curve that does not read, a value of the wrong JSON type, or a time that
  // does not fit 32 bits. Never throws for any JSON value.
  static std::shared_ptr<Transition> New(const nlohmann::json& desc);

  std::string type_name;
  TransitionType type = TransitionType::expression;
  std::string condition_name;
  TransitionCondition condition = TransitionCondition::none;
  std::vector<Source> from;  // the first source that yields data wins
  std::vector<Source> to;
  std::shared_ptr<EquationEvaluator> lerp_func;
  TransitionVariable variable = TransitionVariable::time;
  std::vector<std::string> time_setters;
  int32_t time = 0;  // milliseconds
  int32_t time_default = 0;
  std::vector<std::string> enable_setters;
  bool enable = false;
  bool enable_default = false;
};

}  // namespace Controller
