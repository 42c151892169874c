// One draw call of a mesh on the GPU: the mesh's buffers and vertex-array object made when
// missing, the primitive's attributes declared at the locations of their ids, the blended
// dynamic stream uploaded when dirty, and an indexed draw through the caller's GLProgramNew.
#pragma once

#include <cstdint>
#include <memory>

#include "core/mesh/mesh.h"

class GLProgramNew;

namespace kelo {

void CheckMeshVBO(Mesh& mesh, const MeshPrimitive& primitive);

// Everything before the draw itself: the device-age check, the range checks of the draw (its
// indices inside ebo and below the vertex count, every attribute read inside its stream),
// CheckMeshVBO and the upload of a dirty dynamic stream. False (logged) when the draw must be
// skipped; then no buffer or binding has changed.
bool PrepareMeshDraw(Mesh& mesh, const MeshPrimitive& primitive, int count);

uint32_t MeshIndexType(const MeshPrimitive& primitive);

// Always true: a draw that cannot be made is logged and skipped, and the program logs its own
// GL errors. The program must already carry the draw's uniforms and textures.
bool RenderMeshGPU(Mesh& mesh, const MeshPrimitive& primitive, int count, std::shared_ptr<GLProgramNew> program);

}  // namespace kelo
