// Puts the animation functions on "Vantelisk", in the table's order.
#include "modules/animator_wrapper/animator_script_functions.h"
#include "modules/module_initialisers.h"
#include "script/dukglue/public_util.h"

namespace {

struct Row {
  const char* name;
  int (*native)(DukValue::jscontext);
};

// The table file is included with both macros defined here, so KELO_ANIMATOR_WRAPPER(DeleteState)
// becomes the row {"DeleteState", DeleteStateWrapper}.
constexpr Row kAnimatorFunctions[] = {
#define KELO_ANIMATOR_LOADER(Name, Native) {#Name, Native},
#define KELO_ANIMATOR_WRAPPER(Name) {#Name, Name##Wrapper},
#include "modules/animator_wrapper/animator_script_table.inc"
#undef KELO_ANIMATOR_LOADER
#undef KELO_ANIMATOR_WRAPPER
};

}  // namespace

void BindingAnimatorToJS(DukValue::jscontext& ctx) {
  // The expression only looks the global up, so the object must exist before this runs.
  DukValue vantelisk = dukglue_peval<DukValue>(ctx.get(), "Vantelisk;");
  for (const Row& row : kAnimatorFunctions) vantelisk[row.name] = row.native;
}
