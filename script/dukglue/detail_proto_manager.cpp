#include "script/dukglue/detail_proto_manager.h"

#include <map>
#include <memory>
#include <mutex>
#include <typeindex>

#include "script/dukglue/detail_errors.h"

namespace dukglue::detail {

namespace {
constexpr const char kPrototypes[] = "dukglue_prototypes";

const TypeInfo* record_of_element(duk_context* ctx, duk_uarridx_t i) {
  duk_get_prop_index(ctx, -1, i);
  duk_get_prop_literal(ctx, -1, kTypeInfo);
  auto* info = static_cast<const TypeInfo*>(duk_require_pointer(ctx, -1));
  duk_pop(ctx);
  return info;  // the element stays on the stack
}
}  // namespace

void push_stash_array(duk_context* ctx, const char* key) {
  duk_push_global_stash(ctx);
  if (!duk_get_prop_string(ctx, -1, key)) {
    duk_pop(ctx);
    duk_push_bare_array(ctx);  // no prototype: nothing a script defines there takes part in it
    duk_dup_top(ctx);
    duk_put_prop_string(ctx, -3, key);
  }
  duk_remove(ctx, -2);
}

void ProtoManager::push_prototypes_array(duk_context* ctx) { push_stash_array(ctx, kPrototypes); }

bool ProtoManager::find_and_push_prototype(duk_context* ctx, const TypeInfo& info) {
  push_prototypes_array(ctx);
  auto n = static_cast<int32_t>(duk_get_length(ctx, -1));
  int32_t lo = 0;
  int32_t hi = n - 1;
  while (hi >= lo) {
    int32_t mid = lo + (hi - lo) / 2;
    const TypeInfo* element = record_of_element(ctx, static_cast<duk_uarridx_t>(mid));
    if (*element == info) {
      duk_remove(ctx, -2);
      return true;
    }
    if (*element < info) lo = mid + 1;
    else hi = mid - 1;
    duk_pop(ctx);
  }
  duk_pop(ctx);
  return false;
}

void ProtoManager::register_prototype(duk_context* ctx, const TypeInfo* info) {
  push_prototypes_array(ctx);
  auto n = static_cast<duk_uarridx_t>(duk_get_length(ctx, -1));
  bool placed = false;
  for (duk_uarridx_t i = n; i >= 1 && !placed; --i) {
    const TypeInfo* element = record_of_element(ctx, i - 1);
    if (!(*info < *element)) {
      duk_pop(ctx);
      duk_dup(ctx, -2);
      duk_put_prop_index(ctx, -2, i);
      placed = true;
    } else {
      duk_put_prop_index(ctx, -2, i);  // moves the element up one place
    }
  }
  if (!placed) {
    duk_dup(ctx, -2);
    duk_put_prop_index(ctx, -2, 0);
  }
  duk_pop(ctx);
}

TypeInfo* InternTypeInfo(const TypeInfo& info) {
  // One record a class for the process: the prototypes of every realm and heap point at it, and
  // it outlives them all, so no script object that the engine brings back reaches a freed one.
  static std::mutex mutex;
  // Made on first use and never destroyed: exit handlers leave what it holds alone.
  using Records = std::map<std::type_index, std::unique_ptr<TypeInfo>>;
  static Records& records = *new Records;
  std::lock_guard<std::mutex> lock(mutex);
  std::unique_ptr<TypeInfo>& record = records[std::type_index(info.info())];
  if (!record) record = std::make_unique<TypeInfo>(info);
  return record.get();
}

void ProtoManager::push_prototype(duk_context* ctx, const TypeInfo& info) {
  if (find_and_push_prototype(ctx, info)) return;
  duk_push_object(ctx);
  TypeInfo* record = InternTypeInfo(info);
  duk_push_pointer(ctx, record);
  duk_put_prop_literal(ctx, -2, kTypeInfo);
  register_prototype(ctx, record);
  // A script may not add to it (a name it adds would shadow an inherited method) nor change its
  // prototype. The library's own members are defined with force.
  duk_seal(ctx, -1);
}

TypeInfo* class_of(duk_context* ctx, duk_idx_t idx) {
  if (!duk_is_object(ctx, idx)) return nullptr;
  duk_get_prop_literal(ctx, idx, kTypeInfo);
  auto* info = static_cast<TypeInfo*>(duk_get_pointer(ctx, -1));
  duk_pop(ctx);
  return info;
}

}  // namespace dukglue::detail
