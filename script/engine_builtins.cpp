#include "script/engine_builtins.h"

namespace kelo {
namespace {

constexpr const char kFloat32Prototype[] = "float32array_prototype";

struct JsonText {
  const char* text;
  size_t size;
};

duk_ret_t Decode(duk_context* ctx, void* udata) {
  const auto* json = static_cast<const JsonText*>(udata);
  duk_push_lstring(ctx, json->text, json->size);
  duk_json_decode(ctx, -1);
  return 1;
}

// The engine's Float32Array prototype, kept in the heap stash: a view made natively gets it from
// the engine itself, whatever a script did to the global Float32Array.
void PushFloat32Prototype(duk_context* ctx) {
  duk_push_heap_stash(ctx);
  if (!duk_get_prop_literal(ctx, -1, kFloat32Prototype)) {
    duk_pop(ctx);
    duk_push_fixed_buffer(ctx, 0);
    duk_push_buffer_object(ctx, -1, 0, 0, DUK_BUFOBJ_FLOAT32ARRAY);
    duk_get_prototype(ctx, -1);
    duk_remove(ctx, -2);
    duk_remove(ctx, -2);
    duk_dup_top(ctx);
    duk_put_prop_literal(ctx, -3, kFloat32Prototype);
  }
  duk_remove(ctx, -2);
}

}  // namespace

duk_int_t PushParsedJson(duk_context* ctx, const char* text, size_t size) {
  JsonText json{text, size};
  return duk_safe_call(ctx, Decode, &json, 0, 1);
}

bool HasOnPrototypeChain(duk_context* ctx, duk_idx_t idx, void* proto) {
  bool found = false;
  duk_get_prototype(ctx, idx);
  while (!found && duk_is_object(ctx, -1)) {
    found = duk_get_heapptr(ctx, -1) == proto;
    duk_get_prototype(ctx, -1);
    duk_remove(ctx, -2);
  }
  duk_pop(ctx);
  return found;
}

bool IsFloat32Array(duk_context* ctx, duk_idx_t idx) {
  if (!duk_is_buffer_data(ctx, idx) || !duk_is_object(ctx, idx)) return false;
  idx = duk_normalize_index(ctx, idx);
  PushFloat32Prototype(ctx);
  const bool found = HasOnPrototypeChain(ctx, idx, duk_get_heapptr(ctx, -1));
  duk_pop(ctx);
  return found;
}

}  // namespace kelo
