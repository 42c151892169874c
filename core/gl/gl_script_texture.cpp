/*
 * Turns values of a uniform map into GL texture names, with 0 standing for no texture, whether the
 * value is a script object or a native pointer.
 */
#include "core/gl/gl_script_texture.h"

#include "core/gl/gl_texture.h"
#include "script/dukglue/detail_errors.h"
#include "script/dukglue/detail_proto_manager.h"
#include "utils/log.h"

namespace kelo {

bool ScriptTextureName(duk_context* ctx, duk_idx_t idx, uint32_t& name) {
  name = 0;
  if (!duk_is_object(ctx, idx)) return false;
  duk_get_prop_literal(ctx, idx, dukglue::detail::kObjPtr);
  void* obj = duk_get_pointer(ctx, -1);
  duk_pop(ctx);
  if (!obj) return false;
  const dukglue::detail::TypeInfo* cls = dukglue::detail::class_of(ctx, idx);
  // The stored pointer carries no type of its own, so the class record has to vouch for it before
  // the static_cast below.
  if (!cls || !cls->can_cast_to(dukglue::detail::TypeInfo(typeid(GLTexture)))) {
    KLOGW(LOG_MODULE_PIPE, "uniform map: a native object that is not a GLTexture gives texture 0");
    return false;
  }
  name = static_cast<GLTexture*>(obj)->GetTexture(0, false);
  return true;
}

uint32_t NativeTextureName(GLTexture* texture) {
  return texture ? texture->GetTexture(0, false) : 0;
}

}  // namespace kelo
