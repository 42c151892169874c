// CPU-side uniform block laid out by the std140 rules, ready to copy into a GL uniform buffer.
// Blocks of at most 96 bytes live inside the object. Writes outside the block are refused.
#pragma once

#include <cstddef>
#include <cstdint>

#include <glm/glm.hpp>

namespace Kelo {

class UniformBuffer {
 public:
  static constexpr uint32_t kInlineSize = 96;

  explicit UniformBuffer(uint32_t size);
  UniformBuffer(UniformBuffer&& other) noexcept;
  UniformBuffer& operator=(UniformBuffer&& other) noexcept;
  ~UniformBuffer();
  UniformBuffer(const UniformBuffer&) = delete;
  UniformBuffer& operator=(const UniformBuffer&) = delete;

  // Copies another block's bytes, resizing this one to its size.
  void setUniforms(const UniformBuffer& other);

  // One value of N bytes (4 float/int, 8 vec2, 12 vec3, 16 vec4, 64 mat4) at a byte offset.
  template <size_t N>
  void setUniformUntyped(size_t offset, const void* v) {
    static_assert(N == 4 || N == 8 || N == 12 || N == 16 || N == 64, "not a std140 value size");
    Write(offset, v, N);
  }
  // count packed N-byte elements; std140 strides them 16 bytes apart (64 for mat4).
  template <size_t N>
  void setUniformArrayUntyped(size_t offset, const void* v, size_t count) {
    static_assert(N == 4 || N == 8 || N == 12 || N == 16 || N == 64, "not a std140 value size");
    WriteArray(offset, v, count, N, N == 64 ? 64 : 16);
  }
  void setUniform(size_t offset, const glm::mat3& m);
  // Three columns 16 bytes apart, pads untouched; no bounds known here, the caller owns dst.
  static void setUniform(unsigned char* dst, size_t offset, const glm::mat3& m);

  static unsigned char* alloc(uint32_t size);
  static void free(unsigned char* p, uint32_t size);

  const unsigned char* data() const { return buffer; }
  uint32_t getSize() const { return size; }
  bool isDirty() const { return dirty; }
  bool isInline() const { return buffer == storage; }

 private:
  void Write(size_t offset, const void* v, size_t n);
  void WriteArray(size_t offset, const void* v, size_t count, size_t n, size_t stride);
  bool Fits(size_t offset, size_t n) const;
  void Release();  // returns a heap block, never the inline storage

  alignas(16) unsigned char storage[kInlineSize] = {};
  unsigned char* buffer = nullptr;
  uint32_t size = 0;
  bool dirty = false;
};

}  // namespace Kelo
