// Body mask passes: RenderBodyMask draws the current target's image through an item's shader
// into a mask target of its own and leaves that bound for the script; RenderBodyMaskBack copies
// the mask back into the framebuffer bound before and restores the viewport. The pair keeps its
// own saved binding, so passes that use the GL layer's save slot may run inside the bracket.
#pragma once

#include <string>

#include "script/duk_value.h"

class GLTexture;

// Result of RenderBodyMaskDo when no render target is current (the script then sees undefined).
constexpr int kBodyMaskNoTarget = -1;

// 1 when the mask draw ran without a GL error, 0 when it failed or was refused (uniforms not an
// object, the mask target current already, no usable frame size), kBodyMaskNoTarget without a
// current target.
int RenderBodyMaskDo(const std::string& key, const std::string& fragmentShader, GLTexture* lookup,
                     const DukValue& uniforms);
// 1 when the copy back drew; 0 with no open RenderBodyMask or no mask target, drawing nothing.
int RenderBodyMaskBackDo();

// Script functions "RenderBodyMask"(key, fragmentShader, texture, uniforms) and
// "RenderBodyMaskBack"().
int RenderBodyMask(DukValue::jscontext ctx);
int RenderBodyMaskBack(DukValue::jscontext ctx);
