#include "trial_inputs.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace trial {
namespace {

// Sides of two texels stand for the host's textures whose sides are powers of two, of three for the
// others: the driver builds reads apart for the two. Without the host's state, three, as a frame's
// targets are.
constexpr GLsizei kPowerOfTwoSide = 2;
constexpr GLsizei kOtherSide = 3;
constexpr GLsizeiptr kBufferBytes = 64 * 1024;
constexpr GLint kMaxBindings = 32;
constexpr GLsizei kNameBytes = 256;

// The uniform types that name each texture target, by what their reads give: float, shadow,
// integer, unsigned, and the three image types (0 where GLSL has none).
struct TargetTypes {
  GLenum target;
  GLenum types[7];
};
constexpr TargetTypes kTargets[] = {
    {GL_TEXTURE_1D,
     {GL_SAMPLER_1D, GL_SAMPLER_1D_SHADOW, GL_INT_SAMPLER_1D, GL_UNSIGNED_INT_SAMPLER_1D, GL_IMAGE_1D,
      GL_INT_IMAGE_1D, GL_UNSIGNED_INT_IMAGE_1D}},
    {GL_TEXTURE_2D,
     {GL_SAMPLER_2D, GL_SAMPLER_2D_SHADOW, GL_INT_SAMPLER_2D, GL_UNSIGNED_INT_SAMPLER_2D, GL_IMAGE_2D,
      GL_INT_IMAGE_2D, GL_UNSIGNED_INT_IMAGE_2D}},
    {GL_TEXTURE_3D,
     {GL_SAMPLER_3D, 0, GL_INT_SAMPLER_3D, GL_UNSIGNED_INT_SAMPLER_3D, GL_IMAGE_3D, GL_INT_IMAGE_3D,
      GL_UNSIGNED_INT_IMAGE_3D}},
    {GL_TEXTURE_CUBE_MAP,
     {GL_SAMPLER_CUBE, GL_SAMPLER_CUBE_SHADOW, GL_INT_SAMPLER_CUBE, GL_UNSIGNED_INT_SAMPLER_CUBE, GL_IMAGE_CUBE,
      GL_INT_IMAGE_CUBE, GL_UNSIGNED_INT_IMAGE_CUBE}},
    {GL_TEXTURE_1D_ARRAY,
     {GL_SAMPLER_1D_ARRAY, GL_SAMPLER_1D_ARRAY_SHADOW, GL_INT_SAMPLER_1D_ARRAY, GL_UNSIGNED_INT_SAMPLER_1D_ARRAY,
      GL_IMAGE_1D_ARRAY, GL_INT_IMAGE_1D_ARRAY, GL_UNSIGNED_INT_IMAGE_1D_ARRAY}},
    {GL_TEXTURE_2D_ARRAY,
     {GL_SAMPLER_2D_ARRAY, GL_SAMPLER_2D_ARRAY_SHADOW, GL_INT_SAMPLER_2D_ARRAY, GL_UNSIGNED_INT_SAMPLER_2D_ARRAY,
      GL_IMAGE_2D_ARRAY, GL_INT_IMAGE_2D_ARRAY, GL_UNSIGNED_INT_IMAGE_2D_ARRAY}},
    {GL_TEXTURE_CUBE_MAP_ARRAY,
     {GL_SAMPLER_CUBE_MAP_ARRAY, GL_SAMPLER_CUBE_MAP_ARRAY_SHADOW, GL_INT_SAMPLER_CUBE_MAP_ARRAY,
      GL_UNSIGNED_INT_SAMPLER_CUBE_MAP_ARRAY, GL_IMAGE_CUBE_MAP_ARRAY, GL_INT_IMAGE_CUBE_MAP_ARRAY,
      GL_UNSIGNED_INT_IMAGE_CUBE_MAP_ARRAY}},
    {GL_TEXTURE_RECTANGLE,
     {GL_SAMPLER_2D_RECT, GL_SAMPLER_2D_RECT_SHADOW, GL_INT_SAMPLER_2D_RECT, GL_UNSIGNED_INT_SAMPLER_2D_RECT,
      GL_IMAGE_2D_RECT, GL_INT_IMAGE_2D_RECT, GL_UNSIGNED_INT_IMAGE_2D_RECT}},
    {GL_TEXTURE_BUFFER,
     {GL_SAMPLER_BUFFER, 0, GL_INT_SAMPLER_BUFFER, GL_UNSIGNED_INT_SAMPLER_BUFFER, GL_IMAGE_BUFFER,
      GL_INT_IMAGE_BUFFER, GL_UNSIGNED_INT_IMAGE_BUFFER}},
    {GL_TEXTURE_2D_MULTISAMPLE,
     {GL_SAMPLER_2D_MULTISAMPLE, 0, GL_INT_SAMPLER_2D_MULTISAMPLE, GL_UNSIGNED_INT_SAMPLER_2D_MULTISAMPLE,
      GL_IMAGE_2D_MULTISAMPLE, GL_INT_IMAGE_2D_MULTISAMPLE, GL_UNSIGNED_INT_IMAGE_2D_MULTISAMPLE}},
    {GL_TEXTURE_2D_MULTISAMPLE_ARRAY,
     {GL_SAMPLER_2D_MULTISAMPLE_ARRAY, 0, GL_INT_SAMPLER_2D_MULTISAMPLE_ARRAY,
      GL_UNSIGNED_INT_SAMPLER_2D_MULTISAMPLE_ARRAY, GL_IMAGE_2D_MULTISAMPLE_ARRAY,
      GL_INT_IMAGE_2D_MULTISAMPLE_ARRAY, GL_UNSIGNED_INT_IMAGE_2D_MULTISAMPLE_ARRAY}},
};

// A texel format for each kind of read: a sampler's, then an image's (which names its format).
struct Format {
  GLenum internal, format, type;
};
Format FormatOf(int texel, bool image) {
  static constexpr Format kSampled[] = {{GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE},
                                        {GL_RGBA8I, GL_RGBA_INTEGER, GL_BYTE},
                                        {GL_RGBA8UI, GL_RGBA_INTEGER, GL_UNSIGNED_BYTE},
                                        {GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT}};
  static constexpr Format kImage[] = {{GL_RGBA32F, GL_RGBA, GL_FLOAT},
                                      {GL_RGBA32I, GL_RGBA_INTEGER, GL_INT},
                                      {GL_RGBA32UI, GL_RGBA_INTEGER, GL_UNSIGNED_INT},
                                      {GL_RGBA32F, GL_RGBA, GL_FLOAT}};
  return image ? kImage[texel] : kSampled[texel];
}

}  // namespace

TrialInputs::TrialInputs(const GL& gl) : gl_(gl) {
  gl_.GetIntegerv(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, &units_);
  if (!gl_.GenBuffers || !gl_.BindBuffer || !gl_.BufferData) return;
  const std::vector<unsigned char> zeros(kBufferBytes, 0);
  gl_.GenBuffers(1, &buffer_);
  gl_.BindBuffer(GL_ARRAY_BUFFER, buffer_);
  gl_.BufferData(GL_ARRAY_BUFFER, kBufferBytes, zeros.data(), GL_STATIC_DRAW);
  gl_.BindBuffer(GL_ARRAY_BUFFER, 0);
  if (gl_.BindBufferBase) {
    const std::pair<GLenum, GLenum> kBindings[] = {
        {GL_UNIFORM_BUFFER, GL_MAX_UNIFORM_BUFFER_BINDINGS},
        {GL_SHADER_STORAGE_BUFFER, GL_MAX_SHADER_STORAGE_BUFFER_BINDINGS},
        {GL_ATOMIC_COUNTER_BUFFER, GL_MAX_ATOMIC_COUNTER_BUFFER_BINDINGS}};
    for (const auto& [target, limit] : kBindings) {
      GLint bindings = 0;
      gl_.GetIntegerv(limit, &bindings);
      for (GLint i = 0; i < std::min(bindings, kMaxBindings); ++i) gl_.BindBufferBase(target, GLuint(i), buffer_);
    }
  }
  while (gl_.GetError() != GL_NO_ERROR) {
  }  // what a context lacks is simply not bound
}

bool TrialInputs::KindOf(GLenum uniform_type, Kind& kind) {
  static constexpr Texel kColumns[] = {Texel::kFloat, Texel::kDepth, Texel::kInt, Texel::kUint,
                                       Texel::kFloat, Texel::kInt,   Texel::kUint};
  for (const TargetTypes& row : kTargets) {
    for (int column = 0; column < 7; ++column) {
      if (row.types[column] == 0 || row.types[column] != uniform_type) continue;
      kind = {row.target, kColumns[column], column >= 4};
      return true;
    }
  }
  return false;
}

GLsizei Side(const kelo::trial::TextureState* state, uint32_t bit) {
  return state && (state->power_of_two & (1u << bit)) ? kPowerOfTwoSide : kOtherSide;
}

bool TrialInputs::Allocate(const Kind& kind, const kelo::trial::TextureState* state) {
  const GLenum target = kind.target;
  const GLsizei w = Side(state, 0), h = Side(state, 1), d = target == GL_TEXTURE_CUBE_MAP_ARRAY ? 6 : Side(state, 2);
  // The host's format where it gave one: sized ones by storage, which takes no pixel format.
  const uint32_t given = state ? state->internal_format : 0;
  if (given != 0 && given != GL_RGBA && given != GL_RGB && gl_.TexStorage2D && gl_.TexStorage3D) {
    switch (target) {
      case GL_TEXTURE_1D:
        if (gl_.TexStorage1D) gl_.TexStorage1D(target, 1, given, w);
        break;
      case GL_TEXTURE_3D:
      case GL_TEXTURE_2D_ARRAY:
      case GL_TEXTURE_CUBE_MAP_ARRAY: gl_.TexStorage3D(target, 1, given, w, h, d); break;
      default: gl_.TexStorage2D(target, 1, given, w, h); break;
    }
    return gl_.GetError() == GL_NO_ERROR;
  }
  const Format f = given != 0 ? Format{given, given, GL_UNSIGNED_BYTE} : FormatOf(int(kind.texel), kind.image);
  switch (target) {
    case GL_TEXTURE_1D:
      if (gl_.TexImage1D) gl_.TexImage1D(target, 0, GLint(f.internal), w, 0, f.format, f.type, nullptr);
      break;
    case GL_TEXTURE_CUBE_MAP:
      for (GLenum face = 0; face < 6; ++face)
        gl_.TexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, 0, GLint(f.internal), w, w, 0, f.format, f.type, nullptr);
      break;
    case GL_TEXTURE_3D:
    case GL_TEXTURE_2D_ARRAY:
    case GL_TEXTURE_CUBE_MAP_ARRAY:
      if (gl_.TexImage3D) gl_.TexImage3D(target, 0, GLint(f.internal), w, h, d, 0, f.format, f.type, nullptr);
      break;
    case GL_TEXTURE_BUFFER:
      if (gl_.TexBuffer && buffer_) gl_.TexBuffer(target, f.internal, buffer_);
      break;
    case GL_TEXTURE_2D_MULTISAMPLE:
      if (gl_.TexStorage2DMultisample) gl_.TexStorage2DMultisample(target, 4, f.internal, w, h, GL_TRUE);
      break;
    case GL_TEXTURE_2D_MULTISAMPLE_ARRAY:
      if (gl_.TexStorage3DMultisample) gl_.TexStorage3DMultisample(target, 4, f.internal, w, h, d, GL_TRUE);
      break;
    default:  // 2D, 1D array, rectangle
      gl_.TexImage2D(target, 0, GLint(f.internal), w, h, 0, f.format, f.type, nullptr);
      break;
  }
  return gl_.GetError() == GL_NO_ERROR;
}

void TrialInputs::SetSampling(const Kind& kind, const kelo::trial::TextureState* state) {
  const GLenum target = kind.target;
  if (target == GL_TEXTURE_BUFFER || target == GL_TEXTURE_2D_MULTISAMPLE || target == GL_TEXTURE_2D_MULTISAMPLE_ARRAY)
    return;
  // The host's where it gave them; else as the library's own textures and targets mostly are.
  // Integer textures filter only by nearest.
  const bool filtered = kind.texel == Texel::kFloat || kind.texel == Texel::kDepth;
  const GLenum own_filter = filtered ? GL_LINEAR : GL_NEAREST;
  const auto given = [state](uint32_t value, GLenum own) { return state && value != 0 ? GLint(value) : GLint(own); };
  gl_.TexParameteri(target, GL_TEXTURE_MIN_FILTER, given(state ? state->min_filter : 0, own_filter));
  gl_.TexParameteri(target, GL_TEXTURE_MAG_FILTER, given(state ? state->mag_filter : 0, own_filter));
  gl_.TexParameteri(target, GL_TEXTURE_WRAP_S, given(state ? state->wrap_s : 0, GL_CLAMP_TO_EDGE));
  gl_.TexParameteri(target, GL_TEXTURE_WRAP_T, given(state ? state->wrap_t : 0, GL_CLAMP_TO_EDGE));
  if (state && state->wrap_r) gl_.TexParameteri(target, GL_TEXTURE_WRAP_R, GLint(state->wrap_r));
  if (kind.texel == Texel::kDepth || (state && state->compare_mode)) {
    gl_.TexParameteri(target, GL_TEXTURE_COMPARE_MODE, given(state ? state->compare_mode : 0, GL_COMPARE_REF_TO_TEXTURE));
    if (state && state->compare_func) gl_.TexParameteri(target, GL_TEXTURE_COMPARE_FUNC, GLint(state->compare_func));
  }
  while (gl_.GetError() != GL_NO_ERROR) {
  }
}

GLuint TrialInputs::TextureOf(const Kind& kind, const kelo::trial::TextureState* state) {
  const kelo::trial::TextureState none;
  const kelo::trial::TextureState& s = state ? *state : none;
  const Key key = {kind.target, uint32_t(kind.texel), kind.image, s.internal_format, s.power_of_two, s.wrap_s,
                   s.wrap_t, s.wrap_r, s.min_filter, s.mag_filter, s.compare_mode, s.compare_func};
  GLuint& texture = textures_[key];
  if (texture != 0) return texture;
  gl_.GenTextures(1, &texture);
  gl_.BindTexture(kind.target, texture);
  if (!Allocate(kind, state) && state) {
    // A state this context cannot make is drawn with the trial's own.
    gl_.DeleteTextures(1, &texture);
    texture = 0;
    const GLuint own = TextureOf(kind, nullptr);
    return textures_[key] = own;
  }
  SetSampling(kind, state);
  return texture;
}

void TrialInputs::BindFor(GLuint program, std::span<const kelo::trial::TextureState> states) {
  struct Sampler {
    Kind kind;
    GLint location;
    const kelo::trial::TextureState* state;
  };
  const auto state_of = [states](const std::string& name) -> const kelo::trial::TextureState* {
    for (const kelo::trial::TextureState& s : states)
      if (name == std::string(s.name, strnlen(s.name, sizeof s.name))) return &s;
    return nullptr;
  };
  std::vector<Sampler> samplers;
  GLint uniforms = 0;
  gl_.GetProgramiv(program, GL_ACTIVE_UNIFORMS, &uniforms);
  for (GLint i = 0; i < uniforms; ++i) {
    char name[kNameBytes] = {};
    GLint size = 0;
    GLenum type = 0;
    gl_.GetActiveUniform(program, GLuint(i), kNameBytes, nullptr, &size, &type, name);
    Kind kind;
    if (!KindOf(type, kind)) continue;
    // Each element of an array of samplers is one of its own: "s[0]" names the first.
    std::string base(name);
    base = base.substr(0, base.find('['));
    for (GLint element = 0; element < size; ++element) {
      const std::string element_name = size > 1 ? base + "[" + std::to_string(element) + "]" : base;
      const GLint location = gl_.GetUniformLocation(program, element_name.c_str());
      if (location >= 0) samplers.push_back({kind, location, state_of(base)});
    }
  }
  // Made first: making a texture binds it, and would move what an earlier unit holds.
  for (const Sampler& s : samplers) TextureOf(s.kind, s.state);
  GLint unit = 0;
  for (const Sampler& s : samplers) {
    const GLuint texture = TextureOf(s.kind, s.state);
    if (s.kind.image) {
      // An image is bound at the unit the program gives it.
      GLint image_unit = 0;
      if (gl_.GetUniformiv) gl_.GetUniformiv(program, s.location, &image_unit);
      if (gl_.BindImageTexture)
        gl_.BindImageTexture(GLuint(image_unit), texture, 0, GL_TRUE, 0, GL_READ_WRITE,
                             FormatOf(int(s.kind.texel), true).internal);
      continue;
    }
    if (unit >= units_) continue;
    gl_.ActiveTexture(GL_TEXTURE0 + GLenum(unit));
    gl_.BindTexture(s.kind.target, texture);
    gl_.Uniform1i(s.location, unit);
    ++unit;
  }
  gl_.ActiveTexture(GL_TEXTURE0);
  while (gl_.GetError() != GL_NO_ERROR) {
  }
}

void TrialInputs::BindAttributes(GLuint program, std::span<const kelo::trial::AttributeState> attributes) {
  if (buffer_ == 0) return;
  gl_.BindBuffer(GL_ARRAY_BUFFER, buffer_);
  for (const kelo::trial::AttributeState& a : attributes) {
    const GLint location = gl_.GetAttribLocation(program, std::string(a.name, strnlen(a.name, sizeof a.name)).c_str());
    if (location < 0) continue;
    gl_.EnableVertexAttribArray(GLuint(location));
    gl_.VertexAttribPointer(GLuint(location), GLint(a.components), a.type, a.normalized ? GL_TRUE : GL_FALSE, 0,
                            reinterpret_cast<const void*>(uintptr_t(std::min(a.offset, kelo::trial::kMaxAttributeOffset))));
    enabled_.push_back(GLuint(location));
  }
  gl_.BindBuffer(GL_ARRAY_BUFFER, 0);
  while (gl_.GetError() != GL_NO_ERROR) {
  }
}

void TrialInputs::UnbindAttributes() {
  for (const GLuint location : enabled_) gl_.DisableVertexAttribArray(location);
  enabled_.clear();
}

}  // namespace trial
