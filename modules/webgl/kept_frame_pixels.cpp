#include "modules/webgl/kept_frame_pixels.h"

#include <array>
#include <memory>
#include <string>

#include "core/gl/gl_api.h"
#include "core/gl/gl_call_gate.h"
#include "core/gl/gl_render_target.h"
#include "core/gl/gl_state_calls.h"
#include "core/kelo_context.h"

namespace kelo::webgl {
namespace {

constexpr size_t kFrameTargetCount = 4;

// The targets through which the frame's passes hand their pixels on to the next (what a callback
// draws into any other, its own or the library's scratch, no later pass reads as the frame), and
// where their pixels are kept, one each. Made once: a look-up makes no text.
const std::string& FrameTarget(size_t t) {
  static const std::string* const names =
      new std::string[kFrameTargetCount]{"g_rtt_context", "g_rtt_context3", "g_rtt_context_internal", "g_rtt_ms"};
  return names[t];
}
const std::string& KeptName(size_t t) {
  static const std::string* const names =
      new std::string[kFrameTargetCount]{"g_kept_pixels_0", "g_kept_pixels_1", "g_kept_pixels_2", "g_kept_pixels_3"};
  return names[t];
}

struct Kept {
  uint32_t source = 0, copy = 0;
  int width = 0, height = 0;
};

struct KeptPixels {
  bool open = false;
  std::array<Kept, kFrameTargetCount> kept{};
  size_t count = 0;
};

// Only used on the GL thread under the global mutex; never destroyed, as the context is not.
KeptPixels& Book() {
  static KeptPixels& book = *new KeptPixels;
  return book;
}

// Every colour pixel of one framebuffer into another of its size, whatever the scissor and the
// write masks; the bindings and that state as they were.
void CopyPixels(uint32_t from, uint32_t to, int width, int height) {
  const gl_gate::Unguarded own;
  const GLint read = GLInteger(GL_READ_FRAMEBUFFER_BINDING), draw = GLInteger(GL_DRAW_FRAMEBUFFER_BINDING);
  const bool scissor = glIsEnabled(GL_SCISSOR_TEST) == GL_TRUE;
  GLboolean mask[4] = {GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE};
  glGetBooleanv(GL_COLOR_WRITEMASK, mask);
  glDisable(GL_SCISSOR_TEST);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, from);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, to);
  glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(read));
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(draw));
  glColorMask(mask[0], mask[1], mask[2], mask[3]);
  if (scissor) glEnable(GL_SCISSOR_TEST);
}

}  // namespace

void OpenKeptPixels() {
  KeptPixels& book = Book();
  book.open = g_context.m_in_frame && glad_glBlitFramebuffer != nullptr;
  book.count = 0;
}

void CloseKeptPixels(bool stopped) {
  KeptPixels& book = Book();
  if (stopped)
    for (size_t i = book.count; i-- > 0;) {
      const Kept& k = book.kept[i];
      CopyPixels(k.copy, k.source, k.width, k.height);
    }
  book.open = false;
  book.count = 0;
}

void KeepBeforeDraw(uint32_t framebuffer) {
  KeptPixels& book = Book();
  if (!book.open || framebuffer == 0) return;
  for (size_t i = 0; i < book.count; ++i)
    if (book.kept[i].source == framebuffer) return;
  for (size_t t = 0; t < kFrameTargetCount; ++t) {
    const std::shared_ptr<GLRenderTarget> target = g_context.QueryRtt(FrameTarget(t));
    if (!target || target->getFBO() != framebuffer) continue;
    // Making or fitting the copy binds it: the draw to come finds its framebuffer bound still.
    const gl_gate::Unguarded own;
    const GLint read = GLInteger(GL_READ_FRAMEBUFFER_BINDING), draw = GLInteger(GL_DRAW_FRAMEBUFFER_BINDING);
    GLRenderTarget* const current = GLRenderTarget::CurRtt;
    const std::shared_ptr<GLRenderTarget> copy = g_context.CheckAndCreateRTT(
        KeptName(t), target->width, target->height, 0, target->samples, false, target->format);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(read));
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(draw));
    GLRenderTarget::CurRtt = current;
    if (!copy || copy->getFBO() == 0) return;
    CopyPixels(framebuffer, copy->getFBO(), target->width, target->height);
    book.kept[book.count++] = {framebuffer, copy->getFBO(), target->width, target->height};
    return;
  }
}

}  // namespace kelo::webgl
