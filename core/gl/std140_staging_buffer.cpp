/*
 * Keeps a block of bytes either in the object's own array or on the heap, and copies values into
 * it at byte offsets. Writes through the member setters are checked by Fits before they touch
 * memory, and a refused one is logged and leaves block and dirty flag as they were. Moving empties
 * the source, which then refuses writes until it is assigned or filled by setUniforms.
 */
#include "core/gl/std140_staging_buffer.h"

#include <cstring>
#include <new>
#include <utility>

#include "utils/log.h"

namespace Kelo {

UniformBuffer::UniformBuffer(uint32_t sz) : size(sz), dirty(true) {
  // 96 bytes stay inline, 97 go to the heap, whose memory arrives uninitialised, hence the
  // zeroing.
  buffer = size <= kInlineSize ? storage : alloc(size);
  std::memset(buffer, 0, size);
}

UniformBuffer::UniformBuffer(UniformBuffer&& other) noexcept : size(other.size), dirty(other.dirty) {
  // An inline pointer refers into the other object itself, so its bytes are copied; a heap block
  // just changes owner.
  if (other.buffer == other.storage) {
    buffer = storage;
    std::memcpy(storage, other.storage, size);
  } else {
    buffer = other.buffer;
  }
  // Without this the source's destructor would free the block handed over.
  other.buffer = nullptr;
  other.size = 0;
}

UniformBuffer& UniformBuffer::operator=(UniformBuffer&& other) noexcept {
  if (this == &other) return *this;
  Release();
  dirty = other.dirty;
  size = other.size;
  if (other.buffer == other.storage) {
    buffer = storage;
    std::memcpy(storage, other.storage, size);
  } else {
    buffer = other.buffer;
  }
  other.buffer = nullptr;
  other.size = 0;
  return *this;
}

UniformBuffer::~UniformBuffer() { Release(); }

void UniformBuffer::Release() {
  if (buffer && buffer != storage) free(buffer, size);
  buffer = nullptr;
}

void UniformBuffer::setUniforms(const UniformBuffer& other) {
  if (this == &other) return;
  // Equal sizes reuse the block already held.
  if (!buffer || other.size != size) {
    Release();
    size = other.size;
    buffer = size <= kInlineSize ? storage : alloc(size);
  }
  if (other.buffer) std::memcpy(buffer, other.buffer, size);
  else std::memset(buffer, 0, size);
  dirty = true;
}

bool UniformBuffer::Fits(size_t offset, size_t n) const {
  // The order matters: offset <= size keeps the unsigned subtraction from wrapping.
  return buffer && offset <= size && n <= size - offset;
}

void UniformBuffer::Write(size_t offset, const void* v, size_t n) {
  if (!v || !Fits(offset, n)) {
    KLOGE(LOG_MODULE_PIPE, "UniformBuffer: write of {} bytes at {} outside the {}-byte block", n, offset, size);
    return;
  }
  std::memcpy(buffer + offset, v, n);
  dirty = true;
}

void UniformBuffer::WriteArray(size_t offset, const void* v, size_t count, size_t n, size_t stride) {
  // Returns before count - 1 could wrap; the offset goes unchecked.
  if (count == 0) {
    dirty = true;
    return;
  }
  // The last element needs only its own n bytes, not a full stride.
  const size_t span = (count - 1) * stride + n;
  // Three floats span 2 * 16 + 4 = 36 bytes. The division rejects counts whose span would have
  // wrapped.
  if (!v || count > (SIZE_MAX - n) / stride || !Fits(offset, span)) {
    KLOGE(LOG_MODULE_PIPE, "UniformBuffer: array of {} at {} outside the {}-byte block", count, offset, size);
    return;
  }
  const unsigned char* src = static_cast<const unsigned char*>(v);
  for (size_t i = 0; i < count; ++i) std::memcpy(buffer + offset + i * stride, src + i * n, n);
  dirty = true;
}

void UniformBuffer::setUniform(size_t offset, const glm::mat3& m) {
  // The last column ends at 2 * 16 + 12 = 44.
  if (!Fits(offset, 48 - 4)) {
    KLOGE(LOG_MODULE_PIPE, "UniformBuffer: mat3 at {} outside the {}-byte block", offset, size);
    return;
  }
  dirty = true;
  setUniform(buffer, offset, m);
}

void UniformBuffer::setUniform(unsigned char* dst, size_t offset, const glm::mat3& m) {
  if (!dst) return;
  for (int c = 0; c < 3; ++c) std::memcpy(dst + offset + 16 * c, &m[c][0], 12);
}

unsigned char* UniformBuffer::alloc(uint32_t sz) { return static_cast<unsigned char*>(::operator new(sz)); }

void UniformBuffer::free(unsigned char* p, uint32_t /*size*/) { ::operator delete(p); }

}  // namespace Kelo
