// Registers the blur, green-screen and body-mask script functions on the global "Vantelisk".
#pragma once

#include "script/duk_value.h"

// "RenderBodyMask", "RenderBodyMaskBack", "GaussianBlur", "GreenScreen" and "GreenScreenChange",
// in that order (rows 4 to 8 of the render functions). "Vantelisk" must exist.
void RegisterBlurGreenScreenBodyMaskFunctions(const DukValue::jscontext& ctx);
