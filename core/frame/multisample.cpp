/*
 * Redirects drawing into a multisampled target and later resolves its colour into the target that
 * was current before. The two halves are joined through g_context: the prepare step records the
 * current target, and the blit step reads that record and finds the multisampled target by name.
 * They therefore run as a pair, prepare first, with the same width and height.
 */
#include "core/frame/multisample.h"

#include "core/gl/gl_api.h"
#include "core/gl/gl_render_target.h"
#include "core/kelo_context.h"
#include "utils/kept_key.h"
#include "utils/log.h"

namespace {

const std::string& kMultisampleTarget = kelo::KeptText("g_rtt_ms");

}  // namespace

void RunMSAAPrepare(int width, int height, bool copy_previous, const float clear[4]) {
  KeloContext& c = g_context;
  GLRenderTarget* previous = GLRenderTarget::CurRtt;
  // A plain pointer that owns nothing: the target must stay alive until RunMSAABlit has used it.
  c.rtt_before_msaa = previous;
  if (c.m_max_samples == 0) glGetIntegerv(GL_MAX_SAMPLES, &c.m_max_samples);
  // The lowered count is written back, so a request for 8 on a device with a maximum of 4 stays 4
  // in later frames.
  if (c.m_multisamples > c.m_max_samples) c.m_multisamples = c.m_max_samples;
  std::shared_ptr<GLRenderTarget> ms =
      c.CheckAndCreateRTT(kMultisampleTarget, width, height, 2, c.m_multisamples, false, GL_RGBA8);
  if (!ms) {
    c.rtt_before_msaa = nullptr;  // nothing to resolve: the blit that follows does nothing
    return;
  }
  c.m_multisamples_used = c.m_multisamples;
  // The previous image is read from its colour texture; a target without one (a renderbuffer)
  // has nothing a texture copy can read, so it is taken before the multisampled target binds.
  uint32_t source = 0;
  if (previous && copy_previous) source = previous->getTex();
  glBindFramebuffer(GL_FRAMEBUFFER, ms->getFBO());
  GLRenderTarget::updateCurRtt(ms->getFBO());
  glViewport(0, 0, width, height);
  FullClear(clear);
  if (source > 0) c.CopyTex(source, 0, 0, 0);
}

// glClear obeys the write masks, so they are opened first; a mask left closed by an earlier pass
// would keep old contents.
void FullClear(const float colour[4]) {
  glColorMask(1, 1, 1, 1);
  glDepthMask(1);
  glStencilMask(0xFF);
  glClearColor(colour[0], colour[1], colour[2], colour[3]);
  glClearDepth(1.0);
  glClearStencil(0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

void RunMSAABlit(int width, int height) {
  KeloContext& c = g_context;
  std::shared_ptr<GLRenderTarget> ms = c.QueryRtt(kMultisampleTarget);
  GLRenderTarget* previous = c.rtt_before_msaa;
  if (!previous) {
    KLOGE(LOG_MODULE_PIPE, "{}: g_context.rtt_before_msaa = nullptr!!!", "RunMSAABlit");
    return;
  }
  if (!ms) {
    KLOGE(LOG_MODULE_PIPE, "{}: no multisampled target", "RunMSAABlit");
    return;
  }
  glBindFramebuffer(GL_READ_FRAMEBUFFER, ms->getFBO());
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, previous->getFBO());
  glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  // The blit needed separate read and draw bindings; this puts both back on the earlier target.
  glBindFramebuffer(GL_FRAMEBUFFER, previous->getFBO());
  GLRenderTarget::updateCurRtt(previous->getFBO());
  const GLenum error = glGetError();
  if (error != GL_NO_ERROR) KLOGE(LOG_MODULE_PIPE, "non-face glBlitFramebuffer", error);
}
