#include "trial_targets.h"

namespace trial {
namespace {

constexpr GLsizei kSide = 16;

}  // namespace

GLuint TrialTargets::Renderbuffer(GLenum format, GLsizei samples) {
  GLuint renderbuffer = 0;
  gl_.GenRenderbuffers(1, &renderbuffer);
  gl_.BindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
  if (samples > 1 && gl_.RenderbufferStorageMultisample)
    gl_.RenderbufferStorageMultisample(GL_RENDERBUFFER, samples, format, kSide, kSide);
  else
    gl_.RenderbufferStorage(GL_RENDERBUFFER, format, kSide, kSide);
  return renderbuffer;
}

GLuint TrialTargets::FramebufferOf(const Formats& formats) {
  const auto kept = framebuffers_.find(formats);
  if (kept != framebuffers_.end()) return kept->second;
  GLuint framebuffer = 0;
  gl_.GenFramebuffers(1, &framebuffer);
  gl_.BindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  const auto [colour, depth, samples] = formats;
  const bool renderbuffers = gl_.GenRenderbuffers && gl_.BindRenderbuffer && gl_.RenderbufferStorage &&
                             gl_.FramebufferRenderbuffer;
  if (colour == 0 || !renderbuffers) {
    // A texture, as the library's own targets are.
    GLuint texture = 0;
    gl_.GenTextures(1, &texture);
    gl_.BindTexture(GL_TEXTURE_2D, texture);
    gl_.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kSide, kSide, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    gl_.BindTexture(GL_TEXTURE_2D, 0);
    gl_.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
  } else {
    gl_.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                Renderbuffer(colour, GLsizei(samples)));
  }
  if (depth != 0 && renderbuffers) {
    const bool stencil = depth == GL_DEPTH24_STENCIL8 || depth == GL_DEPTH32F_STENCIL8;
    gl_.FramebufferRenderbuffer(GL_FRAMEBUFFER, stencil ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT,
                                GL_RENDERBUFFER, Renderbuffer(depth, GLsizei(samples)));
  }
  const bool complete =
      !gl_.CheckFramebufferStatus || gl_.CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  while (gl_.GetError() != GL_NO_ERROR) {
  }
  // Formats this context cannot draw into draw into the trial's own.
  if (!complete && formats != Formats{}) framebuffer = FramebufferOf(Formats{});
  framebuffers_[formats] = framebuffer;
  return framebuffer;
}

void TrialTargets::Use(const kelo::trial::DrawState& state) {
  gl_.BindFramebuffer(GL_FRAMEBUFFER, FramebufferOf({state.colour_format, state.depth_format, state.samples}));
  gl_.Viewport(0, 0, kSide, kSide);
  if (state.blend) {
    gl_.Enable(GL_BLEND);
    if (gl_.BlendFuncSeparate)
      gl_.BlendFuncSeparate(state.blend_src_rgb, state.blend_dst_rgb, state.blend_src_alpha, state.blend_dst_alpha);
    if (gl_.BlendEquationSeparate) gl_.BlendEquationSeparate(state.blend_equation_rgb, state.blend_equation_alpha);
  }
  if (state.depth_test) {
    gl_.Enable(GL_DEPTH_TEST);
    if (gl_.DepthFunc) gl_.DepthFunc(state.depth_func);
    if (gl_.DepthMask) gl_.DepthMask(state.depth_mask ? GL_TRUE : GL_FALSE);
  }
  if (state.stencil_test) gl_.Enable(GL_STENCIL_TEST);
  while (gl_.GetError() != GL_NO_ERROR) {
  }
}

void TrialTargets::Reset() {
  gl_.Disable(GL_BLEND);
  gl_.Disable(GL_DEPTH_TEST);
  gl_.Disable(GL_STENCIL_TEST);
  if (gl_.BlendFuncSeparate) gl_.BlendFuncSeparate(GL_ONE, GL_ZERO, GL_ONE, GL_ZERO);
  if (gl_.BlendEquationSeparate) gl_.BlendEquationSeparate(GL_FUNC_ADD, GL_FUNC_ADD);
  if (gl_.DepthFunc) gl_.DepthFunc(GL_LESS);
  if (gl_.DepthMask) gl_.DepthMask(GL_TRUE);
}

}  // namespace trial
