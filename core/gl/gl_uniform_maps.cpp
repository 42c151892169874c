// Uniform maps of the script technique: from script values and from native records.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

#include "core/gl/gl_script_technique.h"
#include "core/gl/gl_script_texture.h"
#include "core/gl/script_gl_checks.h"
#include "script/realm_natives.h"
#include "script/value_reader.h"
#include "utils/count_limits.h"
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

// A uniform's name is a GLSL identifier: one longer than any program may declare is refused before
// it is copied.
void NeedUniformName(duk_context* ctx, duk_idx_t key) {
  const size_t bytes = kelo::TextView(ctx, key).size();
  if (bytes > kelo::kMaxUniformNameBytes)
    dukglue::detail::raise_error(ctx, DUK_ERR_RANGE_ERROR, "uniforms: a name of %lu bytes, above the limit of %lu",
                                 static_cast<unsigned long>(bytes),
                                 static_cast<unsigned long>(kelo::kMaxUniformNameBytes));
}

// The floats a technique keeps for a script's value, as its first set sizes them: a list's or a
// typed array's, one for a scalar.
uint64_t UniformFloatsOf(duk_context* ctx, duk_idx_t value) {
  duk_size_t bytes = 0;
  if (kelo::BufferView(ctx, value, &bytes)) return std::min<uint64_t>(bytes / sizeof(float), kelo::kMaxUniformFloats);
  if (!duk_is_object(ctx, value)) return 1;
  return std::clamp<uint64_t>(duk_get_length(ctx, value), 1, kelo::kMaxUniformFloats);
}

// Uniforms a draw of the examples sets at most, whose read storage a technique keeps.
constexpr size_t kWarmUniforms = 64;

}  // namespace

// The object's own properties, no more than a program can declare, are read in full before any is
// set, so a stop or refusal while they are read leaves the technique as it was; no map is made in
// between: this runs for every script-driven draw of every frame.
void GLTechnique::SetUniformJS(const DukValue& value) {
  if (!value.is_object()) return;
  value.push();
  size_t count = 0;
  // The values go after the call; the storage of more entries than a warm draw sets goes too.
  struct Unpin {
    std::vector<ReadUniform>& read;
    ~Unpin() {
      for (ReadUniform& r : read) r.value.reset();
      if (read.size() > kWarmUniforms) std::vector<ReadUniform>().swap(read);
    }
  } unpin{readScratch_};
  dukglue::detail::safe_run(value.context(), 1, 0, [this, &count](duk_context* cc, duk_idx_t object) -> duk_ret_t {
    size_t added = 0;
    kelo::ForEachOwnEntry(cc, object, kelo::kMaxProgramUniforms, "uniforms", [&](duk_idx_t key, duk_idx_t entry) {
      NeedUniformName(cc, key);
      if (count == readScratch_.size()) readScratch_.emplace_back();
      ReadUniform& read = readScratch_[count++];
      kelo::ReadAsText(cc, key, read.name);
      read.value.emplace(dukglue::types::DukType<DukValue>::read(cc, entry));
      // A new uniform is kept until the technique's uniforms are cleared: charged now, before any is set.
      if (uniforms.size() + added < kelo::kMaxProgramUniforms && uniforms.find(read.name) == uniforms.end()) {
        scriptUniforms.Grow(cc, KeptUniformBytes(read.name.size(), UniformFloatsOf(cc, entry), true));
        ++added;
      }
    });
    return 0;
  });
  for (size_t i = 0; i < count; ++i) SetScriptUniform(readScratch_[i].name, *readScratch_[i].value);
  // The estimate made way for what the uniforms keep now.
  scriptUniforms.Resize(KeptUniformsBytes());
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
      const void* data = kelo::ReadBytes(value.context(), -1, &bytes);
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
  for (const auto& [name, value] : uniforms.asMap<DukValue>(kelo::kMaxProgramUniforms)) {
    if (name.size() > kelo::kMaxUniformNameBytes)
      throw std::runtime_error("uniforms: a name of " + std::to_string(name.size()) + " bytes, above the limit of " +
                               std::to_string(kelo::kMaxUniformNameBytes));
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
