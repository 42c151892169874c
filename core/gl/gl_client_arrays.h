// On a core profile, draws need a vertex array object and take no client-side arrays:
// this keeps one vertex array for the GL layer's draws and streams client vertex and
// index data through buffers of its own.
#pragma once

#include <cstdint>

class ClientArrayStream {
 public:
  static constexpr uint32_t kMaxAttributes = 16;

  static ClientArrayStream& Instance();

  uint32_t VertexArray();  // made on first use on the current context
  // Uploads `vertexCount` vertices of a client array and points the attribute at them.
  void Attribute(uint32_t location, int32_t size, uint32_t type, bool normalized, int32_t stride,
                 const void* pointer, int32_t vertexCount);
  // Uploads client indices into an element buffer bound on the current vertex array.
  void Indices(uint32_t type, const void* indices, int32_t count);
  // Deletes (or, under a safe release, forgets) the vertex array and the buffers.
  void Release();

  static uint32_t TypeSize(uint32_t type);
  // Largest index in a client index list, for the vertex count that list reaches.
  static int64_t MaxIndex(uint32_t type, const void* indices, int32_t count);

 private:
  uint32_t vao_ = 0;
  uint32_t vertexBuffers_[kMaxAttributes] = {};
  uint32_t indexBuffer_ = 0;
};
