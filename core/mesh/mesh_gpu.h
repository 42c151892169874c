// One draw call of a mesh on the GPU: the mesh's buffers and vertex-array object made when
// missing, the primitive's attributes declared at the locations of their ids, the blended
// dynamic stream uploaded when dirty, and an indexed draw through the caller's program.
#pragma once

#include <cstdint>
#include <memory>

#include "core/mesh/mesh.h"

namespace kelo {

void CheckMeshVBO(Mesh& mesh, const MeshPrimitive& primitive);

// Everything before the draw itself: the device-age check, the range checks of the draw (its
// indices inside ebo and below the vertex count, every attribute read inside its stream),
// CheckMeshVBO and the upload of a dirty dynamic stream. False (logged) when the draw must be
// skipped; then no buffer or binding has changed.
bool PrepareMeshDraw(Mesh& mesh, const MeshPrimitive& primitive, int count);

uint32_t MeshIndexType(const MeshPrimitive& primitive);

// Program: GLProgramNew or any type with SetVAO(uint32_t) and
// DrawElements(buffer, index type, mode, count, offset). Always true: a draw that cannot be
// made is logged and skipped, and the program logs its own GL errors.
template <class Program>
bool RenderMeshGPU(Mesh& mesh, const MeshPrimitive& primitive, int count, const std::shared_ptr<Program>& program) {
  if (!program || !PrepareMeshDraw(mesh, primitive, count)) return true;
  constexpr uint32_t kTriangles = 0x0004;  // GL_TRIANGLES
  program->SetVAO(mesh.vao);
  program->DrawElements(mesh.static_ebo, MeshIndexType(primitive), kTriangles, count,
                        reinterpret_cast<const void*>(static_cast<uintptr_t>(primitive.ebo_offset)));
  program->SetVAO(0);
  return true;
}

}  // namespace kelo
