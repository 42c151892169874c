// The named uniform values of one draw call, sorted by kind and applied to a technique in a
// fixed order just before the draw.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "script/dukglue/native_typed_array.h"

namespace kelo {

class UniformStruct {
 public:
  // Declares every stored value on the technique for its next draw: textures, arrays, then
  // scalars, vectors and matrices, each map in name order.
  template <class Technique>
  void SetUniform(Technique& technique) const;

  // The set keeps its own floats: a script's typed array may be collected before the draw.
  void UpdateArrVec4(const std::string& name, NativeTypedArray<float> array) {
    native_vec4_arrays.insert_or_assign(name, std::move(array));
  }
  // Copies every entry of `other` over this set; entries only this set has stay.
  void UpdateUniform(const UniformStruct& other);

  std::map<std::string, uint32_t> textures;
  std::map<std::string, float> floats;
  std::map<std::string, glm::vec2> vec2s;
  std::map<std::string, glm::vec3> vec3s;
  std::map<std::string, glm::vec4> vec4s;
  std::map<std::string, std::vector<float>> matrices;
  std::map<std::string, std::vector<float>> float_arrays;
  std::map<std::string, std::vector<float>> vec2_arrays;
  std::map<std::string, std::vector<float>> vec3_arrays;
  std::map<std::string, std::vector<float>> vec4_arrays;
  std::map<std::string, NativeTypedArray<float>> native_vec4_arrays;
};

inline bool IsCubeSamplerName(const std::string& name) { return name.rfind("tex_cube", 0) == 0; }

template <class Technique>
void UniformStruct::SetUniform(Technique& technique) const {
  for (const auto& [name, texture] : textures) {
    if (IsCubeSamplerName(name))
      technique.SetTextureCube(name, texture);
    else
      technique.SetTexture2D(name, texture);
  }
  for (const auto& [name, array] : native_vec4_arrays)
    technique.SetFloatArray(name, array.data(), static_cast<int32_t>(array.size()));
  for (const auto& [name, values] : float_arrays) technique.SetFloatArray(name, values);
  for (const auto& [name, values] : vec2_arrays) technique.SetFloat2Array(name, values);
  for (const auto& [name, values] : vec3_arrays) technique.SetFloat3Array(name, values);
  for (const auto& [name, values] : vec4_arrays) technique.SetFloat4Array(name, values);
  for (const auto& [name, value] : floats) technique.SetUniform(name, value);
  for (const auto& [name, value] : vec2s) technique.SetUniform(name, value);
  for (const auto& [name, value] : vec3s) technique.SetUniform(name, value);
  for (const auto& [name, value] : vec4s) technique.SetUniform(name, value);
  for (const auto& [name, value] : matrices) technique.SetUniform(name, value);
}

}  // namespace kelo
