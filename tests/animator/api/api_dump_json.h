// The JSON of the last dump an animation C function logged between its banners.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace kelo::test {

inline nlohmann::json DumpJson(std::string const& log, std::string const& function) {
  const std::string start = "------------- " + function + " Start(R) -------------\n\n";
  const std::string end = "\n\n\n------------- " + function + " End";
  const size_t from = log.rfind(start);
  if (from == std::string::npos) return nullptr;
  const size_t body = from + start.size();
  const size_t to = log.find(end, body);
  if (to == std::string::npos) return nullptr;
  return nlohmann::json::parse(log.substr(body, to - body), nullptr, false);
}

}  // namespace kelo::test
