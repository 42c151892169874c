/*
 * Draws one primitive of a mesh with OpenGL after checking its reads against the CPU arrays the
 * buffers are made from. RenderMeshGPU calls PrepareMeshDraw, which runs DrawFits, then
 * CheckMeshVBO, then uploads a dirty dynamic stream. The mesh has one vertex array for its
 * primitives, so CheckMeshVBO declares the attributes again for each draw, and the draw must
 * follow before another primitive is prepared.
 */
#include "core/mesh/mesh_gpu.h"

#include <algorithm>

#include "core/gl/gl_api.h"
#include "core/gl/gl_buffer.h"
#include "core/gl/gl_program_new.h"
#include "utils/log.h"

namespace kelo {
namespace {

struct AttribFormat {
  GLint components = 0;
  GLenum type = GL_FLOAT;
  uint32_t bytes = 0;
};

// Codes 8..11: 1..4 signed shorts; 24..27: 1..4 floats. Anything else has no layout.
AttribFormat FormatOf(uint8_t code) {
  // Code 9 gives two shorts in 4 bytes, code 26 three floats in 12.
  if (code >= 8 && code <= 11) return {GLint(code - 7), GL_SHORT, 2u * (code - 7u)};
  if (code >= 24 && code <= 27) return {GLint(code - 23), GL_FLOAT, 4u * (code - 23u)};
  return {};
}

// A normal is read 8 bytes past the start of slot 0, whatever its own start says, so DrawFits and
// CheckMeshVBO must both take offsets from here.
uint32_t AttribOffset(const MeshPrimitive& p, unsigned slot) {
  const VertexAttrib& a = p.attribs[slot];
  return a.id == kAttribNormal ? p.attribs[0].start + 8 : a.start;
}

// Here element counts 16-bit units. A wide index has its low half first, so the units 1, 2 read as
// 1 + 2 * 65536 = 131073.
uint64_t IndexAt(const Mesh& mesh, uint64_t element, bool wide) {
  if (!wide) return mesh.ebo[element];
  return mesh.ebo[element] | (uint64_t{mesh.ebo[element + 1]} << 16);
}

// Scanned once per index range: ebo never changes after the mesh is built.
uint64_t LargestIndex(Mesh& mesh, const MeshPrimitive& p, int count) {
  const uint32_t width = p.IndexWidth();
  for (const auto& e : mesh.index_tops)
    if (e[0] == p.ebo_offset && e[1] == uint32_t(count) && e[2] == width) return e[3];
  // ebo_offset is in bytes while ebo holds 16-bit units. The reads below are unchecked, so
  // DrawFits must have accepted the range first.
  const uint64_t first = p.ebo_offset / 2;
  uint64_t top = 0;
  for (uint64_t i = 0; i < uint64_t(count); ++i) top = std::max(top, IndexAt(mesh, first + i * (width / 2), width == 4));
  if (top <= UINT32_MAX)
    mesh.index_tops.push_back({p.ebo_offset, uint32_t(count), width, uint32_t(top)});
  return top;
}

// The buffers are made from these arrays, so every read of the draw must stay inside them.
bool DrawFits(Mesh& mesh, const MeshPrimitive& p, int count) {
  const uint64_t width = p.IndexWidth();
  // The sign test comes first: a negative count cast to uint64_t would become huge and the product
  // could wrap.
  if (count < 0 || p.ebo_offset % width != 0 ||
      p.ebo_offset + width * uint64_t(count) > uint64_t(mesh.ebo.size()) * 2) {
    KLOGE(LOG_MODULE_AVT, "RenderMeshGPU: {} indices of drawcall {} lie outside the index buffer", count, p.name);
    return false;
  }
  const uint64_t top = LargestIndex(mesh, p, count);
  if (count > 0 && top >= p.vert_count) {
    KLOGE(LOG_MODULE_AVT, "RenderMeshGPU: drawcall {} uses vertex {} of {}", p.name, top, p.vert_count);
    return false;
  }
  const uint64_t vertices = count > 0 ? top + 1 : 0;
  for (unsigned i = 0; i < kAttribSlots; ++i) {
    const VertexAttrib& a = p.attribs[i];
    if (!a.filled()) continue;
    const AttribFormat f = FormatOf(a.format);
    if (f.components == 0) {
      KLOGE(LOG_MODULE_AVT, "RenderMeshGPU: drawcall {} slot {} has format {}", p.name, i, int(a.format));
      return false;
    }
    if (vertices == 0) continue;
    const bool dynamic = p.IsDynamicSlot(a.id);
    const uint64_t stream = dynamic ? uint64_t(mesh.dyn_work.size()) * 2 : mesh.vbo_static.size();
    // The last vertex needs just the attribute's own bytes, not a full stride: 100 vertices at
    // stride 16, offset 0 and three floats end at 16 * 99 + 12 = 1596.
    const uint64_t end = AttribOffset(p, i) + uint64_t(a.stride) * (vertices - 1) + f.bytes;
    if (end > stream) {
      KLOGE(LOG_MODULE_AVT, "RenderMeshGPU: drawcall {} slot {} reads past its {} stream", p.name, i,
            dynamic ? "dynamic" : "static");
      return false;
    }
  }
  return true;
}

}  // namespace

// Must agree with IndexWidth, which the range checks use for the same indices.
uint32_t MeshIndexType(const MeshPrimitive& primitive) {
  return primitive.is_ebo_32bit ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT;
}

void CheckMeshVBO(Mesh& mesh, const MeshPrimitive& primitive) {
  if (mesh.vao == 0) glGenVertexArrays(1, &mesh.vao);
  if (mesh.static_vbo == 0)
    mesh.static_vbo = GLBuffer::createArrayBuffer(mesh.vbo_static.data(), uint32_t(mesh.vbo_static.size()),
                                                  GL_STATIC_DRAW);
  if (!mesh.dyn_work.empty() && mesh.dynamic_vbo == 0) {
    glGenBuffers(1, &mesh.dynamic_vbo);
    glBindBuffer(GL_ARRAY_BUFFER, mesh.dynamic_vbo);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(mesh.dyn_work.size() * 2), nullptr, GL_DYNAMIC_DRAW);
    // A buffer made again after a GL release holds nothing yet: the blended stream goes up anew.
    mesh.dyn_dirty = true;
  }
  if (mesh.static_ebo == 0)
    mesh.static_ebo = GLBuffer::createIndexBuffer(mesh.ebo.data(), uint32_t(mesh.ebo.size() * 2), GL_STATIC_DRAW);
  glBindVertexArray(mesh.vao);
  for (unsigned i = 0; i < kAttribSlots; ++i) {
    const VertexAttrib& a = primitive.attribs[i];
    if (!a.filled()) continue;
    const AttribFormat f = FormatOf(a.format);
    const bool posNormal = a.id == kAttribPosition || a.id == kAttribNormal;
    const GLuint buffer = posNormal && primitive.is_dynamic ? mesh.dynamic_vbo : mesh.static_vbo;
    // glVertexAttribPointer records the buffer bound at that moment, so each slot binds its own
    // buffer first.
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    // Position and normal shorts are normalized, 32767 becoming 1.0; other shorts arrive as plain
    // values, 300 as 300.0.
    glVertexAttribPointer(i, f.components, f.type, posNormal && f.type == GL_SHORT ? GL_TRUE : GL_FALSE,
                          GLsizei(a.stride), reinterpret_cast<const void*>(uintptr_t(AttribOffset(primitive, i))));
    glEnableVertexAttribArray(i);
  }
  glBindVertexArray(0);
}

bool PrepareMeshDraw(Mesh& mesh, const MeshPrimitive& primitive, int count) {
  mesh.CheckDeviceAge();
  if (!DrawFits(mesh, primitive, count)) return false;
  // A count of 0 passes DrawFits without any stream check, so a stream not yet blended is caught
  // here, before CheckMeshVBO could point attributes at buffer 0.
  if (primitive.is_dynamic && mesh.dyn_work.empty()) {
    KLOGE(LOG_MODULE_AVT, "RenderMeshGPU: dynamic drawcall {} drawn before its stream was blended", primitive.name);
    return false;
  }
  CheckMeshVBO(mesh, primitive);
  // One upload serves the mesh's later draws until dyn_dirty is set again. The write must fit the
  // size CheckMeshVBO allocated, so dyn_work may not grow while dynamic_vbo lives.
  if (mesh.dyn_dirty && !mesh.dyn_work.empty()) {
    mesh.dyn_dirty = false;
    glBindBuffer(GL_ARRAY_BUFFER, mesh.dynamic_vbo);
    glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(mesh.dyn_work.size() * 2), mesh.dyn_work.data());
    glBindBuffer(GL_ARRAY_BUFFER, 0);
  }
  return true;
}

bool RenderMeshGPU(Mesh& mesh, const MeshPrimitive& primitive, int count, std::shared_ptr<GLProgramNew> program) {
  if (!program || !PrepareMeshDraw(mesh, primitive, count)) return true;
  program->SetVAO(mesh.vao);
  program->DrawElements(mesh.static_ebo, MeshIndexType(primitive), GL_TRIANGLES, count,
                        reinterpret_cast<const void*>(static_cast<uintptr_t>(primitive.ebo_offset)));
  program->SetVAO(0);
  return true;
}

}  // namespace kelo
