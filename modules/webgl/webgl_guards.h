// The short checks the gl object's methods make before they reach GL (webgl_reach.h): each refuses
// the call with a script error naming it, `call` ("gl.method").
#pragma once

#include <cstdint>
#include <string>

#include "core/gl/gl_owed_draw.h"
#include "core/gl/gl_state.h"
#include "modules/webgl/webgl_checks.h"
#include "modules/webgl/webgl_reach.h"

namespace kelo::webgl {

inline void OwnProgram(uint32_t program, const char* call) { NeedOwn(ScriptGLKind::kProgram, program, call); }
inline void OwnProgramOrNone(uint32_t program, const char* call) {
  NeedOwn(ScriptGLKind::kProgram, program, call, true);
}
inline void OwnShader(uint32_t shader, const char* call) { NeedOwn(ScriptGLKind::kShader, shader, call); }
inline void OwnAttachment(ScriptGLKind kind, uint32_t name, const char* call) { NeedOwn(kind, name, call, true); }
inline void UsableRenderbuffer(uint32_t renderbuffer, const char* call) {
  NeedUsable(ScriptGLKind::kRenderbuffer, renderbuffer, call);
}
inline void OwnBoundTexture(uint32_t target, const char* call) { NeedOwnBoundTexture(target, call); }
inline void OwnBoundFramebuffer(uint32_t target, const char* call) { NeedOwnBoundFramebuffer(target, call); }
inline void OwnCurrentProgram(const char* call) { NeedOwnCurrentProgram(call); }

// Only the capabilities the library puts back between items and for the host.
inline void KnownCapability(uint32_t cap, const char* call) {
  if (CurrentOwner() && !GLHostState::CoversCapability(cap))
    throw WebGLError(std::string(call) + ": capability " + std::to_string(cap) + " is not one an item may set");
}

// Whatever reads or draws pixels finds the frame's held-back input drawn first.
inline void ReadsPixels() { PayOwedDraw(); }
inline void DrawsPixels(const char* call) {
  NeedDrawableFramebuffer(call);
  PayOwedDraw();
}

}  // namespace kelo::webgl
