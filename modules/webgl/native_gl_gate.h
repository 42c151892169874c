// The gl object's rule for every native an item's script calls, at the GL gate every GL call of
// the library passes (core/gl/gl_call_gate.h): a native draws or changes GL state for its caller
// only while the library works for that item in a call for it (not in an answer, not for code of
// an item that is not current or is gone), and draws only into the item's own framebuffers, the
// frame's targets of that call, or the library's own render targets.
//
// Refused for the caller, a native's draws never reach GL, nor its writes into the contents of any
// object it did not make in that call (a texture, buffer, renderbuffer, framebuffer or program the
// library shares or keeps), and whatever else it changed of GL is put back when it ends (the
// objects it made stay whole, so no later pass finds one half made); drawing into a framebuffer
// the caller may not draw into is dropped alike. When
// the native returns, its caller gets the gl object's script error, naming the native:
// "Vantelisk.RenderScreenQuad: refused, ...".
#pragma once

namespace kelo::webgl {

// Sets the gate's policy and the engine's hooks; again after a set-up, harmlessly.
void InstallNativeGLGate();

// Whether a native runs now for code the library is not working for, which must not make or
// change what the library shares between items (its render targets, what it publishes for later
// passes); that native is then refused as though it had drawn.
bool RefusedForCaller();
// The same, or the code at work would draw into a framebuffer it may not draw into: a native that
// sets what items share for its draw (a technique's uniforms) asks before it sets any.
bool DrawRefusedForCaller();

}  // namespace kelo::webgl
