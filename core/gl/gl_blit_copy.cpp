/*
 * Swaps a full-target copy draw for glBlitFramebuffer when the current GL state makes both write
 * the same pixels. Both entry points first pass one state check, then share one blit step that
 * borrows the read framebuffer binding and puts it back. On false the caller still has the copy to
 * draw.
 */
#include "core/gl/gl_blit_copy.h"

#include "core/gl/gl_api.h"
#include "core/gl/gl_owed_draw.h"
#include "core/gl/gl_pass_counter.h"
#include "core/gl/gl_render_target.h"

namespace kelo {
namespace {

constexpr int kRGBA8 = 0x8058;

// Whether a copy draw of a to-sized source into the bound framebuffer writes what a blit does.
bool BlitMatchesDraw(const GLRenderTarget& to, int width, int height) {
  // Runs before any state is read, so the answers below describe the state the blit meets.
  PayOwedDraw();
  if (!glad_glBlitFramebuffer) return false;
  if (width != to.width || height != to.height) return false;
  if (glIsEnabled(GL_SCISSOR_TEST) || glIsEnabled(GL_STENCIL_TEST)) return false;
  GLboolean mask[4] = {GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE};
  glGetBooleanv(GL_COLOR_WRITEMASK, mask);
  GLint sampleBuffers = 0, drawn = 0, viewport[4] = {0, 0, 0, 0};
  glGetIntegerv(GL_SAMPLE_BUFFERS, &sampleBuffers);
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawn);
  glGetIntegerv(GL_VIEWPORT, viewport);
  // Blits ignore the viewport, so a 640x480 target under a 320x240 viewport must return false. The
  // drawn != 0 test keeps the default framebuffer out even if getFBO() gives 0.
  return mask[0] && mask[1] && mask[2] && mask[3] && sampleBuffers == 0 && drawn != 0 &&
         static_cast<GLuint>(drawn) == to.getFBO() && viewport[0] == 0 && viewport[1] == 0 &&
         viewport[2] == to.width && viewport[3] == to.height;
}

void BlitFrom(GLuint readFbo, const GLRenderTarget& to) {
  GLint read = 0;
  glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, readFbo);
  glBlitFramebuffer(0, 0, to.width, to.height, 0, 0, to.width, to.height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(read));
  ++FramePassCounts().copies;
}

}  // namespace

bool BlitInPlaceOfCopyDraw(const GLRenderTarget& from, const GLRenderTarget& to) {
  if (!BlitMatchesDraw(to, from.width, from.height)) return false;
  BlitFrom(from.getFBO(), to);
  return true;
}

bool BlitTextureInPlaceOfCopyDraw(uint32_t texture, int width, int height, const GLRenderTarget& to,
                                  uint32_t& readFbo) {
  if (texture == 0 || to.format != kRGBA8 || !BlitMatchesDraw(to, width, height)) return false;
  GLint read = 0;
  glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read);
  // The name goes back through the reference, so later calls reuse it; the texture stays attached
  // to it afterwards.
  if (readFbo == 0) glGenFramebuffers(1, &readFbo);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, readFbo);
  glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
  const bool complete = glCheckFramebufferStatus(GL_READ_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  // Restored before the result is tested, so the incomplete exit also leaves the caller's read
  // binding as it was.
  glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(read));
  if (!complete) return false;
  BlitFrom(readFbo, to);
  return true;
}

}  // namespace kelo
