#include "core/mesh/uniform_struct.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kelo {
namespace {

// Records the declarations a uniform set makes, in order.
struct RecordingTechnique {
  std::vector<std::string> calls;
  void SetTexture2D(const std::string& n, unsigned t) { calls.push_back("tex2d " + n + " " + std::to_string(t)); }
  void SetTextureCube(const std::string& n, unsigned t) { calls.push_back("cube " + n + " " + std::to_string(t)); }
  void SetFloatArray(const std::string& n, const float* values, int32_t count) {
    calls.push_back("native4 " + n + " " + std::to_string(count) + " " + std::to_string(values[count - 1]).substr(0, 1));
  }
  void SetFloatArray(const std::string& n, const std::vector<float>&) { calls.push_back("farr " + n); }
  void SetFloat2Array(const std::string& n, const std::vector<float>&) { calls.push_back("f2arr " + n); }
  void SetFloat3Array(const std::string& n, const std::vector<float>&) { calls.push_back("f3arr " + n); }
  void SetFloat4Array(const std::string& n, const std::vector<float>&) { calls.push_back("f4arr " + n); }
  void SetUniform(const std::string& n, float v) { calls.push_back("float " + n + " " + std::to_string(int(v))); }
  void SetUniform(const std::string& n, const glm::vec2&) { calls.push_back("vec2 " + n); }
  void SetUniform(const std::string& n, const glm::vec3&) { calls.push_back("vec3 " + n); }
  void SetUniform(const std::string& n, const glm::vec4&) { calls.push_back("vec4 " + n); }
  void SetUniform(const std::string& n, const std::vector<float>&) { calls.push_back("matrix " + n); }
};

TEST(UniformStruct, EmptySetMakesNoCall) {
  RecordingTechnique t;
  UniformStruct().SetUniform(t);
  EXPECT_TRUE(t.calls.empty());
}

TEST(UniformStruct, AppliesKindsInFixedOrderAndNamesInOrder) {
  UniformStruct u;
  u.matrices["m"] = std::vector<float>(16, 1.0f);
  u.vec4s["v4"] = glm::vec4(1);
  u.vec3s["v3"] = glm::vec3(1);
  u.vec2s["v2"] = glm::vec2(1);
  u.floats["a"] = 3;
  u.vec4_arrays["a4"] = {1, 2, 3, 4};
  u.vec3_arrays["a3"] = {1, 2, 3};
  u.vec2_arrays["a2"] = {1, 2};
  u.float_arrays["a1"] = {1};
  NativeTypedArray<float> storage(8);
  storage[7] = 7;
  u.UpdateArrVec4("n", storage);
  u.textures["b"] = 2;
  u.textures["a"] = 1;
  u.textures["tex_cube_sky"] = 3;
  u.textures["Tex_cube"] = 4;
  u.textures["tex_cub"] = 5;
  u.textures["my_tex_cube"] = 6;
  RecordingTechnique t;
  u.SetUniform(t);
  const std::vector<std::string> expected = {
      "tex2d Tex_cube 4", "tex2d a 1", "tex2d b 2", "tex2d my_tex_cube 6", "tex2d tex_cub 5", "cube tex_cube_sky 3",
      "native4 n 8 7",   "farr a1",   "f2arr a2",  "f3arr a3",            "f4arr a4",          "float a 3",
      "vec2 v2",          "vec3 v3",   "vec4 v4",   "matrix m"};
  EXPECT_EQ(t.calls, expected);
}

TEST(UniformStruct, MergeOverwritesByMapAndKeepsOthers) {
  UniformStruct into, from;
  into.floats["k"] = 1;
  into.vec2s["k"] = glm::vec2(5, 6);
  from.floats["k"] = 2;
  NativeTypedArray<float> floats(4);
  floats[3] = 1.0f;
  from.UpdateArrVec4("n", floats);
  floats = NativeTypedArray<float>(0);
  into.UpdateUniform(from);
  EXPECT_EQ(into.floats.at("k"), 2.0f);
  EXPECT_EQ(into.vec2s.at("k"), glm::vec2(5, 6));
  from = UniformStruct();
  // The merged native array keeps its storage alive with it.
  EXPECT_EQ(into.native_vec4_arrays.at("n").owner().use_count(), 1);
  EXPECT_EQ(into.native_vec4_arrays.at("n")[3], 1.0f);
}

}  // namespace
}  // namespace kelo
