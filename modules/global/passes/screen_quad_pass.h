// A full-screen effect of an item script: its shader_main() wrapped into a fragment shader,
// drawn as a screen quad into whatever framebuffer is bound, with the script's viewport and
// blend state. The technique is cached under "m_tech" + channel order + the text's digest.
#pragma once

#include <string_view>

#include "script/duk_value.h"

// Always 1; the draw's own result is not passed on. A non-empty options.shader_hash is used as
// the digest; an empty one is computed and written back.
int RenderScreenQuadDo(std::string_view shader, const DukValue& uniforms, const DukValue& options);

// Script function "RenderScreenQuad"(shader, uniforms, options).
int RenderScreenQuad(DukValue::jscontext ctx);
