// Look-ups of constant names in maps keyed by std::string, through kept text: a name longer than
// the string's inline room would otherwise make a temporary on every call.
#pragma once

#include <string>
#include <string_view>

namespace kelo {

// name in text kept by this thread; valid until the thread's next KeptKey.
inline const std::string& KeptKey(std::string_view name) {
  thread_local std::string key;
  key.assign(name);
  return key;
}

// map[name], added when missing.
template <class Map>
typename Map::mapped_type& Entry(Map& map, const char* name) {
  return map[KeptKey(name)];
}

}  // namespace kelo
