// The four script functions over MeshEXTData. The expression source is a typed array of
// checked length: a script never hands over a native address.
#include <cstring>

#include "core/mesh/mesh_ext_data.h"
#include "modules/global/blendshape/blendshape_script.h"
#include "modules/global/blendshape/blendshape_script_args.h"
#include "script/realm_natives.h"
#include "script/script_arrays.h"
#include "utils/count_limits.h"
#include "utils/held_bytes.h"
#include "utils/log.h"

namespace kelo {
namespace {

using namespace script_args;

struct ScriptEye {
  float translate[3];
  float scale;
};

// A missing side gives all zeros, scale included, and a translate that is not an object gives a
// zero offset.
ScriptEye ReadEye(duk_context* ctx, duk_idx_t eye, const char* side) {
  ScriptEye out{};
  if (!PushProp(ctx, eye, side)) return out;
  // Turned into an absolute index, since the pushes that follow change what -1 refers to.
  const duk_idx_t o = duk_normalize_index(ctx, -1);
  out.scale = float(PropNumber(ctx, o, "scale"));
  if (PushProp(ctx, o, "translate")) {
    const duk_idx_t t = duk_normalize_index(ctx, -1);
    if (duk_is_object(ctx, t))
      for (int k = 0; k < 3; ++k) out.translate[k] = float(IndexNumber(ctx, t, duk_uarridx_t(k)));
    duk_pop(ctx);
  }
  duk_pop(ctx);
  return out;
}

// Anything but an array gives an empty list; the loop reads the element left on top of the stack.
std::vector<int32_t> IntList(duk_context* ctx, duk_idx_t arr) {
  std::vector<int32_t> out;
  if (!duk_is_array(ctx, arr)) return out;
  const duk_uarridx_t length = kelo::ScriptArrayLength(ctx, arr);
  ReadCopied(ctx, uint64_t{length} * sizeof(int32_t));
  out.resize(length);
  ForEachElement(ctx, arr, length, [&](duk_uarridx_t i) { out[i] = Int(ctx, -1); });
  return out;
}

// The float elements of a buffer or typed array at `i`, or none.
float* FloatView(duk_context* ctx, duk_idx_t i, size_t& count) {
  duk_size_t bytes = 0;
  void* p = BufferView(ctx, i, &bytes);
  // A start not aligned for float gives none, and bytes past the last whole float are ignored: 10
  // bytes give 2. The pointer reaches into the script's own buffer.
  count = p && reinterpret_cast<uintptr_t>(p) % alignof(float) == 0 ? bytes / sizeof(float) : 0;
  return count ? static_cast<float*>(p) : nullptr;
}

// The pushed 1 is the script's result and the returned 1 tells Duktape that one value was left;
// the four functions give it even when they did nothing.
int ReturnOne(duk_context* ctx) {
  duk_push_int(ctx, 1);
  return 1;
}

}  // namespace

// Builds the expression data from the eye bones, the expression lists, the weights and the
// expression count, then attaches it to the object as mesh_ext_data, where the other three
// functions look for it. Work goes on in a local value, so a refused count leaves an earlier
// mesh_ext_data in place.
int PreprocessBlendshape(DukValue::jscontext js) {
  duk_context* ctx = js.get();
  duk_set_top(ctx, 5);
  if (!duk_is_object(ctx, 0)) return ReturnOne(ctx);
  const int n = std::max(0, Int(ctx, 4));
  if (n > kelo::kMaxBlendShapeWeights) {
    KLOGE(LOG_MODULE_AVT, "PreprocessBlendshape: {} expression weights is above the limit {}; nothing attached", n,
          kelo::kMaxBlendShapeWeights);
    return ReturnOne(ctx);
  }
  MeshEXTData data;
  MeshEXTData* ext = &data;
  if (duk_is_array(ctx, 1)) {
    // This n is the array length and hides the weight count inside the block.
    const duk_uarridx_t n = kelo::ScriptArrayLength(ctx, 1);
    ReadCopied(ctx, uint64_t{n} * 8 * sizeof(float));
    ForEachElement(ctx, 1, n, [&](duk_uarridx_t) {
      const duk_idx_t eye = duk_normalize_index(ctx, -1);
      for (const char* side : {"left", "right"}) {
        const ScriptEye e = ReadEye(ctx, eye, side);
        // Eight floats per entry, left eye then right, each x, y, z and scale, so entry 2 starts
        // at float 16.
        ext->m_eye_bone_data.insert(ext->m_eye_bone_data.end(), {e.translate[0], e.translate[1], e.translate[2], e.scale});
      }
    });
  }
  if (duk_is_array(ctx, 2)) {
    const duk_uarridx_t n = kelo::ScriptArrayLength(ctx, 2);
    ForEachElement(ctx, 2, n, [&](duk_uarridx_t) {
      const duk_idx_t e = duk_normalize_index(ctx, -1);
      const int expr = PropInt(ctx, e, "expr_idx", 0);
      std::vector<int32_t> list;
      if (PushProp(ctx, e, "face_pup_idx")) {
        list = IntList(ctx, -1);
        duk_pop(ctx);
      }
      ReadCopied(ctx, sizeof(std::pair<const int, std::vector<int32_t>>) + 4 * sizeof(void*));
      // A repeated expr_idx replaces the earlier list, and an entry without face_pup_idx stores an
      // empty one.
      ext->m_expr_face_pup_idx[expr] = std::move(list);
    });
  }
  if (duk_is_array(ctx, 3)) {
    const duk_uarridx_t n = kelo::ScriptArrayLength(ctx, 3);
    ReadCopied(ctx, uint64_t{n} * sizeof(float));
    ext->m_face_pup_weights.resize(n);
    for (size_t i = 0; i < ext->m_face_pup_weights.size(); ++i)
      ext->m_face_pup_weights[i] = float(IndexNumber(ctx, 3, duk_uarridx_t(i)));
  }
  // Here n is again the checked weight count; both lists start at zero.
  ext->m_expression.assign(size_t(n), 0.0f);
  ext->m_expression_close_eye.assign(size_t(n), 0.0f);
  // What the object keeps counts against the item while it keeps it; past its limit the call is
  // refused and nothing is attached.
  uint64_t bytes = sizeof(MeshEXTData) + ListBytes(data.m_eye_bone_data, data.m_face_pup_weights, data.m_expression,
                                                   data.m_expression_close_eye);
  bytes +=
      MapBytes(data.m_expr_face_pup_idx, [](int32_t, const std::vector<int32_t>& list) { return ListBytes(list); });
  // The size is summed first because the move empties data.
  PutShared(ctx, 0, "mesh_ext_data", MakeCounted<MeshEXTData>(ctx, bytes, "PreprocessBlendshape", std::move(data)));
  return ReturnOne(ctx);
}

// Does nothing without mesh_ext_data or a readable float source; the element count goes along with
// the pointer.
int UpdateBlendshapeExpression(DukValue::jscontext js) {
  duk_context* ctx = js.get();
  duk_set_top(ctx, 5);
  auto ext = PropShared<MeshEXTData>(ctx, 0, "mesh_ext_data");
  size_t size = 0;
  const float* src = FloatView(ctx, 1, size);
  if (ext && src) ext->UpdateExpression(src, size, Int(ctx, 2), Int(ctx, 3), Int(ctx, 4));
  return ReturnOne(ctx);
}

// Works on the data attached by PreprocessBlendshape and does nothing before that.
int ProcessBlendshapeExpressionForCloseEye(DukValue::jscontext js) {
  duk_context* ctx = js.get();
  duk_set_top(ctx, 1);
  if (auto ext = PropShared<MeshEXTData>(ctx, 0, "mesh_ext_data")) ext->ProcessCloseEye();
  return ReturnOne(ctx);
}

int ComputeBoneOffsetForEye(DukValue::jscontext js) {
  duk_context* ctx = js.get();
  duk_set_top(ctx, 3);
  size_t left_n = 0, right_n = 0;
  float* left = FloatView(ctx, 1, left_n);
  float* right = FloatView(ctx, 2, right_n);
  // Cleared before the data is looked up, so a script without mesh_ext_data reads zeros, not the
  // values of an earlier call.
  if (left) std::memset(left, 0, left_n * sizeof(float));
  if (right) std::memset(right, 0, right_n * sizeof(float));
  auto ext = PropShared<MeshEXTData>(ctx, 0, "mesh_ext_data");
  // Both outputs are needed; one alone is just cleared.
  if (ext && left && right) ext->ComputeBoneOffsetForEye(left, left_n, right, right_n);
  return ReturnOne(ctx);
}

void BindingMeshEXTDataTOJS(DukValue::jscontext& js) {
  DukValue vantelisk = js["Vantelisk"];
  vantelisk["PreprocessBlendshape"] = &PreprocessBlendshape;
  vantelisk["UpdateBlendshapeExpression"] = &UpdateBlendshapeExpression;
  vantelisk["ProcessBlendshapeExpressionForCloseEye"] = &ProcessBlendshapeExpressionForCloseEye;
  vantelisk["ComputeBoneOffsetForEye"] = &ComputeBoneOffsetForEye;
}

}  // namespace kelo
