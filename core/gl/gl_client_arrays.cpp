/*
 * Feeds draws from caller memory where GL accepts only buffers. One vertex array, one buffer per
 * attribute location and one index buffer are made on first use, refilled by each upload and kept
 * until Release. The names belong to one context, and the caller binds VertexArray() before
 * Attribute and Indices, since both record into whichever vertex array is bound.
 */
#include "core/gl/gl_client_arrays.h"

#include "core/gl/gl_api.h"
#include "core/gl/gl_capabilities.h"
#include "utils/log.h"

ClientArrayStream& ClientArrayStream::Instance() {
  static ClientArrayStream instance;
  return instance;
}

uint32_t ClientArrayStream::VertexArray() {
  if (vao_ == 0) glGenVertexArrays(1, &vao_);
  return vao_;
}

uint32_t ClientArrayStream::TypeSize(uint32_t type) {
  switch (type) {
    case GL_BYTE: case GL_UNSIGNED_BYTE: return 1;
    case GL_SHORT: case GL_UNSIGNED_SHORT: case GL_HALF_FLOAT: return 2;
    default: return 4;
  }
}

// Gives -1 for a null or empty list, so a vertex count taken as the result plus one is 0, which
// Attribute refuses. The 64-bit result holds the largest 32-bit index without turning negative.
int64_t ClientArrayStream::MaxIndex(uint32_t type, const void* indices, int32_t count) {
  int64_t max = -1;
  for (int32_t i = 0; indices && i < count; ++i) {
    int64_t v = type == GL_UNSIGNED_SHORT  ? static_cast<const uint16_t*>(indices)[i]
                : type == GL_UNSIGNED_BYTE ? static_cast<const uint8_t*>(indices)[i]
                                           : static_cast<const uint32_t*>(indices)[i];
    if (v > max) max = v;
  }
  return max;
}

void ClientArrayStream::Attribute(uint32_t location, int32_t size, uint32_t type, bool normalized, int32_t stride,
                                  const void* pointer, int32_t vertexCount) {
  if (location >= kMaxAttributes || size <= 0 || vertexCount <= 0) {
    KLOGW(LOG_MODULE_PIPE, "client array for attribute {} not streamed", location);
    return;
  }
  const int64_t element = static_cast<int64_t>(size) * TypeSize(type);
  const int64_t step = stride > 0 ? stride : element;
  // The last vertex counts only its own element, as the caller's array may end there: 4 vertices
  // of 3 floats at stride 20 take 3 * 20 + 12 = 72 bytes, not 80.
  const int64_t bytes = (vertexCount - 1) * step + element;
  uint32_t& buffer = vertexBuffers_[location];
  if (buffer == 0) glGenBuffers(1, &buffer);
  glBindBuffer(GL_ARRAY_BUFFER, buffer);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(bytes), pointer, GL_STREAM_DRAW);
  glVertexAttribPointer(location, size, type, normalized ? GL_TRUE : GL_FALSE, stride, nullptr);
  // The attribute has already captured its buffer, so unbinding here does not detach it.
  glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void ClientArrayStream::Indices(uint32_t type, const void* indices, int32_t count) {
  if (indexBuffer_ == 0) glGenBuffers(1, &indexBuffer_);
  // Stays bound: the element binding is part of the vertex array, and unbinding would take the
  // indices from the draw.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer_);
  const int64_t bytes = count > 0 ? static_cast<int64_t>(count) * TypeSize(type) : 0;
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(bytes), indices, GL_STREAM_DRAW);
}

void ClientArrayStream::Release() {
  if (!IS_SAFE_RELEASE) {
    if (vao_) glDeleteVertexArrays(1, &vao_);
    for (uint32_t& b : vertexBuffers_)
      if (b) glDeleteBuffers(1, &b);
    if (indexBuffer_) glDeleteBuffers(1, &indexBuffer_);
  }
  vao_ = 0;
  for (uint32_t& b : vertexBuffers_) b = 0;
  indexBuffer_ = 0;
}
