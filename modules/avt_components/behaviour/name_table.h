// Reading a package's enumeration words through the constant name tables built at start-up:
// exact and case-sensitive.
#pragma once

#include <string>
#include <unordered_map>

namespace Controller {

// The value the table gives `name`; false, `out` untouched, when the table lacks it.
template <typename Enum>
bool LookupName(const std::unordered_map<std::string, Enum>& table, const std::string& name, Enum& out) {
  auto it = table.find(name);
  if (it == table.end()) return false;
  out = it->second;
  return true;
}

}  // namespace Controller
