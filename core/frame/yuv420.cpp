/*
 * Moves pixels between host memory and GL textures: 4:2:0 planes go up through a packed RGBA
 * texture and come back through one, and plain RGBA goes into a texture kept between calls. Both
 * 4:2:0 directions check the planes first, then transfer directly when the host's layout matches
 * the packed one and through a staging buffer in the context otherwise. Uploading ends in
 * Defer420Unpack, which converts the planes or leaves them waiting. Reading back first tries
 * separate row-pair targets and falls back to the single packed target, which the upload also
 * uses.
 */
#include "core/frame/yuv420.h"

#include <cstring>
#include <string>

#include "core/gl/gl_api.h"
#include "core/gl/gl_create_texture.h"
#include "core/gl/gl_pass_counter.h"
#include "core/gl/gl_render_target.h"
#include "core/kelo_context.h"
#include "core/api/kelo_frame_api.h"
#include "utils/log.h"

namespace {

// True when the host's planes already are the packed layout byte for byte, so one transfer covers
// both. A width divisible by 4 needs no row padding, and the chroma must start right behind the
// luma: for 640x480, at y + 307200.
bool FastPath(const unsigned char* y, int y_stride, int width, int height, const unsigned char* uv, int uv_stride) {
  return y_stride == width && uv_stride == width && width % 4 == 0 && height % 2 == 0 &&
         uv - y == static_cast<std::ptrdiff_t>(width) * height;
}

// Client memory transfers must not go through a buffer the host left bound.
void UnbindPixelBuffers() {
  // With a buffer bound, GL would take the pointer argument as an offset into it. The alignment
  // and row-length values make RGBA rows follow each other without gaps.
  glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
  glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  glPixelStorei(GL_PACK_ROW_LENGTH, 0);
}

// Copies only the payload of each row; bytes between the payload and the stride keep their old
// content in dst.
void CopyRows(uint8_t* dst, int dst_stride, const uint8_t* src, int src_stride, int bytes, int rows) {
  for (int r = 0; r < rows; ++r)
    std::memcpy(dst + static_cast<size_t>(r) * dst_stride, src + static_cast<size_t>(r) * src_stride, bytes);
}

}  // namespace

std::string Planes420Refusal(const unsigned char* y, int y_stride, int width, int height, const unsigned char* uv,
                             int uv_stride) {
  if (width <= 0 || height <= 0) return fmt::format("illegal size {}x{}", width, height);
  if (!y || !uv) return "null plane";
  // A chroma row is rounded up to whole pairs, so a width of 5 needs a uv_stride of at least 6.
  const Packed420 p(width, height);
  if (y_stride < width || uv_stride < p.chroma_row)
    return fmt::format("stride too small (y {} for {}, uv {} for {})", y_stride, width, uv_stride, p.chroma_row);
  return {};
}

bool Check420Planes(const char* who, const unsigned char* y, int y_stride, int width, int height,
                    const unsigned char* uv, int uv_stride) {
  const std::string why = Planes420Refusal(y, y_stride, width, height, uv, uv_stride);
  if (!why.empty()) KLOGE(LOG_MODULE_PIPE, "{}: {}", who, why);
  return why.empty();
}

uint32_t RenderFrom420(unsigned char* y, int y_stride, int width, int height, unsigned char* uv, int uv_stride,
                       int mode) {
  if (!Check420Planes("RenderFrom420", y, y_stride, width, height, uv, uv_stride)) return 0;
  std::shared_ptr<GLRenderTarget> packed = g_context.SetNV21Context(width, height);
  if (!packed) return 0;
  const Packed420 p(width, height);
  UnbindPixelBuffers();
  glBindTexture(GL_TEXTURE_2D, packed->getTex());
  if (FastPath(y, y_stride, width, height, uv, uv_stride)) {
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, p.w4, p.rows, GL_RGBA, GL_UNSIGNED_BYTE, y);
  } else {
    // The buffer only grows. Stale bytes in a row's padding are uploaded too, but the unpacking
    // clamps its columns to the image width and so never shows them.
    std::vector<uint8_t>& staging = g_context.m_yuv_upload;
    const size_t need = static_cast<size_t>(p.aligned) * p.rows;
    if (staging.size() < need) staging.resize(need);
    CopyRows(staging.data(), p.aligned, y, y_stride, width, height);
    // Chroma follows all luma rows. For 6x4, aligned is 8 and rows is 6: 48 bytes in total, with
    // the chroma from byte 32.
    CopyRows(staging.data() + static_cast<size_t>(p.aligned) * height, p.aligned, uv, uv_stride, p.chroma_row, p.h2);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, p.w4, p.rows, GL_RGBA, GL_UNSIGNED_BYTE, staging.data());
  }
  glBindTexture(GL_TEXTURE_2D, 0);
  ++kelo::FramePassCounts().uploads;
  return kelo::Defer420Unpack(packed->getTex(), width, height, mode);
}

bool RenderTo420AndReadBack(unsigned int texture, int width, int height, int mode, unsigned char* y, int y_stride,
                            unsigned char* uv, int uv_stride) {
  if (!Check420Planes("RenderTo420AndReadBack", y, y_stride, width, height, uv, uv_stride)) return false;
  // Row lengths count four-byte texels: luma rows two host rows apart, chroma rows one apart; the
  // I420 planes only where the host's chroma rows leave no gaps in the stream.
  const bool planar = mode >= 2;
  // GL counts the row length in texels of 4 bytes. Two luma rows are 2 * y_stride bytes, or
  // y_stride / 2 texels, which is whole only for an even stride; a chroma row needs a stride
  // divisible by 4.
  const bool rows_fit = y_stride % 2 == 0 && (planar ? uv_stride == width : uv_stride % 4 == 0);
  kelo::RowPairTargets pairs;
  if (rows_fit && kelo::PackRowPairs(texture, width, height, mode, pairs)) {
    UnbindPixelBuffers();
    ++kelo::FramePassCounts().readbacks;
    // Bytes of one I420 chroma plane, 76800 for 640x480; the second plane starts that far behind
    // uv.
    const size_t plane = static_cast<size_t>(width / 2) * (height / 2);
    // The even and odd luma reads interleave: each writes one row and steps over the next, which
    // the other read fills.
    const struct {
      const GLRenderTarget* target;
      unsigned char* rows;
      int row_texels;
    } reads[] = {{pairs.even.get(), y, y_stride / 2},
                 {pairs.odd.get(), y + y_stride, y_stride / 2},
                 {planar ? pairs.first_plane.get() : pairs.chroma.get(), uv, planar ? 0 : uv_stride / 4},
                 {planar ? pairs.second_plane.get() : nullptr, uv + plane, 0}};
    for (const auto& r : reads) {
      // Semi-planar modes have no second plane, so its entry is null.
      if (!r.target) continue;
      glBindFramebuffer(GL_FRAMEBUFFER, r.target->getFBO());
      GLRenderTarget::updateCurRtt(r.target->getFBO());
      glPixelStorei(GL_PACK_ROW_LENGTH, r.row_texels);
      glReadPixels(0, 0, r.target->width, r.target->height, GL_RGBA, GL_UNSIGNED_BYTE, r.rows);
    }
    // Left at the last value, the row length would spread out the rows of later reads.
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    return true;
  }
  // Leaves the packed target bound, and the glReadPixels calls below read from that binding.
  g_context.RenderTo420(texture, width, height, mode);
  const Packed420 p(width, height);
  UnbindPixelBuffers();
  ++kelo::FramePassCounts().readbacks;
  if (FastPath(y, y_stride, width, height, uv, uv_stride)) {
    glReadPixels(0, 0, p.w4, p.rows, GL_RGBA, GL_UNSIGNED_BYTE, y);
    return true;
  }
  std::vector<uint8_t>& staging = g_context.m_yuv_readback;
  const size_t need = static_cast<size_t>(p.aligned) * p.rows;
  if (staging.size() < need) staging.resize(need);
  glReadPixels(0, 0, p.w4, p.rows, GL_RGBA, GL_UNSIGNED_BYTE, staging.data());
  // Only the image's own bytes are written, so the host's row padding stays untouched.
  CopyRows(y, y_stride, staging.data(), p.aligned, width, height);
  CopyRows(uv, uv_stride, staging.data() + static_cast<size_t>(p.aligned) * height, p.aligned, p.chroma_row, p.h2);
  return true;
}

// Keeps one texture and reuses it while the size stays the same. A call with another size deletes
// it, so a name returned earlier is then no longer valid. The pixels are read as tightly packed
// rows of width * 4 bytes.
extern "C" KELO_API unsigned int UpdateTextureRGBA(void* pixels, int width, int height) {
  if (!pixels || width <= 0 || height <= 0) {
    KLOGE(LOG_MODULE_PIPE, "UpdateTextureRGBA: illegal arguments {}x{}", width, height);
    return 0;
  }
  KeloContext& c = g_context;
  if (c.m_rgba_input_tex != 0 && (c.m_rgba_input_w != width || c.m_rgba_input_h != height)) {
    glDeleteTextures(1, &c.m_rgba_input_tex);
    c.m_rgba_input_tex = 0;
  }
  if (c.m_rgba_input_tex == 0) {
    c.m_rgba_input_tex = glCreateTexture(GL_RGBA, width, height, GL_LINEAR, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE, nullptr);
    if (c.m_rgba_input_tex == 0) return 0;
    // Recorded only after the texture exists, so the size always belongs to a live texture.
    c.m_rgba_input_w = width;
    c.m_rgba_input_h = height;
  }
  UnbindPixelBuffers();
  glBindTexture(GL_TEXTURE_2D, c.m_rgba_input_tex);
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
  glBindTexture(GL_TEXTURE_2D, 0);
  ++kelo::FramePassCounts().uploads;
  return c.m_rgba_input_tex;
}
