// Value lists written for log lines: "{ 1, 2, 3 }".
#pragma once

#include <string>
#include <vector>

namespace Controller {

template <typename T>
std::string VectorToString(std::vector<T> values) {
  std::string text = "{ ";
  for (size_t i = 0; i < values.size(); ++i) {
    if (i) text += ", ";
    text += std::to_string(values[i]);
  }
  return text + " }";
}

}  // namespace Controller
