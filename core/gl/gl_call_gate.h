// The one place every GL call of the library passes, whichever native or pass makes it: after
// each load, the entry points of gl_gated_commands.inc are wrapped, and each wrapped call asks the
// gate's policy first. Each draw is then admitted by the shader trial's check of what it builds
// (core/gl/shader_trial_variants.h), and each call, once it ends, is charged to the script budget
// of whom it was made for (script/script_budget.h). The policy belongs to the layer that knows who calls (the script natives,
// modules/webgl/native_gl_gate.h); with none set every call goes through. The entry points the
// library never calls (gl_vendor_commands.inc) are cleared after each load.
#pragma once

#include <cstdint>

namespace kelo::gl_gate {

enum class GLCallKind : uint8_t {
  kState,  // changes GL state, or an object's binding or use
  kWrite,  // writes the contents of an object: a texture, buffer, renderbuffer, framebuffer or program
  kDraw,   // writes pixels of a framebuffer: the bound draw framebuffer, or the one it names
  kMake,   // makes names (always goes through: the policy only hears of it)
};

enum class GLObjectKind : uint8_t { kNone, kTexture, kBuffer, kRenderbuffer, kFramebuffer, kProgram, kShader, kUnknown };

// The object a write goes into. kNone: into none (a read into the caller's memory); kUnknown: into
// one the gate cannot name (several, or an image a compute program writes).
struct GLObject {
  GLObjectKind kind = GLObjectKind::kNone;
  uint32_t name = 0;
  bool operator==(const GLObject&) const = default;
};

// What a call writes into, found only when the policy asks (a look-up of GL's bindings): for a
// draw, the framebuffer whose pixels it writes.
class Written {
 public:
  using Find = GLObject (*)(const void* args);
  Written(Find find, const void* args) : find_(find), args_(args) {}
  GLObject Object() const { return find_ ? find_(args_) : GLObject{}; }

 private:
  Find find_;
  const void* args_;
};

// False drops the call: GL never sees it, and a command with a result gives 0.
using Policy = bool (*)(GLCallKind kind, const Written& written);
void SetPolicy(Policy policy);

// Asked by a native that finds no render target current to draw into (outside a frame there is
// none): true when the policy refuses the native for the code at work, which then hears why by the
// native's name, so the native says nothing of its own; false for the library's own passes, and
// with no policy set.
using NoTargetPolicy = bool (*)();
void SetNoTargetPolicy(NoTargetPolicy policy);
bool RefusedForWantOfTarget();

// Wraps the entry points the last load set (done by the loaders themselves).
void WrapEntryPoints();

// Whether the library made the framebuffer (with glGenFramebuffers on this device) and has not
// deleted it. The host's framebuffers, and 0, are not the library's.
bool LibraryMadeFramebuffer(uint32_t fbo);

// While kept (the calls nest), the names made are remembered, and forgotten when the last keeping
// ends: what a native makes while its caller is refused is that caller's own, whole.
void KeepMadeNames();
void EndKeepingMadeNames();
bool MadeWhileKept(GLObject object);

// What a draw's key reads of the state (core/gl/shader_trial_state.h) that the calls since
// `serial` may have changed, as DrawStateParts; the serial of now. The gate knows what each command
// changes (gl_draw_state_commands.inc); any command it does not list, and every deletion, may change
// every part.
uint64_t DrawStateSerial();
uint32_t DrawPartsChangedSince(uint64_t serial);

// What a draw's key read bound on a texture unit (its texture at `target`, and its sampler
// object), and the unit active: a call that binds there again what is bound changes no part of the
// key. Known until a call the gate cannot follow, a deletion, or the host's own calls between two
// of the library's.
void SawTextureBinding(uint32_t unit, uint32_t target, uint32_t texture, uint32_t sampler);
void SawActiveTexture(uint32_t unit);

// While one lives, every call goes through unasked: the gate's own putting back of state.
class Unguarded {
 public:
  Unguarded();
  ~Unguarded();
  Unguarded(const Unguarded&) = delete;
  Unguarded& operator=(const Unguarded&) = delete;
};

// While one lives, calls go through unasked and change nothing a draw's key reads: the key's own
// reading, which puts back what it moves.
class QuietReads {
 public:
  QuietReads();
  ~QuietReads();
  QuietReads(const QuietReads&) = delete;
  QuietReads& operator=(const QuietReads&) = delete;

 private:
  Unguarded unguarded_;
};

}  // namespace kelo::gl_gate
