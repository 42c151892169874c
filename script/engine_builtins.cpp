#include "script/engine_builtins.h"

#include "script/engine_access.h"
#include "script/engine_interrupt.h"

namespace kelo {
namespace {

struct JsonText {
  const char* text;
  size_t size;
};

// A native call of its own, which the budget may stop: the engine's parse holds nothing a stop
// would leave half made, and its values are the engine's, counted against the item as they are made.
duk_ret_t Decode(duk_context* ctx) {
  engine::AllowBudgetStop(ctx);
  const auto* json = static_cast<const JsonText*>(duk_get_pointer(ctx, 0));
  duk_push_lstring(ctx, json->text, json->size);
  duk_json_decode(ctx, -1);
  return 1;
}

}  // namespace

duk_int_t PushParsedJson(duk_context* ctx, const char* text, size_t size) {
  JsonText json{text, size};
  duk_require_stack(ctx, 2);
  duk_push_c_function(ctx, Decode, 1);
  duk_push_pointer(ctx, &json);
  return duk_pcall(ctx, 1);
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

bool IsFloat32Array(duk_context* ctx, duk_idx_t idx) { return engine::IsFloat32Array(ctx, idx); }

}  // namespace kelo
