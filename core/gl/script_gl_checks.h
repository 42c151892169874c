// What the GL layer's script entry points (the technique's and render target's script methods,
// the textures a draw declares while a script calls) ask of the gl object's checks, which define
// them (modules/webgl/script_gl_checks.cpp): a GL number from a script names only what the
// calling item may use. Each refusal is a script error naming `call` and the number; nothing is
// checked for the library's own realm.
#pragma once

#include <cstdint>

namespace kelo {

// A texture to sample: the item's own, or one of the library's.
void NeedScriptTexture(uint32_t texture, const char* call);
// The same for a draw's declared texture (`uniform` names it) a script's uniforms give, checked
// only while an item's script runs: the library's own passes between calls declare what the
// library chose.
void NeedDeclaredTexture(uint32_t texture, const char* uniform);
// What any draw declares while an item's script runs: the item's own or one of the library's,
// whatever the library drew into it for earlier items (the frame's chain carries that by design;
// a script's own numbers are checked where it gives them).
void NeedPassTexture(uint32_t texture, const char* uniform);
// A vertex or index buffer to read: the item's own, one it shares by name, or the library's.
void NeedScriptBuffer(uint32_t buffer, const char* call);
// A framebuffer to bind and draw into: the item's own, or one the frame hands to its call.
void NeedScriptFramebuffer(uint32_t framebuffer, const char* call);

}  // namespace kelo
