#include "core/gl/shader_trial_state.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "core/gl/gl_api.h"
#include "core/gl/gl_call_gate.h"
#include "core/gl/gl_capabilities.h"
#include "core/gl/gl_format_table.h"
#include "core/gl/gl_level_format.h"

namespace kelo::trial {
namespace {

// The uniform types that read each texture target.
struct SamplerRow {
  GLenum target;
  GLenum types[5];  // float, shadow, integer, unsigned, a second shadow form (0 where GLSL has none)
};
constexpr SamplerRow kSamplers[] = {
    {GL_TEXTURE_1D, {GL_SAMPLER_1D, GL_SAMPLER_1D_SHADOW, GL_INT_SAMPLER_1D, GL_UNSIGNED_INT_SAMPLER_1D, 0}},
    {GL_TEXTURE_2D, {GL_SAMPLER_2D, GL_SAMPLER_2D_SHADOW, GL_INT_SAMPLER_2D, GL_UNSIGNED_INT_SAMPLER_2D, 0}},
    {GL_TEXTURE_3D, {GL_SAMPLER_3D, 0, GL_INT_SAMPLER_3D, GL_UNSIGNED_INT_SAMPLER_3D, 0}},
    {GL_TEXTURE_CUBE_MAP, {GL_SAMPLER_CUBE, GL_SAMPLER_CUBE_SHADOW, GL_INT_SAMPLER_CUBE, GL_UNSIGNED_INT_SAMPLER_CUBE, 0}},
    {GL_TEXTURE_1D_ARRAY,
     {GL_SAMPLER_1D_ARRAY, GL_SAMPLER_1D_ARRAY_SHADOW, GL_INT_SAMPLER_1D_ARRAY, GL_UNSIGNED_INT_SAMPLER_1D_ARRAY, 0}},
    {GL_TEXTURE_2D_ARRAY,
     {GL_SAMPLER_2D_ARRAY, GL_SAMPLER_2D_ARRAY_SHADOW, GL_INT_SAMPLER_2D_ARRAY, GL_UNSIGNED_INT_SAMPLER_2D_ARRAY, 0}},
    {GL_TEXTURE_CUBE_MAP_ARRAY,
     {GL_SAMPLER_CUBE_MAP_ARRAY, GL_SAMPLER_CUBE_MAP_ARRAY_SHADOW, GL_INT_SAMPLER_CUBE_MAP_ARRAY,
      GL_UNSIGNED_INT_SAMPLER_CUBE_MAP_ARRAY, 0}},
    {GL_TEXTURE_RECTANGLE,
     {GL_SAMPLER_2D_RECT, GL_SAMPLER_2D_RECT_SHADOW, GL_INT_SAMPLER_2D_RECT, GL_UNSIGNED_INT_SAMPLER_2D_RECT, 0}},
    {GL_TEXTURE_BUFFER, {GL_SAMPLER_BUFFER, 0, GL_INT_SAMPLER_BUFFER, GL_UNSIGNED_INT_SAMPLER_BUFFER, 0}},
    {GL_TEXTURE_2D_MULTISAMPLE,
     {GL_SAMPLER_2D_MULTISAMPLE, 0, GL_INT_SAMPLER_2D_MULTISAMPLE, GL_UNSIGNED_INT_SAMPLER_2D_MULTISAMPLE, 0}},
    {GL_TEXTURE_2D_MULTISAMPLE_ARRAY,
     {GL_SAMPLER_2D_MULTISAMPLE_ARRAY, 0, GL_INT_SAMPLER_2D_MULTISAMPLE_ARRAY,
      GL_UNSIGNED_INT_SAMPLER_2D_MULTISAMPLE_ARRAY, 0}},
    {GL_TEXTURE_EXTERNAL_OES, {GL_SAMPLER_EXTERNAL_OES, 0, 0, 0, 0}},
};

// Each target, the query of what a unit has bound at it, and whether the context has it.
struct TargetRow {
  GLenum target, binding;
  bool (*has)();
};
constexpr TargetRow kTargets[] = {
    {GL_TEXTURE_1D, GL_TEXTURE_BINDING_1D, [] { return bool(GLAD_GL_VERSION_1_1); }},
    {GL_TEXTURE_2D, GL_TEXTURE_BINDING_2D, [] { return true; }},
    {GL_TEXTURE_3D, GL_TEXTURE_BINDING_3D, [] { return GLAD_GL_VERSION_1_2 || GLAD_GL_ES_VERSION_3_0; }},
    {GL_TEXTURE_CUBE_MAP, GL_TEXTURE_BINDING_CUBE_MAP, [] { return true; }},
    {GL_TEXTURE_1D_ARRAY, GL_TEXTURE_BINDING_1D_ARRAY, [] { return bool(GLAD_GL_VERSION_3_0); }},
    {GL_TEXTURE_2D_ARRAY, GL_TEXTURE_BINDING_2D_ARRAY, [] { return GLAD_GL_VERSION_3_0 || GLAD_GL_ES_VERSION_3_0; }},
    {GL_TEXTURE_CUBE_MAP_ARRAY, GL_TEXTURE_BINDING_CUBE_MAP_ARRAY,
     [] { return GLAD_GL_ARB_texture_cube_map_array || GLAD_GL_ES_VERSION_3_2; }},
    {GL_TEXTURE_RECTANGLE, GL_TEXTURE_BINDING_RECTANGLE, [] { return bool(GLAD_GL_VERSION_3_1); }},
    {GL_TEXTURE_BUFFER, GL_TEXTURE_BINDING_BUFFER, [] { return GLAD_GL_VERSION_3_1 || GLAD_GL_ES_VERSION_3_2; }},
    {GL_TEXTURE_2D_MULTISAMPLE, GL_TEXTURE_BINDING_2D_MULTISAMPLE,
     [] { return GLAD_GL_VERSION_3_2 || GLAD_GL_ES_VERSION_3_1; }},
    {GL_TEXTURE_2D_MULTISAMPLE_ARRAY, GL_TEXTURE_BINDING_2D_MULTISAMPLE_ARRAY,
     [] { return GLAD_GL_VERSION_3_2 || GLAD_GL_ES_VERSION_3_2; }},
};

// The attribute types whose constant value is given by each kind of call.
ConstantKind KindOfAttribute(GLenum type) {
  switch (type) {
    case GL_INT: case GL_INT_VEC2: case GL_INT_VEC3: case GL_INT_VEC4: return ConstantKind::kInt;
    case GL_UNSIGNED_INT: case GL_UNSIGNED_INT_VEC2: case GL_UNSIGNED_INT_VEC3: case GL_UNSIGNED_INT_VEC4:
      return ConstantKind::kUnsigned;
    case GL_DOUBLE: case GL_DOUBLE_VEC2: case GL_DOUBLE_VEC3: case GL_DOUBLE_VEC4: case GL_DOUBLE_MAT2:
    case GL_DOUBLE_MAT3: case GL_DOUBLE_MAT4: case GL_DOUBLE_MAT2x3: case GL_DOUBLE_MAT2x4: case GL_DOUBLE_MAT3x2:
    case GL_DOUBLE_MAT3x4: case GL_DOUBLE_MAT4x2: case GL_DOUBLE_MAT4x3:
      return ConstantKind::kDouble;
    default: return ConstantKind::kFloat;
  }
}

// Columns of a matrix attribute: each takes a location of its own.
GLint Columns(GLenum type) {
  switch (type) {
    case GL_FLOAT_MAT2: case GL_FLOAT_MAT2x3: case GL_FLOAT_MAT2x4: case GL_DOUBLE_MAT2: case GL_DOUBLE_MAT2x3:
    case GL_DOUBLE_MAT2x4:
      return 2;
    case GL_FLOAT_MAT3: case GL_FLOAT_MAT3x2: case GL_FLOAT_MAT3x4: case GL_DOUBLE_MAT3: case GL_DOUBLE_MAT3x2:
    case GL_DOUBLE_MAT3x4:
      return 3;
    case GL_FLOAT_MAT4: case GL_FLOAT_MAT4x2: case GL_FLOAT_MAT4x3: case GL_DOUBLE_MAT4: case GL_DOUBLE_MAT4x2:
    case GL_DOUBLE_MAT4x3:
      return 4;
    default: return 1;
  }
}

bool Desktop() { return GLAD_GL_VERSION_1_0; }
bool Gl3() { return GLAD_GL_VERSION_3_0 || GLAD_GL_ES_VERSION_3_0; }
// A desktop context without a core profile: it has the fixed functions' state.
bool CompatibilityCalls() {
  if (!Desktop()) return false;
  if (!GLAD_GL_VERSION_3_2) return true;
  GLint mask = 0;
  glGetIntegerv(GL_CONTEXT_PROFILE_MASK, &mask);
  return (mask & GL_CONTEXT_CORE_PROFILE_BIT) == 0;
}
bool Framebuffers() { return Gl3() || GLAD_GL_ARB_framebuffer_object; }
bool Swizzles() { return GLAD_GL_VERSION_3_3 || GLAD_GL_ARB_texture_swizzle || GLAD_GL_ES_VERSION_3_0; }

GLint Integer(GLenum name) {
  GLint value = 0;
  glGetIntegerv(name, &value);
  return value;
}

uint32_t Enabled(GLenum cap) { return glIsEnabled(cap) ? 1u : 0u; }

template <size_t N>
void CopyName(char (&out)[N], std::string_view name) {
  const size_t n = std::min(name.size(), N - 1);
  std::memcpy(out, name.data(), n);
  out[n] = '\0';
}

GLint Attachment(GLenum attachment, GLenum name) {
  GLint value = 0;
  glGetFramebufferAttachmentParameteriv(GL_DRAW_FRAMEBUFFER, attachment, name, &value);
  return value;
}

// Formats of no size whose driver's choice the components' sizes tell.
constexpr uint32_t kUnsized[] = {GL_RED,  GL_RG,         GL_RGB,             GL_RGBA,
                                 GL_SRGB, GL_SRGB_ALPHA, GL_DEPTH_COMPONENT, GL_DEPTH_STENCIL};

bool Unsized(uint32_t format) { return std::find(std::begin(kUnsized), std::end(kUnsized), format) != std::end(kUnsized); }

// The three a texture or target is made again with: its internal format, and the pixel format and
// type (0 where none names how it is stored).
struct Made {
  uint32_t internal = 0, format = 0, type = 0;
};

// A format as it was made and as the driver stores it: the sized format its components name.
struct MadeAs {
  uint32_t internal = 0;
  uint32_t sized = 0;
};

// The three a texture or target of the table of formats was made with, as the key reads them; for
// a format the table does not have, the sized one it is stored as, with no pixels (the trial makes
// it by its storage, or as the host made a legacy format of no size).
Made Keyed(const MadeAs& as) {
  if (const formats::Row* row = formats::Keyed(as.internal, as.sized)) return {row->internal, row->format, row->type};
  return {Unsized(as.internal) ? as.sized : as.internal, 0, 0};
}

// The sized format the components of the image at an attachment point name: a colour's, or a
// depth and stencil format's by both its depth and stencil bits, whichever point it is at (at the
// stencil point GL gives the stencil's type, which the bits alone tell apart).
uint32_t ComponentsFormat(GLenum point) {
  const GLint type = Attachment(point, GL_FRAMEBUFFER_ATTACHMENT_COMPONENT_TYPE);
  const GLint depth = Attachment(point, GL_FRAMEBUFFER_ATTACHMENT_DEPTH_SIZE);
  const GLint stencil = Attachment(point, GL_FRAMEBUFFER_ATTACHMENT_STENCIL_SIZE);
  if (depth > 0 || stencil > 0) return DepthFormatOf(point == GL_DEPTH_ATTACHMENT ? type : GL_NONE, depth, stencil);
  const GLint bits[4] = {Attachment(point, GL_FRAMEBUFFER_ATTACHMENT_RED_SIZE),
                         Attachment(point, GL_FRAMEBUFFER_ATTACHMENT_GREEN_SIZE),
                         Attachment(point, GL_FRAMEBUFFER_ATTACHMENT_BLUE_SIZE),
                         Attachment(point, GL_FRAMEBUFFER_ATTACHMENT_ALPHA_SIZE)};
  const bool srgb = Attachment(point, GL_FRAMEBUFFER_ATTACHMENT_COLOR_ENCODING) == GL_SRGB;
  return ColourFormatOf(type, bits, srgb);
}

// The image at an attachment point as the trial makes its own: a renderbuffer by the format it
// was made with, a texture's level (of a 2D texture or a cube map's face) by the row of the table
// of formats it was made from; a format of no size the table does not have, and one the context
// cannot tell, as the sized one the point's components name. A level with no image is of no
// format: the framebuffer is not drawn into.
AttachedImage AttachedAt(GLenum point) {
  AttachedImage at;
  const GLint type = Attachment(point, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE);
  if (type != GL_RENDERBUFFER && type != GL_TEXTURE) return at;
  const GLuint name = GLuint(Attachment(point, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME));
  if (type == GL_RENDERBUFFER) {
    at.image = GL_RENDERBUFFER;
    const uint32_t made = RenderbufferFormat(name);
    at.internal = made == 0 || Unsized(made) ? ComponentsFormat(point) : made;
    return at;
  }
  // Asked of a texture alone: a renderbuffer has no level, and the driver refuses the question.
  at.level = uint32_t(std::max(Attachment(point, GL_FRAMEBUFFER_ATTACHMENT_TEXTURE_LEVEL), 0));
  const GLint face = Attachment(point, GL_FRAMEBUFFER_ATTACHMENT_TEXTURE_CUBE_MAP_FACE);
  at.image = face != 0 ? uint32_t(face) : uint32_t(GL_TEXTURE_2D);
  const LevelFormat level = TextureLevelFormat(name, at.image, GLint(at.level));
  if (level.internal == 0) return at;
  const Made made = Keyed({level.internal, level.sized != 0 ? level.sized : ComponentsFormat(point)});
  at.internal = made.internal;
  at.format = made.format;
  at.type = made.type;
  return at;
}

// Whether two points hold one image: one renderbuffer, or one level (and face and layer) of one
// texture.
bool OneImage(GLenum a, GLenum b) {
  const GLint type = Attachment(a, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE);
  if (type == GL_NONE || type != Attachment(b, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE)) return false;
  constexpr GLenum kOfTextures[] = {GL_FRAMEBUFFER_ATTACHMENT_TEXTURE_LEVEL,
                                    GL_FRAMEBUFFER_ATTACHMENT_TEXTURE_CUBE_MAP_FACE,
                                    GL_FRAMEBUFFER_ATTACHMENT_TEXTURE_LAYER};
  const auto same = [&](GLenum name) { return Attachment(a, name) == Attachment(b, name); };
  if (!same(GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME)) return false;
  return type != GL_TEXTURE || std::all_of(std::begin(kOfTextures), std::end(kOfTextures), same);
}

void ReadTarget(DrawState& state) {
  TargetState& target = state.target;
  target = DrawState::Defaults().target;
  // The host's own framebuffer is drawn as the trial's own target: a context without a surface
  // draws nothing into it.
  if (!Framebuffers() || Integer(GL_DRAW_FRAMEBUFFER_BINDING) == 0) return;
  target.colours[0] = {};
  const GLint buffers = std::clamp<GLint>(Gl3() ? Integer(GL_MAX_DRAW_BUFFERS) : 1, 1, GLint(kMaxDrawBuffers));
  for (GLint i = 0; i < buffers; ++i) {
    const GLint drawn = Gl3() ? Integer(GL_DRAW_BUFFER0 + GLenum(i)) : (i == 0 ? GL_COLOR_ATTACHMENT0 : GL_NONE);
    if (drawn < GLint(GL_COLOR_ATTACHMENT0) || drawn >= GLint(GL_COLOR_ATTACHMENT0 + kMaxDrawBuffers)) continue;
    target.colours[i] = AttachedAt(GLenum(drawn));
  }
  target.depth = AttachedAt(GL_DEPTH_ATTACHMENT);
  target.stencil_is_depth = target.depth.internal != 0 && OneImage(GL_DEPTH_ATTACHMENT, GL_STENCIL_ATTACHMENT);
  target.stencil = target.stencil_is_depth ? target.depth : AttachedAt(GL_STENCIL_ATTACHMENT);
  target.samples = uint32_t(std::max(Integer(GL_SAMPLES), 0));
}

void ReadStencilFace(StencilFace& face, bool back) {
  face.func = uint32_t(Integer(back ? GL_STENCIL_BACK_FUNC : GL_STENCIL_FUNC));
  face.value_mask = uint32_t(Integer(back ? GL_STENCIL_BACK_VALUE_MASK : GL_STENCIL_VALUE_MASK));
  face.write_mask = uint32_t(Integer(back ? GL_STENCIL_BACK_WRITEMASK : GL_STENCIL_WRITEMASK));
  face.fail = uint32_t(Integer(back ? GL_STENCIL_BACK_FAIL : GL_STENCIL_FAIL));
  face.depth_fail = uint32_t(Integer(back ? GL_STENCIL_BACK_PASS_DEPTH_FAIL : GL_STENCIL_PASS_DEPTH_FAIL));
  face.pass = uint32_t(Integer(back ? GL_STENCIL_BACK_PASS_DEPTH_PASS : GL_STENCIL_PASS_DEPTH_PASS));
}

// The blend, masks, tests and enables; what the framebuffer has no use for reads as off.
void ReadFixed(DrawState& state) {
  const bool indexed = Gl3() && glad_glIsEnabledi && glad_glGetBooleani_v &&
                       (GLAD_GL_VERSION_3_0 || GLAD_GL_ES_VERSION_3_2 || GLAD_GL_EXT_draw_buffers2);
  state.blend_enables = state.colour_masks = 0;
  for (uint32_t i = 0; i < kMaxDrawBuffers; ++i) {
    if (state.target.colours[i].internal == 0) continue;
    GLboolean mask[4] = {GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE};
    bool blends = false;
    if (indexed) {
      blends = glIsEnabledi(GL_BLEND, i);
      glGetBooleani_v(GL_COLOR_WRITEMASK, i, mask);
    } else if (i == 0) {
      blends = glIsEnabled(GL_BLEND);
      glGetBooleanv(GL_COLOR_WRITEMASK, mask);
    }
    if (blends) state.blend_enables |= 1u << i;
    for (uint32_t c = 0; c < 4; ++c)
      if (mask[c]) state.colour_masks |= 1u << (4 * i + c);
  }
  const bool blend = state.blend_enables != 0;
  state.blend_src_rgb = blend ? uint32_t(Integer(GL_BLEND_SRC_RGB)) : 0;
  state.blend_dst_rgb = blend ? uint32_t(Integer(GL_BLEND_DST_RGB)) : 0;
  state.blend_src_alpha = blend ? uint32_t(Integer(GL_BLEND_SRC_ALPHA)) : 0;
  state.blend_dst_alpha = blend ? uint32_t(Integer(GL_BLEND_DST_ALPHA)) : 0;
  state.blend_equation_rgb = blend ? uint32_t(Integer(GL_BLEND_EQUATION_RGB)) : 0;
  state.blend_equation_alpha = blend ? uint32_t(Integer(GL_BLEND_EQUATION_ALPHA)) : 0;
  state.dither = Enabled(GL_DITHER);
  state.logic_op = Desktop() && Enabled(GL_COLOR_LOGIC_OP) ? uint32_t(Integer(GL_LOGIC_OP_MODE)) : 0;
  const bool depth = state.target.depth.internal != 0 && Enabled(GL_DEPTH_TEST);
  state.depth_func = depth ? uint32_t(Integer(GL_DEPTH_FUNC)) : 0;
  state.depth_mask = depth ? uint32_t(Integer(GL_DEPTH_WRITEMASK)) : 0;
  state.stencil_test = state.target.stencil.internal != 0 && Enabled(GL_STENCIL_TEST);
  state.stencil[0] = state.stencil[1] = StencilFace{};
  if (state.stencil_test) {
    ReadStencilFace(state.stencil[0], false);
    ReadStencilFace(state.stencil[1], true);
  }
  state.alpha_to_coverage = Enabled(GL_SAMPLE_ALPHA_TO_COVERAGE);
  state.sample_coverage = Enabled(GL_SAMPLE_COVERAGE);
  state.alpha_to_one = Desktop() ? Enabled(GL_SAMPLE_ALPHA_TO_ONE) : 0;
  state.multisample = Desktop() ? Enabled(GL_MULTISAMPLE) : 1;
  state.depth_clamp = (GLAD_GL_VERSION_3_2 || GLAD_GL_ARB_depth_clamp) ? Enabled(GL_DEPTH_CLAMP) : 0;
  state.clip_distances = 0;
  if (GLAD_GL_VERSION_3_0) {
    const GLint planes = std::min(Integer(GL_MAX_CLIP_DISTANCES), 8);
    for (GLint i = 0; i < planes; ++i)
      if (glIsEnabled(GL_CLIP_DISTANCE0 + GLenum(i))) state.clip_distances |= 1u << i;
  }
  state.framebuffer_srgb = (GLAD_GL_VERSION_3_0 || GLAD_GL_ARB_framebuffer_sRGB) ? Enabled(GL_FRAMEBUFFER_SRGB) : 0;
  state.seamless_cube = (GLAD_GL_VERSION_3_2 || GLAD_GL_ARB_seamless_cube_map) ? Enabled(GL_TEXTURE_CUBE_MAP_SEAMLESS) : 0;
  const bool compatibility = CompatibilityCalls();
  state.alpha_test_func = compatibility && Enabled(GL_ALPHA_TEST) ? uint32_t(Integer(GL_ALPHA_TEST_FUNC)) : 0;
  state.flat_shading = compatibility && Integer(GL_SHADE_MODEL) == GL_FLAT;
  state.polygon_offset_fill = Enabled(GL_POLYGON_OFFSET_FILL);
  // The driver builds a triangle's set-up for the offsets of its lines and points as well.
  state.polygon_offset_line = Desktop() ? Enabled(GL_POLYGON_OFFSET_LINE) : 0;
  state.polygon_offset_point = Desktop() ? Enabled(GL_POLYGON_OFFSET_POINT) : 0;
  state.polygon_offset_factor = state.polygon_offset_units = 0;
  if (state.polygon_offset_fill || state.polygon_offset_line || state.polygon_offset_point) {
    GLfloat factor = 0, units = 0;
    glGetFloatv(GL_POLYGON_OFFSET_FACTOR, &factor);
    glGetFloatv(GL_POLYGON_OFFSET_UNITS, &units);
    std::memcpy(&state.polygon_offset_factor, &factor, sizeof factor);
    std::memcpy(&state.polygon_offset_units, &units, sizeof units);
  }
}

bool PowerOfTwo(GLint side) { return side > 0 && (side & (side - 1)) == 0; }

// Reads the texture a unit has bound at a target, through that unit (GL reads a texture's state at
// the active unit's binding), and the sampler object bound there.
class TextureReader {
 public:
  TextureReader(GLint unit, const TargetRow& row) : row_(row), active_(Integer(GL_ACTIVE_TEXTURE)) {
    at_ = GLenum(GL_TEXTURE0 + std::max(unit, 0));
    if (GLint(at_) != active_) glActiveTexture(at_);
    texture_ = GLuint(Integer(row.binding));
    sampler_ = Samplers() ? GLuint(Integer(GL_SAMPLER_BINDING)) : 0;
    // What the gate follows from now on: calls that bind it again change nothing.
    gl_gate::SawTextureBinding(uint32_t(unit), row.target, texture_, sampler_);
    gl_gate::SawActiveTexture(uint32_t(active_ - GLint(GL_TEXTURE0)));
  }
  ~TextureReader() {
    if (GLint(at_) != active_) glActiveTexture(GLenum(active_));
  }
  TextureReader(const TextureReader&) = delete;
  TextureReader& operator=(const TextureReader&) = delete;

  // The image its levels are asked of: a cube map's first face.
  GLenum image() const { return row_.target == GL_TEXTURE_CUBE_MAP ? GL_TEXTURE_CUBE_MAP_POSITIVE_X : row_.target; }
  GLint Level(GLint level, GLenum name) const {
    GLint value = 0;
    glGetTexLevelParameteriv(image(), level, name, &value);
    return value;
  }
  uint32_t Parameter(GLenum name) const {
    GLint value = 0;
    glGetTexParameteriv(row_.target, name, &value);
    return uint32_t(value);
  }
  uint32_t FloatParameter(GLenum name) const {
    GLfloat value = 0;
    glGetTexParameterfv(row_.target, name, &value);
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
  }
  GLuint sampler() const { return sampler_; }

 private:
  const TargetRow& row_;
  GLint active_;
  GLenum at_;
  GLuint texture_ = 0, sampler_ = 0;
};

uint32_t SamplerParameter(GLuint sampler, GLenum name) {
  GLint value = 0;
  glGetSamplerParameteriv(sampler, name, &value);
  return uint32_t(value);
}

uint32_t SamplerFloatParameter(GLuint sampler, GLenum name) {
  GLfloat value = 0;
  glGetSamplerParameterfv(sampler, name, &value);
  uint32_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

// A level of detail's bounds and bias and the anisotropy, by GL's initial values: each kept where it
// differs from its initial value, with its bit in `floats`.
constexpr float kFloatDefaults[4] = {-1000.0f, 1000.0f, 0.0f, 1.0f};

void KeepFloat(uint32_t bits, int index, uint32_t& out, uint32_t& floats) {
  float value = 0;
  std::memcpy(&value, &bits, sizeof value);
  if (value == kFloatDefaults[index]) return;
  out = bits;
  floats |= 1u << index;
}

// Its base level's format as the key reads it (Keyed above); for a compressed one, or a context
// before GL 3, the one it was made with alone.
Made TextureFormat(const TextureReader& r, GLint base) {
  const LevelFormat level = BoundLevelFormat(r.image(), base);
  if (!Gl3() || formats::Compressed(level.internal) || r.Level(base, GL_TEXTURE_COMPRESSED)) return {level.internal, 0, 0};
  return Keyed({level.internal, level.sized});
}

// The levels the driver reads from the base level up: its minification filter's, and only those
// defined in a row.
constexpr GLint kMaxLevels = 16;

// The levels it has in a row from its base, up to those its filter reads (a chain down to one
// texel, or to its maximum level): the driver builds a texture's reads apart for one level and for
// more, whatever the filter.
void ReadLevels(const TextureReader& r, GLint base, TextureState& out) {
  out.levels = 1;
  // The layers of an array are no side: only a 3D texture's depth halves with each level.
  const GLint depth = out.target == GL_TEXTURE_3D ? r.Level(base, GL_TEXTURE_DEPTH) : 1;
  const GLint side = std::max({r.Level(base, GL_TEXTURE_WIDTH), r.Level(base, GL_TEXTURE_HEIGHT), depth, 1});
  GLint chain = 1;
  while ((side >> chain) > 0) ++chain;
  const GLint max_level = GLint(r.Parameter(GL_TEXTURE_MAX_LEVEL));
  const GLint needed = std::clamp(std::min(chain, max_level - base + 1), 1, kMaxLevels);
  for (GLint level = base + 1; level < base + needed; ++level, ++out.levels)
    if (r.Level(level, GL_TEXTURE_WIDTH) == 0) break;
}

void ReadTexture(GLint unit, const TargetRow& row, TextureState& out) {
  const TextureReader r(unit, row);
  out.target = row.target;
  const bool buffer = row.target == GL_TEXTURE_BUFFER;
  const bool multisample = row.target == GL_TEXTURE_2D_MULTISAMPLE || row.target == GL_TEXTURE_2D_MULTISAMPLE_ARRAY;
  const GLint base = buffer || multisample ? 0 : GLint(r.Parameter(GL_TEXTURE_BASE_LEVEL));
  if (buffer) {
    // A buffer's texels are read by its format, where the context tells it; else the trial's own
    // stands for it.
    if (GLAD_GL_ARB_texture_buffer_range) out.internal_format = uint32_t(r.Level(0, GL_TEXTURE_INTERNAL_FORMAT));
    return;
  }
  const Made made = TextureFormat(r, base);
  out.internal_format = made.internal;
  out.pixel_format = made.format;
  out.pixel_type = made.type;
  out.power_of_two = (PowerOfTwo(r.Level(base, GL_TEXTURE_WIDTH)) ? 1u : 0u) |
                     (PowerOfTwo(r.Level(base, GL_TEXTURE_HEIGHT)) ? 2u : 0u) |
                     (PowerOfTwo(r.Level(base, GL_TEXTURE_DEPTH)) ? 4u : 0u);
  if (multisample) return;
  // A sampler object bound at the unit samples in place of the texture's own state.
  const GLuint sampler = r.sampler();
  const auto sampled = [&](GLenum name) { return sampler ? SamplerParameter(sampler, name) : r.Parameter(name); };
  const auto sampled_float = [&](GLenum name) {
    return sampler ? SamplerFloatParameter(sampler, name) : r.FloatParameter(name);
  };
  out.wrap_s = sampled(GL_TEXTURE_WRAP_S);
  out.wrap_t = sampled(GL_TEXTURE_WRAP_T);
  out.wrap_r = sampled(GL_TEXTURE_WRAP_R);
  out.min_filter = sampled(GL_TEXTURE_MIN_FILTER);
  out.mag_filter = sampled(GL_TEXTURE_MAG_FILTER);
  out.compare_mode = sampled(GL_TEXTURE_COMPARE_MODE);
  out.compare_func = out.compare_mode != GL_NONE ? sampled(GL_TEXTURE_COMPARE_FUNC) : 0;
  ReadLevels(r, base, out);
  for (int c = 0; c < 4; ++c)
    out.swizzle[c] = Swizzles() ? r.Parameter(GLenum(GL_TEXTURE_SWIZZLE_R + c)) : uint32_t(GL_RED + c);
  KeepFloat(sampled_float(GL_TEXTURE_MIN_LOD), 0, out.min_lod, out.floats);
  KeepFloat(sampled_float(GL_TEXTURE_MAX_LOD), 1, out.max_lod, out.floats);
  if (Desktop()) KeepFloat(sampled_float(GL_TEXTURE_LOD_BIAS), 2, out.lod_bias, out.floats);
  if (GLAD_GL_ARB_texture_filter_anisotropic || GLAD_GL_EXT_texture_filter_anisotropic)
    KeepFloat(sampled_float(GL_TEXTURE_MAX_ANISOTROPY), 3, out.anisotropy, out.floats);
  if (GLAD_GL_EXT_texture_sRGB_decode) out.srgb_decode = sampled(GL_TEXTURE_SRGB_DECODE_EXT);
  if (GLAD_GL_ARB_stencil_texturing || GLAD_GL_ES_VERSION_3_1)
    out.depth_stencil_mode = r.Parameter(GL_DEPTH_STENCIL_TEXTURE_MODE);
}

void ReadTextures(uint32_t program, const ProgramInputs& inputs, DrawKey& key) {
  for (size_t i = 0; i < inputs.samplers.size(); ++i) {
    const ProgramInputs::Sampler& s = inputs.samplers[i];
    TextureState& out = key.textures[i];
    out = TextureState{};
    const TargetRow* row = std::find_if(std::begin(kTargets), std::end(kTargets),
                                        [&](const TargetRow& r) { return r.target == s.target; });
    if (row == std::end(kTargets) || !row->has()) continue;
    const GLint unit = UnitOf(program, s);
    if (unit >= 0) ReadTexture(unit, *row, out);
  }
}

// A desktop context of the compatibility profile (the flags of the loader do not tell an ES
// context from it: both tables of entry points may be loaded in one process).
bool CompatibilityContext() {
  if (kelo::IS_CORE_PROFILE) return false;
  const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  return version && std::strncmp(version, "OpenGL ES", 9) != 0;
}

// An attribute's constant value, read and given again whole by the call of its kind.
template <class T, class Get, class Give>
void GiveAgain(GLuint location, bool read, Get get, Give give) {
  T value[4] = {0, 0, 0, 1};
  if (read) get(location, GL_CURRENT_VERTEX_ATTRIB, value);
  give(location, value);
}

// The attribute a program reads at a location, null for none.
const ProgramInputs::Attribute* AttributeAt(const ProgramInputs& inputs, uint32_t location) {
  for (const ProgramInputs::Attribute& a : inputs.attributes)
    if (a.location == location) return &a;
  return nullptr;
}

// Each location the program reads, and each array the vertex array has enabled at a location it
// does not read: the driver reads the arrays of one buffer together when they lie close in it,
// those the program does not read among them, so the trial enables the same arrays in the same
// places. The arrays of one buffer are one buffer to the trial, each at its offset from the lowest
// of them, where they lie within what the trial's buffers hold of each other.
void ReadAttributes(const ProgramInputs& inputs, DrawKey& key) {
  const bool integer = Gl3(), divisors = GLAD_GL_VERSION_3_3 || GLAD_GL_ES_VERSION_3_0;
  const uint32_t locations = uint32_t(std::clamp<GLint>(Integer(GL_MAX_VERTEX_ATTRIBS), 0, GLint(kMaxAttributeStates)));
  GLint buffers[kMaxAttributeStates] = {};
  uintptr_t pointers[kMaxAttributeStates] = {};
  uint32_t n = 0;
  for (uint32_t location = 0; location < locations; ++location) {
    const auto attribute = [&](GLenum name) {
      GLint value = 0;
      glGetVertexAttribiv(location, name, &value);
      return value;
    };
    const ProgramInputs::Attribute* a = AttributeAt(inputs, location);
    const bool from_buffer = attribute(GL_VERTEX_ATTRIB_ARRAY_ENABLED) != 0;
    if (!a && !from_buffer) continue;
    AttributeState& out = key.attributes[n];
    out = AttributeState{};
    out.location = location;
    out.constant_kind = uint32_t(a ? a->kind : ConstantKind::kFloat);
    out.from_buffer = from_buffer;
    if (!from_buffer) {
      // Given again in its declared kind: the driver builds the read of a constant by the call that
      // last gave it (its component count and kind), which no query tells. A compatibility
      // context's location 0 is the vertex's position, which has no value to ask of (the driver
      // refuses the question): it is given as the trial's is, (0, 0, 0, 1).
      const bool read = location != 0 || !CompatibilityContext();
      switch (a->kind) {
        case ConstantKind::kFloat: GiveAgain<GLfloat>(location, read, glGetVertexAttribfv, glVertexAttrib4fv); break;
        case ConstantKind::kInt:
          if (integer) GiveAgain<GLint>(location, read, glGetVertexAttribIiv, glVertexAttribI4iv);
          break;
        case ConstantKind::kUnsigned:
          if (integer) GiveAgain<GLuint>(location, read, glGetVertexAttribIuiv, glVertexAttribI4uiv);
          break;
        case ConstantKind::kDouble:
          if (GLAD_GL_ARB_vertex_attrib_64bit)
            GiveAgain<GLdouble>(location, read, glGetVertexAttribLdv, glVertexAttribL4dv);
          break;
      }
      ++n;
      continue;
    }
    out.components = uint32_t(attribute(GL_VERTEX_ATTRIB_ARRAY_SIZE));
    out.type = uint32_t(attribute(GL_VERTEX_ATTRIB_ARRAY_TYPE));
    out.normalized = attribute(GL_VERTEX_ATTRIB_ARRAY_NORMALIZED) != 0;
    out.integer = integer && attribute(GL_VERTEX_ATTRIB_ARRAY_INTEGER) != 0;
    out.divisor = divisors ? uint32_t(attribute(GL_VERTEX_ATTRIB_ARRAY_DIVISOR)) : 0;
    out.stride = uint32_t(attribute(GL_VERTEX_ATTRIB_ARRAY_STRIDE));
    buffers[n] = attribute(GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING);
    void* pointer = nullptr;
    glGetVertexAttribPointerv(location, GL_VERTEX_ATTRIB_ARRAY_POINTER, &pointer);
    pointers[n] = reinterpret_cast<uintptr_t>(pointer);
    out.buffer = n;
    out.offset = 0;
    // A client array is a buffer of its own.
    for (uint32_t j = 0; buffers[n] != 0 && j < n; ++j) {
      AttributeState& head = key.attributes[j];
      if (!head.from_buffer || head.buffer != j || buffers[j] != buffers[n]) continue;
      const uintptr_t lowest = pointers[j] - head.offset;  // of the arrays of that buffer so far
      const uintptr_t from = std::min(lowest, pointers[n]);
      uintptr_t to = pointers[n];
      for (uint32_t k = j; k < n; ++k)
        if (key.attributes[k].buffer == j) to = std::max(to, pointers[k]);
      if (to - from > kMaxAttributeOffset) continue;
      out.buffer = j;
      out.offset = uint32_t(pointers[n] - from);
      if (from < lowest) {
        // It comes first: the others of its buffer are measured from it.
        for (uint32_t k = j; k < n; ++k)
          if (key.attributes[k].buffer == j) key.attributes[k].offset += uint32_t(lowest - from);
      }
      break;
    }
    ++n;
  }
  key.state.attributes = n;
}

}  // namespace

ProgramInputs ReadProgramInputs(uint32_t program) {
  ProgramInputs inputs;
  GLint count = 0, longest = 0;
  glGetProgramiv(program, GL_ACTIVE_UNIFORMS, &count);
  glGetProgramiv(program, GL_ACTIVE_UNIFORM_MAX_LENGTH, &longest);
  std::string name(size_t(std::max(longest, 1)), '\0');
  for (GLint i = 0; i < count; ++i) {
    GLint size = 0;
    GLenum type = 0;
    GLsizei length = 0;
    glGetActiveUniform(program, GLuint(i), GLsizei(name.size()), &length, &size, &type, name.data());
    const SamplerRow* row = std::find_if(std::begin(kSamplers), std::end(kSamplers), [type](const SamplerRow& r) {
      return std::find(std::begin(r.types), std::end(r.types), type) != std::end(r.types);
    });
    if (type == 0 || row == std::end(kSamplers)) continue;
    constexpr SamplerReads kReads[] = {SamplerReads::kFloat, SamplerReads::kShadow, SamplerReads::kInt,
                                       SamplerReads::kUnsigned, SamplerReads::kShadow};
    const SamplerReads reads = kReads[std::find(std::begin(row->types), std::end(row->types), type) - row->types];
    const std::string_view given(name.data(), size_t(length));
    const std::string base(given.substr(0, given.find('[')));
    for (GLint element = 0; element < size; ++element) {
      const std::string element_name = size > 1 ? base + "[" + std::to_string(element) + "]" : base;
      const GLint location = glGetUniformLocation(program, element_name.c_str());
      if (location < 0) continue;
      if (inputs.samplers.size() >= kMaxTextureStates || element_name.size() >= TextureState::kNameBytes) {
        inputs.fits = false;
        continue;
      }
      ProgramInputs::Sampler& s = inputs.samplers.emplace_back();
      CopyName(s.name, element_name);
      s.target = row->target;
      s.reads = reads;
      s.location = location;
    }
  }
  glGetProgramiv(program, GL_ACTIVE_ATTRIBUTES, &count);
  glGetProgramiv(program, GL_ACTIVE_ATTRIBUTE_MAX_LENGTH, &longest);
  name.assign(size_t(std::max(longest, 1)), '\0');
  for (GLint i = 0; i < count; ++i) {
    GLint size = 0;
    GLenum type = 0;
    GLsizei length = 0;
    glGetActiveAttrib(program, GLuint(i), GLsizei(name.size()), &length, &size, &type, name.data());
    const std::string given(name.data(), size_t(length));
    // Built-in inputs (gl_VertexID and the like) read no array.
    if (given.rfind("gl_", 0) == 0) continue;
    const GLint location = glGetAttribLocation(program, given.c_str());
    if (location < 0) continue;
    if (given.size() >= AttributeState::kNameBytes) {
      inputs.fits = false;
      continue;
    }
    // Each column of a matrix, and each element of an array, reads a location of its own.
    const GLint locations = Columns(type) * std::max(size, 1);
    for (GLint l = 0; l < locations; ++l) {
      // The key reads the locations the trial's draws have.
      if (inputs.attributes.size() >= kMaxAttributeStates || uint32_t(location + l) >= kMaxAttributeStates) {
        inputs.fits = false;
        break;
      }
      ProgramInputs::Attribute& a = inputs.attributes.emplace_back();
      CopyName(a.name, l == 0 ? given : std::string_view());
      a.location = uint32_t(location + l);
      a.kind = KindOfAttribute(type);
    }
  }
  return inputs;
}

int32_t UnitOf(uint32_t program, const ProgramInputs::Sampler& sampler) {
  GLint unit = 0;
  glGetUniformiv(program, sampler.location, &unit);
  return unit >= 0 && unit < Integer(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS) ? unit : -1;
}

bool DrawKey::operator==(const DrawKey& other) const {
  return std::memcmp(&state, &other.state, sizeof state) == 0 &&
         std::memcmp(textures, other.textures, state.textures * sizeof textures[0]) == 0 &&
         std::memcmp(attributes, other.attributes, state.attributes * sizeof attributes[0]) == 0;
}

void ReadDrawKey(uint32_t program, const ProgramInputs& inputs, uint32_t parts, DrawKey& key) {
  // Its own calls change nothing a draw's key reads, nor its item's errors.
  const gl_gate::QuietReads quiet;
  key.state.textures = uint32_t(inputs.samplers.size());
  if (parts & kTargetPart) ReadTarget(key.state);
  if (parts & (kFixedPart | kTargetPart)) ReadFixed(key.state);
  if (parts & kTexturesPart) ReadTextures(program, inputs, key);
  if (parts & kVertexPart) ReadAttributes(inputs, key);
}

DrawDescription Describe(const DrawKey& key, const ProgramInputs& inputs) {
  DrawDescription d;
  d.state = key.state;
  d.textures.assign(key.textures, key.textures + key.state.textures);
  d.attributes.assign(key.attributes, key.attributes + key.state.attributes);
  for (size_t i = 0; i < d.textures.size(); ++i) CopyName(d.textures[i].name, inputs.samplers[i].name);
  for (AttributeState& a : d.attributes)
    if (const ProgramInputs::Attribute* read = AttributeAt(inputs, a.location)) CopyName(a.name, read->name);
  return d;
}

bool Samplers() { return GLAD_GL_VERSION_3_3 || GLAD_GL_ARB_sampler_objects || GLAD_GL_ES_VERSION_3_0; }

}  // namespace kelo::trial
