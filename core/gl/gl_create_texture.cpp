/*
 * Makes a 2D texture from an internal format alone, by looking up the pixel format and component
 * type that go with it. The size is checked first, then the name is made and its sampling set, and
 * level 0 is uploaded last. Each failure after the name exists deletes it again, so a caller sees
 * either a usable name or 0. The 2D binding of the active unit ends at 0 whenever a name was made,
 * so callers must bind their own texture again.
 */
#include "core/gl/gl_create_texture.h"

#include "core/gl/gl_api.h"
#include "core/gl/gl_texture_size.h"
#include "utils/log.h"

namespace {

struct TransferFormat {
  GLenum internalFormat;
  GLenum format;
  GLenum type;
};

// One row per internal format, since the lookup goes by that alone: a second row for the same
// format would never be reached. The type also fixes how the caller's pixels are read, so
// GL_RGBA16F expects half floats and GL_RGBA32F full floats.
constexpr TransferFormat kTransfers[] = {
    {GL_RED, GL_RED, GL_UNSIGNED_BYTE},
    {GL_RGB, GL_RGB, GL_UNSIGNED_BYTE},
    {GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE},
    {GL_LUMINANCE, GL_LUMINANCE, GL_UNSIGNED_BYTE},
    {GL_ALPHA8, GL_ALPHA, GL_UNSIGNED_BYTE},
    {GL_RGB8, GL_RGB, GL_UNSIGNED_BYTE},
    {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE},
    {GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT},
    {GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT},
    {GL_R32F, GL_RED, GL_FLOAT},
    {GL_RG16F, GL_RG, GL_HALF_FLOAT},
    {GL_RG32F, GL_RG, GL_FLOAT},
    {GL_RGBA32F, GL_RGBA, GL_FLOAT},
    {GL_RGB32F, GL_RGB, GL_FLOAT},
    {GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT},
    {GL_RGB16F, GL_RGB, GL_HALF_FLOAT},
    {GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8},
    {GL_R11F_G11F_B10F, GL_RGB, GL_FLOAT},
    {GL_SRGB8, GL_RGB, GL_UNSIGNED_BYTE},
    {GL_SRGB8_ALPHA8, GL_RGBA, GL_UNSIGNED_BYTE},
};

const TransferFormat* FindTransfer(int internalFormat) {
  for (const TransferFormat& row : kTransfers) {
    if (row.internalFormat == static_cast<GLenum>(internalFormat)) return &row;
  }
  return nullptr;
}

}  // namespace

uint32_t glCreateTexture(int internalFormat, int width, int height, int filter, int wrapS, int wrapT,
                         void* pixels) {
  if (!kelo::TextureSizeFits("glCreateTexture", width, height)) return 0;
  GLuint name = 0;
  glGenTextures(1, &name);
  KLOGD(LOG_MODULE_PIPE, "glCreateTexture : {}", name);
  glBindTexture(GL_TEXTURE_2D, name);
  const bool mipFilter = filter == GL_LINEAR_MIPMAP_NEAREST || filter == GL_LINEAR_MIPMAP_LINEAR;
  // Magnification takes no mipmap filter, so these two become plain GL_LINEAR, while minification
  // keeps the filter as given.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, mipFilter ? GL_LINEAR : filter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrapS);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrapT);
  // Reading the error here also clears it, so a refused filter or wrap is only logged and is not
  // taken for a failed upload below.
  if (GLenum err = glGetError(); err != GL_NO_ERROR) {
    KLOGD(LOG_MODULE_PIPE, "error!!!!!!! createTexture error ### {}\n", err);
  }

  const TransferFormat* transfer = FindTransfer(internalFormat);
  if (!transfer) {
    KLOGD(LOG_MODULE_PIPE, "error!!!!!!!!!!");
    glBindTexture(GL_TEXTURE_2D, 0);
    glDeleteTextures(1, &name);
    return 0;
  }
  GLint passed = internalFormat;
  // On a GL 2 context the unsized format is passed instead; the transfer format and type stay
  // those of the GL_RGBA8 row.
  if (internalFormat == GL_RGBA8 && GLVersion.major == 2) passed = GL_RGBA;

  // Callers hand in tightly packed rows; the default alignment of 4 would read past 1- and
  // 3-byte rows whose width is not a multiple of 4.
  GLint unpack = 4;
  // The caller's alignment is read before it is changed and put back after the upload, whether
  // that worked or not. With 1, a GL_RGB row of width 5 is read as 15 bytes, where 4 would step
  // 16.
  glGetIntegerv(GL_UNPACK_ALIGNMENT, &unpack);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, passed, width, height, 0, transfer->format, transfer->type, pixels);
  const GLenum err = glGetError();
  glPixelStorei(GL_UNPACK_ALIGNMENT, unpack);
  glBindTexture(GL_TEXTURE_2D, 0);
  if (err != GL_NO_ERROR) {
    KLOGD(LOG_MODULE_PIPE, "error!!!!!!! createTexture error{}\n", err);
    KLOGD(LOG_MODULE_PIPE, "{} {} {} {} {}\n", passed, width, height, transfer->format, transfer->type);
    glDeleteTextures(1, &name);
    return 0;
  }
  return name;
}
