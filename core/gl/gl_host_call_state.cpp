#include "core/gl/gl_host_call_state.h"

#include "core/gl/gl_api.h"
#include "core/gl/gl_capabilities.h"
#include "core/gl/gl_render_target.h"
#include "core/glcontext/gl_context.h"

namespace {

// Only used on the GL thread under the global mutex: an inner call finds the outer one's state.
int g_depth = 0;

}  // namespace

GLHostCallState::Bindings::Bindings() {
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw_framebuffer_);
  glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read_framebuffer_);
  glGetIntegerv(GL_VIEWPORT, viewport_.data());
}

GLHostCallState::Bindings::~Bindings() {
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(draw_framebuffer_));
  glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(read_framebuffer_));
  glViewport(viewport_[0], viewport_[1], viewport_[2], viewport_[3]);
  // The target current before may be gone with an item; the host's framebuffer names its own.
  GLRenderTarget::updateCurRtt(unsigned(draw_framebuffer_));
}

GLHostCallState::GLHostCallState(bool wanted) {
  if (!wanted || g_depth > 0 || !glad_glGetIntegerv || !CurrentContext()) return;
  // What there is to save depends on the profile, which a call before the first frame finds out.
  kelo::initialGLExtentions();
  ++g_depth;
  saved_.emplace();
  GLHostState::ApplyLibraryDefaults();
  // No frame is drawn, so no target is current: the last frame's would take a native's draw.
  GLRenderTarget::CurRtt = nullptr;
}

GLHostCallState::~GLHostCallState() {
  if (!saved_) return;
  saved_.reset();
  --g_depth;
}
