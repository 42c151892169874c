// Value lists written for log lines: "{ 1, 2, 3 }", names as they are: "{ a, b }".
#pragma once

#include <string>
#include <type_traits>
#include <vector>

namespace Controller {

template <typename T>
std::string VectorToString(std::vector<T> values) {
  std::string text = "{ ";
  for (size_t i = 0; i < values.size(); ++i) {
    if (i) text += ", ";
    if constexpr (std::is_same_v<T, std::string>)
      text += values[i];
    else
      text += std::to_string(values[i]);
  }
  return text + " }";
}

}  // namespace Controller
