// Storage of every mesh and blendshape array: the first element is 16-byte aligned, so the
// fixed-point kernels can use aligned loads on offsets that are multiples of 16.
#pragma once

#include <cstddef>
#include <new>
#include <vector>

namespace kelo {

template <class T, std::size_t Align = 16>
struct AlignedAllocator {
  using value_type = T;
  template <class U>
  struct rebind {
    using other = AlignedAllocator<U, Align>;
  };

  AlignedAllocator() noexcept = default;
  template <class U>
  AlignedAllocator(const AlignedAllocator<U, Align>&) noexcept {}

  T* allocate(std::size_t n) {
    return static_cast<T*>(::operator new(n * sizeof(T), std::align_val_t{Align}));
  }
  void deallocate(T* p, std::size_t) noexcept { ::operator delete(p, std::align_val_t{Align}); }

  template <class U>
  bool operator==(const AlignedAllocator<U, Align>&) const noexcept { return true; }
};

template <class T>
using AlignedVector = std::vector<T, AlignedAllocator<T, 16>>;

}  // namespace kelo
