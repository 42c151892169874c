/*
 * Reads the container shared by the binary animation files: a fixed header, the offset of a JSON
 * text, and raw channels that the JSON describes by byte offset and length. ReadContainerHeader
 * comes first and yields the JSON; get_struct_from_binary then copies one channel at a time out of
 * the same bytes, charging each to the caller's budget.
 */
#include "modules/avt_components/bundles/animation_container.h"
#include "utils/json_read.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>

#include <nlohmann/json.hpp>

namespace Controller {
namespace {

static_assert(std::endian::native == std::endian::little, "channels are copied as stored, little-endian");
// A channel of vectors is copied in one block, so the type must be three packed floats without
// padding.
static_assert(sizeof(glm::vec3) == 12);

constexpr size_t kJsonOffsetAt = 12;
constexpr size_t kComparedBytes = 8;

// A whole number from 0 to 2^32 - 1; fractions, negatives and anything larger are refused.
bool UnsignedWord(const nlohmann::json& v, uint64_t& out) {
  if (v.is_number_unsigned()) out = v.get<uint64_t>();
  else if (v.is_number_integer() && v.get<int64_t>() >= 0) out = static_cast<uint64_t>(v.get<int64_t>());
  else return false;
  // With both offset and length held to 32 bits, their sum cannot wrap in the 64-bit range check
  // below.
  return out <= std::numeric_limits<uint32_t>::max();
}

}  // namespace

bool ReadContainerHeader(const std::vector<uint8_t>& bytes, const ContainerHeader& expected, nlohmann::json& header) {
  if (bytes.size() < kContainerFixedSize) return false;
  if (!std::equal(expected.begin(), expected.begin() + kComparedBytes, bytes.begin())) return false;
  uint32_t json_offset = 0;
  std::memcpy(&json_offset, bytes.data() + kJsonOffsetAt, sizeof json_offset);
  // The offset counts from the start of the file and may not point back into the fixed part.
  if (json_offset < kContainerFixedSize || json_offset > bytes.size()) return false;
  header = kelo::ParseJsonText(
      std::string_view(reinterpret_cast<const char*>(bytes.data()) + json_offset, bytes.size() - json_offset), "");
  return true;
}

template <class T>
bool get_struct_from_binary(const std::vector<uint8_t>& bytes, const nlohmann::json& channel, std::vector<T>& out,
                            ContainerBudget& budget) {
  // Cleared first, so a refused channel leaves the output empty.
  out.clear();
  uint64_t offset = 0, length = 0;
  if (!UnsignedWord(channel.at("ByteOffset"), offset) || !UnsignedWord(channel.at("ByteLength"), length)) return false;
  if (offset + length > bytes.size()) return false;
  // Bytes beyond the last whole element are ignored: 14 bytes of int32_t give 3 values and charge
  // 12 to the budget.
  const uint64_t count = length / sizeof(T);
  const uint64_t decoded = count * sizeof(T);
  // Compares with what is left of the limit; the budget is charged only after passing, so it never
  // exceeds the limit and the subtraction does not wrap.
  if (decoded > kContainerDecodeLimit - budget.decoded) return false;
  budget.decoded += decoded;
  out.resize(static_cast<size_t>(count));
  // An empty vector's data() may be null, which memcpy does not allow even for zero bytes.
  if (count) std::memcpy(out.data(), bytes.data() + offset, static_cast<size_t>(decoded));
  return true;
}

// The template's body is in this source file, so other sources can link only against the element
// types instantiated here; a new type needs its own line.
template bool get_struct_from_binary<float>(const std::vector<uint8_t>&, const nlohmann::json&, std::vector<float>&,
                                            ContainerBudget&);
template bool get_struct_from_binary<glm::vec3>(const std::vector<uint8_t>&, const nlohmann::json&,
                                                std::vector<glm::vec3>&, ContainerBudget&);
template bool get_struct_from_binary<int32_t>(const std::vector<uint8_t>&, const nlohmann::json&, std::vector<int32_t>&,
                                              ContainerBudget&);

}  // namespace Controller
