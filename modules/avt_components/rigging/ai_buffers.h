// Buffers crossing to and from the AI library.
#pragma once

#include <climits>
#include <cstddef>
#include <vector>

namespace Controller::Rigging {

// The 32-bit length the AI library takes; -1, which it refuses, for a buffer too long for it.
inline int AILength(size_t size) { return size > size_t(INT_MAX) ? -1 : int(size); }

// Results come as a pointer into the AI library's storage and a count: out becomes exactly those
// elements; a null pointer or a count of 0 empties it.
template <typename T, typename U>
void CopyFromAI(const T* data, int count, std::vector<U>& out) {
  if (!data || count <= 0)
    out.clear();
  else
    out.assign(data, data + count);
}

}  // namespace Controller::Rigging
