// Uniform maps of the script technique: from script values and from native records.
#include <cmath>
#include <cstring>

#include "core/gl/gl_script_technique.h"
#include "core/gl/gl_script_texture.h"
#include "utils/str_tool.h"

namespace {

using ArraySetter = void (GLTechniqueBase::*)(const std::string&, const std::vector<float>&);

struct ArrayPrefix {
  const char* prefix;
  ArraySetter set;
};

// "arrvec4_" is missing from the script table: there it names a typed array's bytes.
const ArrayPrefix kScriptArrays[] = {
    {"arrfloat_", &GLTechniqueBase::SetFloatArray},   {"arrvec1_", &GLTechniqueBase::SetFloatArray},
    {"arrfloat2_", &GLTechniqueBase::SetFloat2Array}, {"arrvec2_", &GLTechniqueBase::SetFloat2Array},
    {"arrfloat3_", &GLTechniqueBase::SetFloat3Array}, {"arrvec3_", &GLTechniqueBase::SetFloat3Array},
    {"arrfloat4_", &GLTechniqueBase::SetFloat4Array},
};

const ArrayPrefix kNativeArrays[] = {
    {"arrfloat_", &GLTechniqueBase::SetFloatArray},   {"arrvec1_", &GLTechniqueBase::SetFloatArray},
    {"arrfloat2_", &GLTechniqueBase::SetFloat2Array}, {"arrvec2_", &GLTechniqueBase::SetFloat2Array},
    {"arrfloat3_", &GLTechniqueBase::SetFloat3Array}, {"arrvec3_", &GLTechniqueBase::SetFloat3Array},
    {"arrfloat4_", &GLTechniqueBase::SetFloat4Array}, {"arrvec4_", &GLTechniqueBase::SetFloat4Array},
};

template <size_t N>
const ArrayPrefix* FindArray(const ArrayPrefix (&table)[N], const std::string& name) {
  for (const ArrayPrefix& a : table)
    if (StrTool::StartWith(name, a.prefix)) return &a;
  return nullptr;
}

// Truncated toward zero, low 32 bits; values with no integer meaning give 0.
uint32_t TruncatedName(double v) {
  if (!std::isfinite(v) || std::fabs(v) >= 9.2e18) return 0;
  return static_cast<uint32_t>(static_cast<int64_t>(v));
}

// Values without a prefix, by their count: a vector or a mat4; any other count sets nothing.
void SetByCount(GLTechniqueBase& t, const std::string& name, const std::vector<float>& v) {
  switch (v.size()) {
    case 2: t.SetUniform(name, glm::vec2(v[0], v[1])); break;
    case 3: t.SetUniform(name, glm::vec3(v[0], v[1], v[2])); break;
    case 4: t.SetUniform(name, glm::vec4(v[0], v[1], v[2], v[3])); break;
    case 16: t.SetUniform(name, v); break;
    default: break;
  }
}

}  // namespace

// The object's own properties are applied as they are enumerated, with no map in between: this
// runs for every script-driven draw of every frame.
void GLTechnique::SetUniformJS(const DukValue& value) {
  if (!value.is_object()) return;
  value.push();
  dukglue::detail::safe_run(value.context(), 1, 0, [this](duk_context* cc, duk_idx_t object) -> duk_ret_t {
    duk_enum(cc, object, DUK_ENUM_OWN_PROPERTIES_ONLY);
    while (duk_next(cc, object + 1, 1)) {
      nameScratch_.assign(duk_safe_to_string(cc, object + 2));
      SetScriptUniform(nameScratch_, dukglue::types::DukType<DukValue>::read(cc, object + 3));
      duk_pop_2(cc);
    }
    return 0;
  });
}

void GLTechnique::SetUniformMap(const std::map<std::string, DukValue>& map) {
  for (const auto& [name, value] : map) SetScriptUniform(name, value);
}

void GLTechnique::SetScriptUniform(const std::string& name, const DukValue& value) {
  if (StrTool::StartWith(name, "tex_")) {
    uint32_t texture = 0;
    switch (value.type()) {
      case DukValue::OBJECT: {
        value.push();
        kelo::ScriptTextureName(value.context(), -1, texture);
        duk_pop(value.context());
        break;
      }
      case DukValue::BOOLEAN: texture = value.as_bool() ? 1 : 0; break;
      case DukValue::NUMBER: texture = TruncatedName(value.as_double()); break;
      default: break;
    }
    if (StrTool::StartWith(name, "tex_cube"))
      SetTextureCube(name, texture);
    else if (StrTool::StartWith(name, "tex_oes"))
      SetTextureOES(name, texture);
    else
      SetTexture2D(name, texture);
    return;
  }
  if (const ArrayPrefix* a = FindArray(kScriptArrays, name)) {
    (this->*(a->set))(name, value.asVector<float>());
    return;
  }
  if (StrTool::StartWith(name, "arrvec4_")) {
    // The bytes of a typed array or buffer, copied now; byte order and alignment of the
    // script's buffer do not matter to the copy.
    floatScratch_.clear();
    if (value.is_object()) {
      value.push();
      duk_size_t bytes = 0;
      const void* data = duk_get_buffer_data(value.context(), -1, &bytes);
      if (data && bytes >= sizeof(float)) {
        floatScratch_.resize(bytes / sizeof(float));
        std::memcpy(floatScratch_.data(), data, floatScratch_.size() * sizeof(float));
      }
      duk_pop(value.context());
    }
    SetFloatArray(name, floatScratch_.data(), static_cast<int32_t>(floatScratch_.size()));
    return;
  }
  const std::vector<float> v = value.asVector<float>();
  if (v.empty()) {
    float f = 0.0f;
    if (value.type() == DukValue::BOOLEAN) f = value.as_bool() ? 1.0f : 0.0f;
    if (value.type() == DukValue::NUMBER) f = static_cast<float>(value.as_double());
    SetUniform(name, f);
    return;
  }
  SetByCount(*this, name, v);
}

void GLTechnique::SetUniformMap_Native(const std::map<std::string, uniform_native>& map) {
  for (const auto& [name, u] : map) {
    if (StrTool::StartWith(name, "tex_")) {
      const uint32_t texture = u.texture ? kelo::NativeTextureName(u.texture) : TruncatedName(u.value);
      if (StrTool::StartWith(name, "tex_cube"))
        SetTextureCube(name, texture);
      else
        SetTexture2D(name, texture);
      continue;
    }
    if (const ArrayPrefix* a = FindArray(kNativeArrays, name)) {
      (this->*(a->set))(name, u.values);
      continue;
    }
    if (u.values.empty())
      SetUniform(name, u.value);
    else
      SetByCount(*this, name, u.values);
  }
}
