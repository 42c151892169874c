// The gl object's access to the GL layer's framebuffer bookkeeping.
//
// Seam: the GL layer's GLState (single saved framebuffer, current render target) is not on this
// branch yet. Until it is, the saved slot lives here and there is never a current render target,
// which is what GLState::GetCurRttTex reports with no target. Replace the three bodies with
// GLState::PushFBO, GLState::PopFBO and GLState::GetCurRttTex when it lands.
#include "core/gl_api.h"
#include "modules/webgl/webgl.h"
#include "modules/webgl/webgl_checks.h"
#include "utils/log.h"

namespace {
GLint g_saved_fbo = 0;
}  // namespace

void WebGL::PushFBO() {
  KELO_NEED_GL(glGetIntegerv);
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &g_saved_fbo);
  KLOGD(LOG_MODULE_PIPE, "GLState::PushFBO->{}", g_saved_fbo);
}

void WebGL::PopFBO() {
  KELO_NEED_GL(glBindFramebuffer);
  glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(g_saved_fbo));
  KLOGD(LOG_MODULE_PIPE, "GLState::PopFBO->{}", g_saved_fbo);
  KLOGD(LOG_MODULE_PIPE, "debug_bind GLRenderTarget::updateCurRtt failed");
}

int32_t WebGL::GetCurRttTex() {
  KLOGE(LOG_MODULE_PIPE, "{}: failed!!!", "GetCurRttTex");
  return 0;
}
