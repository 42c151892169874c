// The billboard script functions "RenderBillboard" and "RenderBillboardV2" (on "Vantelisk"):
// a textured quad given in the face model's space, anchored on a vertex of the face's AR mesh,
// placed by a view matrix, or (first form, full-path frames) laid out in screen space.
#pragma once

#include <memory>
#include <string>

#include "duktape.h"
#include "script/duk_value.h"

namespace kelo {
class JSARMesh;
}

int RenderBillBoard(DukValue::jscontext ctx);
int RenderBillBoardV2(DukValue::jscontext ctx);

namespace kelo::billboard {

enum class BoardType { Plain, Ex, Ex2 };
BoardType TypeOf(const std::string& type);

// Corners (4 x xyz) and uvs (4 x uv) of the geometry object at index for the board type; false
// (logged) when an array of the form holds fewer numbers than the form uses.
bool ReadGeometry(duk_context* ctx, duk_idx_t geometry, BoardType type, float corners[12], float uv[8]);

// The face parameter object (argument 6, else the global "m_face_param") pushed on the stack;
// false, nothing pushed, when both are undefined.
bool PushFace(duk_context* ctx);

// The face's AR mesh ("ar_mesh", a shared native mesh), computed in the given form; else null.
std::shared_ptr<JSARMesh> FaceMesh(duk_context* ctx, duk_idx_t face, bool converted);

// The anchor for base_vertex: the mesh vertex, or the origin for a negative index. False when
// the index is outside the mesh.
bool Anchor(const JSARMesh* mesh, int baseVertex, float anchor[3]);

// View matrix: argument 4 or the mesh's model matrix (anchored), identity for -1 and -2,
// argument 4 or identity below. False when argument 4 is given with fewer than 16 numbers.
bool ViewMatrix(duk_context* ctx, const JSARMesh* mesh, int baseVertex, float view[16]);

}  // namespace kelo::billboard
