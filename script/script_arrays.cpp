/*
 * Turns an oversized script array length into 0 with an error line, and logs the refusals of the
 * inline ScriptArrayFits.
 */
#include "script/script_arrays.h"

#include "utils/count_limits.h"
#include "utils/log.h"

namespace kelo {

duk_uarridx_t ScriptArrayLength(duk_context* ctx, duk_idx_t idx) {
  const duk_size_t length = duk_get_length(ctx, idx);
  // Compared before the narrowing cast, so a huge length cannot wrap to a small one that passes;
  // the limit itself is accepted.
  if (length <= kMaxScriptArrayLength) return static_cast<duk_uarridx_t>(length);
  KLOGE(LOG_MODULE_JS, "a script array of {} elements is above the limit of {}; it reads as empty", length,
        kMaxScriptArrayLength);
  return 0;
}

// Only logs: the caller must act on the false ScriptArrayFits returns.
void LogScriptArrayTooLong(size_t count) {
  KLOGE(LOG_MODULE_JS, "an array of {} elements is above the limit of {}; it is made empty", count,
        kMaxScriptArrayLength);
}

}  // namespace kelo
