// Native addresses mapped to their script object, one per realm (each with that realm's class
// prototype), kept reachable in the heap stash.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <unordered_map>

#include "duktape.h"

namespace dukglue::detail {

class RefManager {
 public:
  struct Key {
    void* address;
    duk_context* realm;  // the realm's thread
    bool operator==(const Key& other) const { return address == other.address && realm == other.realm; }
  };
  struct KeyHash {
    size_t operator()(const Key& key) const {
      return std::hash<void*>()(key.address) ^ (std::hash<void*>()(key.realm) << 1);
    }
  };
  using RefMap = std::unordered_map<Key, uint32_t, KeyHash>;

  // The address's script object in the realm in force on ctx.
  static bool find_and_push_native_object(duk_context* ctx, void* address);
  // Keeps the object on top of ctx's stack as the address's script object in the realm in force.
  static void register_native_object(duk_context* ctx, void* address);
  // Forgets the address in every realm and clears each script object's native pointer, for a
  // native object that goes before its script objects do.
  static void unregister_native_object(duk_context* ctx, void* address);
  // Whether the address has a script object in any realm.
  static bool knows(duk_context* ctx, void* address);
  // Forgets every script object of a realm that goes (realm is the realm's thread).
  static void forget_realm(duk_context* ctx, duk_context* realm);
  static RefMap* get_ref_map(duk_context* ctx);
  static void push_ref_array(duk_context* ctx);
  static duk_ret_t ref_map_finalizer(duk_context* ctx);
};

}  // namespace dukglue::detail
