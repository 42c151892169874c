// A float array read from native storage without copying, as techniques take it for their
// vec4-array uniforms. The GL layer owns this type; this is its shape until that layer lands.
#pragma once

#include <cstdint>
#include <memory>

namespace kelo {

template <class T>
struct NativeTypedArrayWithCapacitySize {
  T* data = nullptr;
  uint64_t count = 0;             // elements of T
  std::shared_ptr<void> holder;   // may keep the storage alive; may be empty
  uint32_t capacity_size = 0;     // passed on to the technique
};

}  // namespace kelo
