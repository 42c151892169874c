// The short checks the gl object's methods make before they reach GL (webgl_reach.h): each refuses
// the call with a script error naming it, `call` ("gl.method").
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>

#include "core/gl/gl_api.h"
#include "core/gl/gl_enum_names.h"
#include "core/gl/gl_owed_draw.h"
#include "core/gl/gl_state.h"
#include "modules/webgl/webgl_checks.h"
#include "modules/webgl/webgl_formats.h"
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

// Only the capabilities the library puts back between items and for the host, but smoothing.
inline void KnownCapability(uint32_t cap, const char* call) {
  if (CurrentOwner() && !GLHostState::ItemMaySet(cap))
    throw WebGLError(std::string(call) + ": capability " + GLName(cap) + " is not one an item may set");
}

template <size_t N>
bool Listed(const uint32_t (&table)[N], uint32_t value) {
  return std::find(std::begin(table), std::end(table), value) != std::end(table);
}

// The blend equations of the model the gl object follows. The driver takes the advanced ones too,
// which it builds into the program itself; a draw with one in a program that does not declare it
// fails, and after it the driver built a later draw in a state the trial had not drawn.
inline constexpr uint32_t kItemBlendEquations[] = {GL_FUNC_ADD, GL_FUNC_SUBTRACT, GL_FUNC_REVERSE_SUBTRACT, GL_MIN,
                                                   GL_MAX};
inline void ItemBlendEquation(uint32_t mode, const char* call) {
  if (CurrentOwner() && !Listed(kItemBlendEquations, mode))
    throw WebGLError(std::string(call) + ": blend equation " + GLName(mode) + " is not one an item may set");
}

// The texture parameters an item may set: each is read into a draw's key
// (core/gl/shader_trial_state.h), or selects no build of the driver's. The others the driver takes
// are refused: the compatibility profile's depth texture mode (it selects another view of a depth
// texture, and so another build, by a state the key does not read), automatic mipmaps and
// priorities, none of them in the model the gl object follows.
inline constexpr uint32_t kItemTextureParameters[] = {
    GL_TEXTURE_MIN_FILTER,  GL_TEXTURE_MAG_FILTER,   GL_TEXTURE_WRAP_S,       GL_TEXTURE_WRAP_T,
    GL_TEXTURE_WRAP_R,      GL_TEXTURE_BORDER_COLOR, GL_TEXTURE_MIN_LOD,      GL_TEXTURE_MAX_LOD,
    GL_TEXTURE_BASE_LEVEL,  GL_TEXTURE_MAX_LEVEL,    GL_TEXTURE_LOD_BIAS,     GL_TEXTURE_COMPARE_MODE,
    GL_TEXTURE_COMPARE_FUNC, GL_TEXTURE_SWIZZLE_R,   GL_TEXTURE_SWIZZLE_G,    GL_TEXTURE_SWIZZLE_B,
    GL_TEXTURE_SWIZZLE_A,   GL_TEXTURE_SWIZZLE_RGBA, GL_TEXTURE_MAX_ANISOTROPY, GL_TEXTURE_SRGB_DECODE_EXT,
    GL_DEPTH_STENCIL_TEXTURE_MODE,
};
// A base level past the last a texture can have (15 halvings of the largest side) names no level,
// and llvmpipe draws a texture whose base is far past its levels by reading past its own tables.
inline constexpr double kMaxBaseLevel = 15;
inline void ItemTextureParameter(uint32_t pname, double value, const char* call) {
  if (!CurrentOwner()) return;
  if (!Listed(kItemTextureParameters, pname))
    throw WebGLError(std::string(call) + ": texture parameter " + GLName(pname) + " is not one an item may set");
  if (pname == GL_TEXTURE_BASE_LEVEL && value > kMaxBaseLevel)
    throw WebGLError(std::string(call) + ": base level " + std::to_string(int64_t(value)) + " is past the last level " +
                     "a texture can have");
}

// Whatever reads or draws pixels finds the frame's held-back input drawn first.
inline void ReadsPixels() { PayOwedDraw(); }
inline void DrawsPixels(const char* call) {
  NeedDrawableFramebuffer(call);
  PayOwedDraw();
}

}  // namespace kelo::webgl
