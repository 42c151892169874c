#include "core/gl/gl_blit_copy.h"

#include "core/gl/gl_api.h"
#include "core/gl/gl_pass_counter.h"
#include "core/gl/gl_render_target.h"

namespace kelo {

bool BlitInPlaceOfCopyDraw(const GLRenderTarget& from, const GLRenderTarget& to) {
  if (!glad_glBlitFramebuffer) return false;
  if (from.width != to.width || from.height != to.height) return false;
  if (glIsEnabled(GL_SCISSOR_TEST) || glIsEnabled(GL_STENCIL_TEST)) return false;
  GLboolean mask[4] = {GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE};
  glGetBooleanv(GL_COLOR_WRITEMASK, mask);
  GLint sampleBuffers = 0, drawn = 0, viewport[4] = {0, 0, 0, 0};
  glGetIntegerv(GL_SAMPLE_BUFFERS, &sampleBuffers);
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawn);
  glGetIntegerv(GL_VIEWPORT, viewport);
  const bool plain = mask[0] && mask[1] && mask[2] && mask[3] && sampleBuffers == 0 && drawn != 0 &&
                     static_cast<GLuint>(drawn) == to.getFBO() && viewport[0] == 0 && viewport[1] == 0 &&
                     viewport[2] == to.width && viewport[3] == to.height;
  if (!plain) return false;
  GLint read = 0;
  glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, from.getFBO());
  glBlitFramebuffer(0, 0, from.width, from.height, 0, 0, to.width, to.height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(read));
  ++FramePassCounts().copies;
  return true;
}

}  // namespace kelo
