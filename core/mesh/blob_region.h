// Reading an [offset, length] region of a mesh blob into a typed array. Every bound is
// checked in 64-bit against the blob before a byte is copied.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/mesh/mesh_json.h"

namespace kelo {

enum class ShortRegion {
  kRefuse,     // fewer than two entries is an error (mesh reader)
  kReadEmpty,  // fewer than two entries reads as [0, 0] (blendshape package reader)
};

template <class Vec>
void ReadBlobRegion(const std::vector<uint8_t>& blob, const nlohmann::json& region, const char* key,
                    ShortRegion short_rule, Vec& out) {
  using T = typename Vec::value_type;
  if (!region.is_array()) throw MeshFormatError(std::string("region is not a list: ") + key);
  int32_t offset = 0, length = 0;
  if (region.size() >= 2) {
    offset = IntAt(region[0], key);
    length = IntAt(region[1], key);
  } else if (short_rule == ShortRegion::kRefuse) {
    throw MeshFormatError(std::string("region needs an offset and a length: ") + key);
  } else if (region.size() == 1) {
    offset = IntAt(region[0], key);
  }
  const int64_t end = static_cast<int64_t>(offset) + length;
  if (offset < 0 || length < 0 || end > static_cast<int64_t>(blob.size()))
    throw MeshFormatError(std::string("region outside the blob: ") + key);
  if (length % static_cast<int64_t>(sizeof(T)))
    throw MeshFormatError(std::string("region length is not a whole number of elements: ") + key);
  out.assign(static_cast<size_t>(length) / sizeof(T), T{});
  if (length) std::memcpy(out.data(), blob.data() + offset, static_cast<size_t>(length));
}

// The region stored under a required header key.
template <class Vec>
void ReadBlobRegion(const std::vector<uint8_t>& blob, const nlohmann::json& header, const char* key,
                    ShortRegion short_rule, Vec& out, bool required) {
  if (!header.is_object()) throw MeshFormatError("header is not an object");
  auto it = header.find(key);
  if (it == header.end()) {
    if (required) throw MeshFormatError(std::string("missing region: ") + key);
    out.clear();
    return;
  }
  ReadBlobRegion(blob, *it, key, short_rule, out);
}

}  // namespace kelo
