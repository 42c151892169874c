// Green screen passes: an item's chroma-key shaders drawn over the frame image into a target of
// their own, whose colour texture name they return. GreenScreen and GreenScreenChange differ
// only in that target, so a script can hold both results in one frame.
#pragma once

#include <string>

#include "script/duk_value.h"

// The texture name of "g_rtt_green_screen_context1" (…2 for the Change form) after the draw;
// 0 for a size of 0 or below or above the GL maximum, or when that target is the current one.
unsigned int GreenScreenDo(int width, int height, const std::string& vertexShader, const std::string& fragmentShader,
                           const DukValue& uniforms);
unsigned int GreenScreenChangeDo(int width, int height, const std::string& vertexShader,
                                 const std::string& fragmentShader, const DukValue& uniforms);

// Script functions "GreenScreen" and "GreenScreenChange"(width, height, vs, fs, uniforms).
int GreenScreen(DukValue::jscontext ctx);
int GreenScreenChange(DukValue::jscontext ctx);
