// The avatar controller's named parameters: the nine tables from a name to a handler, the two
// roads into them (scripts by key, the avatar C API by the export's own name with a handle) and
// the turning of a script value into a handler's argument. Every handler acts on the current
// scene and that scene's current instance.
#include <cmath>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/gl/gl_texture.h"
#include "core/native_callbacks.h"
#include "modules/avt_components/controller/controller_internal.h"
#include "modules/avt_components/controller/controller_manager.h"
#include "modules/avt_components/instance/instance.h"
#include "modules/avt_components/scene/scene_params.h"
#include "script/dukglue/detail_errors.h"
#include "script/dukglue/types.h"
#include "script/duk_value.h"
#include "script/own_properties.h"
#include "utils/log.h"
#include "utils/json_read.h"
#include "script/value_reader.h"

namespace Controller {
namespace {

// A script list longer than this is refused: no parameter takes one, and a script's "length"
// must not decide how much is allocated.
constexpr double kMaxListLength = 1 << 20;

bool EndsWith(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// An array or array-like object: all its elements as numbers; true and false: 1 and 0; a number
// in single precision; anything else a single 0. False (logged) for a list too long to take.
bool ToFloats(const DukValue& value, std::vector<float>& out) {
  out.clear();
  switch (value.type()) {
    case DukValue::BOOLEAN:
      out.push_back(value.as_bool() ? 1.0f : 0.0f);
      return true;
    case DukValue::NUMBER:
      out.push_back(static_cast<float>(value.as_double()));
      return true;
    case DukValue::OBJECT:
      break;
    default:
      out.push_back(0.0f);
      return true;
  }
  bool list = false, taken = true;
  duk_context* ctx = value.context();
  value.push();
  dukglue::detail::safe_run(ctx, 1, 0, [&](duk_context* c, duk_idx_t object) -> duk_ret_t {
    if (!duk_has_prop_string(c, object, "length")) return 0;
    list = true;
    duk_get_prop_string(c, object, "length");
    const double length = duk_to_number(c, -1);
    duk_pop(c);
    if (!(length >= 0.0 && length <= kMaxListLength)) {
      KLOGW(LOG_MODULE_AVT, "{}: a list of length {} is refused", "SetParam", length);
      taken = false;
      return 0;
    }
    const auto count = static_cast<duk_uarridx_t>(length);
    kelo::ReadCopied(c, uint64_t{count} * sizeof(float));
    out.reserve(count);
    kelo::ForEachElement(c, object, count,
                         [&](duk_uarridx_t) { out.push_back(static_cast<float>(duk_to_number(c, -1))); });
    return 0;
  });
  if (!list) out.assign(1, 0.0f);
  return taken;
}

// A number truncated (at or above 2^63 by the unsigned conversion), a boolean 1 or 0, else 0.
unsigned long long ToUnsigned(const DukValue& value) {
  if (value.type() == DukValue::BOOLEAN) return value.as_bool() ? 1 : 0;
  if (value.type() != DukValue::NUMBER) return 0;
  const double number = value.as_double();
  if (!(number > -1.0)) return 0;  // negative and NaN: nothing the conversion can give
  if (number >= 18446744073709551616.0) return ~0ull;
  return static_cast<unsigned long long>(number);
}

// Whether the text can be JSON other than null, by its first character: a plain parameter name
// is turned away before the parser, whose failure alone costs more than the whole dispatch.
bool MayBeJson(std::string_view text) {
  constexpr std::string_view kSpace = " \t\r\n";
  const size_t first = text.find_first_not_of(kSpace);
  if (first == std::string_view::npos) return false;
  const char c = text[first];
  if (c == '{' || c == '[' || c == '"' || c == '-' || (c >= '0' && c <= '9')) return true;
  // Otherwise only the two literals (null is no key either way).
  const std::string_view word = text.substr(first, text.find_last_not_of(kSpace) + 1 - first);
  return word == "true" || word == "false";
}

// The key as JSON when it parses to anything but null.
bool ParseKey(const std::string& key, nlohmann::json& out) {
  if (!MayBeJson(key)) return false;
  out = kelo::ParseJsonText(key, "SetParam's key", false);
  return !out.is_discarded() && !out.is_null();
}

// The string member "name" of a JSON object; empty when it has none. False for a "name" that is
// not a string.
bool KeyName(const nlohmann::json& key, std::string& name) {
  name.clear();
  if (!key.is_object()) return true;
  const auto it = key.find("name");
  if (it == key.end()) return true;
  if (!it->is_string()) return false;
  name = it->get<std::string>();
  return true;
}

template <typename T>
void PushList(duk_context* ctx, const std::vector<T>& list) {
  if (list.empty()) {
    duk_push_undefined(ctx);
  } else if (list.size() == 1) {
    duk_push_number(ctx, static_cast<double>(list[0]));
  } else {
    kelo::PushNumberArray(ctx, list.data(), list.size());
  }
}

}  // namespace

void ControllerManager::RegisterParamSetter() {
  RegisterSelectionParams();
  RegisterFaceTrackingParams();
  RegisterRenderParams();
  RegisterBodyTrackingParams();
  RegisterPlacementParams();
  RegisterScreenQueryParams();
  RegisterColourParams();
  RegisterAnimationParams();
}

void ControllerManager::BindColorSetterTo(std::string name) {
  if (name.empty() || m_param_setters.count(name) != 0) return;
  KLOGI(LOG_MODULE_AVT, "{}:register color setter: {}", "BindColorSetterTo", name);
  m_param_setters[name] = &ControllerManager::ParamSetterColor;
  // An intensity name another binder registered first stays its row.
  m_param_setters.emplace(name + "_intensity", &ControllerManager::ParamSetterColorIntensity);
}

bool ControllerManager::SetParam(std::string key, DukValue value) {
  if (m_controller_handle == 0) return false;
  std::vector<float> values;
  if (const auto it = m_param_setters.find(key); it != m_param_setters.end())
    return ToFloats(value, values) && (this->*it->second)(key, values);
  if (const auto it = m_pointer_setters.find(key); it != m_pointer_setters.end()) {
    // Records come as the bytes of a buffer or typed array; a number is never taken as an address.
    duk_size_t bytes = 0;
    const void* data = nullptr;
    if (value.context()) {
      value.push();
      data = kelo::BufferView(value.context(), -1, &bytes);
      duk_pop(value.context());
    }
    if (!data) {
      KLOGW(LOG_MODULE_AVT, "ControllerManager::SetParam({}): the value is no typed array", key);
      return false;
    }
    return (this->*it->second)(key, std::span<const uint8_t>(static_cast<const uint8_t*>(data), bytes));
  }
  if (const auto it = m_string_setters.find(key); it != m_string_setters.end())
    return (this->*it->second)(key, value.type() == DukValue::STRING ? value.as_string() : std::string());
  if (key.size() > 6 && EndsWith(key, "_color")) {
    BindColorSetterTo(key);
    return ToFloats(value, values) && (this->*m_param_setters.at(key))(key, values);
  }
  nlohmann::json json;
  if (!ParseKey(key, json)) return false;
  std::string name;
  if (!KeyName(json, name)) {
    KLOGW(LOG_MODULE_AVT, "{}: the \"name\" of key {} is not a string", "SetParam", key);
    return false;
  }
  if (const auto it = m_texture_setters.find(name); it != m_texture_setters.end()) {
    std::shared_ptr<GLTexture> texture;
    if (value.is_object()) {
      value.push();
      texture = dukglue::detail::read_shared_object<GLTexture>(value.context(), -1);
      duk_pop(value.context());
    }
    return (this->*it->second)(key, std::move(texture));
  }
  if (!ToFloats(value, values)) return false;
  if (const auto it = m_param_setters.find(name); it != m_param_setters.end()) return (this->*it->second)(key, values);
  return ParamSetterOther(key, values);
}

int ControllerManager::GetParam(DukValue::jscontext ctx, const std::string& key) {
  duk_context* c = ctx.get();
  if (m_controller_handle == 0) {
    duk_push_undefined(c);
    return 1;
  }
  std::vector<float>& floats = m_param_floats;
  floats.clear();
  if (const auto it = m_float_getters.find(key); it != m_float_getters.end()) {
    (this->*it->second)(floats, key);
    PushList(c, floats);
    return 1;
  }
  nlohmann::json json;
  std::string name;
  const bool object = ParseKey(key, json) && json.is_object() && KeyName(json, name);
  if (object) {
    if (const auto it = m_float_getters.find(name); it != m_float_getters.end()) {
      (this->*it->second)(floats, key);
      PushList(c, floats);
      return 1;
    }
  }
  auto string_getter = m_string_getters.find(key);
  if (string_getter == m_string_getters.end() && object) string_getter = m_string_getters.find(name);
  if (string_getter != m_string_getters.end()) {
    std::string& text = m_param_text;
    text.clear();
    (this->*string_getter->second)(text, key);
    duk_push_lstring(c, text.data(), text.size());
    return 1;
  }
  if (object) {
    if (const auto it = m_texture_getters.find(name); it != m_texture_getters.end()) {
      std::shared_ptr<GLTexture> texture;
      (this->*it->second)(texture, key);
      if (texture) dukglue::types::DukType<std::shared_ptr<GLTexture>>::push(c, texture);
      else duk_push_undefined(c);
      return 1;
    }
  }
  if (const auto it = m_double_getters.find(key); it != m_double_getters.end()) {
    std::vector<double>& doubles = m_param_doubles;
    doubles.clear();
    (this->*it->second)(doubles, key);
    PushList(c, doubles);
    return 1;
  }
  duk_push_undefined(c);
  return 1;
}

void ControllerManager::SetCallback(DukValue value) {
  if (m_controller_handle == 0 || !m_current_scene) return;
  const unsigned long long id = ToUnsigned(value);
  if (id != 0 && !kelo::NativeCallbacks::Instance().Contains(id)) {
    KLOGW(LOG_MODULE_AVT, "{}: {} names no callback the host registered", "SetCallback", id);
    return;
  }
  m_current_scene->SetCallBackFunc(id);
  KLOGI(LOG_MODULE_AVT, "{}: call_back_func = {}, scene_id = {}", "SetCallback", id, m_current_scene->handle);
}

const std::pair<const std::string, ControllerManager::FloatSetter>* ControllerManager::CApiSetter(
    const char* operation, std::string_view key) const {
  if (m_controller_handle == 0) return nullptr;
  const auto it = m_capi_setters.find(key);
  if (it != m_capi_setters.end()) return &*it;
  KLOGW(LOG_MODULE_AVT, "{}: find no func", operation);
  return nullptr;
}

// The key is the name of the export the host called, which the lines below name.
bool ControllerManager::SetSceneParam(unsigned int scene, std::string_view key, std::vector<float>& values) {
  const auto* row = CApiSetter("SetSceneParam", key);
  if (!row) return false;
  if ((scene & 0xFFu) != 1u) {
    KLOGW(LOG_MODULE_AVT, "{}: handle_id = {}, type error", key, scene);
    return false;
  }
  const auto found = m_scenes.find(scene);
  if (found == m_scenes.end()) {
    KLOGW(LOG_MODULE_AVT, "{}: find no scene id = {}", key, scene);
    return false;
  }
  if (!found->second) return false;
  SelectionScope selection(*this, found->second, nullptr);
  return (this->*row->second)(row->first, values);
}

bool ControllerManager::SetInstanceParam(unsigned int instance, std::string_view key, std::vector<float>& values) {
  const auto* row = CApiSetter("SetInstanceParam", key);
  if (!row) return false;
  std::shared_ptr<SceneParams> scene;
  std::shared_ptr<Instance> target;
  if (!QuerySceneAndInstanceByInstanceHandle(scene, target, instance)) {
    KLOGW(LOG_MODULE_AVT, "{}: find no instance for entity_id = {}", key, instance);
    return false;
  }
  SelectionScope selection(*this, scene, target);
  return (this->*row->second)(row->first, values);
}

}  // namespace Controller
