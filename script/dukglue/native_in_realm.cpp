#include "script/dukglue/native_in_realm.h"

#include "script/dukglue/detail_errors.h"
#include "script/dukglue/detail_proto_manager.h"
#include "script/dukglue/detail_ref_manager.h"
#include "script/dukglue/types.h"

namespace dukglue::detail {
namespace {

// A bare script object of the realm in force for the native at address, of class cls.
void push_native_object(duk_context* ctx, void* address, const TypeInfo& cls) {
  duk_push_object(ctx);
  duk_push_pointer(ctx, address);
  duk_put_prop_literal(ctx, -2, kObjPtr);
  ProtoManager::push_prototype(ctx, cls);
  duk_set_prototype(ctx, -2);
}

}  // namespace

bool push_native_in_realm(duk_context* ctx, duk_idx_t idx) {
  idx = duk_normalize_index(ctx, idx);
  if (!duk_is_object(ctx, idx)) return false;
  void* address = get_own_pointer(ctx, idx, kObjPtr);
  const TypeInfo* cls = class_of(ctx, idx);
  if (!address || !cls) return false;
  if (auto* holder = static_cast<SharedHolder*>(get_own_pointer(ctx, idx, kSharedPtr))) {
    push_native_object(ctx, address, *cls);
    duk_push_c_function(ctx, shared_ptr_finalizer, 1);
    duk_set_finalizer(ctx, -2);
    SharedHolder* copy = AcquireSharedHolder(*holder->type, holder->owner);
    try {
      duk_push_pointer(ctx, copy);
      duk_put_prop_literal(ctx, -2, kSharedPtr);
    } catch (...) {
      ReleaseSharedHolder(copy);
      throw;
    }
    return true;
  }
  if (RefManager::find_and_push_native_object(ctx, address)) return true;
  if (!RefManager::knows(ctx, address)) return false;
  push_native_object(ctx, address, *cls);
  RefManager::register_native_object(ctx, address);
  return true;
}

}  // namespace dukglue::detail
