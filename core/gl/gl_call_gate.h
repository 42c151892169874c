// The one place every GL call of the library passes, whichever native or pass makes it: after
// each load, the entry points of gl_gated_commands.inc are wrapped, and each wrapped call asks the
// gate's policy first. The policy belongs to the layer that knows who calls (the script natives,
// modules/webgl/native_gl_gate.h); with none set every call goes through.
#pragma once

#include <cstdint>

namespace kelo::gl_gate {

enum class GLCallKind : uint8_t {
  kState,  // changes GL state or an object
  kWrite,  // writes pixels or data of a named texture, buffer or image
  kDraw,   // writes pixels of the bound draw framebuffer
};

// False drops the call: GL never sees it, and a command with a result gives 0.
using Policy = bool (*)(GLCallKind kind);
void SetPolicy(Policy policy);

// Wraps the entry points the last load set (done by the loaders themselves).
void WrapEntryPoints();

// Whether the library made the framebuffer (with glGenFramebuffers on this device) and has not
// deleted it. The host's framebuffers, and 0, are not the library's.
bool LibraryMadeFramebuffer(uint32_t fbo);

// While one lives, every call goes through unasked: the gate's own putting back of state.
class Unguarded {
 public:
  Unguarded();
  ~Unguarded();
  Unguarded(const Unguarded&) = delete;
  Unguarded& operator=(const Unguarded&) = delete;
};

}  // namespace kelo::gl_gate
