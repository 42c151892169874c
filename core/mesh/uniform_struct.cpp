#include "core/mesh/uniform_struct.h"

namespace kelo {
namespace {

template <class Map>
void Merge(Map& into, const Map& from) {
  for (const auto& [name, value] : from) into.insert_or_assign(name, value);
}

}  // namespace

void UniformStruct::UpdateUniform(const UniformStruct& other) {
  Merge(textures, other.textures);
  // A merged native array shares other's storage, so its storage stays alive with the entry.
  Merge(native_vec4_arrays, other.native_vec4_arrays);
  Merge(float_arrays, other.float_arrays);
  Merge(vec2_arrays, other.vec2_arrays);
  Merge(vec3_arrays, other.vec3_arrays);
  Merge(vec4_arrays, other.vec4_arrays);
  Merge(floats, other.floats);
  Merge(vec2s, other.vec2s);
  Merge(vec3s, other.vec3s);
  Merge(vec4s, other.vec4s);
  Merge(matrices, other.matrices);
}

}  // namespace kelo
