#include "script/dukglue/detail_ref_manager.h"

#include <memory>

#include "script/dukglue/detail_errors.h"
#include "script/dukglue/detail_ref_array.h"

namespace dukglue::detail {

namespace {
constexpr const char kRefMap[] = "dukglue_ref_map";
constexpr const char kRefArray[] = "dukglue_ref_array";
}  // namespace

RefManager::RefMap* RefManager::get_ref_map(duk_context* ctx) {
  duk_push_heap_stash(ctx);
  if (!duk_get_prop_literal(ctx, -1, kRefMap)) {
    duk_pop(ctx);
    duk_push_bare_object(ctx);  // its "ptr" is its own whatever a script put on Object.prototype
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

void RefManager::push_ref_array(duk_context* ctx) { detail::push_ref_array(ctx, kRefArray); }

void RefManager::register_native_object(duk_context* ctx, void* address) {
  if (!address) return;
  RefMap* map = get_ref_map(ctx);
  (*map)[address] = put_in_ref_array(ctx, kRefArray, -1);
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
  duk_pop_2(ctx);
  free_ref_slot(ctx, kRefArray, slot);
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
