// The stand-in AI library's record of rigging calls, with handles written as names the test gives.
#pragma once

#include <map>
#include <regex>
#include <string>
#include <vector>

#include "tests/support/vkai_test_support.h"

namespace kelo::test {

// Handles by the name the trace should show; handles not named stay "h<id>".
using HandleNames = std::map<const void*, std::string>;

// "Name(args)" of every call since the last VKAITEST_ClearTrace, in order.
inline std::vector<std::string> RiggingCalls(const HandleNames& names = {}) {
  std::map<std::string, std::string> by_id;
  for (const auto& [handle, name] : names)
    if (int id = VKAITEST_HandleId(handle)) by_id["h" + std::to_string(id)] = name;
  static const std::regex handle("h[0-9]+");
  std::vector<std::string> out;
  for (const Call& c : ReadTrace()) {
    std::string args;
    auto last = c.args.cbegin();
    for (std::sregex_iterator it(c.args.begin(), c.args.end(), handle), end; it != end; ++it) {
      args.append(last, c.args.cbegin() + it->position());
      auto named = by_id.find(it->str());
      args += named == by_id.end() ? it->str() : named->second;
      last = c.args.cbegin() + it->position() + it->length();
    }
    args.append(last, c.args.cend());
    out.push_back(c.name + "(" + args + ")");
  }
  return out;
}

}  // namespace kelo::test
