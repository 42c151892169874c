/*
 * Makes the vertex and index buffers for the AI library's AR mesh and keeps them while their byte
 * sizes still fit it. Texture coordinates and indices are filled in here, while positions and
 * normals only get their room. The vertex buffer is three blocks in a row, not interleaved.
 */
#include "modules/global/ar/ar_mesh_buffers.h"

#include "core/gl/gl_api.h"
#include "core/gl/gl_buffer.h"
#include "core/kelo_context.h"
#include "modules/vkai_wrapper/vkai_wrapper.h"
#include "utils/kept_key.h"
#include "utils/log.h"

namespace {

// Asks GL for the real size of the buffer. The binding found at the call is put back, so the check
// does not redirect later buffer calls.
int64_t BufferBytes(uint32_t target, uint32_t buffer) {
  GLint previous = 0, size = 0;
  glGetIntegerv(target == GL_ARRAY_BUFFER ? GL_ARRAY_BUFFER_BINDING : GL_ELEMENT_ARRAY_BUFFER_BINDING, &previous);
  glBindBuffer(target, buffer);
  glGetBufferParameteriv(target, GL_BUFFER_SIZE, &size);
  glBindBuffer(target, GLuint(previous));
  return size;
}

void DeleteNamed(std::unordered_map<std::string, uint32_t>& map, const std::string& name) {
  auto it = map.find(name);
  if (it == map.end()) return;
  if (it->second) glDeleteBuffers(1, &it->second);
  map.erase(it);
}

}  // namespace

void InitSparseARBuffer() {
  static const std::string &kVbo = kelo::KeptText("gl_ar_vbo"), &kEbo = kelo::KeptText("gl_ar_ebo");
  const VkAIWrapper& ai = VkAIWrapper::Instance();
  const int n = ai.GetARVerticesSize(), t = ai.GetARTrianglesSize();
  // A vertex takes 12 bytes of position, 4 of texture coordinates and 12 of normal; a triangle
  // takes three 16-bit indices. For 1000 vertices the blocks start at 0, 12000 and 16000.
  const int64_t vertexBytes = int64_t(n) * 28, indexBytes = int64_t(t) * 6;
  KeloContext& c = g_context;

  auto ebo = c.m_ebos.find(kEbo);
  if (ebo != c.m_ebos.end()) {
    auto vbo = c.m_vbos.find(kVbo);
    // A mesh whose size changed would overrun buffers made for the old one.
    if (vbo != c.m_vbos.end() && BufferBytes(GL_ARRAY_BUFFER, vbo->second) == vertexBytes &&
        BufferBytes(GL_ELEMENT_ARRAY_BUFFER, ebo->second) == indexBytes)
      return;
    DeleteNamed(c.m_ebos, kEbo);
    DeleteNamed(c.m_vbos, kVbo);
  }
  if (n <= 0 || t <= 0) return;
  const std::vector<uint16_t>& indices = ai.ARTriangles();
  const std::vector<uint16_t>& uv = ai.ARTexCoords();
  // Tested before anything is created, since the uploads below read t * 3 indices and n * 2
  // coordinates unchecked.
  if (indices.size() < size_t(t) * 3 || uv.size() < size_t(n) * 2) {
    KLOGE(LOG_MODULE_KELO_GLOBAL, "InitSparseARBuffer: mesh of {} vertices and {} triangles has {} uv and {} indices",
          n, t, uv.size(), indices.size());
    return;
  }
  const uint32_t vbo = GLBuffer::createArrayBuffer(nullptr, uint32_t(vertexBytes), GL_DYNAMIC_DRAW);
  const uint32_t index = GLBuffer::createIndexBuffer(indices.data(), uint32_t(indexBytes), GL_STATIC_DRAW);
  GLBuffer::updateArrayBuffer(vbo, uint32_t(n) * 12, uint32_t(n) * 4, uv.data());
  c.m_ebos[kEbo] = index;
  c.m_vbos[kVbo] = vbo;
}
