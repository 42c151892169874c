// Look-ups of constant names in maps keyed by std::string, through kept text: a name longer than
// the string's inline room would otherwise make a temporary on every call.
#pragma once

#include <string>
#include <string_view>

#include "utils/thread_owned.h"

namespace kelo {

// A constant text as a std::string for the rest of the process, for an object of static storage
// duration (`const std::string& kName = KeptText("name");`): made once and never destroyed, so
// no exit handler frees it under a frame that still reads it.
inline const std::string& KeptText(std::string_view text) { return *new std::string(text); }

// name in text kept by this thread; valid until the thread's next KeptKey.
inline const std::string& KeptKey(std::string_view name) {
  KELO_THREAD_OWNED(thread_local std::string key;)
  key.assign(name);
  return key;
}

// map[name], added when missing.
template <class Map>
typename Map::mapped_type& Entry(Map& map, const char* name) {
  return map[KeptKey(name)];
}

}  // namespace kelo
