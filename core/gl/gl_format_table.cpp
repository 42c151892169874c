/*
 * Holds the library's knowledge of texture formats in one constant table and answers look-ups in
 * it. Each row joins an internal format, a transfer format and a type to the sized format they
 * amount to and to the uses allowed. An internal format may have several rows, so Find matches the
 * whole combination, while FirstOf and Keyed work from the internal format when format and type
 * are not known. All look-ups scan from the top, which makes the order of rows count where several
 * share an internal format. Compressed formats have no rows and are told apart by value ranges.
 */
#include "core/gl/gl_format_table.h"

#include <algorithm>
#include <iterator>

#include "core/gl/gl_api.h"
#include "core/gl/gl_enum_names.h"

namespace kelo::formats {
namespace {

// Uses are bits, so a row can allow several: GL_R8 may be a texture image, a colour target and a
// renderbuffer, while GL_R8_SNORM has the image bit alone.
constexpr uint8_t kColour = kImage | kColourTarget | kRenderbuffer;
// The depth and stencil formats share this set, apart from GL_STENCIL_INDEX8, which lacks the
// image bit.
constexpr uint8_t kDepth = kImage | kDepthTarget | kRenderbuffer;
// A renderbuffer is made of a sized format alone.
constexpr uint8_t kUnsizedColour = kImage | kColourTarget;

// WebGL 2's table of texImage2D's combinations (with its float formats drawn into, as its colour
// buffer float extension allows), and the library's unsized red and sized alpha, which its own
// textures are made with. The compatibility profile's luminance and alpha formats are refused by a
// core profile's driver.
constexpr Row kRows[] = {
    // Formats of no size.
    {GL_RGB, GL_RGB, GL_UNSIGNED_BYTE, GL_RGB8, kUnsizedColour},
    {GL_RGB, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, GL_RGB565, kUnsizedColour},
    {GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE, GL_RGBA8, kUnsizedColour},
    {GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, GL_RGBA4, kUnsizedColour},
    {GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1, GL_RGB5_A1, kUnsizedColour},
    {GL_LUMINANCE_ALPHA, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE, GL_LUMINANCE8_ALPHA8, kImage},
    {GL_LUMINANCE, GL_LUMINANCE, GL_UNSIGNED_BYTE, GL_LUMINANCE8, kImage},
    {GL_ALPHA, GL_ALPHA, GL_UNSIGNED_BYTE, GL_ALPHA8, kImage},
    {GL_RED, GL_RED, GL_UNSIGNED_BYTE, GL_R8, kImage},
    // One component.
    {GL_R8, GL_RED, GL_UNSIGNED_BYTE, GL_R8, kColour},
    {GL_R8_SNORM, GL_RED, GL_BYTE, GL_R8_SNORM, kImage},
    {GL_R16F, GL_RED, GL_HALF_FLOAT, GL_R16F, kColour},
    {GL_R16F, GL_RED, GL_FLOAT, GL_R16F, kColour},
    {GL_R32F, GL_RED, GL_FLOAT, GL_R32F, kColour},
    {GL_R8UI, GL_RED_INTEGER, GL_UNSIGNED_BYTE, GL_R8UI, kColour},
    {GL_R8I, GL_RED_INTEGER, GL_BYTE, GL_R8I, kColour},
    {GL_R16UI, GL_RED_INTEGER, GL_UNSIGNED_SHORT, GL_R16UI, kColour},
    {GL_R16I, GL_RED_INTEGER, GL_SHORT, GL_R16I, kColour},
    {GL_R32UI, GL_RED_INTEGER, GL_UNSIGNED_INT, GL_R32UI, kColour},
    {GL_R32I, GL_RED_INTEGER, GL_INT, GL_R32I, kColour},
    {GL_ALPHA8, GL_ALPHA, GL_UNSIGNED_BYTE, GL_ALPHA8, kImage},
    // Two.
    {GL_RG8, GL_RG, GL_UNSIGNED_BYTE, GL_RG8, kColour},
    {GL_RG8_SNORM, GL_RG, GL_BYTE, GL_RG8_SNORM, kImage},
    {GL_RG16F, GL_RG, GL_HALF_FLOAT, GL_RG16F, kColour},
    {GL_RG16F, GL_RG, GL_FLOAT, GL_RG16F, kColour},
    {GL_RG32F, GL_RG, GL_FLOAT, GL_RG32F, kColour},
    {GL_RG8UI, GL_RG_INTEGER, GL_UNSIGNED_BYTE, GL_RG8UI, kColour},
    {GL_RG8I, GL_RG_INTEGER, GL_BYTE, GL_RG8I, kColour},
    {GL_RG16UI, GL_RG_INTEGER, GL_UNSIGNED_SHORT, GL_RG16UI, kColour},
    {GL_RG16I, GL_RG_INTEGER, GL_SHORT, GL_RG16I, kColour},
    {GL_RG32UI, GL_RG_INTEGER, GL_UNSIGNED_INT, GL_RG32UI, kColour},
    {GL_RG32I, GL_RG_INTEGER, GL_INT, GL_RG32I, kColour},
    // Three.
    {GL_RGB8, GL_RGB, GL_UNSIGNED_BYTE, GL_RGB8, kColour},
    {GL_SRGB8, GL_RGB, GL_UNSIGNED_BYTE, GL_SRGB8, kImage},
    {GL_RGB565, GL_RGB, GL_UNSIGNED_BYTE, GL_RGB565, kColour},
    {GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, GL_RGB565, kColour},
    {GL_RGB8_SNORM, GL_RGB, GL_BYTE, GL_RGB8_SNORM, kImage},
    {GL_R11F_G11F_B10F, GL_RGB, GL_UNSIGNED_INT_10F_11F_11F_REV, GL_R11F_G11F_B10F, kColour},
    {GL_R11F_G11F_B10F, GL_RGB, GL_HALF_FLOAT, GL_R11F_G11F_B10F, kColour},
    {GL_R11F_G11F_B10F, GL_RGB, GL_FLOAT, GL_R11F_G11F_B10F, kColour},
    {GL_RGB9_E5, GL_RGB, GL_UNSIGNED_INT_5_9_9_9_REV, GL_RGB9_E5, kImage},
    {GL_RGB9_E5, GL_RGB, GL_HALF_FLOAT, GL_RGB9_E5, kImage},
    {GL_RGB9_E5, GL_RGB, GL_FLOAT, GL_RGB9_E5, kImage},
    {GL_RGB16F, GL_RGB, GL_HALF_FLOAT, GL_RGB16F, kImage},
    {GL_RGB16F, GL_RGB, GL_FLOAT, GL_RGB16F, kImage},
    {GL_RGB32F, GL_RGB, GL_FLOAT, GL_RGB32F, kImage},
    {GL_RGB8UI, GL_RGB_INTEGER, GL_UNSIGNED_BYTE, GL_RGB8UI, kImage},
    {GL_RGB8I, GL_RGB_INTEGER, GL_BYTE, GL_RGB8I, kImage},
    {GL_RGB16UI, GL_RGB_INTEGER, GL_UNSIGNED_SHORT, GL_RGB16UI, kImage},
    {GL_RGB16I, GL_RGB_INTEGER, GL_SHORT, GL_RGB16I, kImage},
    {GL_RGB32UI, GL_RGB_INTEGER, GL_UNSIGNED_INT, GL_RGB32UI, kImage},
    {GL_RGB32I, GL_RGB_INTEGER, GL_INT, GL_RGB32I, kImage},
    // Four.
    {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, GL_RGBA8, kColour},
    {GL_SRGB8_ALPHA8, GL_RGBA, GL_UNSIGNED_BYTE, GL_SRGB8_ALPHA8, kColour},
    {GL_RGBA8_SNORM, GL_RGBA, GL_BYTE, GL_RGBA8_SNORM, kImage},
    {GL_RGB5_A1, GL_RGBA, GL_UNSIGNED_BYTE, GL_RGB5_A1, kColour},
    {GL_RGB5_A1, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1, GL_RGB5_A1, kColour},
    {GL_RGB5_A1, GL_RGBA, GL_UNSIGNED_INT_2_10_10_10_REV, GL_RGB5_A1, kColour},
    {GL_RGBA4, GL_RGBA, GL_UNSIGNED_BYTE, GL_RGBA4, kColour},
    {GL_RGBA4, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, GL_RGBA4, kColour},
    {GL_RGB10_A2, GL_RGBA, GL_UNSIGNED_INT_2_10_10_10_REV, GL_RGB10_A2, kColour},
    {GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT, GL_RGBA16F, kColour},
    {GL_RGBA16F, GL_RGBA, GL_FLOAT, GL_RGBA16F, kColour},
    {GL_RGBA32F, GL_RGBA, GL_FLOAT, GL_RGBA32F, kColour},
    {GL_RGBA8UI, GL_RGBA_INTEGER, GL_UNSIGNED_BYTE, GL_RGBA8UI, kColour},
    {GL_RGBA8I, GL_RGBA_INTEGER, GL_BYTE, GL_RGBA8I, kColour},
    {GL_RGB10_A2UI, GL_RGBA_INTEGER, GL_UNSIGNED_INT_2_10_10_10_REV, GL_RGB10_A2UI, kColour},
    {GL_RGBA16UI, GL_RGBA_INTEGER, GL_UNSIGNED_SHORT, GL_RGBA16UI, kColour},
    {GL_RGBA16I, GL_RGBA_INTEGER, GL_SHORT, GL_RGBA16I, kColour},
    {GL_RGBA32I, GL_RGBA_INTEGER, GL_INT, GL_RGBA32I, kColour},
    {GL_RGBA32UI, GL_RGBA_INTEGER, GL_UNSIGNED_INT, GL_RGBA32UI, kColour},
    // Depth and stencil.
    {GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, GL_DEPTH_COMPONENT16, kDepth},
    {GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, GL_DEPTH_COMPONENT16, kDepth},
    {GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, GL_DEPTH_COMPONENT24, kDepth},
    {GL_DEPTH_COMPONENT32F, GL_DEPTH_COMPONENT, GL_FLOAT, GL_DEPTH_COMPONENT32F, kDepth},
    {GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, GL_DEPTH24_STENCIL8, kDepth},
    {GL_DEPTH32F_STENCIL8, GL_DEPTH_STENCIL, GL_FLOAT_32_UNSIGNED_INT_24_8_REV, GL_DEPTH32F_STENCIL8, kDepth},
    // A renderbuffer's alone.
    {GL_STENCIL_INDEX8, 0, 0, GL_STENCIL_INDEX8, kDepthTarget | kRenderbuffer},
};

// The compressed formats of WebGL's extensions: S3TC and its sRGB forms, ETC1, ETC2 and EAC, ASTC,
// RGTC and BPTC, each range first to last.
struct Range {
  // Both ends belong to the range, so a single format is written with first and last equal.
  uint32_t first, last;
};
// Relies on GL numbering each family without gaps: only the ends are named, and
// GL_COMPRESSED_RGBA_S3TC_DXT3_EXT is covered because its value lies between the DXT1 and DXT5
// ones.
constexpr Range kCompressed[] = {
    {GL_COMPRESSED_RGB_S3TC_DXT1_EXT, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT},
    {GL_COMPRESSED_SRGB_S3TC_DXT1_EXT, GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT5_EXT},
    {GL_ETC1_RGB8_OES, GL_ETC1_RGB8_OES},
    {GL_COMPRESSED_R11_EAC, GL_COMPRESSED_SRGB8_ALPHA8_ETC2_EAC},
    {GL_COMPRESSED_RGBA_ASTC_4x4_KHR, GL_COMPRESSED_RGBA_ASTC_12x12_KHR},
    {GL_COMPRESSED_SRGB8_ALPHA8_ASTC_4x4_KHR, GL_COMPRESSED_SRGB8_ALPHA8_ASTC_12x12_KHR},
    {GL_COMPRESSED_RED_RGTC1, GL_COMPRESSED_SIGNED_RG_RGTC2},
    {GL_COMPRESSED_RGBA_BPTC_UNORM_ARB, GL_COMPRESSED_RGB_BPTC_UNSIGNED_FLOAT_ARB},
};

// True for GL_RGB, whose first row is sized as GL_RGB8, and false for GL_RGB8, which is its own
// sized format. One row is enough to tell, as no internal format mixes the two. A format with no
// row also gives false.
bool Unsized(uint32_t internal) {
  const Row* row = FirstOf(internal);
  return row && row->sized != internal;
}

}  // namespace

// The rows are constants, so this view and the row pointers given out below stay valid for the
// whole run.
std::span<const Row> Rows() { return kRows; }

// All three values must match one row: GL_RGB565 is found with GL_UNSIGNED_BYTE or
// GL_UNSIGNED_SHORT_5_6_5, but not with GL_FLOAT. The image bit is asked for too, so
// GL_STENCIL_INDEX8 with its zero format and type gives null.
const Row* Find(uint32_t internal, uint32_t format, uint32_t type) {
  const Row* row = std::find_if(std::begin(kRows), std::end(kRows), [&](const Row& r) {
    return r.internal == internal && r.format == format && r.type == type && (r.uses & kImage);
  });
  return row == std::end(kRows) ? nullptr : row;
}

// For a sized format the first row speaks for the others in its uses and sized format, which are
// the same in each of them; only the format and type differ. For GL_RGB or GL_RGBA it is merely
// one of several sizes, which is why Keyed exists. Null when no row has the format. A new row for
// a sized format must keep its uses equal to those of its siblings.
const Row* FirstOf(uint32_t internal) {
  const Row* row = std::find_if(std::begin(kRows), std::end(kRows), [&](const Row& r) { return r.internal == internal; });
  return row == std::end(kRows) ? nullptr : row;
}

// Finds the row of a texture known by its internal format and the sized format it came out as.
// GL_RGBA with GL_RGBA4 gives the GL_UNSIGNED_SHORT_4_4_4_4 row.
const Row* Keyed(uint32_t internal, uint32_t sized) {
  // A sized format, or one not in the table, needs no second key, so `sized` is ignored for it.
  if (!Unsized(internal)) return FirstOf(internal);
  const Row* only = nullptr;
  size_t rows = 0;
  for (const Row& r : kRows) {
    if (r.internal != internal) continue;
    if (r.sized == sized) return &r;
    only = &r;
    ++rows;
  }
  // With no matching size, a lone row is still the only answer: GL_LUMINANCE has one and gets it
  // whatever `sized` is. GL_RGBA has three, so a size that fits none of them gives null rather
  // than a guess.
  return rows == 1 ? only : nullptr;
}

// Goes by value alone, so each number inside a range counts, and a sized or unsized format from
// the table does not.
bool Compressed(uint32_t internal) {
  return std::any_of(std::begin(kCompressed), std::end(kCompressed),
                     [internal](const Range& r) { return internal >= r.first && internal <= r.last; });
}

// Meant for messages, and takes combinations the table lacks: a value without a name comes out in
// hex, so a format of 0 reads "0x0000".
std::string Named(uint32_t internal, uint32_t format, uint32_t type) {
  return GLName(internal) + ", " + GLName(format) + ", " + GLName(type);
}

}  // namespace kelo::formats
