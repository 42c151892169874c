// Upload of KTX and DDS images: compressed levels natively when the driver takes them, else
// decoded in software to RGBA8; plain levels as they are stored.
#include <algorithm>
#include <vector>

#include "core/gl/gl_api.h"
#include "core/gl/gl_enum_names.h"
#include "core/gl/gl_format_table.h"
#include "core/gl/gl_texture.h"
#include "core/gl/gl_texture_size.h"
#include "utils/astc_decode.h"
#include "utils/decode_etc.h"
#include "utils/ktx_dds_image.h"
#include "utils/log.h"

namespace {

// One entry ties a GL format value to the width and height of its blocks in texels, the two sizes
// decode_astc needs besides the level's own.
struct AstcFootprint {
  int format, blockWidth, blockHeight;
};
// Software decoding of ASTC covers just these five square block sizes. DecodeLevel searches the
// table in order, and a format with no row here ends in its log line and false. Adding a row is
// enough to send another format to decode_astc.
constexpr AstcFootprint kAstcFootprints[] = {
    {0x93B0, 4, 4}, {0x93B2, 5, 5}, {0x93B4, 6, 6}, {0x93B7, 8, 8}, {0x93BB, 10, 10},
};

// Bytes GL reads per pixel for a transfer pair; 0 for a pair this check does not know.
uint64_t PixelBytes(GLenum format, GLenum type) {
  // Packed types come first because one element holds the whole pixel, whatever the format says:
  // GL_RGBA with GL_UNSIGNED_SHORT_4_4_4_4 is 2 bytes, not 4 components of 2 bytes each.
  switch (type) {
    case GL_UNSIGNED_SHORT_5_6_5:
    case GL_UNSIGNED_SHORT_4_4_4_4:
    case GL_UNSIGNED_SHORT_5_5_5_1:
    case GL_UNSIGNED_SHORT_4_4_4_4_REV:
    case GL_UNSIGNED_SHORT_1_5_5_5_REV:
      return 2;
    case GL_UNSIGNED_INT_2_10_10_10_REV:
    case GL_UNSIGNED_INT_10_10_10_2:
    case GL_UNSIGNED_INT_10F_11F_11F_REV:
    case GL_UNSIGNED_INT_5_9_9_9_REV:
    case GL_UNSIGNED_INT_24_8:
    case GL_UNSIGNED_INT_8_8_8_8:
    case GL_UNSIGNED_INT_8_8_8_8_REV:
      return 4;
    case GL_FLOAT_32_UNSIGNED_INT_24_8_REV:
      return 8;
    default:
      break;
  }
  uint64_t components = 0;
  switch (format) {
    case GL_RED: case GL_GREEN: case GL_BLUE: case GL_ALPHA: case GL_LUMINANCE: case GL_DEPTH_COMPONENT:
    case GL_STENCIL_INDEX: case GL_RED_INTEGER:
      components = 1;
      break;
    case GL_RG: case GL_LUMINANCE_ALPHA: case GL_RG_INTEGER:
      components = 2;
      break;
    case GL_RGB: case GL_BGR: case GL_RGB_INTEGER: case GL_BGR_INTEGER:
      components = 3;
      break;
    case GL_RGBA: case GL_BGRA: case GL_RGBA_INTEGER: case GL_BGRA_INTEGER:
      components = 4;
      break;
    default:
      return 0;
  }
  // Here each component is an element of its own, so the two factors multiply: GL_RGB with
  // GL_HALF_FLOAT gives 3 * 2 = 6 bytes.
  switch (type) {
    case GL_BYTE: case GL_UNSIGNED_BYTE:
      return components;
    case GL_SHORT: case GL_UNSIGNED_SHORT: case GL_HALF_FLOAT:
      return components * 2;
    case GL_INT: case GL_UNSIGNED_INT: case GL_FLOAT:
      return components * 4;
    default:
      return 0;
  }
}

// Decodes one level into RGBA8; false when no decoder takes the format or the blocks.
bool DecodeLevel(int format, int w, int h, const uint8_t* bytes, int size, uint32_t* out) {
  if (format == 0x8D64 || format == 0x9274) return decode_etc(w, h, bytes, static_cast<size_t>(size), out) == 1;
  if (format == 0x9278) return decode_etc_eac(w, h, bytes, static_cast<size_t>(size), out) == 1;
  for (const AstcFootprint& a : kAstcFootprints) {
    if (a.format == format) return decode_astc(w, h, a.blockWidth, a.blockHeight, bytes, size, out) == 1;
  }
  KLOGE(LOG_MODULE_PIPE, "gl format {} this compression format not support yet!!!!\n", format);
  return false;
}

// Keeps a reference to the image, not a copy, so it must not outlive it. Whether the levels go the
// compressed or the plain way is settled once, from the image's internal format.
class LevelUploader {
 public:
  explicit LevelUploader(const imgTool::KTXDDSImage& image)
      : image_(image), compressed_(isCompressFormat(image.internalFormat)) {}

  // One image (face, level) to GL level glLevel of target; false when it did not get its contents.
  bool Upload(GLenum target, int glLevel, int face, int level, bool softwareFallback) const {
    int size = 0;
    const uint8_t* bytes = image_.storage.getData(0, face, level, size);
    const glm::ivec3 extent = image_.storage.getExtentByLevel(level);
    // A level without data fails before any GL call, so whatever the GL level held stays as it
    // was.
    if (!bytes || size <= 0) {
      KLOGE(LOG_MODULE_PIPE, "texture level {} face {} has no bytes", level, face);
      return false;
    }
    return compressed_ ? Compressed(target, glLevel, extent.x, extent.y, bytes, size, softwareFallback)
                       : Plain(target, glLevel, extent.x, extent.y, bytes, size);
  }

 private:
  bool Compressed(GLenum target, int glLevel, int w, int h, const uint8_t* bytes, int size, bool fallback) const {
    // Takes an error left by earlier calls, so that it is not read below as the result of this
    // upload.
    glGetError();
    glCompressedTexImage2D(target, glLevel, static_cast<GLenum>(image_.internalFormat), w, h, 0, size, bytes);
    GLenum err = glGetError();
    if (err == GL_NO_ERROR) return true;
    // Without the fallback the driver's refusal is final. createCompressTexture asks for the
    // fallback for 2D levels and not for cube faces.
    if (!fallback) {
      KLOGD(LOG_MODULE_PIPE, "gl error: {}\n", err);
      return false;
    }
    // Filled with zeros, so if the decoder fails without writing, the level still gets an image of
    // its right size, in transparent black. The result is false all the same, since ok is part of
    // it.
    std::vector<uint32_t> decoded(static_cast<size_t>(w) * static_cast<size_t>(h), 0u);
    KLOGI(LOG_MODULE_PIPE, "decode compression gl format {}\n", image_.internalFormat);
    const bool ok = DecodeLevel(image_.internalFormat, w, h, bytes, size, decoded.data());
    if (!ok) KLOGE(LOG_MODULE_PIPE, "gl format {}: level {} could not be decoded", image_.internalFormat, glLevel);
    // Rows of 4-byte pixels are always a multiple of 4 bytes long, so the default unpack alignment
    // of 4 adds no padding and is left alone here, unlike in Plain.
    glTexImage2D(target, glLevel, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, decoded.data());
    err = glGetError();
    if (err != GL_NO_ERROR) KLOGD(LOG_MODULE_PIPE, "decode failed!!!! error code: {}\n", err);
    return ok && err == GL_NO_ERROR;
  }

  bool Plain(GLenum target, int glLevel, int w, int h, const uint8_t* bytes, int size) const {
    const auto format = static_cast<GLenum>(image_.format);
    const auto type = static_cast<GLenum>(image_.type);
    // The storage may size a format smaller than GL reads it: never let GL read past the level.
    const uint64_t needed = PixelBytes(format, type) * static_cast<uint64_t>(w) * static_cast<uint64_t>(h);
    // Zero means PixelBytes does not know the pair, so its size can't be checked and the level is
    // refused. For a known pair the size is that of tight rows: 5x3 in GL_RGB and GL_UNSIGNED_BYTE
    // needs 5 * 3 * 3 = 45 bytes.
    if (needed == 0 || needed > static_cast<uint64_t>(size)) {
      KLOGE(LOG_MODULE_PIPE, "texture level {} holds {} bytes, format {} type {} needs {}", glLevel, size, format,
            type, needed);
      return false;
    }
    // Made only as a row of the table of formats an item's textures have, which a draw's key reads
    // whole: pixels of another order or type are given again in the row's, as GL reads them back.
    const auto internal = static_cast<GLenum>(image_.internalFormat);
    const kelo::formats::Row* row = kelo::formats::Find(internal, format, type);
    std::vector<uint8_t> given;
    // No row matches the exact triple, so the first row of the same internal format is tried. It
    // must be usable for images, and glGetTexImage must have been loaded, which is not so on
    // OpenGL ES.
    if (!row) {
      row = kelo::formats::FirstOf(internal);
      if (!row || !(row->uses & kelo::formats::kImage) || !glad_glGetTexImage ||
          !GivenAgain(target, glLevel, w, h, bytes, *row, given)) {
        KLOGE(LOG_MODULE_PIPE, "texture level {}: internal format {} from {} and {} is not one the library makes",
              glLevel, kelo::GLName(internal), kelo::GLName(format), kelo::GLName(type));
        return false;
      }
      // From here the upload reads the converted pixels. The vector is declared outside this block
      // because it must live until glTexImage2D has read them.
      bytes = given.data();
    }
    GLint unpack = 4;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &unpack);
    // The size check above counts tight rows. With an alignment of 4, the 15-byte rows of that 5x3
    // level would start 16 bytes apart, and GL would read 47 bytes of the 45.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glGetError();
    // The format and type are the row's, not the image's, so they fit the pixels on both paths.
    glTexImage2D(target, glLevel, image_.internalFormat, w, h, 0, row->format, row->type, bytes);
    const GLenum err = glGetError();
    // Put back on success and on failure alike, as other uploads share this context state.
    glPixelStorei(GL_UNPACK_ALIGNMENT, unpack);
    if (err != GL_NO_ERROR) KLOGD(LOG_MODULE_PIPE, "gl error: {}\n", err);
    return err == GL_NO_ERROR;
  }

  // The level's pixels as the row's format and type give them: made in the texture as the image
  // has them, then read back from it by GL (which converts), to be made again of the row.
  bool GivenAgain(GLenum target, int glLevel, int w, int h, const uint8_t* bytes, const kelo::formats::Row& row,
                  std::vector<uint8_t>& out) const {
    const uint64_t texel = PixelBytes(row.format, row.type);
    // Leaves before any GL state is changed, so there is nothing to restore.
    if (texel == 0) return false;
    GLint unpack = 4, pack = 4, pack_buffer = 0;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &unpack);
    glGetIntegerv(GL_PACK_ALIGNMENT, &pack);
    glGetIntegerv(GL_PIXEL_PACK_BUFFER_BINDING, &pack_buffer);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // With a pixel pack buffer bound, glGetTexImage would take the pointer as an offset into that
    // buffer instead of writing to out.
    if (pack_buffer != 0) glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    glGetError();
    // This image is only a step on the way: Plain defines the same level again from the pixels
    // read back.
    glTexImage2D(target, glLevel, image_.internalFormat, w, h, 0, static_cast<GLenum>(image_.format),
                 static_cast<GLenum>(image_.type), bytes);
    out.assign(size_t(texel * uint64_t(w) * uint64_t(h)), 0);
    if (glGetError() == GL_NO_ERROR) glGetTexImage(target, glLevel, row.format, row.type, out.data());
    const bool read = glGetError() == GL_NO_ERROR;
    glPixelStorei(GL_UNPACK_ALIGNMENT, unpack);
    glPixelStorei(GL_PACK_ALIGNMENT, pack);
    if (pack_buffer != 0) glBindBuffer(GL_PIXEL_PACK_BUFFER, GLuint(pack_buffer));
    return read;
  }

  const imgTool::KTXDDSImage& image_;
  bool compressed_;
};

}  // namespace

// Needs a current GL context. The texture stays bound to its target afterwards, and once a name is
// generated it stays in tex even when the result is false.
bool GLTexture::createCompressTexture() {
  if (!image) return false;
  const imgTool::KTXDDSImage& img = *image;
  const GLenum target = static_cast<GLenum>(img.target);
  const GLint wrap = wrapMode == 1 ? GL_REPEAT : (wrapMode == 2 ? GL_MIRRORED_REPEAT : GL_CLAMP_TO_EDGE);
  // A base past the image's last level falls back to that level: mipBaseLevel 3 with maxLevel 2
  // gives 2.
  const int base = std::min(mipBaseLevel, img.maxLevel);
  const glm::ivec3 extent = img.storage.getExtentByLevel(std::max(base, 0));
  // Checked before glGenTextures, so a refused size leaves tex untouched.
  if (!kelo::TextureSizeFits("createCompressTexture", extent.x, extent.y)) return false;
  glGenTextures(1, &tex);
  glBindTexture(target, tex);
  glTexParameteri(target, GL_TEXTURE_WRAP_S, wrap);
  glTexParameteri(target, GL_TEXTURE_WRAP_T, wrap);
  glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(target, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
  // A count of zero or less means every level to the last. Otherwise the count starts at the base:
  // mipBaseLevel 1 and mipLevelCount 3 give 3, unless maxLevel is lower.
  const int top = mipLevelCount <= 0 ? img.maxLevel : std::min(mipBaseLevel + mipLevelCount - 1, img.maxLevel);
  glTexParameteri(target, GL_TEXTURE_BASE_LEVEL, base);
  glTexParameteri(target, GL_TEXTURE_MAX_LEVEL, top);

  const LevelUploader uploader(img);
  // Each result is and-ed in, so one failed level does not stop the later ones from being
  // uploaded, yet makes the whole result false.
  bool complete = true;
  switch (target) {
    case GL_TEXTURE_2D:
      for (int i = 0; i <= top - base; ++i) complete &= uploader.Upload(GL_TEXTURE_2D, i, 0, base + i, true);
      break;
    case GL_TEXTURE_CUBE_MAP:
      // Replaces the maximum set above, since cube levels are renumbered from 0 after the skipped
      // ones: with skipLevels 2 and maxLevel 9, image levels 2 to 9 become GL levels 0 to 7.
      glTexParameteri(target, GL_TEXTURE_MAX_LEVEL, img.maxLevel - img.skipLevels);
      glTexParameteri(target, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
      glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
      // A cube map is clamped in all three directions whatever wrapMode says, so filtering at a
      // face's border does not wrap to its opposite side.
      glTexParameteri(target, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
      glTexParameteri(target, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
      glTexParameteri(target, GL_TEXTURE_WRAP_R, GL_CLAMP_TO_EDGE);
      for (int level = img.skipLevels; level <= img.maxLevel; ++level) {
        for (int face = 0; face < 6; ++face) {
          // The six face targets have consecutive values, so the face index is added to the first.
          complete &= uploader.Upload(GL_TEXTURE_CUBE_MAP_POSITIVE_X + static_cast<GLenum>(face),
                                      level - img.skipLevels, face, level, false);
        }
      }
      break;
    // The name and its parameters exist by now, but no level is given an image; false tells the
    // caller so.
    case GL_TEXTURE_3D:
      KLOGD(LOG_MODULE_PIPE, "error: 3d format texture not support yet!!!\n");
      complete = false;
      break;
    default:
      KLOGD(LOG_MODULE_PIPE, "error: compress format texture not support yet!!!\n");
      complete = false;
      break;
  }
  return complete;
}
