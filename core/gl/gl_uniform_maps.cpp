// Uniform maps of the script technique: from script values and from native records.
#include <cmath>
#include <cstring>
#include <stdexcept>

#include "core/gl/gl_script_technique.h"
#include "core/gl/gl_script_texture.h"
#include "core/gl/script_gl_checks.h"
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

void GLTechnique::SetUniformMap(const KeptUniformMap& map) {
  for (const auto& [name, value] : map) SetKeptUniform(name, value);
}

void GLTechnique::SetScriptUniform(const std::string& name, const DukValue& value) {
  ReadScriptUniform(name, value, uniformScratch_);
  // A script's number is checked as it gives it, as every other route of its numbers is.
  try {
    kelo::NeedDeclaredTexture(uniformScratch_.texture, name.c_str());
  } catch (...) {
    DiscardPendingDraw();
    throw;
  }
  SetKeptUniform(name, uniformScratch_);
}

void GLTechnique::ReadScriptUniform(const std::string& name, const DukValue& value, KeptUniform& out) {
  using Kind = KeptUniform::Kind;
  out.texture = 0;
  if (StrTool::StartWith(name, "tex_")) {
    switch (value.type()) {
      case DukValue::OBJECT: {
        value.push();
        kelo::ScriptTextureName(value.context(), -1, out.texture);
        duk_pop(value.context());
        break;
      }
      case DukValue::BOOLEAN: out.texture = value.as_bool() ? 1 : 0; break;
      case DukValue::NUMBER: out.texture = TruncatedName(value.as_double()); break;
      default: break;
    }
    out.kind = StrTool::StartWith(name, "tex_cube")  ? Kind::kTextureCube
               : StrTool::StartWith(name, "tex_oes") ? Kind::kTextureOES
                                                     : Kind::kTexture2D;
    out.values.clear();
    return;
  }
  if (StrTool::StartWith(name, "arrvec4_")) {
    // The bytes of a typed array or buffer, copied now; byte order and alignment of the
    // script's buffer do not matter to the copy.
    out.kind = Kind::kBytes;
    out.values.clear();
    if (value.is_object()) {
      value.push();
      duk_size_t bytes = 0;
      const void* data = duk_get_buffer_data(value.context(), -1, &bytes);
      if (data && bytes >= sizeof(float)) {
        out.values.resize(bytes / sizeof(float));
        std::memcpy(out.values.data(), data, out.values.size() * sizeof(float));
      }
      duk_pop(value.context());
    }
    return;
  }
  // A new list takes the place of the old storage; a scalar reuses it.
  std::vector<float> v = value.asVector<float>();
  if (FindArray(kScriptArrays, name)) {
    out.kind = Kind::kArray;
    out.values.swap(v);
    return;
  }
  if (!v.empty()) {
    out.kind = Kind::kByCount;
    out.values.swap(v);
    return;
  }
  float f = 0.0f;
  if (value.type() == DukValue::BOOLEAN) f = value.as_bool() ? 1.0f : 0.0f;
  if (value.type() == DukValue::NUMBER) f = static_cast<float>(value.as_double());
  out.kind = Kind::kScalar;
  out.values.assign(1, f);
}

KeptUniformMap KeepScriptUniforms(const DukValue& uniforms) {
  KeptUniformMap kept;
  if (!uniforms.is_object()) return kept;
  for (const auto& [name, value] : uniforms.asMap<DukValue>()) {
    KeptUniform& uniform = kept[name];
    try {
      GLTechnique::ReadScriptUniform(name, value, uniform);
    } catch (const std::exception&) {
      // The reader's own text counts the list's items as arguments; the uniform's name says more.
      throw std::runtime_error("uniform \"" + name + "\" takes a number, a boolean, a list of numbers or a texture");
    }
    // Kept for draws after the call: checked now, while the item's script calls.
    kelo::NeedDeclaredTexture(uniform.texture, name.c_str());
  }
  return kept;
}

void NeedScriptUniformTextures(const std::map<std::string, DukValue>& uniforms) {
  KeptUniform read;
  for (const auto& [name, value] : uniforms) {
    if (!StrTool::StartWith(name, "tex_")) continue;
    GLTechnique::ReadScriptUniform(name, value, read);
    kelo::NeedDeclaredTexture(read.texture, name.c_str());
  }
}

void GLTechnique::SetKeptUniform(const std::string& name, const KeptUniform& value) {
  using Kind = KeptUniform::Kind;
  switch (value.kind) {
    case Kind::kTexture2D: SetTexture2D(name, value.texture); return;
    case Kind::kTextureCube: SetTextureCube(name, value.texture); return;
    case Kind::kTextureOES: SetTextureOES(name, value.texture); return;
    case Kind::kArray:
      if (const ArrayPrefix* a = FindArray(kScriptArrays, name)) (this->*(a->set))(name, value.values);
      return;
    case Kind::kBytes: SetFloatArray(name, value.values.data(), static_cast<int32_t>(value.values.size())); return;
    case Kind::kScalar: SetUniform(name, value.Scalar()); return;
    case Kind::kByCount: SetByCount(*this, name, value.values); return;
  }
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
