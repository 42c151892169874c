#include "trial_targets.h"

#include <algorithm>
#include <cstring>

namespace trial {
namespace {

using kelo::trial::DrawState;
using kelo::trial::kMaxDrawBuffers;

constexpr GLsizei kSide = 16;
constexpr GLenum kAlphaTest = 0x0BC0, kFlat = 0x1D00, kSmooth = 0x1D01;  // compatibility contexts'

bool Combined(uint32_t format) { return format == GL_DEPTH24_STENCIL8 || format == GL_DEPTH32F_STENCIL8; }

void Set(const GL& gl, GLenum cap, bool on) { (on ? gl.Enable : gl.Disable)(cap); }

}  // namespace

TrialTargets::Formats TrialTargets::FormatsOf(const DrawState& state) {
  Formats f{};
  std::copy(std::begin(state.colour_formats), std::end(state.colour_formats), f.begin());
  std::copy(std::begin(state.colour_pixel_formats), std::end(state.colour_pixel_formats), f.begin() + kMaxDrawBuffers);
  std::copy(std::begin(state.colour_pixel_types), std::end(state.colour_pixel_types), f.begin() + 2 * kMaxDrawBuffers);
  f[kDepth] = state.depth_format;
  f[kDepth + 1] = state.stencil_format;
  f[kDepth + 2] = state.samples;
  return f;
}

// Made on whichever unit is active, which may hold a texture a sampler reads: that stays bound.
GLuint TrialTargets::Texture(GLenum internal, GLenum format, GLenum type) {
  GLint bound = 0;
  gl_.GetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  GLuint texture = 0;
  gl_.GenTextures(1, &texture);
  gl_.BindTexture(GL_TEXTURE_2D, texture);
  if (format != 0)
    gl_.TexImage2D(GL_TEXTURE_2D, 0, GLint(internal), kSide, kSide, 0, format, type, nullptr);
  else if (gl_.TexStorage2D)
    gl_.TexStorage2D(GL_TEXTURE_2D, 1, internal, kSide, kSide);
  gl_.BindTexture(GL_TEXTURE_2D, GLuint(bound));
  return texture;
}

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
  const Formats own = FormatsOf(DrawState::Defaults());
  const bool renderbuffers = gl_.GenRenderbuffers && gl_.BindRenderbuffer && gl_.RenderbufferStorage &&
                             gl_.FramebufferRenderbuffer;
  const GLsizei samples = GLsizei(formats[kDepth + 2]);
  GLenum drawn[kMaxDrawBuffers] = {};
  GLsizei buffers = 0;
  for (uint32_t i = 0; i < kMaxDrawBuffers; ++i) {
    drawn[i] = GL_NONE;
    if (formats[i] == 0) continue;
    buffers = GLsizei(i + 1);
    drawn[i] = GL_COLOR_ATTACHMENT0 + i;
    const GLenum pixels = formats[kMaxDrawBuffers + i], type = formats[2 * kMaxDrawBuffers + i];
    if (pixels != 0 && samples <= 1) {
      // A texture, made as the host's was.
      gl_.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + i, GL_TEXTURE_2D,
                               Texture(formats[i], pixels, type), 0);
    } else if (renderbuffers) {
      gl_.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + i, GL_RENDERBUFFER,
                                  Renderbuffer(formats[i], samples));
      // A format the host had as a texture that no renderbuffer takes: a texture of it.
      if (gl_.CheckFramebufferStatus && gl_.CheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE &&
          samples <= 1)
        gl_.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + i, GL_TEXTURE_2D, Texture(formats[i], 0, 0), 0);
    }
  }
  if (gl_.DrawBuffers) gl_.DrawBuffers(std::max(buffers, GLsizei(1)), drawn);
  const uint32_t depth = formats[kDepth], stencil = formats[kDepth + 1];
  if (renderbuffers && depth != 0 && depth == stencil && Combined(depth)) {
    gl_.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, Renderbuffer(depth, samples));
  } else if (renderbuffers) {
    if (depth != 0)
      gl_.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, Renderbuffer(depth, samples));
    if (stencil != 0)
      gl_.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, Renderbuffer(stencil, samples));
  }
  const bool complete =
      !gl_.CheckFramebufferStatus || gl_.CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  while (gl_.GetError() != GL_NO_ERROR) {
  }
  // Formats this context cannot draw into draw into the trial's own.
  if (!complete && formats != own) framebuffer = FramebufferOf(own);
  framebuffers_[formats] = framebuffer;
  return framebuffer;
}

void TrialTargets::SetTests(const DrawState& state) {
  for (uint32_t i = 0; i < kMaxDrawBuffers; ++i) {
    const bool blends = (state.blend_enables >> i) & 1u;
    const uint32_t mask = state.colour_masks >> (4 * i);
    if (gl_.Enablei && gl_.ColorMaski) {
      (blends ? gl_.Enablei : gl_.Disablei)(GL_BLEND, i);
      gl_.ColorMaski(i, mask & 1u, (mask >> 1) & 1u, (mask >> 2) & 1u, (mask >> 3) & 1u);
    } else if (i == 0) {
      Set(gl_, GL_BLEND, blends);
      if (gl_.ColorMask) gl_.ColorMask(mask & 1u, (mask >> 1) & 1u, (mask >> 2) & 1u, (mask >> 3) & 1u);
    }
  }
  if (state.blend_enables != 0) {
    if (gl_.BlendFuncSeparate)
      gl_.BlendFuncSeparate(state.blend_src_rgb, state.blend_dst_rgb, state.blend_src_alpha, state.blend_dst_alpha);
    if (gl_.BlendEquationSeparate) gl_.BlendEquationSeparate(state.blend_equation_rgb, state.blend_equation_alpha);
  }
  Set(gl_, GL_DITHER, state.dither);
  Set(gl_, GL_COLOR_LOGIC_OP, state.logic_op != 0);
  if (state.logic_op != 0 && gl_.LogicOp) gl_.LogicOp(state.logic_op);
  Set(gl_, GL_DEPTH_TEST, state.depth_func != 0);
  if (state.depth_func != 0) {
    if (gl_.DepthFunc) gl_.DepthFunc(state.depth_func);
    if (gl_.DepthMask) gl_.DepthMask(state.depth_mask ? GL_TRUE : GL_FALSE);
  }
  Set(gl_, GL_STENCIL_TEST, state.stencil_test);
  if (state.stencil_test && gl_.StencilFuncSeparate && gl_.StencilOpSeparate && gl_.StencilMaskSeparate) {
    const GLenum faces[2] = {GL_FRONT, GL_BACK};
    for (int f = 0; f < 2; ++f) {
      const kelo::trial::StencilFace& s = state.stencil[f];
      gl_.StencilFuncSeparate(faces[f], s.func, 0, s.value_mask);
      gl_.StencilOpSeparate(faces[f], s.fail, s.depth_fail, s.pass);
      gl_.StencilMaskSeparate(faces[f], s.write_mask);
    }
  }
  Set(gl_, GL_SAMPLE_ALPHA_TO_COVERAGE, state.alpha_to_coverage);
  Set(gl_, GL_SAMPLE_ALPHA_TO_ONE, state.alpha_to_one);
  Set(gl_, GL_SAMPLE_COVERAGE, state.sample_coverage);
  Set(gl_, GL_MULTISAMPLE, state.multisample);
  Set(gl_, GL_DEPTH_CLAMP, state.depth_clamp);
  for (uint32_t i = 0; i < 8; ++i) Set(gl_, GL_CLIP_DISTANCE0 + i, (state.clip_distances >> i) & 1u);
  Set(gl_, GL_FRAMEBUFFER_SRGB, state.framebuffer_srgb);
  Set(gl_, GL_TEXTURE_CUBE_MAP_SEAMLESS, state.seamless_cube);
  Set(gl_, kAlphaTest, state.alpha_test_func != 0);
  if (state.alpha_test_func != 0 && gl_.AlphaFunc) gl_.AlphaFunc(state.alpha_test_func, 0.5f);
  if (gl_.ShadeModel) gl_.ShadeModel(state.flat_shading ? kFlat : kSmooth);
  Set(gl_, GL_POLYGON_OFFSET_FILL, state.polygon_offset_fill);
  Set(gl_, GL_POLYGON_OFFSET_LINE, state.polygon_offset_line);
  Set(gl_, GL_POLYGON_OFFSET_POINT, state.polygon_offset_point);
  if (gl_.PolygonOffset) {
    float factor = 0, units = 0;
    std::memcpy(&factor, &state.polygon_offset_factor, sizeof factor);
    std::memcpy(&units, &state.polygon_offset_units, sizeof units);
    gl_.PolygonOffset(factor, units);
  }
  // What a context has not got is left as it is.
  while (gl_.GetError() != GL_NO_ERROR) {
  }
}

void TrialTargets::Use(const DrawState& state) {
  gl_.BindFramebuffer(GL_FRAMEBUFFER, FramebufferOf(FormatsOf(state)));
  gl_.Viewport(0, 0, kSide, kSide);
  SetTests(state);
}

void TrialTargets::Reset() {
  SetTests(DrawState::Defaults());
  if (gl_.BlendFuncSeparate) gl_.BlendFuncSeparate(GL_ONE, GL_ZERO, GL_ONE, GL_ZERO);
  if (gl_.BlendEquationSeparate) gl_.BlendEquationSeparate(GL_FUNC_ADD, GL_FUNC_ADD);
  if (gl_.DepthFunc) gl_.DepthFunc(GL_LESS);
  if (gl_.DepthMask) gl_.DepthMask(GL_TRUE);
  while (gl_.GetError() != GL_NO_ERROR) {
  }
}

}  // namespace trial
