// Reading "transition.json" into transition records and filing them by data kind and condition.
#include <exception>

#include <nlohmann/json.hpp>

#include "core/mesh/mesh_json.h"
#include "modules/avt_components/behaviour/name_table.h"
#include "modules/avt_components/behaviour/transition.h"
#include "modules/avt_components/behaviour/transition_system.h"
#include "modules/avt_components/instance/json_values.h"
#include "utils/log.h"

namespace Controller {

namespace {

using nlohmann::json;

// A value of the wrong JSON type, or a number that does not fit, rejects its description.
bool Invalid(const char* op, const char* key, const json& value) {
  // Always returns false, so that a reader can log and refuse in one return statement.
  KLOGW(LOG_MODULE_AVT, "{}: invalid {} {}", op, key, value.dump());
  return false;
}

// The name under `key`, or `fallback` when absent; false when the value is not a string.
bool NameOr(const json& desc, const char* key, const char* fallback, std::string& out) {
  const json* v = JsonMember(desc, key);
  if (!v) {
    out = fallback;
    return true;
  }
  if (!v->is_string()) return Invalid("New", key, *v);
  out = v->get<std::string>();
  return true;
}

// A name of the description read through its table; `what` names the table in the refusal.
template <typename Enum>
bool ReadName(const json& desc, const char* key, const char* fallback,
              const std::unordered_map<std::string, Enum>& table, const char* what, std::string& name, Enum& value) {
  // The fallback is looked up like a written name, so it is accepted only if the table has it, as
  // the condition table has `none`.
  if (!NameOr(desc, key, fallback, name)) return false;
  if (LookupName(table, name, value)) return true;
  KLOGW(LOG_MODULE_AVT, "{}: unknown {} {}", "New", what, name);
  return false;
}

bool Numbers(const json& array, const char* key, std::vector<float>& out) {
  out.reserve(array.size());
  for (const json& e : array) {
    float f = 0.0f;
    // One bad element refuses the whole description. Numbers already pushed stay in `out`, which
    // goes away with the rejected transition.
    if (!e.is_number() || !kelo::JsonToFloat(e, f)) return Invalid("operator()", key, e);
    out.push_back(f);
  }
  return true;
}

bool UnknownSource(const std::string& what) {
  KLOGW(LOG_MODULE_AVT, "{}: unknown transition source type {}", "operator()", what);
  return false;
}

// One source element: a source name, an object with "type" (and "var" for a variable), or an
// array of numbers for a constant.
bool ReadSource(const json& element, const char* key, std::vector<Transition::Source>& out) {
  // The type starts as `constant`, so the array branch below only has to fill in the numbers.
  Transition::Source source;
  if (element.is_string()) {
    // The word "constant" is refused here, since the table has no entry for it; constants are
    // written as arrays.
    if (!LookupName(TransitionSourceNameMap, element.get_ref<const std::string&>(), source.type))
      return UnknownSource(element.get<std::string>());
  } else if (const json* type = element.is_object() ? JsonMember(element, "type") : nullptr) {
    if (!type->is_string()) return Invalid("operator()", "type", *type);
    if (!LookupName(TransitionSourceNameMap, type->get_ref<const std::string&>(), source.type))
      return UnknownSource(type->get<std::string>());
    // "var" is looked at for a variable source alone and ignored for the others. When it is
    // missing, the name stays empty and the source is still accepted.
    if (const json* var = source.type == TransitionSource::variable ? JsonMember(element, "var") : nullptr) {
      if (!var->is_string()) return Invalid("operator()", "var", *var);
      source.var = var->get<std::string>();
    }
  } else if (element.is_array()) {
    if (!Numbers(element, key, source.value)) return false;
  } else {
    // Reached by a bare number, a boolean, a null or an object without "type"; the warning then
    // names the list's key, as there is no source name to report.
    return UnknownSource(key);
  }
  out.push_back(std::move(source));
  return true;
}

// A single element, a list of elements, or (first element a number, or empty) one constant.
bool ReadSourceList(const json& list, const char* key, std::vector<Transition::Source>& out) {
  if (!list.is_array()) return ReadSource(list, key, out);
  // The first element decides how the array is read: [0, 0, 1] is one constant, while [[0, 0, 1],
  // "transit_data"] is two sources tried in that order. An empty array is a constant without
  // numbers, which is filled with zeros to the needed length when it is resolved.
  if (list.empty() || list.front().is_number()) return ReadSource(list, key, out);
  for (const json& element : list)
    if (!ReadSource(element, key, out)) return false;
  return true;
}

// One name or an array of names; empty when absent.
bool ReadSetters(const json& desc, const char* key, std::vector<std::string>& out) {
  const json* v = JsonMember(desc, key);
  if (!v) return true;
  if (v->is_string()) {
    out.push_back(v->get<std::string>());
    return true;
  }
  if (!v->is_array()) return Invalid("New", key, *v);
  for (const json& name : *v) {
    if (!name.is_string()) return Invalid("New", key, name);
    out.push_back(name.get<std::string>());
  }
  return true;
}

// Absent, the time is 3000 milliseconds. A value that is no number, or that fails to convert,
// refuses the description rather than falling back to 3000.
bool ReadTime(const json& desc, int32_t& out) {
  out = 3000;
  const json* v = JsonMember(desc, "time_default");
  if (v && (!v->is_number() || !kelo::JsonToInt(*v, out))) return Invalid("New", "time_default", *v);
  return true;
}

bool ReadEnable(const json& desc, bool& out) {
  out = true;
  const json* v = JsonMember(desc, "enable_default");
  if (!v) return true;
  if (!v->is_boolean()) return Invalid("New", "enable_default", *v);
  out = v->get<bool>();
  return true;
}

// Fills `t` in place and stops at the first refusal, so the order of the reads decides which cause
// is logged. A half-filled `t` is never seen outside, because `New` drops it when this returns
// false.
bool ReadDescription(const json& desc, Transition& t) {
  if (!ReadName(desc, "type", "", TransitionTypeNameMap, "transition type", t.type_name, t.type) ||
      !ReadName(desc, "condition", "none", TransitionConditionNameMap, "transition condition", t.condition_name,
                t.condition))
    return false;
  for (auto [key, list] : {std::pair{"from", &t.from}, std::pair{"to", &t.to}}) {
    const json* v = JsonMember(desc, key);
    if (!v) {
      KLOGW(LOG_MODULE_AVT, "{}: missing key {}", "New", key);
      return false;
    }
    if (!ReadSourceList(*v, key, *list)) return false;
  }
  const json* curve = JsonMember(desc, "lerp_func");
  if (!curve) {
    KLOGW(LOG_MODULE_AVT, "{}: lerp function missing", "New");
    return false;
  }
  // `WeightOf` runs the curve without testing the pointer, so a transition without a curve must
  // not get past this point.
  t.lerp_func = EquationEvaluator::New(*curve);
  if (!t.lerp_func) {
    KLOGW(LOG_MODULE_AVT, "{}: lerp function error", "New");
    return false;
  }
  // The name is needed for the lookup and its warning only; the transition keeps just the
  // enumeration value.
  std::string variable;
  if (!ReadName(desc, "variable", "", TransitionVariableNameMap, "variable type", variable, t.variable) ||
      !ReadSetters(desc, "time_setter", t.time_setters) || !ReadTime(desc, t.time_default) ||
      !ReadSetters(desc, "enable_setter", t.enable_setters) || !ReadEnable(desc, t.enable_default))
    return false;
  // The working values start at the defaults. `SetParam` later changes `time` and `enable` and
  // leaves the defaults as they were read.
  t.time = t.time_default;
  t.enable = t.enable_default;
  return true;
}

}  // namespace

std::shared_ptr<Transition> Transition::New(const nlohmann::json& desc) {
  auto t = std::make_shared<Transition>();
  return ReadDescription(desc, *t) ? t : nullptr;
}

void TransitionSystem::AddTransition(const nlohmann::json& content) {
  // Reset before anything can return, so a threshold from earlier content does not linger. At 0,
  // every tracked value with a confidence of 0 or more counts as confident.
  face_capture_confidence_threshold = 0.0f;
  if (const json* threshold = JsonMember(content, "face_capture_confidence_threshold")) {
    if (!threshold->is_number() || !kelo::JsonToFloat(*threshold, face_capture_confidence_threshold)) {
      Invalid("AddTransition", "face_capture_confidence_threshold", *threshold);
      // Put back to 0 whatever the failed conversion left in it.
      face_capture_confidence_threshold = 0.0f;
    }
  }
  if (!content.is_null() && !content.is_object()) {
    Invalid("AddTransition", "transition.json", content);
    return;
  }
  const json* list = JsonMember(content, "transition");
  if (!list || list->is_null()) return;
  // Files one description on its own: a refused one is logged and the rest are still read.
  // Transitions filed earlier stay unless one with the same type and condition replaces them.
  auto file = [this](const json& desc) {
    std::shared_ptr<Transition> t;
    try {
      t = Transition::New(desc);
    } catch (const std::exception& e) {  // only running out of memory: binding goes on without it
      KLOGW(LOG_MODULE_AVT, "{}: {}", "AddTransition", e.what());
    }
    if (!t) {
      KLOGW(LOG_MODULE_AVT, "{}: transition setting error", "AddTransition");
      return;
    }
    if (transitions.find(t->type) != transitions.end())
      KLOGW(LOG_MODULE_AVT, "{}: update {} transition config", "AddTransition", t->type_name);
    auto& slots = transitions[t->type];
    // All condition slots are made at once, so the index below is in range. Slots that no
    // description fills stay null, and readers of the table test for that.
    if (slots.empty()) slots.resize(kTransitionConditionCount);
    // `std::move` is only a cast here; `t` is emptied by the assignment itself, after the index
    // has been read from it.
    slots[static_cast<size_t>(t->condition)] = std::move(t);
  };
  // An object is walked by its members, each taken as a description: with {"a": ..., "b": ...} of
  // equal type and condition, "b" is filed last and wins.
  if (list->is_array() || list->is_object()) {
    for (const json& desc : *list) file(desc);  // an object's members come in key order
  } else {
    file(*list);
  }
}

}  // namespace Controller
