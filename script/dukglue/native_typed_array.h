// NativeTypedArray: native memory that scripts see as a typed array over the same bytes. What one
// allocates for the script it is handed to counts against that script's item with the array.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

template <typename T>
class NativeTypedArray {
 public:
  // Zero-filled: the memory is handed to scripts, which must not see stale heap contents.
  explicit NativeTypedArray(size_t n)
      : m_data(new T[n]()), m_count(n), m_owner(m_data, std::default_delete<T[]>()), m_made(true) {}
  // A view of n elements of storage that `keeper` keeps alive.
  NativeTypedArray(T* data, size_t n, std::shared_ptr<const void> keeper)
      : m_data(data), m_count(n), m_owner(std::const_pointer_cast<void>(std::move(keeper)), data) {}

  T* data() const { return m_data; }
  uint64_t size() const { return m_count; }
  T& operator[](size_t i) const { return m_data[i]; }
  const std::shared_ptr<T>& owner() const { return m_owner; }
  // It allocated its elements; a view's storage is counted where it was made.
  bool made() const { return m_made; }

 private:
  T* m_data;
  uint64_t m_count;
  std::shared_ptr<T> m_owner;
  bool m_made = false;
};
