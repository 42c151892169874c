// A script's uniforms read once into plain numbers: what a library function keeps for draws in
// later frames, so that no draw reaches the script or its objects again and none can fail on a
// value the script changed or could not give.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// One uniform as a draw sets it: a texture name, or numbers set by the name's array prefix, as the
// bytes of a typed array, as one scalar, or by their count (a vector or a mat4).
struct KeptUniform {
  enum class Kind : uint8_t { kTexture2D, kTextureCube, kTextureOES, kArray, kBytes, kScalar, kByCount };
  Kind kind = Kind::kScalar;
  uint32_t texture = 0;
  std::vector<float> values;

  // The scalar's value; 0 for any other kind.
  float Scalar() const { return kind == Kind::kScalar && !values.empty() ? values[0] : 0.0f; }
};

using KeptUniformMap = std::map<std::string, KeptUniform>;
