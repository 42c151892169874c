/*
 * Serves scripts with single face vertices, read from int16 position streams, and with a
 * face-capture record unpacked into an object. A vertex lookup finds the face part by name, turns
 * the vertex index into an element offset, checks it against the stream and scales three
 * components to floats. A lookup that fails gives the script an empty array, not an error. The
 * binding function at the end puts these functions, and some defined elsewhere, on "Vantelisk".
 */
#include "modules/global/blendshape/avatar_script_helpers.h"

#include <cstring>

#include "core/mesh/bs_bulk_data.h"
#include "modules/global/blendshape/blendshape_script.h"
#include "modules/global/blendshape/blendshape_script_args.h"
#include "modules/global/vantelisk/composition_texture_script.h"
#include "script/script_arrays.h"

namespace kelo {
namespace {

using namespace script_args;

// q stands for q * scale / 32767, computed as q / (32767 / scale).
float Dequantise(int16_t q, float scale) { return float(q) / (32767.0f / scale); }

int PushFloats(duk_context* ctx, const std::vector<float>& values) {
  PushNumberArray(ctx, values.data(), values.size());
  return 1;
}

// Walks the package's "drawcalls" and leaves the value stack as it found it once the list is
// pushed. Only the first entry named "Face" counts: if its scales or offset are unusable, the
// result is empty and later entries are not tried.
std::vector<float> PackageFaceVertex(duk_context* ctx, duk_idx_t package, int index) {
  auto data = PropShared<CBSBulkData>(ctx, package, "data");
  if (!data || index < 0 || !PushProp(ctx, package, "drawcalls")) return {};
  const duk_idx_t list = duk_normalize_index(ctx, -1);
  std::vector<float> out;
  const duk_uarridx_t n = kelo::ScriptArrayLength(ctx, list);
  for (duk_uarridx_t i = 0; i < n && out.empty(); ++i) {
    PushElement(ctx, list, i);
    const duk_idx_t dc = duk_normalize_index(ctx, -1);
    if (duk_is_object(ctx, dc) && PropString(ctx, dc, "name") == "Face") {
      // ofs_PN is halved from bytes to int16 elements, and a vertex takes 6 elements. With ofs_PN
      // 24 and index 2, k = 12 + 12 = 24, so elements 24 to 26 are read. The 64-bit sum keeps a
      // large index from overflowing.
      const int64_t k = (int64_t(PropInt(ctx, dc, "ofs_PN")) >> 1) + int64_t(index) * 6;
      float scales[3] = {0, 0, 0};
      bool have_scales = false;
      if (PushProp(ctx, dc, "scales")) {
        const duk_idx_t s = duk_normalize_index(ctx, -1);
        have_scales = duk_is_object(ctx, s) && PropInt(ctx, s, "length", 0) >= 3;
        for (int c = 0; have_scales && c < 3; ++c) scales[c] = float(IndexNumber(ctx, s, duk_uarridx_t(c)));
        duk_pop(ctx);
      }
      // k + 2 is the last component read, so the whole triple must lie inside the stream.
      if (have_scales && k >= 0 && k + 2 < int64_t(data->vbo_dyn.size()))
        for (int c = 0; c < 3; ++c) out.push_back(Dequantise(data->vbo_dyn[size_t(k) + c], scales[c]));
      duk_pop(ctx);
      break;
    }
    duk_pop(ctx);
  }
  duk_pop(ctx);
  return out;
}

}  // namespace

std::vector<float> GetPrimitiveVertexAfterBlendshape(const Mesh& mesh, const MeshPrimitive& p, int index) {
  // k is already the element offset of x in dyn_work, not a vertex number, so it is not multiplied
  // by a stride.
  const int32_t k = GetVertexIndexAfterSort(p, index);
  if (index < 0 || uint32_t(index) >= p.vert_count || k < 0 || size_t(k) + 2 >= mesh.dyn_work.size()) return {};
  return {Dequantise(mesh.dyn_work[size_t(k)], p.scales[0]), Dequantise(mesh.dyn_work[size_t(k) + 1], p.scales[1]),
          Dequantise(mesh.dyn_work[size_t(k) + 2], p.scales[2])};
}

std::vector<float> GetFaceVertexByIndexAfterBlendshapeReal(Mesh& mesh, int index) {
  for (const MeshPrimitive& p : mesh.primitives)
    if (p.name == "Face" || p.name == "head") return GetPrimitiveVertexAfterBlendshape(mesh, p, index);
  return {};
}

int GetFaceVertexByIndex(DukValue::jscontext js) {
  duk_context* ctx = js.get();
  // Missing arguments become undefined, and Int then reads a missing index as 0, the first vertex.
  duk_set_top(ctx, 2);
  return PushFloats(ctx, PackageFaceVertex(ctx, 0, Int(ctx, 1)));
}

int GetFaceVertexByIndexAfterBlendshape(DukValue::jscontext js) {
  duk_context* ctx = js.get();
  duk_set_top(ctx, 2);
  auto mesh = PropShared<Mesh>(ctx, 0, "data");  // a package's bulk data is refused here
  return PushFloats(ctx, mesh ? GetFaceVertexByIndexAfterBlendshapeReal(*mesh, Int(ctx, 1)) : std::vector<float>{});
}

// The record comes as a typed array of at least nine floats, never as an address.
int FaceCaptureOuterGetResult(DukValue::jscontext js) {
  duk_context* ctx = js.get();
  duk_set_top(ctx, 1);
  duk_size_t bytes = 0;
  const void* p = BufferView(ctx, 0, &bytes);
  float record[9] = {};
  // Nine floats are 36 bytes; a shorter buffer leaves the record all zero, which reports is_face 0
  // and no pose.
  if (p && bytes >= sizeof record) std::memcpy(record, p, sizeof record);
  duk_push_object(ctx);
  duk_push_number(ctx, record[0]);
  PublishOwn(ctx, -2, "is_face");
  // Layout: 0 face flag, 1 fov, 2 to 5 rotation, 6 to 8 translation. Without a face the last three
  // properties are absent, so scripts must test is_face first.
  if (record[0] > 0.5f) {
    duk_push_number(ctx, record[1]);
    PublishOwn(ctx, -2, "fov");
    PushNumberArray(ctx, record + 2, 4);
    PublishOwn(ctx, -2, "rotation");
    PushNumberArray(ctx, record + 6, 3);
    PublishOwn(ctx, -2, "translation");
  }
  return 1;
}

int JSMicroprofileEnter(DukValue::jscontext js) {
  duk_push_int(js.get(), 0);
  return 1;
}

int JSMicroprofileLeave(DukValue::jscontext js) {
  duk_push_int(js.get(), 0);
  return 1;
}

void BindingAVTFuncsTOJS(DukValue::jscontext& js) {
  DukValue vantelisk = js["Vantelisk"];
  vantelisk["InitCompositionTexture"] = &InitCompositionTexture;
  vantelisk["ReleaseCompositionTexture"] = &ReleaseCompositionTexture;
  vantelisk["RenderCompositionTexture"] = &RenderCompositionTexture;
  vantelisk["GetFaceVertexByIndex"] = &GetFaceVertexByIndex;
  vantelisk["GetFaceVertexByIndexAfterBlendshape"] = &GetFaceVertexByIndexAfterBlendshape;
  vantelisk["JSMicroprofileEnter"] = &JSMicroprofileEnter;
  vantelisk["JSMicroprofileLeave"] = &JSMicroprofileLeave;
  vantelisk["LoadTextureFromLiteItem"] = &LoadTextureFromLiteItem;
  vantelisk["FaceCaptureOuterGetResult"] = &FaceCaptureOuterGetResult;
  BindingMeshEXTDataTOJS(js);
}

}  // namespace kelo
