// Every input format into every output format under each of the eight transforms, read back
// and compared with a CPU reference of the orientation and colour rules.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/api/kelo_cxx_api.h"
#include "tests/core/frame/frame_io_support.h"
#include "tests/core/frame/host_inputs.h"

namespace kelo::test {
namespace {

constexpr int kW = kHostInputW, kH = kHostInputH;

// A host output buffer or record of one format, and how to read what arrived.
struct HostOutput {
  int format = 0;
  int w = 0, h = 0;
  // bytes2 is used for the chroma plane of the two-plane format; the other buffer formats keep
  // luma and chroma together in bytes.
  std::vector<uint8_t> bytes, bytes2;
  uint32_t name = 0;
  NV12PlanesFrame planes{};
  HostRenderTargetOutput rt{};
  std::unique_ptr<TestFramebuffer> host;
  // For the buffer, texture and record formats ptr aims into this object's own storage, so a
  // HostOutput has to stay where it was built: moving it would leave ptr on the old object's
  // members.
  void* ptr = nullptr;

  HostOutput(int f, int ow, int oh) : format(f), w(ow), h(oh) {
    // Chroma sizes round up, so odd sizes keep their last column and row: 5x3 gives 15 luma bytes
    // and 2 * 3 * 2 = 12 chroma bytes. The 0x5A fill makes bytes that were not written stand out
    // from a blank picture.
    const size_t luma = static_cast<size_t>(ow) * oh, chroma = static_cast<size_t>(2) * ((ow + 1) / 2) * ((oh + 1) / 2);
    switch (f) {
      case FRAME_FORMAT_BGRA_BUFFER: case FRAME_FORMAT_RGBA_BUFFER: bytes.assign(luma * 4, 0x5A); ptr = bytes.data(); break;
      // The host hands in the address of a name that starts at 0, and Received() reads whatever
      // name stands there after the output step.
      case FRAME_FORMAT_TEXTURE: ptr = &name; break;
      case FRAME_FORMAT_NV21_BUFFER: case FRAME_FORMAT_I420_BUFFER: bytes.assign(luma + chroma, 0x5A); ptr = bytes.data(); break;
      case FRAME_FORMAT_NV12_PLANES:  // padded strides: the row copies
        bytes.assign(static_cast<size_t>(ow + 3) * oh, 0x5A);
        bytes2.assign(static_cast<size_t>(ow + 5) * ((oh + 1) / 2), 0x5A);
        // The record takes raw pointers, so both vectors must have their final size by now; a
        // later resize could leave the planes dangling.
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
        // Drops the three padding bytes at the end of each luma row, so the rows join up as
        // EncodeYuv lays them out.
        for (int r = 0; r < h; ++r) out.insert(out.end(), &bytes[static_cast<size_t>(r) * (w + 3)], &bytes[static_cast<size_t>(r) * (w + 3)] + w);
        // A chroma row holds a pair per two columns, rounded up: for w = 5 that is 6 bytes taken
        // from a stride of 10.
        for (int r = 0; r < (h + 1) / 2; ++r)
          out.insert(out.end(), &bytes2[static_cast<size_t>(r) * (w + 5)], &bytes2[static_cast<size_t>(r) * (w + 5)] + ((w + 1) & ~1));
        return out;
      }
      default: return bytes;
    }
  }
  // The second argument is Yuv::kind, whose plane order has to match the format; the RGBA kinds
  // compare against the pixels as they are, alpha included.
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
    // Transforms and sizes live in the shared context, so without this a run with t = -1 would
    // inherit the previous run's matrix.
    ResetFrameSettings();
    HostInput in;
    input.make(in);
    if (t >= 0) {
      vkSetInputCameraTextureMatrix(static_cast<TRANSFORM_MATRIX>(t));
      // Buffer inputs get the same transform on both matrices, while a texture input has just the
      // texture one set.
      if (in.format != FRAME_FORMAT_TEXTURE) vkSetInputCameraBufferMatrix(static_cast<TRANSFORM_MATRIX>(t));
    }
    if (u >= 0) vkSetOutputMatrix(static_cast<TRANSFORM_MATRIX>(u));
    vkSetOutputImageSize(kW, kH);
    // Read after the size call, because the reset left both at 0; the checks below allow a working
    // size that differs from kW x kH.
    const int W = g_context.g_image_w, H = g_context.g_image_h;
    // A quarter turn swaps the sides the host receives: u = 1 has turn 1, which is odd, so the
    // buffer is kH wide and kW high, while u = 0 has turn 2 and keeps kW x kH.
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

    // Inputs not marked as transformed are expected to come through unturned whatever t is.
    const Image frame = Resample(in.reference, W, H, in.transformed && t >= 0 ? InputOrient(t) : Orient{});
    Orient o;
    if (u >= 0)
      o = OutputOrient(u);
    else if (out.cpuReadBack() && t >= 0)
      o = VerticalFlip();
    // The reference resamples twice, into the working frame and then into the output, since the
    // library also rounds to bytes in between.
    const Image delivered = Resample(frame, out.w, out.h, o);
    const bool stretched = out.w != W || out.h != H;
    // At equal size samples fall on pixel centres and must match exactly; colour conversion or
    // scaling may round differently by up to 2.
    const int tolerance = (in.yuv || out.yuv()) ? 2 : stretched ? 2 : 0;
    EXPECT_TRUE(BytesNear(out.Received(), out.Expected(delivered), tolerance));
  }
};

// A failed ASSERT in RunFrame leaves that call alone, so the remaining combinations still run and
// the scoped trace tells them apart.
TEST_P(FramePairs, EveryOutputUnderEveryInputTransform) {
  for (int out_format : kOutputs)
    for (int t = -1; t < 8; ++t) RunFrame(GetParam(), out_format, t, -1);
}

// Starts at 0 because the test above already covers frames without an output transform; the two
// kinds are not combined in one frame.
TEST_P(FramePairs, EveryOutputUnderEveryOutputTransform) {
  for (int out_format : kOutputs)
    for (int u = 0; u < 8; ++u) RunFrame(GetParam(), out_format, -1, u);
}

// The names become part of the test names, so they have to be unique and made of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Inputs, FramePairs, ::testing::ValuesIn(kHostInputs),
                         [](const ::testing::TestParamInfo<InputCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kelo::test
