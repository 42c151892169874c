#include "script/own_properties.h"

namespace kelo {
namespace {

// A new property as a put on a fresh object makes it.
constexpr duk_uint_t kPlainData = DUK_DEFPROP_HAVE_VALUE | DUK_DEFPROP_SET_WEC;

// Runs look(ctx) while the object at obj has no prototype, then gives it back: look sees the
// object's own properties only. look must not throw (no script code may run in it), or the
// object would keep no prototype.
template <typename Look>
auto WithoutPrototype(duk_context* ctx, duk_idx_t obj, Look&& look) {
  duk_get_prototype(ctx, obj);
  duk_push_undefined(ctx);
  duk_set_prototype(ctx, obj);
  const auto result = look();
  duk_set_prototype(ctx, obj);
  return result;
}

}  // namespace

void DefineOwnKeyed(duk_context* ctx, duk_idx_t obj) {
  obj = duk_require_normalize_index(ctx, obj);
  // [... key value prototype] while the key is tested.
  const bool own = WithoutPrototype(ctx, obj, [&] {
    duk_dup(ctx, -3);
    return duk_has_prop(ctx, obj) != 0;
  });
  // An own property governs as it would a put; a new one is defined, which a non-extensible
  // object refuses as it does a put.
  if (own)
    duk_put_prop(ctx, obj);
  else
    duk_def_prop(ctx, obj, kPlainData);
}

void DefineOwn(duk_context* ctx, duk_idx_t obj, const char* name) {
  obj = duk_require_normalize_index(ctx, obj);
  duk_push_string(ctx, name);
  duk_swap_top(ctx, -2);
  DefineOwnKeyed(ctx, obj);
}

void PublishOwn(duk_context* ctx, duk_idx_t obj, const char* name) {
  obj = duk_require_normalize_index(ctx, obj);
  duk_push_string(ctx, name);
  duk_swap_top(ctx, -2);
  duk_def_prop(ctx, obj, kPlainData | DUK_DEFPROP_FORCE);
}

void DefineOwnIndex(duk_context* ctx, duk_idx_t obj, duk_uarridx_t index) {
  obj = duk_require_normalize_index(ctx, obj);
  // A put with the index as a number costs no key string where the array's storage has room,
  // which a definition would; without the prototype it is the object's own.
  WithoutPrototype(ctx, obj, [&] {
    duk_pull(ctx, -2);
    duk_put_prop_index(ctx, obj, index);
    return 0;
  });
}

bool HasOwn(duk_context* ctx, duk_idx_t obj, const char* name) {
  obj = duk_require_normalize_index(ctx, obj);
  return WithoutPrototype(ctx, obj, [&] { return duk_has_prop_string(ctx, obj, name) != 0; });
}

bool GetOwn(duk_context* ctx, duk_idx_t obj, const char* name) {
  obj = duk_require_normalize_index(ctx, obj);
  if (HasOwn(ctx, obj, name)) {
    duk_get_prop_string(ctx, obj, name);
    return true;
  }
  duk_push_undefined(ctx);
  return false;
}

}  // namespace kelo
