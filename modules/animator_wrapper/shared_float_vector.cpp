/*
 * Passes a shared float vector to script and back through dukglue's shared-object helpers, keeping
 * ownership in a shared_ptr on both paths.
 */
#include "modules/animator_wrapper/shared_float_vector.h"

#include <utility>

#include "script/dukglue/types.h"

namespace kelo::animator_script {

void PushSharedFloats(duk_context* ctx, std::shared_ptr<SharedFloats> floats) {
  dukglue::detail::push_shared_object(ctx, floats);
}

std::shared_ptr<SharedFloats> ReadSharedFloats(duk_context* ctx, duk_idx_t i) {
  return dukglue::detail::read_shared_object<SharedFloats>(ctx, i);
}

}  // namespace kelo::animator_script
