// Which GL names the gl object lets the item it works for use, and how. Its own names serve every
// call. The library's textures, buffers and renderbuffers (and the host's) may be bound, sampled
// and read, except a texture holding what the library drew for another item; the library's
// render targets, and the host's framebuffer where a frame draws straight into it, may be bound,
// drawn into and read. A call that would re-specify, re-parameter or delete one of those, or that
// names another item's object or none at all, is a script error naming the call. The library's
// own realm reaches everything.
#pragma once

#include <cstdint>

#include "modules/webgl/script_gl_names.h"

namespace kelo::webgl {

// Binding or reading: 0, the item's own, or a library object GL has.
void NeedUsable(ScriptGLKind kind, uint32_t name, const char* call);
// Programs and shaders, attachments: 0 (where `zero` allows it) or the item's own.
void NeedOwn(ScriptGLKind kind, uint32_t name, const char* call, bool zero = false);
// is*: the item's own or the library's; another item's is no object of the item's, nor a texture
// of the library's holding what it drew for another item (drawn_for_items.h).
bool Reachable(ScriptGLKind kind, uint32_t name);
// A texture a library pass samples in the item's call: the item's own or the library's, what the
// library drew for earlier items included (the frame's chain carries it by design; what a script
// gives is checked where it gives it).
bool PassMaySample(uint32_t texture);

// The object a call is about to re-specify or re-parameter through its binding point, which must
// be the item's own; its name (0 when the library's realm calls). A texture's part is its face.
struct BoundTexture {
  uint32_t name = 0;
  uint32_t face = 0;
};
BoundTexture NeedOwnBoundTexture(uint32_t target, const char* call);
uint32_t NeedOwnBoundBuffer(uint32_t target, const char* call);
uint32_t NeedOwnBoundRenderbuffer(uint32_t target, const char* call);
uint32_t NeedOwnBoundFramebuffer(uint32_t target, const char* call);
// The program uniforms go to.
void NeedOwnCurrentProgram(const char* call);

// A framebuffer to bind: the item's own, a library render target, or the host's framebuffer where
// the frame draws into it.
void NeedBindableFramebuffer(uint32_t framebuffer, const char* call);
// The framebuffer a draw or clear writes must be one of those.
void NeedDrawableFramebuffer(const char* call);
// Where a library native may draw for owner: where owner may draw, and the library's own render
// targets (a framebuffer the library made that no item made); never the host's framebuffers
// unless the frame hands one over.
bool NativeMayDrawInto(uint32_t framebuffer, GLOwner owner);

// Whether the gl object binds buffers to target.
bool IsBufferTarget(uint32_t target);

}  // namespace kelo::webgl
