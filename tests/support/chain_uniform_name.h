// The chain's uniform maps hold the names their inserts gave, each made its insert's or its item's
// own: a renaming insert's number (_SHADER and a number) or its item's mark (Kelo and the mark).
#pragma once

#include <string>
#include <string_view>

namespace kelo::test {

// Whether a key of a chain's map is the uniform its insert named `name`: so named, or with one of
// those marks after it.
inline bool ChainUniformIs(std::string_view key, std::string_view name) {
  if (key.substr(0, name.size()) != name) return false;
  std::string_view mark = key.substr(name.size());
  if (mark.empty()) return true;
  for (std::string_view kind : {std::string_view("_SHADER"), std::string_view("Kelo")}) {
    if (mark.substr(0, kind.size()) != kind) continue;
    std::string_view number = mark.substr(kind.size());
    if (kind == "Kelo" && !number.empty() && number[0] == 'r') number.remove_prefix(1);
    return !number.empty() && number.find_first_not_of("0123456789") == std::string_view::npos;
  }
  return false;
}

}  // namespace kelo::test
