// Every input format into every output format under each of the eight transforms, read back
// and compared with a CPU reference of the orientation and colour rules.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "core/api/kelo_cxx_api.h"
#include "tests/core/frame/frame_io_support.h"

namespace kelo::test {
namespace {

constexpr int kW = 8, kH = 6;

// A host frame in one input format, with everything its pointer leads to.
struct HostInput {
  int format = 0;
  void* ptr = nullptr;
  Image reference;          // what the frame holds, at the frame size
  bool yuv = false;         // decoded from 4:2:0: colours within a rounding step
  bool transformed = true;  // the texture matrix reaches the rendered frame
  std::vector<uint8_t> bytes, bytes2;
  PixelBufferFrame pixel{};
  NV12PlanesFrame planes{};
  TextureAndBufferFrame both{};
  GLuint texture = 0;
  ~HostInput() {
    if (texture) glDeleteTextures(1, &texture);
  }
};

using InputMaker = std::function<void(HostInput&)>;

struct InputCase {
  const char* name;
  InputMaker make;
};

std::vector<uint8_t> PaddedRows(const uint8_t* src, int row, int rows, int stride) {
  std::vector<uint8_t> out(static_cast<size_t>(stride) * rows, 0xEE);
  for (int r = 0; r < rows; ++r) std::memcpy(&out[static_cast<size_t>(r) * stride], src + static_cast<size_t>(r) * row, row);
  return out;
}

// The packed 4:2:0 layout as a texture: rows of 4 * w4 bytes.
GLuint PackedTexture(const Yuv& yuv) {
  const int w4 = (yuv.w + 3) / 4, rows = yuv.h + (yuv.h + 1) / 2, aligned = 4 * w4, cr = (yuv.w + 1) & ~1;
  std::vector<uint8_t> packed(static_cast<size_t>(aligned) * rows, 0);
  for (int r = 0; r < yuv.h; ++r) std::memcpy(&packed[static_cast<size_t>(r) * aligned], &yuv.bytes[static_cast<size_t>(r) * yuv.w], yuv.w);
  for (int r = 0; r < (yuv.h + 1) / 2; ++r)
    std::memcpy(&packed[static_cast<size_t>(yuv.h + r) * aligned], &yuv.bytes[yuv.luma() + static_cast<size_t>(r) * cr], cr);
  Image img{w4, rows, packed};
  return MakeTexture(img);
}

const InputCase kInputs[] = {
    {"bgra", [](HostInput& in) {
       in.format = FRAME_FORMAT_BGRA_BUFFER;
       in.reference = PatternImage(kW, kH, 11);
       in.bytes = SwapRB(in.reference.px);
       in.ptr = in.bytes.data();
     }},
    {"rgba", [](HostInput& in) {
       in.format = FRAME_FORMAT_RGBA_BUFFER;
       in.reference = PatternImage(kW, kH, 12);
       in.bytes = in.reference.px;
       in.ptr = in.bytes.data();
     }},
    {"texture", [](HostInput& in) {
       in.format = FRAME_FORMAT_TEXTURE;
       in.reference = PatternImage(kW, kH, 13);
       in.texture = MakeTexture(in.reference);
       in.ptr = &in.texture;
       in.transformed = false;  // the host's texture stays the raw input
     }},
    {"nv21", [](HostInput& in) {
       in.format = FRAME_FORMAT_NV21_BUFFER;
       Yuv yuv = PatternYuv(kW, kH, 0, 14);
       in.reference = DecodeYuv(yuv);
       in.bytes = yuv.bytes;
       in.ptr = in.bytes.data();
       in.yuv = true;
     }},
    {"i420", [](HostInput& in) {
       in.format = FRAME_FORMAT_I420_BUFFER;
       Yuv yuv = PatternYuv(kW, kH, 2, 15);
       in.reference = DecodeYuv(yuv);
       in.bytes = yuv.bytes;
       in.ptr = in.bytes.data();
       in.yuv = true;
     }},
    {"nv12_planes_padded", [](HostInput& in) {
       in.format = FRAME_FORMAT_NV12_PLANES;
       Yuv yuv = PatternYuv(kW, kH, 1, 16);
       in.reference = DecodeYuv(yuv);
       in.bytes = PaddedRows(yuv.bytes.data(), kW, kH, kW + 4);
       in.bytes2 = PaddedRows(yuv.bytes.data() + yuv.luma(), kW, kH / 2, kW + 6);
       in.planes = {in.bytes.data(), in.bytes2.data(), kW + 4, kW + 6};
       in.ptr = &in.planes;
       in.yuv = true;
     }},
    {"pixel_buffer_texture", [](HostInput& in) {
       in.format = FRAME_FORMAT_PIXEL_BUFFER;
       in.reference = PatternImage(kW, kH, 17);
       in.texture = MakeTexture(in.reference);
       in.bytes = PatternYuv(kW, kH, 0).bytes;
       in.pixel = {in.bytes.data(), in.texture, 0};
       in.ptr = &in.pixel;
     }},
    {"pixel_buffer_packed_nv21", [](HostInput& in) {
       in.format = FRAME_FORMAT_PIXEL_BUFFER;
       Yuv yuv = PatternYuv(kW, kH, 0, 18);
       in.reference = DecodeYuv(yuv);
       in.texture = PackedTexture(yuv);
       in.bytes = yuv.bytes;
       in.pixel = {in.bytes.data(), in.texture, PIXEL_BUFFER_TEXTURE_NV21 | PIXEL_BUFFER_TEXTURE_EXTERNAL};
       in.ptr = &in.pixel;
       in.yuv = true;
     }},
    {"texture_and_buffer", [](HostInput& in) {
       in.format = FRAME_FORMAT_TEXTURE_AND_BUFFER;
       in.reference = PatternImage(kW, kH, 19);
       in.texture = MakeTexture(in.reference);
       in.bytes = SwapRB(in.reference.px);
       in.both = {in.bytes.data(), nullptr, nullptr, 4 * kW, 0, 0, in.texture, 0};
       in.ptr = &in.both;
     }},
};

// A host output buffer or record of one format, and how to read what arrived.
struct HostOutput {
  int format = 0;
  int w = 0, h = 0;
  std::vector<uint8_t> bytes, bytes2;
  uint32_t name = 0;
  NV12PlanesFrame planes{};
  HostRenderTargetOutput rt{};
  std::unique_ptr<TestFramebuffer> host;
  void* ptr = nullptr;

  HostOutput(int f, int ow, int oh) : format(f), w(ow), h(oh) {
    const size_t luma = static_cast<size_t>(ow) * oh, chroma = static_cast<size_t>(2) * ((ow + 1) / 2) * ((oh + 1) / 2);
    switch (f) {
      case FRAME_FORMAT_BGRA_BUFFER: case FRAME_FORMAT_RGBA_BUFFER: bytes.assign(luma * 4, 0x5A); ptr = bytes.data(); break;
      case FRAME_FORMAT_TEXTURE: ptr = &name; break;
      case FRAME_FORMAT_NV21_BUFFER: case FRAME_FORMAT_I420_BUFFER: bytes.assign(luma + chroma, 0x5A); ptr = bytes.data(); break;
      case FRAME_FORMAT_NV12_PLANES:  // padded strides: the row copies
        bytes.assign(static_cast<size_t>(ow + 3) * oh, 0x5A);
        bytes2.assign(static_cast<size_t>(ow + 5) * ((oh + 1) / 2), 0x5A);
        planes = {bytes.data(), bytes2.data(), ow + 3, ow + 5};
        ptr = &planes;
        break;
      case FRAME_FORMAT_HOST_RENDER_TARGET:
        host = std::make_unique<TestFramebuffer>(ow, oh);
        rt = {host->fbo(), host->texture()};
        ptr = &rt;
        break;
      default: break;
    }
  }

  // What arrived, in the layout EncodeYuv or the RGBA reference gives.
  std::vector<uint8_t> Received() const {
    switch (format) {
      case FRAME_FORMAT_BGRA_BUFFER: return SwapRB(bytes);
      case FRAME_FORMAT_TEXTURE: return ReadTexture(name, w, h);
      case FRAME_FORMAT_HOST_RENDER_TARGET: return ReadTexture(host->texture(), w, h);
      case FRAME_FORMAT_NV12_PLANES: {
        std::vector<uint8_t> out;
        for (int r = 0; r < h; ++r) out.insert(out.end(), &bytes[static_cast<size_t>(r) * (w + 3)], &bytes[static_cast<size_t>(r) * (w + 3)] + w);
        for (int r = 0; r < (h + 1) / 2; ++r)
          out.insert(out.end(), &bytes2[static_cast<size_t>(r) * (w + 5)], &bytes2[static_cast<size_t>(r) * (w + 5)] + ((w + 1) & ~1));
        return out;
      }
      default: return bytes;
    }
  }
  std::vector<uint8_t> Expected(const Image& rgba) const {
    switch (format) {
      case FRAME_FORMAT_NV21_BUFFER: return EncodeYuv(rgba, 0).bytes;
      case FRAME_FORMAT_NV12_PLANES: return EncodeYuv(rgba, 1).bytes;
      case FRAME_FORMAT_I420_BUFFER: return EncodeYuv(rgba, 2).bytes;
      default: return rgba.px;
    }
  }
  bool yuv() const {
    return format == FRAME_FORMAT_NV21_BUFFER || format == FRAME_FORMAT_NV12_PLANES || format == FRAME_FORMAT_I420_BUFFER;
  }
  // Formats whose read-back samples through the default orientation when the output matrix is off.
  bool cpuReadBack() const {
    return format == FRAME_FORMAT_BGRA_BUFFER || format == FRAME_FORMAT_RGBA_BUFFER || yuv();
  }
};

const int kOutputs[] = {FRAME_FORMAT_BGRA_BUFFER, FRAME_FORMAT_RGBA_BUFFER, FRAME_FORMAT_TEXTURE,
                        FRAME_FORMAT_NV21_BUFFER, FRAME_FORMAT_NV12_PLANES, FRAME_FORMAT_I420_BUFFER,
                        FRAME_FORMAT_HOST_RENDER_TARGET};

class FramePairs : public FrameIOFixture<GLTest>, public ::testing::WithParamInterface<InputCase> {
 protected:
  // One frame: input transform t (-1 none), output transform u (-1 none).
  void RunFrame(const InputCase& input, int out_format, int t, int u) {
    SCOPED_TRACE(::testing::Message() << input.name << " -> out " << out_format << ", in transform " << t
                                      << ", out transform " << u);
    ResetFrameSettings();
    HostInput in;
    input.make(in);
    if (t >= 0) {
      vkSetInputCameraTextureMatrix(static_cast<TRANSFORM_MATRIX>(t));
      if (in.format != FRAME_FORMAT_TEXTURE) vkSetInputCameraBufferMatrix(static_cast<TRANSFORM_MATRIX>(t));
    }
    if (u >= 0) vkSetOutputMatrix(static_cast<TRANSFORM_MATRIX>(u));
    vkSetOutputImageSize(kW, kH);
    const int W = g_context.g_image_w, H = g_context.g_image_h;
    const bool outTurned = u >= 0 && OddTurn(u, true);
    const int ow = outTurned ? kH : kW, oh = outTurned ? kW : kH;
    g_context.m_host_viewport = {0, 0, kW, kH};

    // Without the output matrix the frame target itself is handed out (or rendered into).
    const bool whole = u < 0 && (out_format == FRAME_FORMAT_HOST_RENDER_TARGET || out_format == FRAME_FORMAT_TEXTURE);
    HostOutput out(out_format, whole ? W : ow, whole ? H : oh);
    ASSERT_TRUE(InputProcess(in.format, in.ptr, out_format, out.ptr, kW, kH, true, true));
    std::shared_ptr<GLRenderTarget> target = DrawRawIntoMainTarget();
    ASSERT_TRUE(target);
    ASSERT_EQ(OutputProcess(out_format, out.ptr, kW, kH, target), 1);
    ASSERT_EQ(glGetError(), GLenum(GL_NO_ERROR));

    const Image frame = Resample(in.reference, W, H, in.transformed && t >= 0 ? InputOrient(t) : Orient{});
    Orient o;
    if (u >= 0)
      o = OutputOrient(u);
    else if (out.cpuReadBack() && t >= 0)
      o = VerticalFlip();
    const Image delivered = Resample(frame, out.w, out.h, o);
    const bool stretched = out.w != W || out.h != H;
    const int tolerance = (in.yuv || out.yuv()) ? 2 : stretched ? 2 : 0;
    EXPECT_TRUE(BytesNear(out.Received(), out.Expected(delivered), tolerance));
  }
};

TEST_P(FramePairs, EveryOutputUnderEveryInputTransform) {
  for (int out_format : kOutputs)
    for (int t = -1; t < 8; ++t) RunFrame(GetParam(), out_format, t, -1);
}

TEST_P(FramePairs, EveryOutputUnderEveryOutputTransform) {
  for (int out_format : kOutputs)
    for (int u = 0; u < 8; ++u) RunFrame(GetParam(), out_format, -1, u);
}

INSTANTIATE_TEST_SUITE_P(Inputs, FramePairs, ::testing::ValuesIn(kInputs),
                         [](const ::testing::TestParamInfo<InputCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kelo::test
