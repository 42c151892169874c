#include "trial_targets.h"

#include <algorithm>
#include <cstring>

namespace trial {
namespace {

using kelo::trial::AttachedImage;
using kelo::trial::DrawState;
using kelo::trial::kMaxDrawBuffers;
using kelo::trial::TargetState;

constexpr GLsizei kSide = 16;
// A format outside the table of formats is made by its storage, which holds every level down to
// the one attached: at most to this one (of 256 texels a side at level 0), which stands for any
// level past it.
constexpr GLint kMaxStoredLevel = 8;
constexpr GLenum kAlphaTest = 0x0BC0, kFlat = 0x1D00, kSmooth = 0x1D01;  // compatibility contexts'

void Set(const GL& gl, GLenum cap, bool on) { (on ? gl.Enable : gl.Disable)(cap); }

bool Face(GLenum image) { return image >= GL_TEXTURE_CUBE_MAP_POSITIVE_X && image <= GL_TEXTURE_CUBE_MAP_NEGATIVE_Z; }

// The level the trial's texture of an image is attached at.
GLint MadeLevel(const AttachedImage& image) {
  return image.format != 0 ? GLint(image.level) : std::min(GLint(image.level), kMaxStoredLevel);
}

}  // namespace

static_assert(sizeof(TargetState) % sizeof(uint32_t) == 0);

TrialTargets::Layout TrialTargets::LayoutOf(const TargetState& target) {
  Layout layout{};
  std::memcpy(layout.data(), &target, sizeof target);
  return layout;
}

// The attached level alone, made the texture's base and maximum level (a level past the base of a
// texture that is not whole is no image GL draws into), of the side the trial's target has at
// level 0, on every face of a cube map. Made on whichever unit is active, which may hold a texture
// a sampler reads: that stays bound.
GLuint TrialTargets::Texture(const AttachedImage& image) {
  const bool cube = Face(image.image);
  const GLenum target = cube ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D;
  GLint bound = 0;
  gl_.GetIntegerv(cube ? GL_TEXTURE_BINDING_CUBE_MAP : GL_TEXTURE_BINDING_2D, &bound);
  GLuint texture = 0;
  gl_.GenTextures(1, &texture);
  gl_.BindTexture(target, texture);
  const GLint level = MadeLevel(image);
  if (image.format != 0) {
    const GLsizei side = std::max(kSide >> level, 1);
    for (GLenum face = 0; face < (cube ? 6u : 1u); ++face)
      gl_.TexImage2D(cube ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + face : target, level, GLint(image.internal), side, side, 0,
                     image.format, image.type, nullptr);
  } else if (gl_.TexStorage2D) {
    const GLsizei side = std::max(kSide, GLsizei(1) << level);
    gl_.TexStorage2D(target, level + 1, image.internal, side, side);
  }
  gl_.TexParameteri(target, GL_TEXTURE_BASE_LEVEL, level);
  gl_.TexParameteri(target, GL_TEXTURE_MAX_LEVEL, level);
  gl_.BindTexture(target, GLuint(bound));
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

// A renderbuffer as the host's, or of the host's texture's format where the host's samples more
// than once; a texture's level as the host's.
TrialTargets::Attached TrialTargets::Attach(GLenum point, const AttachedImage& image, GLsizei samples) {
  Attached attached;
  if (image.internal == 0) return attached;
  if (image.image == GL_RENDERBUFFER || samples > 1) {
    if (!gl_.GenRenderbuffers || !gl_.BindRenderbuffer || !gl_.RenderbufferStorage || !gl_.FramebufferRenderbuffer)
      return attached;
    attached.renderbuffer = Renderbuffer(image.internal, samples);
  } else {
    attached.texture = Texture(image);
  }
  AttachAgain(point, attached, image);
  return attached;
}

void TrialTargets::AttachAgain(GLenum point, const Attached& attached, const AttachedImage& image) {
  if (attached.renderbuffer != 0)
    gl_.FramebufferRenderbuffer(GL_FRAMEBUFFER, point, GL_RENDERBUFFER, attached.renderbuffer);
  else if (attached.texture != 0)
    gl_.FramebufferTexture2D(GL_FRAMEBUFFER, point, image.image, attached.texture, MadeLevel(image));
}

GLuint TrialTargets::FramebufferOf(const TargetState& target) {
  const Layout layout = LayoutOf(target);
  const auto kept = framebuffers_.find(layout);
  if (kept != framebuffers_.end()) return kept->second;
  GLuint framebuffer = 0;
  gl_.GenFramebuffers(1, &framebuffer);
  gl_.BindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  const GLsizei samples = GLsizei(target.samples);
  // Each colour point's, the depth point's and the stencil point's.
  Attached made[kMaxDrawBuffers + 2];
  GLenum drawn[kMaxDrawBuffers] = {};
  GLsizei buffers = 0;
  for (uint32_t i = 0; i < kMaxDrawBuffers; ++i) {
    drawn[i] = GL_NONE;
    if (target.colours[i].internal == 0) continue;
    buffers = GLsizei(i + 1);
    drawn[i] = GL_COLOR_ATTACHMENT0 + i;
    made[i] = Attach(GL_COLOR_ATTACHMENT0 + i, target.colours[i], samples);
  }
  if (gl_.DrawBuffers) gl_.DrawBuffers(std::max(buffers, GLsizei(1)), drawn);
  made[kMaxDrawBuffers] = Attach(GL_DEPTH_ATTACHMENT, target.depth, samples);
  if (target.stencil_is_depth)
    AttachAgain(GL_STENCIL_ATTACHMENT, made[kMaxDrawBuffers], target.depth);
  else
    made[kMaxDrawBuffers + 1] = Attach(GL_STENCIL_ATTACHMENT, target.stencil, samples);
  const bool complete =
      !gl_.CheckFramebufferStatus || gl_.CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  // Images this context cannot draw into draw into the trial's own, and are not kept.
  const Layout own = LayoutOf(DrawState::Defaults().target);
  if (!complete && layout != own) {
    gl_.BindFramebuffer(GL_FRAMEBUFFER, 0);
    gl_.DeleteFramebuffers(1, &framebuffer);
    for (const Attached& a : made) {
      if (a.renderbuffer != 0 && gl_.DeleteRenderbuffers) gl_.DeleteRenderbuffers(1, &a.renderbuffer);
      if (a.texture != 0) gl_.DeleteTextures(1, &a.texture);
    }
    framebuffer = FramebufferOf(DrawState::Defaults().target);
  }
  while (gl_.GetError() != GL_NO_ERROR) {
  }
  framebuffers_[layout] = framebuffer;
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
  gl_.BindFramebuffer(GL_FRAMEBUFFER, FramebufferOf(state.target));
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
