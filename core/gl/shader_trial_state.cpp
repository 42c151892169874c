#include "core/gl/shader_trial_state.h"

#include <algorithm>
#include <cstring>

#include "core/gl/gl_api.h"

namespace kelo::trial {
namespace {

// Colour attachments by their components' type and sizes (red, green, blue, alpha); eight bits of
// each, unsigned and normalised, is the trial's own and stays 0.
struct ColourRow {
  GLint type;
  GLint bits[4];
  uint32_t format;
};
constexpr ColourRow kColours[] = {
    {GL_UNSIGNED_NORMALIZED, {8, 8, 8, 0}, GL_RGB8},      {GL_UNSIGNED_NORMALIZED, {8, 8, 0, 0}, GL_RG8},
    {GL_UNSIGNED_NORMALIZED, {8, 0, 0, 0}, GL_R8},        {GL_UNSIGNED_NORMALIZED, {10, 10, 10, 2}, GL_RGB10_A2},
    {GL_UNSIGNED_NORMALIZED, {5, 6, 5, 0}, GL_RGB565},    {GL_UNSIGNED_NORMALIZED, {4, 4, 4, 4}, GL_RGBA4},
    {GL_FLOAT, {16, 16, 16, 16}, GL_RGBA16F},             {GL_FLOAT, {16, 16, 16, 0}, GL_RGB16F},
    {GL_FLOAT, {32, 32, 32, 32}, GL_RGBA32F},             {GL_FLOAT, {11, 11, 10, 0}, GL_R11F_G11F_B10F},
    {GL_FLOAT, {16, 0, 0, 0}, GL_R16F},                   {GL_FLOAT, {32, 0, 0, 0}, GL_R32F},
};

// Depth and stencil attachments by their depth's type and bits, and stencil bits.
struct DepthRow {
  GLint type;
  GLint depth, stencil;
  uint32_t format;
};
constexpr DepthRow kDepths[] = {
    {GL_UNSIGNED_NORMALIZED, 24, 8, GL_DEPTH24_STENCIL8}, {GL_UNSIGNED_NORMALIZED, 24, 0, GL_DEPTH_COMPONENT24},
    {GL_UNSIGNED_NORMALIZED, 16, 0, GL_DEPTH_COMPONENT16}, {GL_FLOAT, 32, 8, GL_DEPTH32F_STENCIL8},
    {GL_FLOAT, 32, 0, GL_DEPTH_COMPONENT32F},             {GL_NONE, 0, 8, GL_STENCIL_INDEX8},
};

// The targets whose textures are described, with the query of what is bound to each and the
// target their level 0 is read at.
struct TargetRow {
  GLenum target, binding, level;
};
constexpr TargetRow kTargets[] = {
    {GL_TEXTURE_2D, GL_TEXTURE_BINDING_2D, GL_TEXTURE_2D},
    {GL_TEXTURE_CUBE_MAP, GL_TEXTURE_BINDING_CUBE_MAP, GL_TEXTURE_CUBE_MAP_POSITIVE_X},
    {GL_TEXTURE_3D, GL_TEXTURE_BINDING_3D, GL_TEXTURE_3D},
    {GL_TEXTURE_2D_ARRAY, GL_TEXTURE_BINDING_2D_ARRAY, GL_TEXTURE_2D_ARRAY},
};

bool PowerOfTwo(GLint side) { return side > 0 && (side & (side - 1)) == 0; }

GLint Attachment(GLenum attachment, GLenum name) {
  GLint value = 0;
  glGetFramebufferAttachmentParameteriv(GL_DRAW_FRAMEBUFFER, attachment, name, &value);
  return value;
}

void ReadFramebuffer(DrawState& state) {
  GLint framebuffer = 0;
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &framebuffer);
  // The host's own framebuffer is drawn as the trial's own target.
  if (framebuffer == 0) return;
  if (Attachment(GL_COLOR_ATTACHMENT0, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE) != GL_NONE) {
    const GLint type = Attachment(GL_COLOR_ATTACHMENT0, GL_FRAMEBUFFER_ATTACHMENT_COMPONENT_TYPE);
    const GLint bits[4] = {Attachment(GL_COLOR_ATTACHMENT0, GL_FRAMEBUFFER_ATTACHMENT_RED_SIZE),
                           Attachment(GL_COLOR_ATTACHMENT0, GL_FRAMEBUFFER_ATTACHMENT_GREEN_SIZE),
                           Attachment(GL_COLOR_ATTACHMENT0, GL_FRAMEBUFFER_ATTACHMENT_BLUE_SIZE),
                           Attachment(GL_COLOR_ATTACHMENT0, GL_FRAMEBUFFER_ATTACHMENT_ALPHA_SIZE)};
    for (const ColourRow& row : kColours)
      if (row.type == type && std::equal(bits, bits + 4, row.bits)) state.colour_format = row.format;
  }
  GLint depth_type = GL_NONE, depth = 0, stencil = 0;
  if (Attachment(GL_DEPTH_ATTACHMENT, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE) != GL_NONE) {
    depth_type = Attachment(GL_DEPTH_ATTACHMENT, GL_FRAMEBUFFER_ATTACHMENT_COMPONENT_TYPE);
    depth = Attachment(GL_DEPTH_ATTACHMENT, GL_FRAMEBUFFER_ATTACHMENT_DEPTH_SIZE);
  }
  if (Attachment(GL_STENCIL_ATTACHMENT, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE) != GL_NONE)
    stencil = Attachment(GL_STENCIL_ATTACHMENT, GL_FRAMEBUFFER_ATTACHMENT_STENCIL_SIZE);
  for (const DepthRow& row : kDepths)
    if ((depth == 0 || row.type == depth_type) && row.depth == depth && row.stencil == stencil)
      state.depth_format = row.format;
  GLint samples = 0;
  glGetIntegerv(GL_SAMPLES, &samples);
  state.samples = uint32_t(std::max(samples, 0));
}

void ReadTests(DrawState& state) {
  const auto integer = [](GLenum name) {
    GLint value = 0;
    glGetIntegerv(name, &value);
    return uint32_t(value);
  };
  state.blend = glIsEnabled(GL_BLEND);
  if (state.blend) {
    state.blend_src_rgb = integer(GL_BLEND_SRC_RGB);
    state.blend_dst_rgb = integer(GL_BLEND_DST_RGB);
    state.blend_src_alpha = integer(GL_BLEND_SRC_ALPHA);
    state.blend_dst_alpha = integer(GL_BLEND_DST_ALPHA);
    state.blend_equation_rgb = integer(GL_BLEND_EQUATION_RGB);
    state.blend_equation_alpha = integer(GL_BLEND_EQUATION_ALPHA);
  }
  state.depth_test = glIsEnabled(GL_DEPTH_TEST);
  if (state.depth_test) {
    state.depth_func = integer(GL_DEPTH_FUNC);
    state.depth_mask = integer(GL_DEPTH_WRITEMASK);
  }
  state.stencil_test = glIsEnabled(GL_STENCIL_TEST);
}

bool ReadTexture(const BoundTexture& bound, TextureState& out) {
  const TargetRow* row = nullptr;
  for (const TargetRow& r : kTargets)
    if (r.target == bound.target) row = &r;
  if (!row || bound.texture == 0 || !glIsTexture(bound.texture)) return false;
  const size_t length = std::min(bound.sampler.size(), sizeof out.name - 1);
  std::memcpy(out.name, bound.sampler.data(), length);
  GLint before = 0;
  glGetIntegerv(row->binding, &before);
  glBindTexture(row->target, bound.texture);
  const auto level = [row](GLenum name) {
    GLint value = 0;
    glGetTexLevelParameteriv(row->level, 0, name, &value);
    return value;
  };
  const auto parameter = [row](GLenum name) {
    GLint value = 0;
    glGetTexParameteriv(row->target, name, &value);
    return uint32_t(value);
  };
  out.internal_format = uint32_t(level(GL_TEXTURE_INTERNAL_FORMAT));
  out.power_of_two = (PowerOfTwo(level(GL_TEXTURE_WIDTH)) ? 1u : 0u) | (PowerOfTwo(level(GL_TEXTURE_HEIGHT)) ? 2u : 0u) |
                     (PowerOfTwo(level(GL_TEXTURE_DEPTH)) ? 4u : 0u);
  out.wrap_s = parameter(GL_TEXTURE_WRAP_S);
  out.wrap_t = parameter(GL_TEXTURE_WRAP_T);
  out.wrap_r = parameter(GL_TEXTURE_WRAP_R);
  out.min_filter = parameter(GL_TEXTURE_MIN_FILTER);
  out.mag_filter = parameter(GL_TEXTURE_MAG_FILTER);
  out.compare_mode = parameter(GL_TEXTURE_COMPARE_MODE);
  out.compare_func = parameter(GL_TEXTURE_COMPARE_FUNC);
  glBindTexture(row->target, GLuint(before));
  return true;
}

}  // namespace

DrawDescription ReadDrawState(const DrawInputs& inputs) {
  DrawDescription d;
  // Every query below is in GL 3.0 and GL ES 3.1.
  if (!(GLAD_GL_VERSION_3_0 || GLAD_GL_ES_VERSION_3_1)) return d;
  ReadFramebuffer(d.state);
  ReadTests(d.state);
  for (const BoundTexture& bound : inputs.textures) {
    if (d.textures.size() >= kMaxTextureStates) break;
    TextureState state;
    if (ReadTexture(bound, state)) d.textures.push_back(state);
  }
  // All or none: each attribute's location is its place in the list.
  if (inputs.attributes.size() <= kMaxAttributeStates) {
    for (const VertexAttribute& a : inputs.attributes) {
      AttributeState state;
      std::memcpy(state.name, a.name.data(), std::min(a.name.size(), sizeof state.name - 1));
      state.components = uint32_t(std::max(a.components, 0));
      state.type = a.type;
      state.normalized = a.normalized;
      // A client array's address is no offset: its reads start at the first vertex.
      state.offset = a.offset <= kMaxAttributeOffset ? uint32_t(a.offset) : 0;
      d.attributes.push_back(state);
    }
  }
  d.state.textures = uint32_t(d.textures.size());
  d.state.attributes = uint32_t(d.attributes.size());
  return d;
}

}  // namespace kelo::trial
