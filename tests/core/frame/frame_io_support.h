// Frame input and output tests: a fixture that leaves the context's frame state as a fresh
// library has it, and a CPU reference of the pixel rules (orientation matrices about the
// texture centre, bilinear sampling at pixel centres, the 4:2:0 layout and colour maths).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "core/gl/gl_api.h"
#include "core/gl/gl_capabilities.h"
#include "core/gl/gl_render_target.h"
#include "core/gl/gl_technique.h"
#include "support/gl_test.h"
#include "core/kelo_context.h"
#include "core/api/kelo_frame_api.h"
#include "tests/core/frame/frame_orient.h"
#include "tests/core/gl/render_target_support.h"

namespace kelo::test {

// ---- the context -------------------------------------------------------------------------

template <class Base>
class FrameIOFixture : public RenderTargetFixture<Base> {
 protected:
  // The reset makes GL calls, so it follows the base set-up here and precedes the base tear-down
  // below.
  void SetUp() override {
    RenderTargetFixture<Base>::SetUp();
    ResetFrameState();
  }
  void TearDown() override {
    ResetFrameState();
    RenderTargetFixture<Base>::TearDown();
  }

  static void ResetFrameState() {
    KeloContext& c = g_context;
    c.m_techniques.clear();
    // GL names are deleted before the fields and maps that hold them are cleared, or the objects
    // would leak with no name left to delete them by.
    if (c.m_rgba_input_tex) glDeleteTextures(1, &c.m_rgba_input_tex);
    // The first name stands for the pair: both buffers are deleted together when it is set.
    if (c.m_bgra_pbos[0]) glDeleteBuffers(2, c.m_bgra_pbos.data());
    for (auto& [name, b] : c.m_vbos) glDeleteBuffers(1, &b);
    for (auto& [name, b] : c.m_ebos) glDeleteBuffers(1, &b);
    c.m_vbos.clear();
    c.m_ebos.clear();
    GLTechniqueBase::ClearGLResource();
    // A stale name must not survive, because GL may hand the same number out again and the next
    // reset would then delete somebody else's texture.
    c.m_rgba_input_tex = 0;
    c.m_rgba_input_w = c.m_rgba_input_h = 0;
    c.m_bgra_pbos = {};
    c.m_bgra_pbo_size = 0;
    c.m_pbo_filled = false;
    ResetFrameSettings();
  }

  // The settings and per-frame fields only; GL objects stay for the next frame.
  static void ResetFrameSettings() {
    KeloContext& c = g_context;
    c.m_tex_mat = mat_s{};
    c.m_buf_mat = mat_s{};
    c.m_out_mat = mat_s{};
    c.m_output_resolution = {};
    c.m_output_image_size = {};
    c.g_image_w = c.g_image_h = 0;
    c.m_crop_pixels.clear();
    c.m_crop_state = 0;
    c.m_use_multibuffer = false;
    c.m_async_index = 0;
    c.m_input_reset = true;
    c.m_tex_async = false;
    c.m_texid_raw_input = 0;
    c.m_texid_raw_input_is_external = false;
    c.m_host_fbo = 0;
    c.m_host_viewport = {};
    c.m_output_viewport = {};
    c.m_output_kind = 0;
    c.m_ar_rotation = 0;
    c.m_ar_flags = 0;
    c.m_ar_flag_bit = 0;
    c.m_rotation_mode = 0;
    c.m_frame_flags = 0;
    c.m_multisamples = 0;
    c.m_multisamples_used = 0;
    c.m_max_samples = 0;
    c.rtt_before_msaa = nullptr;
    c.ClearAIPTR();
    // USE_PBO is a global outside the context, so resetting the context's fields would not cover
    // it.
    USE_PBO = false;
    // Even this lighter reset needs a current GL context, because of this bind.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
  }
};

// ---- images ------------------------------------------------------------------------------

struct Image {
  int w = 0, h = 0;
  std::vector<uint8_t> px;  // RGBA, row 0 first (the first row a host hands in)
  // There is no bounds check: x and y must lie inside the image and px must hold w * h * 4 bytes.
  uint8_t* at(int x, int y) { return &px[(static_cast<size_t>(y) * w + x) * 4]; }
  const uint8_t* at(int x, int y) const { return &px[(static_cast<size_t>(y) * w + x) * 4]; }
};

// Pixels start as zero, alpha included, so a caller that wants an opaque image has to write alpha
// too.
inline Image MakeImage(int w, int h) { return Image{w, h, std::vector<uint8_t>(static_cast<size_t>(w) * h * 4)}; }

// Distinct values everywhere, so a wrong permutation shows.
inline Image PatternImage(int w, int h, uint32_t seed = 1) {
  Image img = MakeImage(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Unsigned arithmetic wraps by definition, so the same position and seed give the same pixel
      // on every platform.
      uint32_t v = (static_cast<uint32_t>(x) * 73856093u) ^ (static_cast<uint32_t>(y) * 19349663u) ^ (seed * 83492791u);
      v ^= v >> 13;
      v *= 0x5bd1e995u;
      v ^= v >> 15;
      uint8_t* p = img.at(x, y);
      p[0] = uint8_t(v);
      p[1] = uint8_t(v >> 8);
      p[2] = uint8_t(v >> 16);
      // The top seven bits add 0..127, which keeps alpha in 128..255: it varies but is never near
      // transparent.
      p[3] = uint8_t(128 + (v >> 25));
    }
  return img;
}

inline std::vector<uint8_t> SwapRB(const std::vector<uint8_t>& rgba) {
  std::vector<uint8_t> out = rgba;
  // The bound is written as i + 3 < size because size - 3 would wrap around for an empty vector.
  // Swapping twice restores the input, so the function converts in either direction.
  for (size_t i = 0; i + 3 < out.size(); i += 4) std::swap(out[i], out[i + 2]);
  return out;
}

// Bilinear sample with clamp-to-edge, as the GPU samples a linear texture.
inline std::array<double, 4> Sample(const Image& img, double s, double t) {
  // Subtracting half a pixel puts pixel centres on whole numbers: with a width of 4, s = 0.375
  // gives x = 1.0, which is pixel 1 unblended.
  const double x = s * img.w - 0.5, y = t * img.h - 0.5;
  // The small nudge keeps a value such as 2.9999999999 from dropping to pixel 2 through rounding
  // error; the fraction can then be slightly negative, hence the max with 0.
  const double fx0 = std::floor(x + 1e-9), fy0 = std::floor(y + 1e-9);
  const double fx = std::max(0.0, x - fx0), fy = std::max(0.0, y - fy0);
  auto clampi = [](double v, int n) { return std::min(std::max(static_cast<int>(v), 0), n - 1); };
  // Neighbours outside the image fall back to the edge pixel: s = 0 gives x = -0.5 and neighbours
  // -1 and 0, which both become 0.
  const int x0 = clampi(fx0, img.w), x1 = clampi(fx0 + 1, img.w), y0 = clampi(fy0, img.h), y1 = clampi(fy0 + 1, img.h);
  std::array<double, 4> out{};
  for (int k = 0; k < 4; ++k) {
    const double a = img.at(x0, y0)[k] * (1 - fx) + img.at(x1, y0)[k] * fx;
    const double b = img.at(x0, y1)[k] * (1 - fx) + img.at(x1, y1)[k] * fx;
    out[k] = a * (1 - fy) + b * fy;
  }
  return out;
}

// Image of w x h whose pixel centres sample src through o.
inline Image Resample(const Image& src, int w, int h, const Orient& o) {
  Image out = MakeImage(w, h);
  for (int j = 0; j < h; ++j)
    for (int i = 0; i < w; ++i) {
      // Works backwards from each output pixel to its source, about the centre. For w = 4 and i =
      // 0, s is -0.375; a mirroring m[0] of -1 turns it into 0.375, which samples source pixel 3.
      // Coordinates are normalised, so for a quarter turn the caller must pass swapped sides or
      // the picture is stretched.
      const double s = (i + 0.5) / w - 0.5, t = (j + 0.5) / h - 0.5;
      const double ss = o.on ? o.m[0] * s + o.m[1] * t : s;
      const double tt = o.on ? o.m[2] * s + o.m[3] * t : t;
      const auto v = Sample(src, ss + 0.5, tt + 0.5);
      for (int k = 0; k < 4; ++k) out.at(i, j)[k] = static_cast<uint8_t>(std::lround(std::clamp(v[k], 0.0, 255.0)));
    }
  return out;
}

// ---- 4:2:0 -------------------------------------------------------------------------------

inline uint8_t ToByte(double v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255.0)); }

// Contiguous planes: luma, then the chroma block (NV21 V,U pairs; NV12 U,V; I420 U then V).
struct Yuv {
  int w = 0, h = 0, kind = 0;  // 0 NV21, 1 NV12, 2 I420
  std::vector<uint8_t> bytes;
  // Rounds up, so a 5x3 picture has 3x2 chroma samples and the last column and row still have one.
  int cw() const { return (w + 1) / 2; }
  int ch() const { return (h + 1) / 2; }
  size_t luma() const { return static_cast<size_t>(w) * h; }
  uint8_t& Y(int x, int y) { return bytes[static_cast<size_t>(y) * w + x]; }
  uint8_t& U(int cx, int cy) {
    if (kind == 2) return bytes[luma() + static_cast<size_t>(cy) * cw() + cx];
    // Interleaved rows are the width rounded up to even. For 5x3 NV21, U(1, 1) is at 15 + 6 + 2 +
    // 1 = 24 and V(1, 1) is just before it at 23; NV12 swaps the two.
    return bytes[luma() + static_cast<size_t>(cy) * ((w + 1) & ~1) + 2 * cx + (kind == 0 ? 1 : 0)];
  }
  uint8_t& V(int cx, int cy) {
    // The V plane follows the whole U plane: for 5x3 it starts at 15 + 3 * 2 = 21.
    if (kind == 2) return bytes[luma() + static_cast<size_t>(cw()) * ch() + static_cast<size_t>(cy) * cw() + cx];
    return bytes[luma() + static_cast<size_t>(cy) * ((w + 1) & ~1) + 2 * cx + (kind == 0 ? 0 : 1)];
  }
};

inline Yuv MakeYuv(int w, int h, int kind) {
  Yuv y{w, h, kind, {}};
  y.bytes.assign(y.luma() + static_cast<size_t>(2) * y.cw() * y.ch(), 0);
  return y;
}

// Luma in 64..191 and chroma in 96..160, so every decoded colour stays inside RGB.
inline Yuv PatternYuv(int w, int h, int kind, uint32_t seed = 3) {
  Yuv out = MakeYuv(w, h, kind);
  // Y, U and V draw on different channels of the noise, so a mix-up between them changes the
  // result. The chroma indexes stay in range because the chroma size never exceeds the image size.
  const Image noise = PatternImage(w, h, seed);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) out.Y(x, y) = uint8_t(64 + noise.at(x, y)[0] % 128);
  for (int cy = 0; cy < out.ch(); ++cy)
    for (int cx = 0; cx < out.cw(); ++cx) {
      out.U(cx, cy) = uint8_t(96 + noise.at(cx, cy)[1] % 65);
      out.V(cx, cy) = uint8_t(96 + noise.at(cx, cy)[2] % 65);
    }
  return out;
}

// Taken by value because the Y, U and V accessors are not const and could not be called through a
// const reference.
inline Image DecodeYuv(Yuv yuv) {
  Image img = MakeImage(yuv.w, yuv.h);
  for (int y = 0; y < yuv.h; ++y)
    for (int x = 0; x < yuv.w; ++x) {
      // One chroma sample serves its whole 2x2 block without blending. Zero is 0.5 rather than
      // 128/255, so the bytes 128, 128, 128 decode to 129, 127, 129 and not to an even grey.
      const double Y = yuv.Y(x, y) / 255.0, U = yuv.U(x / 2, y / 2) / 255.0 - 0.5, V = yuv.V(x / 2, y / 2) / 255.0 - 0.5;
      uint8_t* p = img.at(x, y);
      p[0] = ToByte(Y + 1.402 * V);
      p[1] = ToByte(Y - 0.344 * U - 0.714 * V);
      p[2] = ToByte(Y + 1.772 * U);
      p[3] = 255;
    }
  return img;
}

// Luma per pixel; chroma from the mean colour of each 2x2 block.
inline Yuv EncodeYuv(const Image& img, int kind) {
  Yuv out = MakeYuv(img.w, img.h, kind);
  // Clamping repeats the last column and row for blocks that hang over an odd edge: with width 5
  // the third block reads column 4 twice.
  auto c = [&](int x, int y, int k) { return img.at(std::min(x, img.w - 1), std::min(y, img.h - 1))[k] / 255.0; };
  for (int y = 0; y < img.h; ++y)
    for (int x = 0; x < img.w; ++x) out.Y(x, y) = ToByte(0.299 * c(x, y, 0) + 0.587 * c(x, y, 1) + 0.114 * c(x, y, 2));
  for (int cy = 0; cy < out.ch(); ++cy)
    for (int cx = 0; cx < out.cw(); ++cx) {
      double m[3];
      for (int k = 0; k < 3; ++k)
        m[k] = 0.25 * (c(2 * cx, 2 * cy, k) + c(2 * cx + 1, 2 * cy, k) + c(2 * cx, 2 * cy + 1, k) +
                       c(2 * cx + 1, 2 * cy + 1, k));
      // Uses the unrounded mean colour, not a mean of chroma bytes. These coefficients do not
      // quite cancel: white gives U = 0.499 and V = 0.4997, both byte 127.
      out.U(cx, cy) = ToByte(-0.169 * m[0] - 0.331 * m[1] + 0.499 * m[2] + 0.5);
      out.V(cx, cy) = ToByte(0.499 * m[0] - 0.418 * m[1] - 0.0813 * m[2] + 0.5);
    }
  return out;
}

// ---- comparisons -------------------------------------------------------------------------

inline ::testing::AssertionResult BytesNear(const std::vector<uint8_t>& actual, const std::vector<uint8_t>& expected,
                                            int tolerance) {
  // Sizes are compared first because the loop indexes expected by the length of actual.
  if (actual.size() != expected.size())
    return ::testing::AssertionFailure() << "size " << actual.size() << " != " << expected.size();
  int worst = 0;
  size_t where = 0;
  for (size_t i = 0; i < actual.size(); ++i) {
    const int d = std::abs(int(actual[i]) - int(expected[i]));
    // Reports the largest difference rather than the first; on a tie the earlier byte stays.
    if (d > worst) worst = d, where = i;
  }
  if (worst <= tolerance) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "byte " << where << ": " << int(actual[where]) << " vs "
                                       << int(expected[where]) << " (off by " << worst << ")";
}

// ---- GL helpers --------------------------------------------------------------------------

inline GLuint MakeTexture(const Image& img) {
  // Linear filtering matches what Sample() computes, and an empty image passes null for its
  // pixels.
  return RgbaTexture(img.w, img.h, img.px.empty() ? nullptr : img.px.data(), GL_LINEAR);
}

// The texture's level 0 as RGBA rows, read through a framebuffer of its own.
inline std::vector<uint8_t> ReadTexture(GLuint tex, int w, int h) {
  // The caller's framebuffer binding is saved and put back, so a read-back in the middle of a test
  // does not redirect later drawing. The texture itself is left to the caller.
  GLint previous = 0;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
  GLuint fbo = 0;
  glGenFramebuffers(1, &fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, tex, 0);
  std::vector<uint8_t> px = ReadPixels(0, 0, w, h);
  glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
  glDeleteFramebuffers(1, &fbo);
  return px;
}

// What the frame driver does between the two conversions when no item draws: the raw input
// over the main frame target at the working size.
inline std::shared_ptr<GLRenderTarget> DrawRawIntoMainTarget() {
  KeloContext& c = g_context;
  // InputProcess must have run first, since the working size and the raw input texture are taken
  // from the context. A null result is passed on for the caller to assert.
  std::shared_ptr<GLRenderTarget> target = c.SetRTTContext(c.g_image_w, c.g_image_h, 0, false);
  if (!target) return nullptr;
  glBindFramebuffer(GL_FRAMEBUFFER, target->getFBO());
  // The bind above goes straight to GL, so the same name is also handed to GLRenderTarget.
  GLRenderTarget::updateCurRtt(target->getFBO());
  glViewport(0, 0, c.g_image_w, c.g_image_h);
  c.CopyTex(c.m_texid_raw_input, c.m_texid_raw_input_is_external ? 1 : 0, 0, 0);
  return target;
}

}  // namespace kelo::test
