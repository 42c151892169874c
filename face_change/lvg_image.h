// A reference-counted image over an element type, a channel count and the alignment in bytes of
// the start of its storage. An image made by create() owns its storage and shares it with its
// copies; one made from foreign memory only views it (no count).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

namespace lvg {

template <typename T, int Channels, int Align>
class Image {
  static_assert(Channels > 0 && Align > 0 && (Align & (Align - 1)) == 0, "alignment is a power of two");

 public:
  T* data = nullptr;          // first row
  void* storage = nullptr;    // start of the aligned storage; the allocation's address lies before it
  int32_t width = 0;
  int32_t height = 0;
  int32_t stride = 0;         // bytes from one row to the next
  int32_t* refcount = nullptr;  // null when the image views foreign memory

  Image() = default;
  // A view of foreign memory with rows `stride` bytes apart.
  Image(T* pixels, int32_t w, int32_t h, int32_t row_stride)
      : data(pixels), storage(pixels), width(w), height(h), stride(row_stride) {}
  Image(const Image& other) { Share(other); }
  Image(Image&& other) noexcept { Take(other); }
  Image& operator=(const Image& other) {
    if (this != &other) {
      Release();
      Share(other);
    }
    return *this;
  }
  Image& operator=(Image&& other) noexcept {
    if (this != &other) {
      Release();
      Take(other);
    }
    return *this;
  }
  ~Image() { Release(); }

  // Owned storage of w x h pixels, kept when this image is its only owner and already that size.
  // Throws std::bad_alloc when the storage cannot be had; sizes below 1 leave an empty image.
  void create(int32_t w, int32_t h) {
    if (refcount && *refcount == 1 && width == w && height == h) return;
    Release();
    if (w < 1 || h < 1) return;
    const size_t row = sizeof(T) * Channels * size_t(w);
    const size_t bytes = row * size_t(h);
    if (row > INT32_MAX) throw std::bad_alloc();
    auto* count = new int32_t(1);
    // The slack holds the allocation's address just before the aligned start.
    void* block = std::malloc(bytes + kSlack);
    if (!block) {
      delete count;
      throw std::bad_alloc();
    }
    const uintptr_t start = (reinterpret_cast<uintptr_t>(block) + kSlack) & ~uintptr_t(Align - 1);
    storage = reinterpret_cast<void*>(start);
    std::memcpy(static_cast<unsigned char*>(storage) - sizeof(void*), &block, sizeof(void*));
    data = static_cast<T*>(storage);
    width = w;
    height = h;
    stride = int32_t(row);
    refcount = count;
  }

  T* row(int32_t y) { return reinterpret_cast<T*>(reinterpret_cast<unsigned char*>(data) + ptrdiff_t(y) * stride); }
  const T* row(int32_t y) const {
    return reinterpret_cast<const T*>(reinterpret_cast<const unsigned char*>(data) + ptrdiff_t(y) * stride);
  }

 private:
  static constexpr size_t kSlack = sizeof(void*) + Align;

  void Share(const Image& other) {
    data = other.data, storage = other.storage, width = other.width, height = other.height;
    stride = other.stride, refcount = other.refcount;
    if (refcount) __atomic_add_fetch(refcount, 1, __ATOMIC_RELAXED);
  }
  void Take(Image& other) {
    data = other.data, storage = other.storage, width = other.width, height = other.height;
    stride = other.stride, refcount = other.refcount;
    other.data = nullptr, other.storage = nullptr, other.refcount = nullptr;
    other.width = other.height = other.stride = 0;
  }
  void Release() {
    if (refcount && __atomic_sub_fetch(refcount, 1, __ATOMIC_ACQ_REL) == 0) {
      void* block;
      std::memcpy(&block, static_cast<unsigned char*>(storage) - sizeof(void*), sizeof(void*));
      std::free(block);
      delete refcount;
    }
    data = nullptr, storage = nullptr, refcount = nullptr;
    width = height = stride = 0;
  }
};

}  // namespace lvg
