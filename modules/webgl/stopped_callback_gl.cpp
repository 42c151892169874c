#include "modules/webgl/stopped_callback_gl.h"

#include <array>
#include <memory>
#include <string>

#include "core/gl/gl_api.h"
#include "core/gl/gl_call_gate.h"
#include "core/gl/gl_render_target.h"
#include "core/gl/gl_state_calls.h"
#include "core/gl/made_for_items.h"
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

// The state the library's passes go on from that a callback may leave changed.
constexpr GLenum kCapabilities[] = {GL_DEPTH_TEST, GL_BLEND, GL_CULL_FACE, GL_SCISSOR_TEST, GL_STENCIL_TEST};

struct State {
  GLboolean enabled[std::size(kCapabilities)] = {};
  GLboolean color_mask[4] = {}, depth_mask = GL_TRUE;
  GLint depth_func = 0, front_face = 0, blend[4] = {}, equation[2] = {};
  GLint viewport[4] = {}, scissor[4] = {}, read = 0, draw = 0;

  void Take() {
    for (size_t i = 0; i < std::size(kCapabilities); ++i) enabled[i] = glIsEnabled(kCapabilities[i]);
    glGetBooleanv(GL_COLOR_WRITEMASK, color_mask);
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depth_mask);
    glGetIntegerv(GL_DEPTH_FUNC, &depth_func);
    glGetIntegerv(GL_FRONT_FACE, &front_face);
    glGetIntegerv(GL_BLEND_SRC_RGB, &blend[0]);
    glGetIntegerv(GL_BLEND_DST_RGB, &blend[1]);
    glGetIntegerv(GL_BLEND_SRC_ALPHA, &blend[2]);
    glGetIntegerv(GL_BLEND_DST_ALPHA, &blend[3]);
    glGetIntegerv(GL_BLEND_EQUATION_RGB, &equation[0]);
    glGetIntegerv(GL_BLEND_EQUATION_ALPHA, &equation[1]);
    glGetIntegerv(GL_VIEWPORT, viewport);
    glGetIntegerv(GL_SCISSOR_BOX, scissor);
    read = GLInteger(GL_READ_FRAMEBUFFER_BINDING);
    draw = GLInteger(GL_DRAW_FRAMEBUFFER_BINDING);
  }
  void PutBack() const {
    for (size_t i = 0; i < std::size(kCapabilities); ++i)
      enabled[i] ? glEnable(kCapabilities[i]) : glDisable(kCapabilities[i]);
    glColorMask(color_mask[0], color_mask[1], color_mask[2], color_mask[3]);
    glDepthMask(depth_mask);
    glDepthFunc(GLenum(depth_func));
    glFrontFace(GLenum(front_face));
    glBlendFuncSeparate(GLenum(blend[0]), GLenum(blend[1]), GLenum(blend[2]), GLenum(blend[3]));
    glBlendEquationSeparate(GLenum(equation[0]), GLenum(equation[1]));
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    glScissor(scissor[0], scissor[1], scissor[2], scissor[3]);
    // A framebuffer the callback deleted is not bound again.
    if (read == 0 || glIsFramebuffer(GLuint(read))) glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(read));
    if (draw == 0 || glIsFramebuffer(GLuint(draw))) glBindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(draw));
    // The current target is the one registered for it (none for one gone since).
    GLRenderTarget::updateCurRtt(unsigned(draw));
  }
};

struct KeptPixels {
  bool open = false;
  std::array<Kept, kFrameTargetCount> kept{};
  size_t count = 0;
  bool state_kept = false;
  State state;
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

void OpenCallbackGL() {
  KeptPixels& book = Book();
  book.open = g_context.m_in_frame && glad_glBlitFramebuffer != nullptr;
  book.count = 0;
  book.state_kept = false;
}

void CloseCallbackGL(bool stopped) {
  KeptPixels& book = Book();
  if (stopped) {
    const gl_gate::Unguarded own;
    for (size_t i = book.count; i-- > 0;) {
      const Kept& k = book.kept[i];
      CopyPixels(k.copy, k.source, k.width, k.height);
    }
    if (book.state_kept) book.state.PutBack();
  }
  book.open = false;
  book.count = 0;
  book.state_kept = false;
}

void KeepBeforeStateChange() {
  KeptPixels& book = Book();
  if (!book.open || book.state_kept) return;
  const gl_gate::QuietReads reads;
  book.state.Take();
  book.state_kept = true;
}

void KeepBeforeDraw(uint32_t framebuffer) {
  KeepBeforeStateChange();
  KeptPixels& book = Book();
  if (!book.open || framebuffer == 0) return;
  for (size_t i = 0; i < book.count; ++i)
    if (book.kept[i].source == framebuffer) return;
  for (size_t t = 0; t < kFrameTargetCount; ++t) {
    const std::shared_ptr<GLRenderTarget> target = g_context.QueryRtt(FrameTarget(t));
    if (!target || target->getFBO() != framebuffer) continue;
    // Making or fitting the copy binds its framebuffer, texture and renderbuffer: the draw to come
    // finds its own bound still. The copy is the library's, charged to no item.
    const gl_gate::Unguarded own;
    const GLint read = GLInteger(GL_READ_FRAMEBUFFER_BINDING), draw = GLInteger(GL_DRAW_FRAMEBUFFER_BINDING);
    const GLint texture = GLInteger(GL_TEXTURE_BINDING_2D), renderbuffer = GLInteger(GL_RENDERBUFFER_BINDING);
    GLRenderTarget* const current = GLRenderTarget::CurRtt;
    std::shared_ptr<GLRenderTarget> copy;
    {
      const ChargedByMaker library;
      copy = g_context.CheckAndCreateRTT(KeptName(t), target->width, target->height, 0, target->samples, false,
                                         target->format);
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(read));
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(draw));
    glBindTexture(GL_TEXTURE_2D, GLuint(texture));
    glBindRenderbuffer(GL_RENDERBUFFER, GLuint(renderbuffer));
    GLRenderTarget::CurRtt = current;
    if (!copy || copy->getFBO() == 0) return;
    CopyPixels(framebuffer, copy->getFBO(), target->width, target->height);
    book.kept[book.count++] = {framebuffer, copy->getFBO(), target->width, target->height};
    return;
  }
}

}  // namespace kelo::webgl
