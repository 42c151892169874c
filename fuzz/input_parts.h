// Fuzz inputs made of several texts: the parts are separated by zero bytes.
#pragma once

#include <algorithm>
#include <cstdint>

namespace kelo::fuzz {

// The part of [at, end) before the next zero byte, as a Container of its bytes; `at` moves past
// the zero byte (to `end` when there is none).
template <typename Container>
Container NextPart(const uint8_t*& at, const uint8_t* end) {
  const uint8_t* stop = std::find(at, end, uint8_t{0});
  Container part(at, stop);
  at = stop == end ? end : stop + 1;
  return part;
}

}  // namespace kelo::fuzz
