#include "script/dukglue/detail_ref_manager.h"

#include <memory>

#include "script/dukglue/detail_errors.h"

namespace dukglue::detail {

namespace {
constexpr const char kRefMap[] = "dukglue_ref_map";
constexpr const char kRefArray[] = "dukglue_ref_array";
}  // namespace

RefManager::RefMap* RefManager::get_ref_map(duk_context* ctx) {
  duk_push_heap_stash(ctx);
  if (!duk_get_prop_literal(ctx, -1, kRefMap)) {
    duk_pop(ctx);
    duk_push_object(ctx);
    duk_push_c_function(ctx, ref_map_finalizer, 1);
    duk_set_finalizer(ctx, -2);
    auto map = std::make_unique<RefMap>();
    map->max_load_factor(1.0f);
    duk_push_pointer(ctx, map.get());
    duk_put_prop_literal(ctx, -2, "ptr");
    map.release();
    duk_dup_top(ctx);
    duk_put_prop_literal(ctx, -3, kRefMap);
  }
  duk_get_prop_literal(ctx, -1, "ptr");
  auto* map = static_cast<RefMap*>(duk_require_pointer(ctx, -1));
  duk_pop_3(ctx);
  return map;
}

void RefManager::push_ref_array(duk_context* ctx) {
  duk_push_heap_stash(ctx);
  if (!duk_get_prop_literal(ctx, -1, kRefArray)) {
    duk_pop(ctx);
    duk_push_array(ctx);
    duk_push_int(ctx, 0);
    duk_put_prop_index(ctx, -2, 0);
    duk_dup_top(ctx);
    duk_put_prop_literal(ctx, -3, kRefArray);
  }
  duk_remove(ctx, -2);
}

void RefManager::register_native_object(duk_context* ctx, void* address) {
  if (!address) return;
  RefMap* map = get_ref_map(ctx);
  push_ref_array(ctx);
  duk_get_prop_index(ctx, -1, 0);
  auto slot = static_cast<uint32_t>(duk_get_uint(ctx, -1));
  duk_pop(ctx);
  if (slot != 0) {
    duk_get_prop_index(ctx, -1, slot);
    duk_put_prop_index(ctx, -2, 0);
  } else {
    slot = static_cast<uint32_t>(duk_get_length(ctx, -1));
  }
  (*map)[address] = slot;
  duk_dup(ctx, -2);
  duk_put_prop_index(ctx, -2, slot);
  duk_pop(ctx);
}

void RefManager::unregister_native_object(duk_context* ctx, void* address) {
  RefMap* map = get_ref_map(ctx);
  auto it = map->find(address);
  if (it == map->end()) return;
  uint32_t slot = it->second;
  map->erase(it);
  push_ref_array(ctx);
  duk_get_prop_index(ctx, -1, slot);
  duk_push_pointer(ctx, nullptr);
  duk_put_prop_literal(ctx, -2, kObjPtr);
  duk_pop(ctx);
  duk_get_prop_index(ctx, -1, 0);
  duk_put_prop_index(ctx, -2, slot);
  duk_push_uint(ctx, slot);
  duk_put_prop_index(ctx, -2, 0);
  duk_pop(ctx);
}

bool RefManager::find_and_push_native_object(duk_context* ctx, void* address) {
  RefMap* map = get_ref_map(ctx);
  auto it = map->find(address);
  if (it == map->end()) return false;
  push_ref_array(ctx);
  duk_get_prop_index(ctx, -1, it->second);
  duk_remove(ctx, -2);
  return true;
}

duk_ret_t RefManager::ref_map_finalizer(duk_context* ctx) {
  duk_get_prop_literal(ctx, 0, "ptr");
  auto* map = static_cast<RefMap*>(duk_get_pointer(ctx, -1));
  duk_pop(ctx);
  if (map) {
    delete map;
    duk_push_pointer(ctx, nullptr);
    duk_put_prop_literal(ctx, 0, "ptr");
  }
  return 0;
}

}  // namespace dukglue::detail
