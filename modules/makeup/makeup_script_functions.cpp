// The makeup renderer's functions of "Vantelisk": each converts its arguments by the lenient rules
// of the global functions (a missing one is undefined) and calls the renderer.
#include <string>
#include <vector>

#include "modules/global/vantelisk/script_args.h"
#include "modules/makeup/makeup.h"
#include "modules/module_initialisers.h"

namespace {

namespace args = kelo::script_args;

DukValue Value(duk_context* ctx, duk_idx_t i) {
  return i < duk_get_top(ctx) ? DukValue::copy_from_stack(ctx, i) : DukValue();
}

// MakeupPipeline2(landmarks, w, h, lip, lipQuad, face, eye, brow, browWarp, lensKey, anglesKey,
// lipQuadAlt, faceExtraPoints): 0.
int MakeupPipeline2(DukValue::jscontext ctx) {
  CMakeup::Instance()->MakeupPipeline2(args::Floats(ctx, 0), args::Integer(ctx, 1, 0), args::Integer(ctx, 2, 0),
                                       Value(ctx, 3), Value(ctx, 4), Value(ctx, 5), Value(ctx, 6), Value(ctx, 7),
                                       args::Number(ctx, 8, 0.0f), args::String(ctx, 9), args::String(ctx, 10),
                                       Value(ctx, 11), args::Floats(ctx, 12));
  duk_push_int(ctx, 0);
  return 1;
}

struct Row {
  const char* name;
  int (*fn)(DukValue::jscontext);
};
constexpr Row kMakeupFunctions[] = {
    {"MakeupPipeline2", MakeupPipeline2},
};

}  // namespace

void bindingMakeupToJS(DukValue::jscontext& ctx) {
  DukValue vantelisk = dukglue_peval<DukValue>(ctx.get(), "Vantelisk;");
  for (const Row& row : kMakeupFunctions) vantelisk[row.name] = row.fn;
}
