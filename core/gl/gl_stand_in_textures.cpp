#include "core/gl/gl_stand_in_textures.h"

#include <algorithm>
#include <iterator>

#include "core/gl/context_seam.h"
#include "core/gl/gl_api.h"
#include "core/gl/gl_state_calls.h"
#include "core/gl/gl_texture_completeness.h"

namespace kelo {
namespace {

// The targets a stand-in is made for, and whether the context has each.
struct TargetRow {
  GLenum target;
  bool (*has)();
};
constexpr TargetRow kTargets[] = {
    {GL_TEXTURE_2D, [] { return true; }},
    {GL_TEXTURE_CUBE_MAP, [] { return true; }},
    {GL_TEXTURE_3D, [] { return GLAD_GL_VERSION_1_2 || GLAD_GL_ES_VERSION_3_0; }},
    {GL_TEXTURE_2D_ARRAY, [] { return GLAD_GL_VERSION_3_0 || GLAD_GL_ES_VERSION_3_0; }},
    {GL_TEXTURE_1D, [] { return bool(GLAD_GL_VERSION_1_1); }},
    {GL_TEXTURE_1D_ARRAY, [] { return bool(GLAD_GL_VERSION_3_0); }},
    {GL_TEXTURE_RECTANGLE, [] { return bool(GLAD_GL_VERSION_3_1); }},
    {GL_TEXTURE_CUBE_MAP_ARRAY, [] { return GLAD_GL_ARB_texture_cube_map_array || GLAD_GL_ES_VERSION_3_2; }},
    {GL_TEXTURE_BUFFER, [] { return GLAD_GL_VERSION_3_1 || GLAD_GL_ES_VERSION_3_2; }},
};
constexpr size_t kReads = 4;

// Each read's texel, one of the library's table of formats (core/gl/gl_format_table.h).
struct Texel {
  GLenum internal, format, type;
};
constexpr Texel kTexels[kReads] = {
    {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE},
    {GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT},
    {GL_RGBA8I, GL_RGBA_INTEGER, GL_BYTE},
    {GL_RGBA8UI, GL_RGBA_INTEGER, GL_UNSIGNED_BYTE},
};
// Zeros enough for a texel on each face and layer of a cube array.
constexpr unsigned char kZeros[6 * 16] = {};

// Only used on the GL thread under the global mutex; plain storage, so nothing is torn down at exit.
struct StandIns {
  uint32_t age = 0;
  bool made = false;
  GLuint names[std::size(kTargets)][kReads] = {};
  GLuint buffer = 0;  // the buffer textures' texels
};
StandIns g_stand_ins;

StandIns& Current() {
  if (g_stand_ins.age != DeviceAge()) {
    // The names were the old device's, which took them with it.
    g_stand_ins = StandIns{};
    g_stand_ins.age = DeviceAge();
  }
  return g_stand_ins;
}

const TargetRow* RowOf(uint32_t target) {
  const TargetRow* row = std::find_if(std::begin(kTargets), std::end(kTargets),
                                      [target](const TargetRow& r) { return r.target == target; });
  return row == std::end(kTargets) || !row->has() ? nullptr : row;
}

// The pixel store a texel is read with as GL starts with, while one lives; put back after.
class PlainUnpacking {
 public:
  PlainUnpacking() : stores_(GLAD_GL_VERSION_1_2 || GLAD_GL_ES_VERSION_3_0 ? std::size(kNames) : 1) {
    for (size_t i = 0; i < stores_; ++i) {
      saved_[i] = GLInteger(kNames[i].name);
      if (saved_[i] != kNames[i].plain) glPixelStorei(kNames[i].name, kNames[i].plain);
    }
    buffer_ = (GLAD_GL_VERSION_2_1 || GLAD_GL_ES_VERSION_3_0) ? GLInteger(GL_PIXEL_UNPACK_BUFFER_BINDING) : 0;
    if (buffer_ != 0) glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
  }
  ~PlainUnpacking() {
    for (size_t i = 0; i < stores_; ++i)
      if (saved_[i] != kNames[i].plain) glPixelStorei(kNames[i].name, saved_[i]);
    if (buffer_ != 0) glBindBuffer(GL_PIXEL_UNPACK_BUFFER, GLuint(buffer_));
  }
  PlainUnpacking(const PlainUnpacking&) = delete;
  PlainUnpacking& operator=(const PlainUnpacking&) = delete;

 private:
  struct Store {
    GLenum name;
    GLint plain;
  };
  static constexpr Store kNames[] = {{GL_UNPACK_ALIGNMENT, 4},   {GL_UNPACK_ROW_LENGTH, 0},
                                     {GL_UNPACK_SKIP_ROWS, 0},   {GL_UNPACK_SKIP_PIXELS, 0},
                                     {GL_UNPACK_IMAGE_HEIGHT, 0}, {GL_UNPACK_SKIP_IMAGES, 0}};
  size_t stores_;  // those the context has: GL ES 2 has the alignment alone
  GLint saved_[std::size(kNames)] = {};
  GLint buffer_ = 0;
};

// One texel on every face and layer, transparent black; false where the context takes it not.
// Only what the context has is asked of it, so no error of the library's waits for the item's code
// to read it.
bool Upload(GLenum target, const Texel& t) {
  const PlainUnpacking plain;
  switch (target) {
    case GL_TEXTURE_1D: glTexImage1D(target, 0, GLint(t.internal), 1, 0, t.format, t.type, kZeros); break;
    case GL_TEXTURE_CUBE_MAP:
      for (GLenum face = 0; face < 6; ++face)
        glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, 0, GLint(t.internal), 1, 1, 0, t.format, t.type, kZeros);
      break;
    case GL_TEXTURE_3D:
    case GL_TEXTURE_2D_ARRAY:
    case GL_TEXTURE_CUBE_MAP_ARRAY:
      glTexImage3D(target, 0, GLint(t.internal), 1, 1, target == GL_TEXTURE_CUBE_MAP_ARRAY ? 6 : 1, 0, t.format, t.type,
                   kZeros);
      break;
    default: glTexImage2D(target, 0, GLint(t.internal), 1, 1, 0, t.format, t.type, kZeros); break;
  }
  GLint width = 0;
  glGetTexLevelParameteriv(target == GL_TEXTURE_CUBE_MAP ? GLenum(GL_TEXTURE_CUBE_MAP_NEGATIVE_Z) : target, 0,
                           GL_TEXTURE_WIDTH, &width);
  return width == 1;
}

void Sampling(GLenum target, SamplerReads reads) {
  glTexParameteri(target, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameteri(target, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(target, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  if (target != GL_TEXTURE_RECTANGLE) glTexParameteri(target, GL_TEXTURE_MAX_LEVEL, 0);
  if (reads == SamplerReads::kShadow) {
    glTexParameteri(target, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(target, GL_TEXTURE_COMPARE_FUNC, GL_NEVER);
  }
}

GLuint Made(const TargetRow& row, SamplerReads reads, StandIns& s) {
  const Texel& texel = kTexels[size_t(reads)];
  const GLint bound = GLInteger(TextureBindingQuery(row.target));
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(row.target, texture);
  bool made = false;
  if (row.target == GL_TEXTURE_BUFFER) {
    if (s.buffer == 0) {
      const GLint array = GLInteger(GL_ARRAY_BUFFER_BINDING);
      glGenBuffers(1, &s.buffer);
      glBindBuffer(GL_ARRAY_BUFFER, s.buffer);
      glBufferData(GL_ARRAY_BUFFER, sizeof kZeros, kZeros, GL_STATIC_DRAW);
      glBindBuffer(GL_ARRAY_BUFFER, GLuint(array));
    }
    glTexBuffer(GL_TEXTURE_BUFFER, texel.internal, s.buffer);
    made = true;
  } else {
    made = Upload(row.target, texel);
    if (made) Sampling(row.target, reads);
  }
  glBindTexture(row.target, GLuint(bound));
  if (!made) glDeleteTextures(1, &texture);
  return made ? texture : 0;
}

}  // namespace

void MakeStandInTexture(uint32_t target, SamplerReads reads) {
  const TargetRow* row = RowOf(target);
  if (!row || !glad_glGenTextures) return;
  StandIns& s = Current();
  GLuint& name = s.names[size_t(row - kTargets)][size_t(reads)];
  if (name != 0 || (target == GL_TEXTURE_3D && reads == SamplerReads::kShadow) ||
      (target == GL_TEXTURE_BUFFER && reads == SamplerReads::kShadow))
    return;
  name = Made(*row, reads, s);
  s.made = true;
}

uint32_t StandInTexture(uint32_t target, SamplerReads reads) {
  const TargetRow* row = RowOf(target);
  return row ? Current().names[size_t(row - kTargets)][size_t(reads)] : 0;
}

void ReleaseStandInTextures(bool delete_names) {
  StandIns& s = g_stand_ins;
  if (delete_names && s.made && s.age == DeviceAge()) {
    for (const auto& names : s.names)
      for (const GLuint name : names)
        if (name != 0) glDeleteTextures(1, &name);
    if (s.buffer != 0) glDeleteBuffers(1, &s.buffer);
  }
  s = StandIns{};
  s.age = DeviceAge();
}

}  // namespace kelo
