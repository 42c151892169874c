#include "modules/global/blendshape/blendshape_script_uniforms.h"

#include <cstring>
#include <string_view>

#include "core/gl/gl_script_texture.h"
#include "core/gl/script_gl_checks.h"
#include "modules/global/blendshape/blendshape_script_args.h"
#include "script/script_arrays.h"
#include "utils/thread_owned.h"

namespace kelo {
namespace {

using script_args::IndexNumber;
using script_args::Missing;

bool Starts(const std::string& name, std::string_view prefix) { return name.compare(0, prefix.size(), prefix) == 0; }

// Plain numbers: undefined and null read as 0, anything else as the engine's ToNumber.
float Number(duk_context* ctx, duk_idx_t i) { return Missing(ctx, i) ? 0.0f : float(duk_to_number(ctx, i)); }

// A GLTexture handle gives its frame-0 GL name, made now when missing; only an object whose
// class record says GLTexture is taken as one. Anything else reads as a number.
uint32_t TextureName(duk_context* ctx, duk_idx_t i) {
  if (Missing(ctx, i)) return 0;
  uint32_t name = 0;
  if (duk_is_object(ctx, i) && ScriptTextureName(ctx, i, name)) return name;
  return duk_to_uint32(ctx, i);
}

// The typed array's floats, copied: the set outlives the script's buffer. An entry of the same
// length that only the set holds is overwritten in place, so a warm frame allocates nothing.
void CopyFloats(UniformStruct& u, const std::string& name, duk_context* ctx, duk_idx_t i) {
  duk_size_t bytes = 0;
  const void* data = ReadBytes(ctx, i, &bytes);
  const size_t n = data ? bytes / sizeof(float) : 0;
  auto it = u.native_vec4_arrays.find(name);
  if (it == u.native_vec4_arrays.end() || it->second.size() != n || it->second.owner().use_count() != 1) {
    u.UpdateArrVec4(name, NativeTypedArray<float>(n));
    it = u.native_vec4_arrays.find(name);
  }
  if (n) std::memcpy(it->second.data(), data, n * sizeof(float));
}

// Element k of the array-like into `out`, resized in place: its capacity carries over frames.
void FloatList(std::vector<float>& out, duk_context* ctx, duk_idx_t i) {
  const duk_uarridx_t length = kelo::ScriptArrayLength(ctx, i);
  ReadCopied(ctx, uint64_t{length} * sizeof(float));
  out.resize(length);
  for (size_t k = 0; k < out.size(); ++k) out[k] = float(IndexNumber(ctx, i, duk_uarridx_t(k)));
}

void Store(UniformStruct& u, const std::string& name, duk_context* ctx, duk_idx_t v) {
  if (Starts(name, "tex_")) {
    // Kept for draws after the call: checked now, while the item's script calls.
    const uint32_t texture = TextureName(ctx, v);
    NeedDeclaredTexture(texture, name.c_str());
    u.textures[name] = texture;
    return;
  }
  if (Starts(name, "arrvec4_")) {
    CopyFloats(u, name, ctx, v);
    return;
  }
  static constexpr std::pair<std::string_view, std::map<std::string, std::vector<float>> UniformStruct::*> kArrays[] =
      {{"arrfloat1_", &UniformStruct::float_arrays},
       {"arrfloat2_", &UniformStruct::vec2_arrays},
       {"arrfloat3_", &UniformStruct::vec3_arrays},
       {"arrfloat4_", &UniformStruct::vec4_arrays}};
  for (const auto& [prefix, map] : kArrays) {
    if (Starts(name, prefix)) {
      FloatList((u.*map)[name], ctx, v);
      return;
    }
  }
  if (duk_is_object(ctx, v) && duk_has_prop_string(ctx, v, "length")) {
    auto at = [&](duk_uarridx_t k) { return float(IndexNumber(ctx, v, k)); };
    switch (script_args::PropInt(ctx, v, "length", 0)) {
      case 2: u.vec2s[name] = glm::vec2(at(0), at(1)); break;
      case 3: u.vec3s[name] = glm::vec3(at(0), at(1), at(2)); break;
      case 4: u.vec4s[name] = glm::vec4(at(0), at(1), at(2), at(3)); break;
      case 16: FloatList(u.matrices[name], ctx, v); break;
      default: break;  // no uniform of that shape
    }
    return;
  }
  u.floats[name] = Number(ctx, v);
}

}  // namespace

void UpdateUniform(std::shared_ptr<UniformStruct> uniforms, DukValue& values) {
  if (!uniforms || values.is_undefined() || !values.context()) return;
  duk_context* ctx = values.context();
  const duk_idx_t base = duk_get_top(ctx);
  values.push();
  const duk_idx_t list = base;
  const int64_t n = kelo::ScriptArrayLength(ctx, list);
  // Reused across calls: long uniform names would otherwise allocate every frame.
  KELO_THREAD_OWNED(static thread_local std::string name;)
  for (int64_t i = 0; i < n; i += 2) {
    PushElement(ctx, list, duk_uarridx_t(i));
    if (Missing(ctx, -1)) name.clear();
    else ReadAsText(ctx, -1, name);
    PushElement(ctx, list, duk_uarridx_t(i) + 1);
    Store(*uniforms, name, ctx, duk_normalize_index(ctx, -1));
    duk_set_top(ctx, base + 1);
  }
  duk_set_top(ctx, base);
}

}  // namespace kelo
