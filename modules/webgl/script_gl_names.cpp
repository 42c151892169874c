#include "modules/webgl/script_gl_names.h"

#include <array>
#include <cstddef>
#include <unordered_map>

#include "core/gl/context_seam.h"

namespace kelo::webgl {
namespace {

struct Names {
  // Name -> deletable by gl.delete*.
  std::array<std::unordered_map<uint32_t, bool>, size_t(ScriptGLKind::kCount)> kinds;
  uint32_t device_age = 0;
};

// Only used under the global mutex, like every script call.
std::unordered_map<uint32_t, bool>& Of(ScriptGLKind kind) {
  static Names names;
  if (names.device_age != DeviceAge()) {
    for (auto& kind_names : names.kinds) kind_names.clear();  // the old device took them with it
    names.device_age = DeviceAge();
  }
  return names.kinds[size_t(kind)];
}

}  // namespace

void NoteScriptName(ScriptGLKind kind, uint32_t name, bool deletable) {
  if (name != 0) Of(kind)[name] = deletable;
}

bool IsScriptName(ScriptGLKind kind, uint32_t name) { return name != 0 && Of(kind).count(name) != 0; }

bool ForgetDeletableScriptName(ScriptGLKind kind, uint32_t name) {
  auto& names = Of(kind);
  auto it = names.find(name);
  if (it == names.end() || !it->second) return false;
  names.erase(it);
  return true;
}

}  // namespace kelo::webgl
