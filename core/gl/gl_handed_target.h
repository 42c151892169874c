// The framebuffer, current render target and viewport the library hands to items' callbacks in a
// frame. What an item's script changes of them (gl.bindFramebuffer, gl.viewport, gl.PopFBO, a
// render target's bind) stays with that item: the library's defaults put back what was handed
// before the next item's callbacks and the library's own drawing, unless the library has bound
// something else since.
#pragma once

#include <cstdint>

class GLRenderTarget;

namespace kelo {

// Around a script's change of the binding, the current target or the viewport: the first one
// keeps what the library had handed, each one what the script left.
class ItemRetargets {
 public:
  ItemRetargets();
  ~ItemRetargets();
  ItemRetargets(const ItemRetargets&) = delete;
  ItemRetargets& operator=(const ItemRetargets&) = delete;
};

// Whether the library hands fbo to the script working now: the framebuffer bound before the
// script's first change of the binding, or one the library bound since its last change.
bool HandsFramebuffer(uint32_t fbo);

// What the library handed comes back, when what is bound now is what a script left.
void RestoreHandedTarget();
// Nothing is kept any more: the library's state starts or ends, or the kept target goes.
void ForgetHandedTarget();
void ForgetHandedTarget(const GLRenderTarget* going);

}  // namespace kelo
