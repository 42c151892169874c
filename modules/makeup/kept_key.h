// Look-ups of constant names in maps keyed by std::string, through kept text: a name longer than
// the string's inline room would otherwise make a temporary on every call.
#pragma once

#include <string>

namespace kelo::makeup {

// map[name], added when missing.
template <class Map>
typename Map::mapped_type& Entry(Map& map, const char* name) {
  thread_local std::string key;
  key.assign(name);
  return map[key];
}

}  // namespace kelo::makeup
