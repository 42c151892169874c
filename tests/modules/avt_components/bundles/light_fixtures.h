// Light packages and light.bin files made in memory, and comparisons of light vectors.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <nlohmann/json.hpp>

#include "common/zip_file.h"
#include "core/raw_item.h"
#include "support/item_packages.h"
#include "support/zip_writer.h"

namespace kelo::test {

template <class V>
std::string Show(const V& v) {
  std::string out = "(";
  for (int i = 0; i < V::length(); ++i) out += (i ? ", " : "") + std::to_string(v[i]);
  return out + ")";
}

template <class V>
::testing::AssertionResult VecNear(const V& actual, const V& expected, float tolerance = 1e-5f) {
  for (int i = 0; i < V::length(); ++i)
    if (!(std::abs(actual[i] - expected[i]) <= tolerance))
      return ::testing::AssertionFailure() << Show(actual) << " is not " << Show(expected);
  return ::testing::AssertionSuccess();
}

// The data region and JSON header of a light.bin: tracks are appended to the data region and
// described by the {"ByteOffset", "ByteLength"} objects the writer returns.
class LightBinWriter {
 public:
  // The same container carries uv_anim.bin under "ANUV".
  explicit LightBinWriter(const char* magic = "LIGT") : magic_(magic) {}

  nlohmann::json Ints(const std::vector<int32_t>& values) { return Append(values.data(), values.size() * 4); }
  nlohmann::json Floats(const std::vector<float>& values) { return Append(values.data(), values.size() * 4); }
  nlohmann::json Vectors(const std::vector<glm::vec3>& values) { return Append(values.data(), values.size() * 12); }

  // A light with every track of its type; `frames` values each, from `base` upwards.
  nlohmann::json Light(const std::string& name, int type, size_t frames, float base = 0.0f) {
    std::vector<float> ramp(frames);
    std::vector<glm::vec3> ramp3(frames);
    for (size_t i = 0; i < frames; ++i) {
      ramp[i] = base + static_cast<float>(i);
      ramp3[i] = glm::vec3(ramp[i]);
    }
    nlohmann::json light = {{"Name", name},
                            {"Type", type},
                            {"Intensity", Floats(ramp)},
                            {"Scale", Vectors(ramp3)},
                            {"Rotate", Vectors(ramp3)},
                            {"Translate", Vectors(ramp3)},
                            {"Color", Vectors(ramp3)}};
    if (type == 2) {
      light["InnerConeAngle"] = Floats(ramp);
      light["OuterConeAngle"] = Floats(ramp);
    }
    return light;
  }

  // The file: the magic, the version, four zero bytes, the JSON offset, four zero bytes, the data
  // region and the header text.
  std::vector<uint8_t> FinishText(const std::string& header, const char version[4] = "\0\0\0\1") const {
    std::string out(20, '\0');
    out.replace(0, 4, magic_);
    out.replace(4, 4, version, 4);
    const uint32_t offset = static_cast<uint32_t>(20 + data_.size());
    out.replace(12, 4, reinterpret_cast<const char*>(&offset), 4);
    out.append(data_.begin(), data_.end());
    out += header;
    return std::vector<uint8_t>(out.begin(), out.end());
  }
  std::vector<uint8_t> Finish(const nlohmann::json& header) const { return FinishText(header.dump()); }

  // A header of one "LightAnim".
  static nlohmann::json Header(float fps, int frames, const nlohmann::json& lights) {
    return {{"SourceFile", "fixture"}, {"LightAnim", {{"Fps", fps}, {"FrameNum", frames}, {"LightArray", lights}}}};
  }

 private:
  nlohmann::json Append(const void* bytes, size_t size) {
    const uint64_t offset = 20 + data_.size();
    const auto* p = static_cast<const uint8_t*>(bytes);
    data_.insert(data_.end(), p, p + size);
    return {{"ByteOffset", offset}, {"ByteLength", size}};
  }

  std::string magic_;
  std::vector<uint8_t> data_;
};

inline std::string Text(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

}  // namespace kelo::test
