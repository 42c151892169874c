// Texts handed to the library are parsed only within the host library's nesting limit: a deeper
// one is refused as malformed (a discarded value) before the parser builds anything from it.
#pragma once

#include <string_view>

#include <nlohmann/json.hpp>

#include "utils/json_depth.h"

namespace vz {

template <class J = nlohmann::json>
J ParseText(std::string_view text) {
  if (kelo::JsonNestsTooDeep(text)) return J(J::value_t::discarded);
  return J::parse(text, nullptr, false);
}

}  // namespace vz
