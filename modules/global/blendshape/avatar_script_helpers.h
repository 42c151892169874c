// Avatar helper functions on Vantelisk: face vertices of packages and meshes, the face-capture
// record, profiling markers and the expression post-processing functions.
#pragma once

#include <vector>

#include "core/mesh/mesh.h"
#include "script/duk_value.h"

namespace kelo {

// Position of vertex `index` of the first "Face" or "head" primitive from the blended stream;
// empty when there is none or the index lies outside it.
std::vector<float> GetFaceVertexByIndexAfterBlendshapeReal(Mesh& mesh, int index);
// Position of vertex `index` of that primitive of the mesh from the blended stream; empty when the
// index lies outside the primitive or the stream.
std::vector<float> GetPrimitiveVertexAfterBlendshape(const Mesh& mesh, const MeshPrimitive& p, int index);

int GetFaceVertexByIndex(DukValue::jscontext ctx);
int GetFaceVertexByIndexAfterBlendshape(DukValue::jscontext ctx);
int FaceCaptureOuterGetResult(DukValue::jscontext ctx);
// A preloaded image of the lite item under a handle; undefined (logged) when there is none.
int LoadTextureFromLiteItem(DukValue::jscontext ctx);
int JSMicroprofileEnter(DukValue::jscontext ctx);
int JSMicroprofileLeave(DukValue::jscontext ctx);

// The helper table, in its order.
void BindingAVTFuncsTOJS(DukValue::jscontext& ctx);

}  // namespace kelo
