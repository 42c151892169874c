// The container that light.bin and uv_anim.bin share: a 20-byte header (four magic characters,
// the version bytes 00 00 00 01, four zero bytes, the little-endian offset of the JSON header,
// four unused bytes), packed little-endian data channels, then one JSON value that runs to the
// end of the file and locates every channel as {"ByteOffset", "ByteLength"}.
//
// The files come from packages: no offset is trusted, every range is checked against the file
// with 64-bit sums, and what a file may decode is bounded.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include <glm/vec3.hpp>
#include <nlohmann/json_fwd.hpp>

namespace Controller {

// The magic, the version bytes and four zero bytes; a reader compares the first eight.
using ContainerHeader = std::array<uint8_t, 12>;

inline constexpr size_t kContainerFixedSize = 20;
// All the channels of one file together decode to at most this many bytes, so channels that
// overlap cannot multiply a small file into a large allocation.
inline constexpr uint64_t kContainerDecodeLimit = 256ull << 20;

// Counts what one file's channel reads have decoded.
struct ContainerBudget {
  uint64_t decoded = 0;
};

// The container's JSON header. False, with `header` untouched, for a file shorter than the fixed
// header, one that does not begin with the first eight bytes of `expected`, or a JSON offset
// below the fixed header or past the end. Text that is not one JSON value (white space after it
// allowed) raises the JSON library's parse error.
bool ReadContainerHeader(const std::vector<uint8_t>& bytes, const ContainerHeader& expected, nlohmann::json& header);

// One data channel as packed elements, ByteLength / sizeof(T) of them (truncated), copied as
// stored. False, with `out` emptied, when ByteOffset or ByteLength is not an unsigned 32-bit
// integer, the range runs past the file, or the file's decode budget would be exceeded. A channel
// that is not an object or lacks a key raises the JSON library's error.
template <class T>
bool get_struct_from_binary(const std::vector<uint8_t>& bytes, const nlohmann::json& channel, std::vector<T>& out,
                            ContainerBudget& budget);

// Floats and 3-float vectors (light.bin), 32-bit integers (uv_anim.bin).
extern template bool get_struct_from_binary<float>(const std::vector<uint8_t>&, const nlohmann::json&,
                                                   std::vector<float>&, ContainerBudget&);
extern template bool get_struct_from_binary<glm::vec3>(const std::vector<uint8_t>&, const nlohmann::json&,
                                                       std::vector<glm::vec3>&, ContainerBudget&);
extern template bool get_struct_from_binary<int32_t>(const std::vector<uint8_t>&, const nlohmann::json&,
                                                     std::vector<int32_t>&, ContainerBudget&);

}  // namespace Controller
