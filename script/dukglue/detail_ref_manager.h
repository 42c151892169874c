// Native addresses mapped to their one script object, kept reachable in the heap stash.
#pragma once

#include <cstdint>
#include <unordered_map>

#include "duktape.h"

namespace dukglue::detail {

class RefManager {
 public:
  using RefMap = std::unordered_map<void*, uint32_t>;

  static bool find_and_push_native_object(duk_context* ctx, void* address);
  static void register_native_object(duk_context* ctx, void* address);
  // Forgets the address and clears the script object's native pointer, for a native object that
  // goes before its script object does.
  static void unregister_native_object(duk_context* ctx, void* address);
  static RefMap* get_ref_map(duk_context* ctx);
  static void push_ref_array(duk_context* ctx);
  static duk_ret_t ref_map_finalizer(duk_context* ctx);
};

}  // namespace dukglue::detail
