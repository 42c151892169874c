/*
 * Turns what GL reports about a texture level or a renderbuffer into format values a caller can
 * compare. The paths that give a LevelFormat end in LevelFormatOf, which takes a query callable,
 * so that reading through a binding and reading by texture name share one decoding: width first,
 * then the internal format, then component sizes and types looked up in kColours or kDepths.
 * Components without a row come back as a packed mark rather than 0. The bind-and-ask fallback for
 * textures and the renderbuffer query change a binding for a moment and put it back, so the
 * texture's or renderbuffer's context must be current.
 */
#include "core/gl/gl_level_format.h"

#include <algorithm>
#include <iterator>

#include "core/gl/gl_api.h"
#include "core/gl/gl_texture_completeness.h"

namespace kelo {
namespace {

// Sized formats by their components' type, sizes (red, green, blue, alpha) and encoding, for a
// framebuffer's attachment and a texture made with a format of no size.
struct ColourRow {
  GLint type;
  GLint bits[4];
  bool srgb;
  uint32_t format;
};
// No two rows share type, sizes and encoding, so a search has at most one match and the order is
// free. GL_RGBA8 and GL_SRGB8_ALPHA8 differ in the encoding alone.
constexpr ColourRow kColours[] = {
    {GL_UNSIGNED_NORMALIZED, {8, 8, 8, 8}, false, GL_RGBA8},    {GL_UNSIGNED_NORMALIZED, {8, 8, 8, 0}, false, GL_RGB8},
    {GL_UNSIGNED_NORMALIZED, {8, 8, 0, 0}, false, GL_RG8},      {GL_UNSIGNED_NORMALIZED, {8, 0, 0, 0}, false, GL_R8},
    {GL_UNSIGNED_NORMALIZED, {8, 8, 8, 8}, true, GL_SRGB8_ALPHA8}, {GL_UNSIGNED_NORMALIZED, {8, 8, 8, 0}, true, GL_SRGB8},
    {GL_UNSIGNED_NORMALIZED, {16, 16, 16, 16}, false, GL_RGBA16}, {GL_UNSIGNED_NORMALIZED, {16, 16, 0, 0}, false, GL_RG16},
    {GL_UNSIGNED_NORMALIZED, {16, 0, 0, 0}, false, GL_R16},     {GL_UNSIGNED_NORMALIZED, {10, 10, 10, 2}, false, GL_RGB10_A2},
    {GL_UNSIGNED_NORMALIZED, {5, 6, 5, 0}, false, GL_RGB565},   {GL_UNSIGNED_NORMALIZED, {4, 4, 4, 4}, false, GL_RGBA4},
    {GL_UNSIGNED_NORMALIZED, {5, 5, 5, 1}, false, GL_RGB5_A1},  {GL_UNSIGNED_NORMALIZED, {0, 0, 0, 8}, false, GL_ALPHA8},
    {GL_SIGNED_NORMALIZED, {8, 8, 8, 8}, false, GL_RGBA8_SNORM}, {GL_SIGNED_NORMALIZED, {8, 0, 0, 0}, false, GL_R8_SNORM},
    {GL_FLOAT, {16, 16, 16, 16}, false, GL_RGBA16F},             {GL_FLOAT, {16, 16, 16, 0}, false, GL_RGB16F},
    {GL_FLOAT, {16, 16, 0, 0}, false, GL_RG16F},                 {GL_FLOAT, {16, 0, 0, 0}, false, GL_R16F},
    {GL_FLOAT, {32, 32, 32, 32}, false, GL_RGBA32F},             {GL_FLOAT, {32, 32, 32, 0}, false, GL_RGB32F},
    {GL_FLOAT, {32, 32, 0, 0}, false, GL_RG32F},                 {GL_FLOAT, {32, 0, 0, 0}, false, GL_R32F},
    {GL_FLOAT, {11, 11, 10, 0}, false, GL_R11F_G11F_B10F},
    {GL_INT, {8, 8, 8, 8}, false, GL_RGBA8I},                    {GL_UNSIGNED_INT, {8, 8, 8, 8}, false, GL_RGBA8UI},
    {GL_INT, {16, 16, 16, 16}, false, GL_RGBA16I},               {GL_UNSIGNED_INT, {16, 16, 16, 16}, false, GL_RGBA16UI},
    {GL_INT, {32, 32, 32, 32}, false, GL_RGBA32I},               {GL_UNSIGNED_INT, {32, 32, 32, 32}, false, GL_RGBA32UI},
    {GL_INT, {8, 0, 0, 0}, false, GL_R8I},                       {GL_UNSIGNED_INT, {8, 0, 0, 0}, false, GL_R8UI},
    {GL_INT, {16, 0, 0, 0}, false, GL_R16I},                     {GL_UNSIGNED_INT, {16, 0, 0, 0}, false, GL_R16UI},
    {GL_INT, {32, 0, 0, 0}, false, GL_R32I},                     {GL_UNSIGNED_INT, {32, 0, 0, 0}, false, GL_R32UI},
    {GL_INT, {32, 32, 0, 0}, false, GL_RG32I},                   {GL_UNSIGNED_INT, {32, 32, 0, 0}, false, GL_RG32UI},
    {GL_UNSIGNED_INT, {10, 10, 10, 2}, false, GL_RGB10_A2UI},
};

// Depth and stencil formats by their depth's type and bits, and stencil bits.
struct DepthRow {
  GLint type;
  GLint depth, stencil;
  uint32_t format;
};
// Order counts when the type asked for is GL_NONE: depth 32 with no stencil then gives
// GL_DEPTH_COMPONENT32, as its row stands before the float one.
constexpr DepthRow kDepths[] = {
    {GL_UNSIGNED_NORMALIZED, 24, 8, GL_DEPTH24_STENCIL8}, {GL_UNSIGNED_NORMALIZED, 24, 0, GL_DEPTH_COMPONENT24},
    {GL_UNSIGNED_NORMALIZED, 16, 0, GL_DEPTH_COMPONENT16}, {GL_UNSIGNED_NORMALIZED, 32, 0, GL_DEPTH_COMPONENT32},
    {GL_FLOAT, 32, 8, GL_DEPTH32F_STENCIL8},               {GL_FLOAT, 32, 0, GL_DEPTH_COMPONENT32F},
    {GL_NONE, 0, 8, GL_STENCIL_INDEX8},
};

// A format no row names: its components, so no two such formats read alike (and the trial draws
// with its own, which the driver builds for apart).
uint32_t Unnamed(GLint type, const GLint (&bits)[4]) {
  // Bit 31 keeps the mark apart from the tables' GL enums, which are far smaller. The type's low
  // four bits go to bits 24 to 27, and each size gets six bits, enough for 32. Signed normalized
  // {8, 8, 0, 0} has no row and gives 0x8C208000: 0xC from the type 0x8F9C, then 8 << 18 and 8 <<
  // 12.
  return 0x80000000u | (uint32_t(type & 0xF) << 24) | uint32_t((bits[0] & 0x3F) << 18) |
         uint32_t((bits[1] & 0x3F) << 12) | uint32_t((bits[2] & 0x3F) << 6) | uint32_t(bits[3] & 0x3F);
}

}  // namespace

uint32_t ColourFormatOf(int32_t type, const int32_t (&bits)[4], bool srgb) {
  for (const ColourRow& row : kColours)
    if (row.type == type && row.srgb == srgb && std::equal(bits, bits + 4, row.bits)) return row.format;
  return Unnamed(type, bits);
}

uint32_t DepthFormatOf(int32_t type, int32_t depth, int32_t stencil) {
  for (const DepthRow& row : kDepths)
    if ((type == GL_NONE || row.type == type) && row.depth == depth && row.stencil == stencil) return row.format;
  // Depth and stencil bits take the places of red and green in the mark.
  return Unnamed(type, {depth, stencil, 0, 0});
}

uint32_t BoundLevelInternal(uint32_t image, int32_t level) {
  GLint value = 0;
  glGetTexLevelParameteriv(image, level, GL_TEXTURE_WIDTH, &value);
  // A level with no image still answers the format query with a default, so the width has to
  // decide first.
  if (value == 0) return 0;
  glGetTexLevelParameteriv(image, level, GL_TEXTURE_INTERNAL_FORMAT, &value);
  return uint32_t(value);
}

namespace {

// A level's format by its queries (of a bound texture's image, or of a texture by its name).
template <class Query>
LevelFormat LevelFormatOf(Query query) {
  LevelFormat f;
  if (query(GL_TEXTURE_WIDTH) == 0) return f;
  f.internal = uint32_t(query(GL_TEXTURE_INTERNAL_FORMAT));
  // The component type queries are core from 3.0 on. Without them sized stays 0 beside a set
  // internal, so a sized of 0 alone does not mean that the level is empty.
  if (!(GLAD_GL_VERSION_3_0 || GLAD_GL_ES_VERSION_3_0)) return f;
  const GLint depth = query(GL_TEXTURE_DEPTH_SIZE), stencil = query(GL_TEXTURE_STENCIL_SIZE);
  // Stencil bits alone are enough: a stencil-only level has depth 0 and would otherwise go on to
  // the colour queries.
  if (depth > 0 || stencil > 0) {
    f.sized = DepthFormatOf(query(GL_TEXTURE_DEPTH_TYPE), depth, stencil);
    return f;
  }
  const GLint bits[4] = {query(GL_TEXTURE_RED_SIZE), query(GL_TEXTURE_GREEN_SIZE), query(GL_TEXTURE_BLUE_SIZE),
                         query(GL_TEXTURE_ALPHA_SIZE)};
  GLint type = GL_NONE;
  // A channel the format lacks reports GL_NONE, so the first one present gives the type. For an
  // alpha-only level red, green and blue are passed over, and alpha's GL_UNSIGNED_NORMALIZED with
  // {0, 0, 0, 8} finds GL_ALPHA8.
  for (const GLenum name : {GL_TEXTURE_RED_TYPE, GL_TEXTURE_GREEN_TYPE, GL_TEXTURE_BLUE_TYPE, GL_TEXTURE_ALPHA_TYPE})
    if (type == GL_NONE) type = query(name);
  // Sizes and types are the same for linear and sRGB storage, so the encoding is taken from the
  // internal format. {8, 8, 8, 8} becomes GL_SRGB8_ALPHA8 for an internal GL_SRGB_ALPHA and
  // GL_RGBA8 for GL_RGBA.
  const bool srgb = f.internal == GL_SRGB8 || f.internal == GL_SRGB8_ALPHA8 || f.internal == GL_SRGB ||
                    f.internal == GL_SRGB_ALPHA;
  f.sized = ColourFormatOf(type, bits, srgb);
  return f;
}

}  // namespace

LevelFormat BoundLevelFormat(uint32_t image, int32_t level) {
  return LevelFormatOf([&](GLenum name) {
    // Stays 0 if GL refuses the query, since a failed query writes nothing; a refused width thus
    // reads as no image.
    GLint value = 0;
    glGetTexLevelParameteriv(image, level, name, &value);
    return value;
  });
}

LevelFormat TextureLevelFormat(uint32_t texture, uint32_t image, int32_t level) {
  // The six face enums are consecutive, from positive X to negative Z.
  const bool face = image >= GL_TEXTURE_CUBE_MAP_POSITIVE_X && image <= GL_TEXTURE_CUBE_MAP_NEGATIVE_Z;
  // Asked of the texture itself where the context can (whatever its target), but of a cube map's
  // face, which only its own binding tells.
  if (!face && glad_glGetTextureLevelParameteriv)
    return LevelFormatOf([&](GLenum name) {
      GLint value = 0;
      glGetTextureLevelParameteriv(texture, level, name, &value);
      return value;
    });
  // A face can be queried but not bound: for GL_TEXTURE_CUBE_MAP_NEGATIVE_Y the texture goes to
  // GL_TEXTURE_CUBE_MAP, and the face itself is passed on as the image to read.
  const GLenum target = face ? GLenum(GL_TEXTURE_CUBE_MAP) : GLenum(image);
  const uint32_t binding = TextureBindingQuery(target);
  // Without a query for the old binding it could not be put back, so nothing is bound and the
  // empty format is returned.
  if (binding == 0) return {};
  GLint bound = 0;
  glGetIntegerv(binding, &bound);
  glBindTexture(target, texture);
  const LevelFormat f = BoundLevelFormat(image, level);
  // Put back only after the reading, which goes through this binding.
  glBindTexture(target, GLuint(bound));
  return f;
}

uint32_t RenderbufferFormat(uint32_t renderbuffer) {
  GLint bound = 0, internal = 0, width = 0;
  glGetIntegerv(GL_RENDERBUFFER_BINDING, &bound);
  glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
  glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_WIDTH, &width);
  glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_INTERNAL_FORMAT, &internal);
  glBindRenderbuffer(GL_RENDERBUFFER, GLuint(bound));
  // A renderbuffer without storage has width 0, though the format query still gives a default.
  return width == 0 ? 0 : uint32_t(internal);
}

}  // namespace kelo
