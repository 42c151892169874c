#include "script/dukglue/detail_ref_manager.h"

#include <memory>

#include <vector>

#include "script/dukglue/detail_errors.h"
#include "script/dukglue/detail_ref_array.h"
#include "script/engine_access.h"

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

namespace {

RefManager::Key KeyIn(duk_context* ctx, void* address) { return {address, kelo::engine::RealmInForce(ctx)}; }

// Clears the native pointer of the script object in the slot and frees the slot.
void Drop(duk_context* ctx, uint32_t slot) {
  RefManager::push_ref_array(ctx);
  duk_get_prop_index(ctx, -1, slot);
  duk_push_pointer(ctx, nullptr);
  duk_put_prop_literal(ctx, -2, kObjPtr);
  duk_pop_2(ctx);
  free_ref_slot(ctx, kRefArray, slot);
}

}  // namespace

void RefManager::register_native_object(duk_context* ctx, void* address) {
  if (!address) return;
  RefMap* map = get_ref_map(ctx);
  (*map)[KeyIn(ctx, address)] = put_in_ref_array(ctx, kRefArray, -1);
}

void RefManager::unregister_native_object(duk_context* ctx, void* address) {
  RefMap* map = get_ref_map(ctx);
  std::vector<uint32_t> slots;
  for (auto it = map->begin(); it != map->end();) {
    if (it->first.address == address) {
      slots.push_back(it->second);
      it = map->erase(it);
    } else {
      ++it;
    }
  }
  for (uint32_t slot : slots) Drop(ctx, slot);
}

bool RefManager::knows(duk_context* ctx, void* address) {
  for (const auto& entry : *get_ref_map(ctx))
    if (entry.first.address == address) return true;
  return false;
}

void RefManager::forget_realm(duk_context* ctx, duk_context* realm) {
  RefMap* map = get_ref_map(ctx);
  for (auto it = map->begin(); it != map->end();) {
    if (it->first.realm == realm) {
      free_ref_slot(ctx, kRefArray, it->second);
      it = map->erase(it);
    } else {
      ++it;
    }
  }
}

bool RefManager::find_and_push_native_object(duk_context* ctx, void* address) {
  RefMap* map = get_ref_map(ctx);
  auto it = map->find(KeyIn(ctx, address));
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
