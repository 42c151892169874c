#include "script/dukglue/register_class.h"

#include "script/engine_builtins.h"

namespace dukglue::detail {

namespace {

constexpr const char kSingletons[] = "dukglue_singletons";

// The realm's native singletons.
void push_singletons(duk_context* ctx) { push_stash_array(ctx, kSingletons); }

// Whether the object at idx is one of the library's class prototypes.
bool is_library_prototype(duk_context* ctx, duk_idx_t idx) {
  return duk_is_object(ctx, idx) && get_own_pointer(ctx, idx, kTypeInfo) != nullptr;
}

// With a key on top: gives the object at obj the library member of that name that the prototype
// at proto holds, unless obj has one of its own (a nearer class's). Pops the key.
void copy_member(duk_context* ctx, duk_idx_t obj, duk_idx_t proto) {
  duk_dup_top(ctx);
  duk_get_prop_desc(ctx, obj, 0);
  const bool own = !duk_is_undefined(ctx, -1);
  duk_pop(ctx);
  if (own) {
    duk_pop(ctx);
    return;
  }
  duk_dup_top(ctx);
  duk_get_prop_desc(ctx, proto, 0);
  // The descriptor is read as a bare object: nothing a script put on Object.prototype counts.
  duk_push_undefined(ctx);
  duk_set_prototype(ctx, -2);
  const bool accessor = duk_has_prop_literal(ctx, -1, "get");
  if (accessor) {
    duk_get_prop_literal(ctx, -1, "get");
    duk_get_prop_literal(ctx, -2, "set");
  } else {
    duk_get_prop_literal(ctx, -1, "value");
  }
  duk_remove(ctx, accessor ? -3 : -2);
  duk_def_prop(ctx, obj, accessor ? kLibraryAccessor : kLibraryValue);
}

}  // namespace

duk_ret_t dukglue_throw_error(duk_context* ctx) {
  raise_error(ctx, kErrType, "Property does not have getter or setter.");
}

void define_library_value(duk_context* ctx, duk_idx_t obj, const char* name) {
  obj = duk_normalize_index(ctx, obj);
  duk_push_string(ctx, name);
  duk_swap_top(ctx, -2);
  duk_def_prop(ctx, obj, kLibraryValue);
}

void define_library_member(duk_context* ctx, duk_idx_t proto, duk_uint_t flags) {
  proto = duk_normalize_index(ctx, proto);
  const duk_idx_t values = (flags & DUK_DEFPROP_HAVE_VALUE) ? 1 : 2;
  const duk_idx_t key = duk_get_top(ctx) - values - 1;
  push_singletons(ctx);
  const auto count = static_cast<duk_uarridx_t>(duk_get_length(ctx, -1));
  for (duk_uarridx_t i = 0; i < count; ++i) {
    duk_get_prop_index(ctx, -1, i);
    if (kelo::HasOnPrototypeChain(ctx, -1, duk_get_heapptr(ctx, proto))) {
      for (duk_idx_t k = 0; k <= values; ++k) duk_dup(ctx, key + k);
      duk_def_prop(ctx, -2 - values, flags);
    }
    duk_pop(ctx);
  }
  duk_pop(ctx);
  duk_def_prop(ctx, proto, flags);
}

void keep_singleton(duk_context* ctx, duk_idx_t idx) {
  idx = duk_normalize_index(ctx, idx);
  push_singletons(ctx);
  const auto count = static_cast<duk_uarridx_t>(duk_get_length(ctx, -1));
  bool known = false;
  for (duk_uarridx_t i = 0; i < count && !known; ++i) {
    duk_get_prop_index(ctx, -1, i);
    known = duk_get_heapptr(ctx, -1) == duk_get_heapptr(ctx, idx);
    duk_pop(ctx);
  }
  if (!known) {
    duk_dup(ctx, idx);
    duk_put_prop_index(ctx, -2, count);
  }
  duk_pop(ctx);
  duk_get_prototype(ctx, idx);
  // Its class record as its own, so a native method still knows it after a script changed or
  // cut its prototype.
  if (is_library_prototype(ctx, -1)) {
    duk_get_prop_literal(ctx, -1, kTypeInfo);
    duk_put_prop_literal(ctx, idx, kTypeInfo);
  }
  while (is_library_prototype(ctx, -1)) {
    const duk_idx_t proto = duk_get_top_index(ctx);
    duk_enum(ctx, proto, DUK_ENUM_OWN_PROPERTIES_ONLY | DUK_ENUM_INCLUDE_NONENUMERABLE);
    while (duk_next(ctx, -1, 0)) copy_member(ctx, idx, proto);
    duk_pop(ctx);
    duk_get_prototype(ctx, proto);
    duk_remove(ctx, proto);
  }
  duk_pop(ctx);
}

void push_singleton(duk_context* ctx, void* address, const TypeInfo& info) {
  push_singletons(ctx);
  const auto count = static_cast<duk_uarridx_t>(duk_get_length(ctx, -1));
  for (duk_uarridx_t i = 0; i < count; ++i) {
    duk_get_prop_index(ctx, -1, i);
    if (get_own_pointer(ctx, -1, kObjPtr) == address) {
      duk_remove(ctx, -2);
      return;
    }
    duk_pop(ctx);
  }
  duk_pop(ctx);
  duk_push_object(ctx);
  duk_push_pointer(ctx, address);
  duk_put_prop_literal(ctx, -2, kObjPtr);
  ProtoManager::push_prototype(ctx, info);
  duk_set_prototype(ctx, -2);
  keep_singleton(ctx, -1);
}

void define_accessor(duk_context* ctx) {
  define_library_member(ctx, -4, kLibraryAccessor);
  duk_pop(ctx);
}

}  // namespace dukglue::detail
