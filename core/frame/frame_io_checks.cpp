#include "core/frame/frame_io_checks.h"

#include <string>

#include "core/api/frame_formats.h"
#include "core/frame/frame_output.h"
#include "core/frame/yuv420.h"
#include "core/gl/gl_api.h"
#include "core/kelo_context.h"
#include "utils/log.h"

namespace kelo {
namespace {

enum class Side { kInput, kOutput };

bool Refuse(const char* who, Side side, int format, const std::string& why) {
  KLOGE(LOG_MODULE_PIPE, "{}: {} ({}_format {})", who, why, side == Side::kInput ? "in" : "out", format);
  return false;
}

// A texture name the host hands in: 0 is none, and any other must name a texture of the context.
bool TextureNamed(const char* who, const char* what, uint32_t name, int format) {
  if (name == 0) return Refuse(who, Side::kInput, format, std::string(what) + " name 0");
  if (glIsTexture(name) != GL_TRUE)
    return Refuse(who, Side::kInput, format, fmt::format("{} {} names no texture", what, name));
  return true;
}

bool PlanesHold(const char* who, Side side, int format, const unsigned char* y, int y_stride, const unsigned char* uv,
                int uv_stride, int width, int height) {
  const std::string why = Planes420Refusal(y, y_stride, width, height, uv, uv_stride);
  return why.empty() || Refuse(who, side, format, why);
}

bool PixelBufferReadable(const char* who, const PixelBufferFrame& f) {
  if (!f.data) return Refuse(who, Side::kInput, FRAME_FORMAT_PIXEL_BUFFER, "pixel buffer without data");
  if (f.texture == 0) return Refuse(who, Side::kInput, FRAME_FORMAT_PIXEL_BUFFER, "pixel buffer without texture");
  return TextureNamed(who, "pixel buffer texture", f.texture, FRAME_FORMAT_PIXEL_BUFFER);
}

bool TextureAndBufferReadable(const char* who, const TextureAndBufferFrame& f, int width, int height) {
  constexpr int kFormat = FRAME_FORMAT_TEXTURE_AND_BUFFER;
  if (!TextureNamed(who, "texture", f.texture, kFormat)) return false;
  if (f.is_yuv) return PlanesHold(who, Side::kInput, kFormat, f.y, f.y_stride, f.uv, f.uv_stride, width, height);
  if (!f.bgra || f.bgra_stride < 4 * width)
    return Refuse(who, Side::kInput, kFormat, "bgra plane null or stride too small");
  return true;
}

// The bytes a host-output mode reads into the host's pixel-pack buffer for a width x height
// frame; 0 for a mode that reads nothing, -1 where the packed layout cannot be read back.
long long PackedBytes(int mode, int width, int height) {
  switch (mode) {
    case HOST_OUTPUT_RGBA_PACK:
    case HOST_OUTPUT_RGBA_READ_FRAMEBUFFER:
      return 4LL * width * height;
    case HOST_OUTPUT_NV21_PACK:
    case HOST_OUTPUT_NV12_PACK:
      if (width % 4 != 0 || height % 2 != 0) return -1;
      return static_cast<long long>(width) * (height + height / 2);
    default:
      return 0;
  }
}

bool HostFramebufferWritable(const char* who, const HostFramebufferOutput* record, int width, int height) {
  constexpr int kFormat = FRAME_FORMAT_HOST_FRAMEBUFFER;
  if (!record || !record->has_mode) return true;
  const long long bytes = PackedBytes(record->mode, width, height);
  if (bytes == 0) return true;
  if (bytes < 0)
    return Refuse(who, Side::kOutput, kFormat,
                  fmt::format("host-output mode {} needs a width divisible by 4 and an even height, not {}x{}",
                              record->mode, width, height));
  const GLuint buffer = HostPackBuffer();
  if (buffer == 0)
    return Refuse(who, Side::kOutput, kFormat,
                  fmt::format("host-output mode {} without a bound pixel-pack buffer", record->mode));
  const long long size = HostPackBufferSize(buffer);
  if (size < bytes)
    return Refuse(who, Side::kOutput, kFormat,
                  fmt::format("host-output mode {} reads {} bytes into a pixel-pack buffer of {}", record->mode, bytes,
                              size));
  return true;
}

bool HostRenderTargetWritable(const char* who, const HostRenderTargetOutput* record) {
  constexpr int kFormat = FRAME_FORMAT_HOST_RENDER_TARGET;
  if (!record) return Refuse(who, Side::kOutput, kFormat, "null output");
  if (record->framebuffer != 0 && glIsFramebuffer(record->framebuffer) != GL_TRUE)
    return Refuse(who, Side::kOutput, kFormat, fmt::format("framebuffer {} names no framebuffer", record->framebuffer));
  // The call answers with the texture, and 0 is its answer for a refused frame; a framebuffer
  // without a texture is the host framebuffer output's.
  if (record->texture == 0) return Refuse(who, Side::kOutput, kFormat, "texture name 0");
  if (glIsTexture(record->texture) != GL_TRUE)
    return Refuse(who, Side::kOutput, kFormat, fmt::format("texture {} names no texture", record->texture));
  return true;
}

}  // namespace

bool InputReadable(const char* who, int in_format, const void* in_ptr, int width, int height) {
  switch (in_format) {
    // Not input formats, or no image: nothing is read.
    case FRAME_FORMAT_HOST_FRAMEBUFFER:
    case 5:
    case FRAME_FORMAT_HOST_RENDER_TARGET:
    case 11:
    case FRAME_FORMAT_NONE:
      return true;
    default:
      break;
  }
  if (in_format < 0 || in_format > FRAME_FORMAT_NONE)
    return Refuse(who, Side::kInput, in_format, "unknown input format");
  if (!in_ptr) return Refuse(who, Side::kInput, in_format, "null input");
  if (in_format == FRAME_FORMAT_AVATAR_INFO) return true;
  if (width <= 0 || height <= 0) return Refuse(who, Side::kInput, in_format, "non-positive frame size");
  switch (in_format) {
    case FRAME_FORMAT_TEXTURE:
    case FRAME_FORMAT_EXTERNAL_TEXTURE:
      return TextureNamed(who, "texture", *static_cast<const uint32_t*>(in_ptr), in_format);
    case FRAME_FORMAT_NV12_PLANES: {
      const auto& f = *static_cast<const NV12PlanesFrame*>(in_ptr);
      return PlanesHold(who, Side::kInput, in_format, f.y, f.y_stride, f.uv, f.uv_stride, width, height);
    }
    case FRAME_FORMAT_PIXEL_BUFFER:
      return PixelBufferReadable(who, *static_cast<const PixelBufferFrame*>(in_ptr));
    case FRAME_FORMAT_TEXTURE_AND_BUFFER:
      return TextureAndBufferReadable(who, *static_cast<const TextureAndBufferFrame*>(in_ptr), width, height);
    default:  // the contiguous buffers: the pointer is all there is to check
      return true;
  }
}

std::array<int, 2> OutputSize(int width, int height) {
  const mat_s& out = g_context.m_out_mat;
  const bool turned = out.enabled && (out.rotation_mode == 1 || out.rotation_mode == 3);
  return turned ? std::array<int, 2>{height, width} : std::array<int, 2>{width, height};
}

bool OutputWritable(const char* who, int out_format, const void* out_ptr, int width, int height) {
  switch (out_format) {
    case FRAME_FORMAT_NONE:
      return true;
    case FRAME_FORMAT_HOST_FRAMEBUFFER:
      return HostFramebufferWritable(who, static_cast<const HostFramebufferOutput*>(out_ptr), width, height);
    case FRAME_FORMAT_HOST_RENDER_TARGET:
      return HostRenderTargetWritable(who, static_cast<const HostRenderTargetOutput*>(out_ptr));
    case FRAME_FORMAT_BGRA_BUFFER:
    case FRAME_FORMAT_TEXTURE:
    case FRAME_FORMAT_NV21_BUFFER:
    case FRAME_FORMAT_RGBA_BUFFER:
    case FRAME_FORMAT_I420_BUFFER:
      return out_ptr || Refuse(who, Side::kOutput, out_format, "null output");
    case FRAME_FORMAT_NV12_PLANES: {
      if (!out_ptr) return Refuse(who, Side::kOutput, out_format, "null output");
      const auto& f = *static_cast<const NV12PlanesFrame*>(out_ptr);
      const std::array<int, 2> size = OutputSize(width, height);
      return PlanesHold(who, Side::kOutput, out_format, f.y, f.y_stride, f.uv, f.uv_stride, size[0], size[1]);
    }
    default:
      // Formats the library never writes: no output exists to write.
      KLOGE(LOG_MODULE_PIPE, "{}: invaild output format: {}", who, out_format);
      return false;
  }
}

}  // namespace kelo
