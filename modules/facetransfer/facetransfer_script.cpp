// "FaceChangeFilter" on "Vantelisk": forty positional arguments read leniently into the filter's
// inputs; the script receives the filter's result.
#include <typeinfo>

#include "core/gl/gl_texture.h"
#include "modules/facetransfer/facetransfer.h"
#include "modules/global/vantelisk/script_args.h"
#include "modules/module_initialisers.h"
#include "modules/webgl/native_gl_gate.h"
#include "script/dukglue/detail_errors.h"
#include "script/dukglue/detail_proto_manager.h"
#include "script/dukglue/dukglue.h"
#include "utils/log.h"

namespace {

using namespace kelo::script_args;

// A bound GLTexture object's texture; anything else, another class's object included, is none.
GLTexture* Texture(duk_context* ctx, duk_idx_t i) {
  if (!duk_is_object(ctx, i)) return nullptr;
  duk_get_prop_literal(ctx, i, dukglue::detail::kObjPtr);
  if (duk_is_undefined(ctx, -1)) {
    duk_pop(ctx);
    return nullptr;
  }
  void* object = duk_require_pointer(ctx, -1);
  duk_pop(ctx);
  const dukglue::detail::TypeInfo* cls = dukglue::detail::class_of(ctx, i);
  if (!object || !cls || !cls->can_cast_to(dukglue::detail::TypeInfo(typeid(GLTexture)))) {
    KLOGW(LOG_MODULE_KELO, "FaceChangeFilter: argument {} is no texture", i);
    return nullptr;
  }
  return static_cast<GLTexture*>(object);
}

template <typename T>
std::vector<T> List(DukValue::jscontext& js, int i) {
  return js.Param(i).asVector<T>();
}

}  // namespace

int faceChangeFilter(DukValue::jscontext js) {
  duk_context* ctx = js.get();
  FaceChangeInput in;
  in.check_a = String(ctx, 0);
  in.check_b = String(ctx, 2);
  in.uniforms_last = js.Param(5);
  in.face_fs = String(ctx, 6);
  in.uniforms_first = js.Param(7);
  in.base = Texture(ctx, 8);
  in.face = Texture(ctx, 9);
  in.mask = Texture(ctx, 10);
  in.face_landmarks = List<float>(js, 11);
  in.base_landmarks = List<float>(js, 12);
  in.base_triangles = List<float>(js, 13);
  in.face_triangles = List<float>(js, 14);
  List<float>(js, 15);
  in.face_low = Number(ctx, 16, 0.f);
  in.face_high = Number(ctx, 17, 0.f);
  // 18 to 26 and 30 are accepted and not used; the lists are still read as lists.
  for (int i : {20, 21, 23, 24}) List<float>(js, i);
  List<int>(js, 22);
  in.face_mesh = List<float>(js, 31);
  in.base_mesh = List<float>(js, 32);
  in.face_vs = String(ctx, 33);
  in.mask_mesh = List<float>(js, 34);
  in.base_low = Number(ctx, 35, 0.f);
  in.base_high = Number(ctx, 36, 0.f);
  in.mask1 = Texture(ctx, 37);
  in.mask_vs = String(ctx, 38);
  in.mask_fs = String(ctx, 39);
  // Its technique is every item's, and a filter refused after its uniforms are set (a mesh that does
  // not triangulate) leaves them for the next one's draw: a refused caller sets none.
  if (kelo::webgl::RefusedForCaller()) {
    duk_push_int(ctx, -1);
    return 1;
  }
  const int result = CFaceTransfer::get_instance().FaceChangeFilter(in);
  duk_push_int(ctx, result);
  return 1;
}

int registerFaceTransfer(void* context) {
  DukValue::jscontext& js = *static_cast<DukValue::jscontext*>(context);
  DukValue vantelisk = js["Vantelisk"];
  vantelisk["FaceChangeFilter"] = &faceChangeFilter;
  return 1;
}
