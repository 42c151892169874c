// The global passes that item scripts start themselves, as functions of "Vantelisk".
#include <iterator>

#include "modules/global/ar/ar_overlay_functions.h"
#include "modules/global/passes/body_mask_pass.h"
#include "modules/global/passes/gaussian_blur_pass.h"
#include "modules/global/passes/green_screen_pass.h"
#include "modules/global/passes/screen_quad_pass.h"
#include "modules/global/passes/video_filter_pass.h"
#include "modules/module_initialisers.h"

namespace {

// One script-visible name and its native function. The native reads its arguments from the context
// and returns how many results it left on the script stack, as RenderScreenQuad does with 1.
struct Row {
  const char* name;
  int (*fn)(DukValue::jscontext);
};

// In registration order.
constexpr Row kRenderFunctions[] = {
    {"RenderAR", RenderAR},
    {"RenderARWithLight", RenderARWithLight},
    {"RunVideoFilters", RunVideoFilters},
    {"RenderBodyMask", RenderBodyMask},
    {"RenderBodyMaskBack", RenderBodyMaskBack},
    {"GaussianBlur", GaussianBlur},
    {"GreenScreen", GreenScreen},
    {"GreenScreenChange", GreenScreenChange},
    {"RenderScreenQuad", RenderScreenQuad},
    {"RenderARV2", RenderARV2},
    {"RenderARV3", RenderARV3},
};

}  // namespace

void bindingRenderFuncToJS(DukValue::jscontext& ctx) {
  // The global must exist by now: evaluating an undeclared name is a script error, not undefined.
  DukValue vantelisk = dukglue_peval<DukValue>(ctx.get(), "Vantelisk;");
  // A new script function needs only a row in the table; a repeated name would leave the later
  // row's function in place.
  for (const Row& row : kRenderFunctions) vantelisk[row.name] = row.fn;
}
