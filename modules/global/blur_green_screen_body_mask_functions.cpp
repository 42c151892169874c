/*
 * Puts five drawing functions on the script global Vantelisk by walking one table of script names
 * and native function pointers.
 */
#include "modules/global/blur_green_screen_body_mask_functions.h"

#include "modules/global/body_mask_pass.h"
#include "modules/global/gaussian_blur_pass.h"
#include "modules/global/green_screen_pass.h"

namespace {

struct Row {
  const char* name;
  int (*fn)(DukValue::jscontext);
};

// A further script function needs just a row here; the loop below picks it up.
constexpr Row kFunctions[] = {
    {"RenderBodyMask", RenderBodyMask},
    {"RenderBodyMaskBack", RenderBodyMaskBack},
    {"GaussianBlur", GaussianBlur},
    {"GreenScreen", GreenScreen},
    {"GreenScreenChange", GreenScreenChange},
};

}  // namespace

void RegisterBlurGreenScreenBodyMaskFunctions(const DukValue::jscontext& ctx) {
  DukValue global = ctx["Vantelisk"];
  for (const Row& row : kFunctions) global[row.name] = row.fn;
}
