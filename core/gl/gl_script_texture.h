// Texture names from uniform-map values: a script object is taken as a GLTexture only when its
// class record says it is one.
#pragma once

#include <cstdint>

#include "duktape.h"

class GLTexture;

namespace kelo {

// True when the value at idx is a script object of the GLTexture class (or one linked below it)
// that still holds its native object; its GL name (frame 0) goes to name.
bool ScriptTextureName(duk_context* ctx, duk_idx_t idx, uint32_t& name);
uint32_t NativeTextureName(GLTexture* texture);

}  // namespace kelo
