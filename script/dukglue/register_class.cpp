#include "script/dukglue/register_class.h"

namespace dukglue::detail {

duk_ret_t dukglue_throw_error(duk_context* ctx) {
  raise_error(ctx, kErrType, "Property does not have getter or setter.");
}

void define_accessor(duk_context* ctx) {
  duk_def_prop(ctx, -4,
               DUK_DEFPROP_HAVE_GETTER | DUK_DEFPROP_HAVE_SETTER | DUK_DEFPROP_HAVE_CONFIGURABLE | DUK_DEFPROP_FORCE);
  duk_pop(ctx);
}

}  // namespace dukglue::detail
