// The storage the gl object's calls make GL hold for an item (texture levels, buffer stores,
// renderbuffers), checked against the item's limit and charged before GL allocates it.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/gl/digest_table.h"

namespace kelo::webgl {

// Bytes one texel or renderbuffer pixel of internalformat takes; an unsized format takes what its
// format and type give, at least one byte.
uint64_t StoredTexelBytes(uint32_t internalformat, uint32_t format = 0, uint32_t type = 0);

// Each makes sure the object bound to target is the item's own (webgl_reach.h), then charges the
// storage GL is about to hold for it: a script error naming `call` past the item's limit, nothing
// allocated then.
void StoreTextureLevel(uint32_t target, int32_t level, uint64_t bytes, const char* call);
// generateMipmap: every level below the base, from the base level's size.
void StoreMipChain(uint32_t target, const char* call);
void StoreBuffer(uint32_t target, uint64_t bytes, const char* call);
void StoreRenderbuffer(uint32_t target, uint64_t bytes, const char* call);

// A shader's text is checked before GL has it (core/gl/shader_text_check.h): a script error naming
// `call` and the bound it passes. What the driver keeps of the shader compiled from it, and of a
// program linked from the shaders attached to it, is estimated from their tokens and charged to
// the item that owns the shader or program before GL makes it.
void StoreShaderText(uint32_t shader, std::string_view text, const char* call);
void StoreLinkedProgram(uint32_t program, const char* call);
// The driver's work over an item's text is done first in the shader trial (core/gl/shader_trial.h):
// a shader compiled alone is compiled there first, a program linked there and drawn, and a refusal
// is a script error naming `call` and the bound. A link of a shader whose text changed since it
// was compiled is refused as well: what it would build was never tried.
void TryShaderCompile(uint32_t shader, const char* call);
// A new shader's name, which an earlier shader may have had, was compiled from nothing yet.
void ForgetCompiledText(uint32_t shader);
// The library's digest of a text a script gave.
Digest TextDigest(std::string_view text);

}  // namespace kelo::webgl
