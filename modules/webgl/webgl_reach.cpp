/*
 * Decides whether the item a GL call runs for may use an object, and throws a WebGLError naming
 * the call when it may not. ReachOf classifies a name, BufferAware raises the item's named buffers
 * to own, and ScriptReach sets apart library textures drawn for another item; the exported checks
 * turn that reach into a pass or a refusal. Checks on bound objects ask GL for the live binding,
 * so they must run with the context current, after the bind and before the call that writes.
 */
#include "modules/webgl/webgl_reach.h"

#include <string>

#include <fmt/format.h>

#include "core/gl/context_seam.h"
#include "core/gl/gl_call_gate.h"
#include "core/gl/gl_api.h"
#include "core/gl/gl_enum_names.h"
#include "core/gl/gl_render_target.h"
#include "core/gl/gl_state_calls.h"
#include "modules/webgl/drawn_for_items.h"
#include "modules/webgl/ngl_namespaces.h"
#include "modules/webgl/webgl_checks.h"

namespace kelo::webgl {
namespace {

// Indexed by the enum's value, so the order must follow ScriptGLKind; a kind added without a name
// here would leave a null pointer for the messages to format.
constexpr const char* kKindNames[size_t(ScriptGLKind::kCount)] = {"buffer",       "framebuffer", "program",
                                                                  "renderbuffer", "shader",      "texture"};

const char* KindName(ScriptGLKind kind) { return kKindNames[size_t(kind)]; }

// The calls are named whole here ("gl.texImage2D", "ngl.UpdateVBO").
[[noreturn]] void Refused(const char* call, const std::string& why) {
  throw WebGLError(std::string(call) + ": " + why);
}

// GL's own answer: glIs* is false for 0 and for a name that was generated but not yet bound, so
// neither counts as an object here.
bool GLHas(ScriptGLKind kind, uint32_t name) {
  switch (kind) {
    case ScriptGLKind::kBuffer: return glIsBuffer(name) == GL_TRUE;
    case ScriptGLKind::kRenderbuffer: return glIsRenderbuffer(name) == GL_TRUE;
    case ScriptGLKind::kTexture: return glIsTexture(name) == GL_TRUE;
    default: return false;  // the library hands out no programs, shaders or framebuffers by number
  }
}

// What the library hands an item to draw into: the frame's targets of the call it is in, and the
// render targets its namespace holds. The library's other targets (masks, scratch) are not.
bool HandedFramebuffer(uint32_t framebuffer, GLOwner owner) {
  if (FrameHandsFramebuffer(framebuffer)) return true;
  const GLRenderTarget* target = RegisteredTargetOfFbo(framebuffer);
  // Without an owner only the frame's own targets count, since there is no namespace to look in.
  return target && owner && HoldsTarget(owner, *target);
}

// Named buffers of the item's namespace are its own to bind and write, not to delete.
Reach BufferAware(ScriptGLKind kind, uint32_t name, GLOwner owner) {
  const Reach reach = ReachOf(kind, name, owner);
  // Only a library answer is raised: a buffer of another item keeps kOther, and HoldsBuffer is
  // asked only when there is an owner.
  const bool ownNamed = reach == Reach::kLibrary && kind == ScriptGLKind::kBuffer && owner && HoldsBuffer(owner, name);
  return ownNamed ? Reach::kOwn : reach;
}

// What a script names: a library texture holding what the library drew for another item is not
// the item's to read.
Reach ScriptReach(ScriptGLKind kind, uint32_t name, GLOwner owner) {
  const Reach reach = BufferAware(kind, name, owner);
  const bool others = reach == Reach::kLibrary && kind == ScriptGLKind::kTexture && HoldsAnothersDrawing(name, owner);
  return others ? Reach::kOthersDrawing : reach;
}

// The tests run from the most specific reason to the least. A library reach for a name GL lacks
// falls to the last message, as does any library framebuffer, program or shader, because GLHas
// answers false for those kinds.
[[noreturn]] void NotReachable(ScriptGLKind kind, uint32_t name, Reach reach, const char* call) {
  if (reach == Reach::kOther) Refused(call, fmt::format("{} {} is another item's", KindName(kind), name));
  if (reach == Reach::kOthersDrawing)
    Refused(call, fmt::format("{} {} holds what the library drew for another item", KindName(kind), name));
  if (reach == Reach::kLibrary && GLHas(kind, name))
    Refused(call, fmt::format("{} {} is the library's: an item may only bind and read it", KindName(kind), name));
  Refused(call, fmt::format("{} is no {} of this item's, nor one the library hands to it", name, KindName(kind)));
}

// Whether the owner may draw into the framebuffer, of that reach for it: its own, or one the
// library hands it.
bool MayDrawAt(uint32_t framebuffer, Reach reach, GLOwner owner) {
  // Framebuffer 0 never passes as the item's own; it gets through only where HandedFramebuffer
  // accepts it.
  return (reach == Reach::kOwn && framebuffer != 0) ||
         (reach == Reach::kLibrary && HandedFramebuffer(framebuffer, owner));
}

bool MayDrawInto(uint32_t framebuffer, GLOwner owner) {
  return MayDrawAt(framebuffer, ReachOf(ScriptGLKind::kFramebuffer, framebuffer, owner), owner);
}

// An own name passes without asking GL, so it is usable before its first bind, when glIs* would
// still say false. A library name has to exist in GL.
bool Usable(Reach reach, ScriptGLKind kind, uint32_t name) {
  return reach == Reach::kOwn || (reach == Reach::kLibrary && GLHas(kind, name));
}

bool ReachableBy(ScriptGLKind kind, uint32_t name, GLOwner owner) {
  return Usable(ScriptReach(kind, name, owner), kind, name);
}

// Returns a non-zero name or throws, which leaves 0 free for the callers to mean that no item is
// calling. BufferAware is enough here: a library texture is refused for writing whoever it was
// drawn for.
uint32_t NeedOwnBound(ScriptGLKind kind, GLenum binding, const char* what, const char* call, GLOwner owner) {
  const auto name = static_cast<uint32_t>(GLInteger(binding));
  const Reach reach = BufferAware(kind, name, owner);
  if (reach == Reach::kOwn && name != 0) return name;
  if (name == 0) Refused(call, fmt::format("no {} of this item's is bound to {}", KindName(kind), what));
  if (reach == Reach::kOther)
    Refused(call, fmt::format("{} {} bound to {} is another item's", KindName(kind), name, what));
  Refused(call, fmt::format("{} {} bound to {} is the library's: an item may only bind and read it", KindName(kind),
                            name, what));
}

struct Binding {
  GLenum target;
  GLenum binding;
  const char* name;
};

// Also the list of accepted buffer targets, through IsBufferTarget and NeedOwnBoundBuffer, so a
// target added here is allowed and checked at once.
constexpr Binding kBufferBindings[] = {
    {GL_ARRAY_BUFFER, GL_ARRAY_BUFFER_BINDING, "ARRAY_BUFFER"},
    {GL_ELEMENT_ARRAY_BUFFER, GL_ELEMENT_ARRAY_BUFFER_BINDING, "ELEMENT_ARRAY_BUFFER"},
    {GL_PIXEL_PACK_BUFFER, GL_PIXEL_PACK_BUFFER_BINDING, "PIXEL_PACK_BUFFER"},
    {GL_PIXEL_UNPACK_BUFFER, GL_PIXEL_UNPACK_BUFFER_BINDING, "PIXEL_UNPACK_BUFFER"},
    {GL_COPY_READ_BUFFER, GL_COPY_READ_BUFFER_BINDING, "COPY_READ_BUFFER"},
    {GL_COPY_WRITE_BUFFER, GL_COPY_WRITE_BUFFER_BINDING, "COPY_WRITE_BUFFER"},
    {GL_UNIFORM_BUFFER, GL_UNIFORM_BUFFER_BINDING, "UNIFORM_BUFFER"},
    {GL_TRANSFORM_FEEDBACK_BUFFER, GL_TRANSFORM_FEEDBACK_BUFFER_BINDING, "TRANSFORM_FEEDBACK_BUFFER"},
};

// Faces count from TEXTURE_CUBE_MAP_POSITIVE_X; the other targets have one.
constexpr Binding kTextureBindings[] = {
    {GL_TEXTURE_2D, GL_TEXTURE_BINDING_2D, "TEXTURE_2D"},
    {GL_TEXTURE_CUBE_MAP, GL_TEXTURE_BINDING_CUBE_MAP, "TEXTURE_CUBE_MAP"},
};

template <size_t N>
const Binding* Find(const Binding (&table)[N], GLenum target) {
  for (const Binding& b : table)
    if (b.target == target) return &b;
  return nullptr;
}

// The six face enums are consecutive, which makes the range test valid and lets a face be numbered
// by subtraction.
bool IsCubeFace(uint32_t target) {
  return target >= GL_TEXTURE_CUBE_MAP_POSITIVE_X && target <= GL_TEXTURE_CUBE_MAP_NEGATIVE_Z;
}

}  // namespace

void NeedUsable(ScriptGLKind kind, uint32_t name, const char* call) {
  // 0 unbinds, so it passes before any owner or reach is looked up.
  if (name == 0) return;
  const GLOwner owner = CurrentOwner();
  const Reach reach = ScriptReach(kind, name, owner);
  if (!Usable(reach, kind, name)) NotReachable(kind, name, reach, call);
}

void NeedOwn(ScriptGLKind kind, uint32_t name, const char* call, bool zero) {
  if (name == 0 && zero) return;
  const GLOwner owner = CurrentOwner();
  // The library's realm passes with any name, even 0 where `zero` is false; an item giving 0 there
  // is refused below.
  if (!owner) return;
  const Reach reach = BufferAware(kind, name, owner);
  if (reach == Reach::kOwn && name != 0) return;
  NotReachable(kind, name, reach, call);
}

// Judges as NeedUsable does but without its early pass for 0, and answers false instead of
// throwing.
bool Reachable(ScriptGLKind kind, uint32_t name) { return ReachableBy(kind, name, CurrentOwner()); }

// Asks ReachOf directly, because ScriptReach would turn a texture drawn for another item into
// kOthersDrawing and so refuse it.
bool PassMaySample(uint32_t texture) {
  return Usable(ReachOf(ScriptGLKind::kTexture, texture, CurrentOwner()), ScriptGLKind::kTexture, texture);
}

bool IsBufferTarget(uint32_t target) { return Find(kBufferBindings, target) != nullptr; }

BoundTexture NeedOwnBoundTexture(uint32_t target, const char* call) {
  const GLOwner owner = CurrentOwner();
  // Returned before the target is looked up, so the library's realm is not held to the targets in
  // the table.
  if (!owner) return {};
  // GL has one binding point for a whole cube map, so a face target is looked up as
  // TEXTURE_CUBE_MAP.
  const Binding* b = Find(kTextureBindings, IsCubeFace(target) ? GL_TEXTURE_CUBE_MAP : target);
  if (!b) Refused(call, GLName(target) + " is no texture target of the gl object");
  // TEXTURE_CUBE_MAP_NEGATIVE_Y lies three past POSITIVE_X and gives face 3; TEXTURE_2D and
  // TEXTURE_CUBE_MAP itself give 0.
  const uint32_t face = IsCubeFace(target) ? target - GL_TEXTURE_CUBE_MAP_POSITIVE_X : 0;
  return {NeedOwnBound(ScriptGLKind::kTexture, b->binding, b->name, call, owner), face};
}

uint32_t NeedOwnBoundBuffer(uint32_t target, const char* call) {
  const GLOwner owner = CurrentOwner();
  if (!owner) return 0;
  const Binding* b = Find(kBufferBindings, target);
  if (!b) Refused(call, GLName(target) + " is no buffer target of the gl object");
  return NeedOwnBound(ScriptGLKind::kBuffer, b->binding, b->name, call, owner);
}

uint32_t NeedOwnBoundRenderbuffer(uint32_t target, const char* call) {
  const GLOwner owner = CurrentOwner();
  if (!owner) return 0;
  if (target != GL_RENDERBUFFER) Refused(call, GLName(target) + " is no renderbuffer target");
  return NeedOwnBound(ScriptGLKind::kRenderbuffer, GL_RENDERBUFFER_BINDING, "RENDERBUFFER", call, owner);
}

uint32_t NeedOwnBoundFramebuffer(uint32_t target, const char* call) {
  const GLOwner owner = CurrentOwner();
  if (!owner) return 0;
  GLenum binding = 0;
  // GL takes FRAMEBUFFER as the draw binding in calls that change a framebuffer. A library target
  // bound there is refused by NeedOwnBound even where the item may draw into it.
  if (target == GL_FRAMEBUFFER || target == GL_DRAW_FRAMEBUFFER) binding = GL_DRAW_FRAMEBUFFER_BINDING;
  else if (target == GL_READ_FRAMEBUFFER) binding = GL_READ_FRAMEBUFFER_BINDING;
  else Refused(call, GLName(target) + " is no framebuffer target");
  return NeedOwnBound(ScriptGLKind::kFramebuffer, binding, "the framebuffer target", call, owner);
}

void NeedOwnCurrentProgram(const char* call) {
  const GLOwner owner = CurrentOwner();
  if (!owner) return;
  const auto program = static_cast<uint32_t>(GLInteger(GL_CURRENT_PROGRAM));
  // With no program in use there is nothing of another's to write to, and GL raises its own error
  // for the uniform call.
  if (program == 0 || ReachOf(ScriptGLKind::kProgram, program, owner) == Reach::kOwn) return;
  Refused(call, fmt::format("program {} in use is not this item's", program));
}

void NeedBindableFramebuffer(uint32_t framebuffer, const char* call) {
  const GLOwner owner = CurrentOwner();
  if (!owner) return;
  const Reach reach = ReachOf(ScriptGLKind::kFramebuffer, framebuffer, owner);
  // Framebuffer 0 gets no early pass, unlike 0 in NeedUsable: binding it selects a real drawing
  // surface, so the frame must hand it over.
  if (!MayDrawAt(framebuffer, reach, owner)) NotReachable(ScriptGLKind::kFramebuffer, framebuffer, reach, call);
}

bool NativeMayDrawInto(uint32_t framebuffer, GLOwner owner) {
  if (!owner) return true;
  const Reach reach = ReachOf(ScriptGLKind::kFramebuffer, framebuffer, owner);
  // The reach test keeps another item's framebuffer out of this wider allowance, which only adds
  // library-made ones that HandedFramebuffer does not accept.
  return MayDrawAt(framebuffer, reach, owner) ||
         (reach == Reach::kLibrary && gl_gate::LibraryMadeFramebuffer(framebuffer));
}

void NeedDrawableFramebuffer(const char* call) {
  const GLOwner owner = CurrentOwner();
  if (!owner) return;
  // Judged at the draw from the live binding, so a framebuffer bound earlier must still be one the
  // item may draw into now.
  const auto framebuffer = static_cast<uint32_t>(GLInteger(GL_DRAW_FRAMEBUFFER_BINDING));
  if (MayDrawInto(framebuffer, owner)) return;
  Refused(call, fmt::format("framebuffer {} it would draw into is no framebuffer of this item's, nor one the library "
                            "hands to it",
                            framebuffer));
}

}  // namespace kelo::webgl
