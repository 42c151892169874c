// Gaussian blur of the current render target in place: a separable Gaussian over a downscaled
// copy (fixed 21 horizontal and 11 vertical taps, weights baked into the shader text), then a
// composite of the blurred image and the input weighted by the level.
#pragma once

#include <vector>

#include "script/duk_value.h"

// {ksize, scale} for a level on a target of width x height; the level is clamped to [0, 1] so
// the scale never reaches zero.
std::vector<float> GaussianBlurLevel2KsizeScale(float level, int width, int height);

// Blurs GLRenderTarget::CurRtt in place. 1 when the composite drew without a GL error; 0 without
// a current target or when the composite failed.
int GaussianBlurDo(float level);

// Script function "GaussianBlur"(level).
int GaussianBlur(DukValue::jscontext ctx);
