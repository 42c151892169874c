// What standard containers hold on the heap, for the natives that count what they keep against
// the item they keep it for.
#pragma once

#include <cstdint>

namespace kelo {

// The elements the lists (vectors, strings) have room for.
template <typename... Lists>
uint64_t ListBytes(const Lists&... lists) {
  return (uint64_t{0} + ... + uint64_t(lists.capacity() * sizeof(typename Lists::value_type)));
}

// A map's nodes, and what `held(key, value)` says its keys and values hold beyond them.
template <typename Map, typename Held>
uint64_t MapBytes(const Map& map, Held&& held) {
  constexpr uint64_t kNode = sizeof(typename Map::value_type) + 4 * sizeof(void*);
  uint64_t bytes = 0;
  for (const auto& [key, value] : map) bytes += kNode + held(key, value);
  return bytes;
}

}  // namespace kelo
