#include "core/gl/gl_texture_completeness.h"

#include <algorithm>
#include <iterator>

#include "core/gl/gl_api.h"
#include "core/gl/gl_state_calls.h"

namespace kelo {
namespace {

bool Cube(GLenum target) { return target == GL_TEXTURE_CUBE_MAP; }

// The largest side a level of the target can have: its levels are those of a chain down from it.
GLint LargestSide(GLenum target) {
  switch (target) {
    case GL_TEXTURE_3D: return GLInteger(GL_MAX_3D_TEXTURE_SIZE);
    case GL_TEXTURE_CUBE_MAP:
    case GL_TEXTURE_CUBE_MAP_ARRAY: return GLInteger(GL_MAX_CUBE_MAP_TEXTURE_SIZE);
    default: return GLInteger(GL_MAX_TEXTURE_SIZE);
  }
}

GLint LevelsOf(GLint side) {
  GLint levels = 1;
  while ((side >> levels) > 0) ++levels;
  return levels;
}

// A level's image of one face: its sides and format, all 0 where it has none.
struct Image {
  GLint width = 0, height = 0, depth = 0, format = 0;
  bool operator==(const Image&) const = default;
};

class BoundTexture {
 public:
  BoundTexture(GLenum target, GLuint sampler) : target_(target), sampler_(sampler) {}

  Image At(GLint face, GLint level) const {
    const GLenum image = Cube(target_) ? GLenum(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face) : target_;
    Image i;
    glGetTexLevelParameteriv(image, level, GL_TEXTURE_WIDTH, &i.width);
    glGetTexLevelParameteriv(image, level, GL_TEXTURE_HEIGHT, &i.height);
    glGetTexLevelParameteriv(image, level, GL_TEXTURE_DEPTH, &i.depth);
    glGetTexLevelParameteriv(image, level, GL_TEXTURE_INTERNAL_FORMAT, &i.format);
    if (i.width == 0) i = Image{};
    return i;
  }
  GLint Parameter(GLenum name) const {
    GLint value = 0;
    glGetTexParameteriv(target_, name, &value);
    return value;
  }
  // A filter as the draw samples with it: the sampler object's where one is bound.
  GLint Filter(GLenum name) const {
    if (sampler_ == 0) return Parameter(name);
    GLint value = 0;
    glGetSamplerParameteriv(sampler_, name, &value);
    return value;
  }
  // An integer format's texels, or a depth-stencil texture read for its stencil: read by nearest.
  bool ReadsIntegers(GLint base) const {
    const GLenum image = Cube(target_) ? GLenum(GL_TEXTURE_CUBE_MAP_POSITIVE_X) : target_;
    if (GLAD_GL_VERSION_3_0 || GLAD_GL_ES_VERSION_3_0) {
      for (const GLenum name : {GL_TEXTURE_RED_TYPE, GL_TEXTURE_GREEN_TYPE, GL_TEXTURE_BLUE_TYPE, GL_TEXTURE_ALPHA_TYPE}) {
        GLint type = GL_NONE;
        glGetTexLevelParameteriv(image, base, name, &type);
        if (type == GL_INT || type == GL_UNSIGNED_INT) return true;
        if (type != GL_NONE) return false;
      }
    }
    if (!(GLAD_GL_ARB_stencil_texturing || GLAD_GL_ES_VERSION_3_1)) return false;
    GLint stencil = 0;
    glGetTexLevelParameteriv(image, base, GL_TEXTURE_STENCIL_SIZE, &stencil);
    return stencil > 0 && Parameter(GL_DEPTH_STENCIL_TEXTURE_MODE) == GL_STENCIL_INDEX;
  }

 private:
  GLenum target_;
  GLuint sampler_;
};

bool Immutable() { return GLAD_GL_ARB_texture_storage || GLAD_GL_ES_VERSION_3_0; }

// The size the next level down of a target has: a 3D texture's depth halves with its sides, an
// array's layers and a 1D array's rows do not.
Image Halved(GLenum target, Image above) {
  above.width = std::max(above.width / 2, 1);
  if (target != GL_TEXTURE_1D_ARRAY) above.height = std::max(above.height / 2, 1);
  if (target == GL_TEXTURE_3D) above.depth = std::max(above.depth / 2, 1);
  return above;
}

struct Binding {
  GLenum target, query;
};
constexpr Binding kBindings[] = {
    {GL_TEXTURE_1D, GL_TEXTURE_BINDING_1D},
    {GL_TEXTURE_2D, GL_TEXTURE_BINDING_2D},
    {GL_TEXTURE_3D, GL_TEXTURE_BINDING_3D},
    {GL_TEXTURE_CUBE_MAP, GL_TEXTURE_BINDING_CUBE_MAP},
    {GL_TEXTURE_1D_ARRAY, GL_TEXTURE_BINDING_1D_ARRAY},
    {GL_TEXTURE_2D_ARRAY, GL_TEXTURE_BINDING_2D_ARRAY},
    {GL_TEXTURE_CUBE_MAP_ARRAY, GL_TEXTURE_BINDING_CUBE_MAP_ARRAY},
    {GL_TEXTURE_RECTANGLE, GL_TEXTURE_BINDING_RECTANGLE},
    {GL_TEXTURE_BUFFER, GL_TEXTURE_BINDING_BUFFER},
    {GL_TEXTURE_2D_MULTISAMPLE, GL_TEXTURE_BINDING_2D_MULTISAMPLE},
    {GL_TEXTURE_2D_MULTISAMPLE_ARRAY, GL_TEXTURE_BINDING_2D_MULTISAMPLE_ARRAY},
};

constexpr const char* kWords[] = {
    "is complete",
    "has no image at its base level",
    "has its base level above its maximum level",
    "has no image at a level its filter reads",
    "has a level its filter reads of a size that is not half the level above",
    "has a level its filter reads of another format than its base level",
    "has a cube face missing, not square, or of another size or format than the first",
    "is of an integer format, or read for its stencil, and filtered linearly",
};

}  // namespace

Completeness JudgeBoundTexture(uint32_t target, uint32_t sampler) {
  // A buffer texture's texels are its buffer's; a multisample texture has one level and no filter.
  if (target == GL_TEXTURE_BUFFER)
    return {GLInteger(GL_TEXTURE_BINDING_BUFFER) != 0 ? Incomplete::kComplete : Incomplete::kNoBaseImage, 0, 0};
  const BoundTexture t(target, sampler);
  if (target == GL_TEXTURE_2D_MULTISAMPLE || target == GL_TEXTURE_2D_MULTISAMPLE_ARRAY)
    return {t.At(0, 0).width > 0 ? Incomplete::kComplete : Incomplete::kNoBaseImage, 0, 0};
  const GLint levels = target == GL_TEXTURE_RECTANGLE ? 1 : LevelsOf(LargestSide(target));
  GLint base = t.Parameter(GL_TEXTURE_BASE_LEVEL), max = t.Parameter(GL_TEXTURE_MAX_LEVEL);
  const bool immutable = Immutable() && t.Parameter(GL_TEXTURE_IMMUTABLE_FORMAT) != 0;
  if (immutable) {
    // Its levels were all made at once, each of its size; its base and maximum are within them.
    const bool counted = GLAD_GL_ARB_texture_view || GLAD_GL_ES_VERSION_3_0;
    const GLint made = counted ? std::max(t.Parameter(GL_TEXTURE_IMMUTABLE_LEVELS), 1) : levels;
    base = std::clamp(base, 0, made - 1);
    max = std::clamp(max, base, made - 1);
  }
  if (base < 0 || base >= levels) return {Incomplete::kNoBaseImage, base, 0};
  const Image first = t.At(0, base);
  if (first.width == 0) return {Incomplete::kNoBaseImage, base, 0};
  const GLint faces = Cube(target) ? 6 : 1;
  if (Cube(target) && first.width != first.height) return {Incomplete::kCubeFace, base, 0};
  for (GLint face = 1; face < faces; ++face) {
    const Image other = t.At(face, base);
    if (!(other == first) || other.width != other.height) return {Incomplete::kCubeFace, base, face};
  }
  const GLint min = t.Filter(GL_TEXTURE_MIN_FILTER), mag = t.Filter(GL_TEXTURE_MAG_FILTER);
  if ((mag != GL_NEAREST || (min != GL_NEAREST && min != GL_NEAREST_MIPMAP_NEAREST)) && t.ReadsIntegers(base))
    return {Incomplete::kIntegerFiltered, base, 0};
  if (min == GL_NEAREST || min == GL_LINEAR || immutable) return {};
  if (base > max) return {Incomplete::kBaseAboveMax, base, 0};
  // Every level down to one texel, or to the maximum level.
  Image expected = first;
  for (GLint level = base + 1; level <= std::min(max, levels - 1); ++level) {
    if (expected.width == 1 && expected.height == 1 && expected.depth == 1) break;
    expected = Halved(target, expected);
    for (GLint face = 0; face < faces; ++face) {
      const Image image = t.At(face, level);
      if (image.width == 0) return {Incomplete::kLevelMissing, level, face};
      if (image.format != first.format) return {Incomplete::kLevelFormat, level, face};
      if (image.width != expected.width || image.height != expected.height || image.depth != expected.depth)
        return {Incomplete::kLevelSize, level, face};
    }
  }
  return {};
}

uint32_t TextureBindingQuery(uint32_t target) {
  const Binding* b = std::find_if(std::begin(kBindings), std::end(kBindings),
                                  [target](const Binding& row) { return row.target == target; });
  return b == std::end(kBindings) ? 0 : b->query;
}

const char* Described(Incomplete why) {
  const size_t at = size_t(why);
  return at < std::size(kWords) ? kWords[at] : kWords[0];
}

}  // namespace kelo
