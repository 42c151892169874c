/*
 * Turns a GL enum value into its name by binary search in a table built into the program, or into
 * hex when the table has none.
 */
#include "core/gl/gl_enum_names.h"

#include <algorithm>
#include <iterator>

#include <fmt/format.h>

namespace kelo {
namespace {

struct Named {
  uint32_t value;
  const char* name;
};

constexpr Named kNames[] = {
#include <glad/gl_enum_names.inc>
};

constexpr uint32_t kSmallestNamed = 0x100;

}  // namespace

std::string GLName(uint32_t value) {
  // The search needs the generated table in ascending order of value.
  const auto at = std::lower_bound(std::begin(kNames), std::end(kNames), value,
                                   [](const Named& n, uint32_t v) { return n.value < v; });
  if (value >= kSmallestNamed && at != std::end(kNames) && at->value == value) return at->name;
  return fmt::format("0x{:04X}", value);
}

}  // namespace kelo
