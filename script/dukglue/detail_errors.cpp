#include "script/dukglue/detail_errors.h"

#include <cstdlib>

namespace dukglue::detail {

const char* engine_type_name(duk_int_t type) {
  static const char* const kNames[] = {"none",   "undefined", "null",    "boolean",  "number",
                                       "string", "object",    "buffer",  "pointer",  "lightfunc"};
  if (type < 0 || type >= static_cast<duk_int_t>(sizeof(kNames) / sizeof(kNames[0]))) return "unknown";
  return kNames[type];
}

void raise_error(duk_context* ctx, duk_errcode_t code, const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  duk_error_va_raw(ctx, code, __FILE__, __LINE__, fmt, ap);
  va_end(ap);
  std::abort();  // not reached: the engine unwinds
}

void raise_message(duk_context* ctx, duk_errcode_t code, const std::string& message) {
  duk_error_raw(ctx, code, __FILE__, __LINE__, "%s", message.c_str());
  std::abort();  // not reached: the engine unwinds
}

void* get_own_pointer(duk_context* ctx, duk_idx_t idx, const char* key) {
  idx = duk_normalize_index(ctx, idx);
  duk_get_prop_string(ctx, idx, key);
  void* own = duk_get_pointer(ctx, -1);
  duk_pop(ctx);
  if (!own) return nullptr;
  duk_get_prototype(ctx, idx);
  if (duk_is_object(ctx, -1)) {
    duk_get_prop_string(ctx, -1, key);
    void* inherited = duk_get_pointer(ctx, -1);
    duk_pop(ctx);
    if (inherited == own) own = nullptr;
  }
  duk_pop(ctx);
  return own;
}

}  // namespace dukglue::detail
