// One prototype object per bound class and realm, kept in the realm's global stash sorted by type
// record.
#pragma once

#include "duktape.h"
#include "script/dukglue/detail_typeinfo.h"

namespace dukglue::detail {

class ProtoManager {
 public:
  static void push_prototype(duk_context* ctx, const TypeInfo& info);
  static bool find_and_push_prototype(duk_context* ctx, const TypeInfo& info);
  static void register_prototype(duk_context* ctx, const TypeInfo* info);
  static void push_prototypes_array(duk_context* ctx);

  template <typename Cls>
  static void push_prototype(duk_context* ctx) {
    push_prototype(ctx, TypeInfo(typeid(Cls)));
  }
};

// The process's one record of the class info names.
TypeInfo* InternTypeInfo(const TypeInfo& info);

// The realm's global-stash array under key, made empty on first use.
void push_stash_array(duk_context* ctx, const char* key);

// The class record that the object at idx reaches through its prototype chain, or null.
TypeInfo* class_of(duk_context* ctx, duk_idx_t idx);

}  // namespace dukglue::detail
