// The gl object's access to the GL layer's framebuffer bookkeeping: the single saved framebuffer
// and the current render target. The saved framebuffer may be any caller's: it is bound again
// only when the item may bind it.
#include "core/gl/gl_api.h"
#include "core/gl/gl_handed_target.h"
#include "core/gl/gl_state.h"
#include "modules/webgl/webgl.h"
#include "modules/webgl/webgl_checks.h"
#include "modules/webgl/webgl_reach.h"

void WebGL::PushFBO() {
  KELO_NEED_GL(glGetIntegerv);
  GLState::PushFBO();
}

void WebGL::PopFBO() {
  KELO_NEED_GL(glBindFramebuffer);
  kelo::webgl::NeedBindableFramebuffer(uint32_t(GLState::fbo), "gl.PopFBO");
  const kelo::ItemRetargets change;
  GLState::PopFBO();
}

int32_t WebGL::GetCurRttTex() {
  KELO_NEED_GL(glBlitFramebuffer);
  return static_cast<int32_t>(GLState::GetCurRttTex());
}
