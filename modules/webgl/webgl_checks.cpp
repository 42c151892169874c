/*
 * Works out how many bytes GL would touch for a pixel transfer and which bytes of a script's array
 * a call names, and throws WebGLError when a texture size or a stated range does not fit.
 * PixelTransferBytes builds on PixelBytes, which combines the components of a format with the
 * width of a type, and adds the pixel-store state GL holds at that moment. SourceRange turns
 * element offsets and counts into bytes through ElementSize. An unknown format or type travels up
 * as 0, then as -1, so callers must test for it before using the number.
 */
#include "modules/webgl/webgl_checks.h"

#include <cmath>

#include <fmt/format.h>

#include "core/gl/gl_api.h"
#include "core/gl/gl_texture_size.h"

namespace kelo::webgl {

void MissingEntryPoint(const char* name) {
  throw WebGLError(std::string(name) + " is not available on the current GL context");
}

// Takes the bare method name and adds "gl." itself; a caller that passes "gl.drawArrays" would get
// the prefix twice.
void Refuse(const char* method, const std::string& why) { throw WebGLError(std::string("gl.") + method + ": " + why); }

void CheckTextureSize(const char* method, int32_t width, int32_t height, int32_t level) {
  const std::string who = std::string("gl.") + method;
  if (!TextureSizeFits(who.c_str(), width, height, level))
    Refuse(method, fmt::format("{}x{} at level {} is no texture size of this context", width, height, level));
}

void CheckRenderbufferSize(const char* method, int32_t width, int32_t height) {
  const std::string who = std::string("gl.") + method;
  if (!RenderTargetSizeFits(who.c_str(), width, height))
    Refuse(method, fmt::format("{}x{} is no renderbuffer size of this context", width, height));
}

// Plain buffers and ArrayBuffers have no BYTES_PER_ELEMENT, so the lookup gives undefined and the
// size falls back to 1. The result is at least 1, which lets SourceRange divide by it. The
// looked-up value is popped again, leaving the script stack as it was.
duk_size_t ElementSize(const ScriptData& data) {
  if (!data.ctx || !duk_is_buffer_data(data.ctx, data.index)) return 1;
  duk_get_prop_literal(data.ctx, data.index, "BYTES_PER_ELEMENT");
  const duk_int_t size = duk_is_number(data.ctx, -1) ? duk_get_int(data.ctx, -1) : 1;
  duk_pop(data.ctx);
  return size > 0 ? static_cast<duk_size_t>(size) : 1;
}

namespace {

uint64_t Components(uint32_t format) {
  switch (format) {
    case GL_RED: case GL_GREEN: case GL_BLUE: case GL_ALPHA: case GL_LUMINANCE: case GL_DEPTH_COMPONENT:
    case GL_STENCIL_INDEX: case GL_RED_INTEGER: case GL_GREEN_INTEGER: case GL_BLUE_INTEGER:
      return 1;
    case GL_RG: case GL_RG_INTEGER: case GL_LUMINANCE_ALPHA: case GL_DEPTH_STENCIL:
      return 2;
    case GL_RGB: case GL_BGR: case GL_RGB_INTEGER: case GL_BGR_INTEGER:
      return 3;
    case GL_RGBA: case GL_BGRA: case GL_RGBA_INTEGER: case GL_BGRA_INTEGER:
      return 4;
    default:
      return 0;
  }
}

// Bytes of one component, or of the whole pixel for the packed types (then *packed is set).
uint64_t TypeBytes(uint32_t type, bool* packed) {
  *packed = false;
  switch (type) {
    case GL_UNSIGNED_BYTE: case GL_BYTE: return 1;
    case GL_UNSIGNED_SHORT: case GL_SHORT: case GL_HALF_FLOAT: return 2;
    case GL_UNSIGNED_INT: case GL_INT: case GL_FLOAT: return 4;
    default: break;
  }
  *packed = true;
  switch (type) {
    case GL_UNSIGNED_BYTE_3_3_2: case GL_UNSIGNED_BYTE_2_3_3_REV:
      return 1;
    case GL_UNSIGNED_SHORT_5_6_5: case GL_UNSIGNED_SHORT_5_6_5_REV: case GL_UNSIGNED_SHORT_4_4_4_4:
    case GL_UNSIGNED_SHORT_4_4_4_4_REV: case GL_UNSIGNED_SHORT_5_5_5_1: case GL_UNSIGNED_SHORT_1_5_5_5_REV:
      return 2;
    case GL_UNSIGNED_INT_8_8_8_8: case GL_UNSIGNED_INT_8_8_8_8_REV: case GL_UNSIGNED_INT_10_10_10_2:
    case GL_UNSIGNED_INT_2_10_10_10_REV: case GL_UNSIGNED_INT_24_8: case GL_UNSIGNED_INT_10F_11F_11F_REV:
    case GL_UNSIGNED_INT_5_9_9_9_REV:
      return 4;
    case GL_FLOAT_32_UNSIGNED_INT_24_8_REV:
      return 8;
    default:
      return 0;
  }
}

// GL writes nothing when it rejects the name, so the result is then the initial 0.
GLint Integer(GLenum pname) {
  GLint value = 0;
  glGetIntegerv(pname, &value);
  return value;
}

}  // namespace

uint64_t PixelBytes(uint32_t format, uint32_t type) {
  const uint64_t components = Components(format);
  bool packed = false;
  const uint64_t bytes = TypeBytes(type, &packed);
  if (components == 0 || bytes == 0) return 0;
  // A packed type already covers the whole pixel: GL_RGB with GL_UNSIGNED_SHORT_5_6_5 is 2 bytes,
  // while GL_RGBA with GL_UNSIGNED_BYTE is 4 times 1.
  return packed ? bytes : bytes * components;
}

int64_t PixelTransferBytes(PixelDirection direction, uint32_t format, uint32_t type, int32_t width, int32_t height) {
  const uint64_t pixel = PixelBytes(format, type);
  if (pixel == 0) return -1;
  // Must come before the row arithmetic, where height - 1 would wrap around for a height of 0.
  if (width <= 0 || height <= 0) return 0;
  const bool unpack = direction == PixelDirection::Unpack;
  const GLint alignment = Integer(unpack ? GL_UNPACK_ALIGNMENT : GL_PACK_ALIGNMENT);
  const GLint rowLength = Integer(unpack ? GL_UNPACK_ROW_LENGTH : GL_PACK_ROW_LENGTH);
  const GLint skipPixels = Integer(unpack ? GL_UNPACK_SKIP_PIXELS : GL_PACK_SKIP_PIXELS);
  const GLint skipRows = Integer(unpack ? GL_UNPACK_SKIP_ROWS : GL_PACK_SKIP_ROWS);
  const uint64_t a = alignment > 1 ? static_cast<uint64_t>(alignment) : 1;
  const uint64_t rowPixels = rowLength > 0 ? static_cast<uint64_t>(rowLength) : static_cast<uint64_t>(width);
  // Every row padded to the alignment: never less than GL's own stride.
  const uint64_t stride = (rowPixels * pixel + a - 1) / a * a;
  // Full strides before the last row. The last row is counted without padding, since GL does not
  // touch the bytes after it: 5x3 GL_RGB bytes at alignment 4 have a stride of 16 and need 2 * 16
  // + 15 = 47 bytes.
  const uint64_t rows = static_cast<uint64_t>(skipRows > 0 ? skipRows : 0) + static_cast<uint64_t>(height) - 1;
  const uint64_t last = (static_cast<uint64_t>(skipPixels > 0 ? skipPixels : 0) + static_cast<uint64_t>(width)) * pixel;
  return static_cast<int64_t>(rows * stride + last);
}

bool PixelBufferBound(PixelDirection direction) {
  return Integer(direction == PixelDirection::Unpack ? GL_PIXEL_UNPACK_BUFFER_BINDING : GL_PIXEL_PACK_BUFFER_BINDING) !=
         0;
}

ByteRange SourceRange(const char* method, const ScriptData& data, const OptionalCount& srcOffset,
                      const OptionalCount& length) {
  ByteRange range{static_cast<const uint8_t*>(data.data), data.bytes};
  if (!srcOffset.present && !length.present) return range;
  const duk_size_t element = ElementSize(data);
  const uint64_t elements = data.bytes / element;
  const double offset = srcOffset.present ? std::trunc(srcOffset.value) : 0.0;
  // Written as a negated comparison so that NaN is refused too. An offset equal to the element
  // count passes and gives an empty range.
  if (!(offset >= 0.0) || offset > static_cast<double>(elements))
    Refuse(method, "source offset " + fmt::format("{}", offset) +
                       " is outside the array of " + std::to_string(elements) + " elements");
  const uint64_t first = static_cast<uint64_t>(offset);
  uint64_t count = elements - first;
  if (length.present) {
    const double n = std::trunc(length.value);
    if (!(n >= 0.0) || n > static_cast<double>(count))
      Refuse(method, "the array holds " + std::to_string(count) + " elements past the offset, " +
                         fmt::format("{}", n) + " stated");
    count = static_cast<uint64_t>(n);
  }
  // For a Float32Array of 10 elements, offset 2 and length 4 move the address by 8 bytes and leave
  // 16.
  range.data += first * element;
  range.bytes = count * element;
  return range;
}

}  // namespace kelo::webgl
