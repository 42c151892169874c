/*
 * Keeps GL buffers alive by name, so repeated draws refill one object instead of making new ones.
 * Storage grows but does not shrink, so the draw count has to come from the caller's data and not
 * from the buffer size.
 */
#include "modules/beautify/beauty_warp_buffers.h"

#include <string>

#include "core/gl/gl_api.h"
#include "core/gl/gl_buffer.h"

namespace kelo::beautywarp {

uint32_t FillNamedBuffer(std::unordered_map<std::string, uint32_t>& table, const char* name, uint32_t target,
                         const void* data, size_t bytes, uint32_t usage) {
  const bool array = target == GL_ARRAY_BUFFER;
  static auto& key = *new std::string();  // its storage serves every look-up
  key.assign(name);
  auto it = table.find(key);
  // An id of 0 counts as absent, and insert_or_assign overwrites such an entry where insert would
  // keep the 0.
  if (it == table.end() || it->second == 0) {
    const uint32_t made = array ? GLBuffer::createArrayBuffer(nullptr, uint32_t(bytes), int32_t(usage))
                                : GLBuffer::createIndexBuffer(nullptr, uint32_t(bytes), int32_t(usage));
    it = table.insert_or_assign(key, made).first;
  } else {
    // Buffers are typeless: the array binding serves index buffers too, on every profile.
    GLint size = 0;
    glBindBuffer(GL_ARRAY_BUFFER, it->second);
    glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &size);
    // Reallocating keeps the id, so the table entry stays valid.
    if (size_t(size) < bytes) glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(bytes), nullptr, usage);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
  }
  if (array) GLBuffer::updateArrayBuffer(it->second, 0, uint32_t(bytes), data);
  else GLBuffer::updateIndexBuffer(it->second, 0, uint32_t(bytes), data);
  return it->second;
}

}  // namespace kelo::beautywarp
