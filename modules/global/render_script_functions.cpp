// The global passes that item scripts start themselves, as functions of "Vantelisk".
#include <iterator>

#include "modules/global/ar_overlay_functions.h"
#include "modules/global/body_mask_pass.h"
#include "modules/global/gaussian_blur_pass.h"
#include "modules/global/green_screen_pass.h"
#include "modules/global/screen_quad_pass.h"
#include "modules/global/video_filter_pass.h"
#include "script/module_initialisers.h"

namespace {

// Pairs a script-visible property name with the native function behind it.
struct Row {
  const char* name;
  // Follows Duktape's return convention: 1 hands the value on top of the stack to the script, as
  // RunVideoFilters does after pushing its result.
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

// The global Vantelisk object has to exist before this runs, because the functions are set as
// properties on it; a script then calls, for example, Vantelisk.GaussianBlur.
void bindingRenderFuncToJS(DukValue::jscontext& ctx) {
  DukValue vantelisk = dukglue_peval<DukValue>(ctx.get(), "Vantelisk;");
  for (const Row& row : kRenderFunctions) vantelisk[row.name] = row.fn;
}
