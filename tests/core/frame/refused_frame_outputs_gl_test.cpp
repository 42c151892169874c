// An output the library cannot write, on every render call, as the first frame and after a good
// one: the call answers 0 with one log line naming it and the cause, before anything of the frame
// runs, so the host's buffers, planes, framebuffer and render target stay as they were and the
// next good frame equals the good one.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "core/api/frame_formats.h"
#include "core/api/kelo_render_api.h"
#include "tests/core/frame/host_inputs.h"
#include "tests/core/frame/render_calls.h"
#include "tests/core/frame/render_frame.h"
#include "tests/core/log_capture.h"
#include "utils/log.h"

namespace kelo::test {
namespace {

// The expected log lines below spell out sizes for a frame 8 wide and 6 high, so they change
// together with these.
constexpr int kW = kHostInputW, kH = kHostInputH;
constexpr int kWarnLevel = 3;  // warnings and errors only: the calls' own debug lines aside
constexpr GLuint kNoName = 987655;  // names no GL object of the test's context
// Differs from the host's colour below, which is about 64 in an 8-bit channel against 90 here.
constexpr uint8_t kFill = 0x5A;
constexpr float kHostColour = 0.25f;  // what the host's framebuffer holds before the call

// What a host hands as the output of one frame, every byte of it filled so that a write shows.
struct HostOutput {
  // A case that sets neither format nor ptr would be an RGBA output with a null pointer.
  int format = FRAME_FORMAT_RGBA_BUFFER;
  void* ptr = nullptr;
  std::vector<uint8_t> luma = std::vector<uint8_t>(size_t(kW) * kH * 4, kFill);
  std::vector<uint8_t> chroma = std::vector<uint8_t>(size_t(kW) * kH * 4, kFill);
  // Points into the two vectors above, which must be declared first to be filled by then. A copied
  // HostOutput would still point into the original's vectors, so it is handed on by reference.
  NV12PlanesFrame planes{luma.data(), chroma.data(), kW, kW};
  HostRenderTargetOutput target{};
  HostFramebufferOutput record{};
  GLuint pack = 0;  // a pixel-pack buffer left bound for the call
  // Unbinds before deleting, so that no later pixel read goes to this buffer. The GL context must
  // still be current when the output goes out of scope.
  ~HostOutput() {
    if (!pack) return;
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    glDeleteBuffers(1, &pack);
  }
  // Selects the NV12 format and returns the good record, so that a case spoils just the field it
  // is about.
  NV12PlanesFrame& Planes() {
    format = FRAME_FORMAT_NV12_PLANES;
    ptr = &planes;
    return planes;
  }
  // Prepares a host-framebuffer output with an explicit mode and a pixel-pack buffer of the given
  // size, which stays bound on return because the render call is to find it through the GL
  // binding.
  void PackMode(int mode, int bytes) {
    format = FRAME_FORMAT_HOST_FRAMEBUFFER;
    record.has_mode = 1;
    record.mode = mode;
    ptr = &record;
    // With 0 bytes no buffer is made and pack stays 0, which is the case of a mode without a bound
    // buffer.
    if (bytes == 0) return;
    glGenBuffers(1, &pack);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, pack);
    const std::vector<uint8_t> filled(size_t(bytes), kFill);
    glBufferData(GL_PIXEL_PACK_BUFFER, bytes, filled.data(), GL_STREAM_READ);
  }
  // Reads through the binding and not by name, so the buffer must still be bound when this is
  // called. Without a buffer the result is empty, and comparing before and after then holds
  // trivially.
  std::vector<uint8_t> PackBytes() const {
    std::vector<uint8_t> bytes;
    if (!pack) return bytes;
    GLint size = 0;
    glGetBufferParameteriv(GL_PIXEL_PACK_BUFFER, GL_BUFFER_SIZE, &size);
    bytes.resize(size_t(size));
    glGetBufferSubData(GL_PIXEL_PACK_BUFFER, 0, size, bytes.data());
    return bytes;
  }
};

struct OutputCase {
  const char* name;
  void (*make)(HostOutput& out, const TestFramebuffer& host);
  const char* line;  // what the refusal says after the call's name
};

// Leaves ptr at its default null, so that the missing output is the one cause of the refusal.
void NullBuffer(HostOutput& out, int format) { out.format = format; }
// Gives a real pointer along with a format that cannot be written, so that the refusal must come
// from the format and not from a null output. A stray write would show in luma.
void NoOutput(HostOutput& out, int format) {
  out.format = format;
  out.ptr = out.luma.data();
}

// Each text is matched exactly up to the end of the log line, so a row changes only together with
// the library's message. The sizes follow from the 8 by 6 frame: RGBA takes 8 * 6 * 4 = 192 bytes,
// NV12 takes 48 of luma and 24 of chroma, 72 in all, and the short NV12 buffer holds just the 48.
const OutputCase kOutputCases[] = {
    {"rgba buffer null", [](HostOutput& o, const TestFramebuffer&) { NullBuffer(o, FRAME_FORMAT_RGBA_BUFFER); },
     ": null output (out_format 4)"},
    {"bgra buffer null", [](HostOutput& o, const TestFramebuffer&) { NullBuffer(o, FRAME_FORMAT_BGRA_BUFFER); },
     ": null output (out_format 0)"},
    {"nv21 buffer null", [](HostOutput& o, const TestFramebuffer&) { NullBuffer(o, FRAME_FORMAT_NV21_BUFFER); },
     ": null output (out_format 2)"},
    {"i420 buffer null", [](HostOutput& o, const TestFramebuffer&) { NullBuffer(o, FRAME_FORMAT_I420_BUFFER); },
     ": null output (out_format 13)"},
    {"texture name null", [](HostOutput& o, const TestFramebuffer&) { NullBuffer(o, FRAME_FORMAT_TEXTURE); },
     ": null output (out_format 1)"},
    {"nv12 record null", [](HostOutput& o, const TestFramebuffer&) { NullBuffer(o, FRAME_FORMAT_NV12_PLANES); },
     ": null output (out_format 8)"},
    {"nv12 no luma plane", [](HostOutput& o, const TestFramebuffer&) { o.Planes().y = nullptr; },
     ": null plane (out_format 8)"},
    {"nv12 no chroma plane", [](HostOutput& o, const TestFramebuffer&) { o.Planes().uv = nullptr; },
     ": null plane (out_format 8)"},
    {"nv12 luma stride below the width", [](HostOutput& o, const TestFramebuffer&) { o.Planes().y_stride = kW - 1; },
     ": stride too small (y 7 for 8, uv 8 for 8) (out_format 8)"},
    {"nv12 chroma stride below the chroma row",
     [](HostOutput& o, const TestFramebuffer&) { o.Planes().uv_stride = kW - 1; },
     ": stride too small (y 8 for 8, uv 7 for 8) (out_format 8)"},
    {"nv12 strides 0",
     [](HostOutput& o, const TestFramebuffer&) {
       // Planes() has already set format and ptr, so the second field can be changed on the record
       // directly.
       o.Planes().y_stride = 0;
       o.planes.uv_stride = 0;
     },
     ": stride too small (y 0 for 8, uv 0 for 8) (out_format 8)"},
    {"nv12 negative strides",
     [](HostOutput& o, const TestFramebuffer&) {
       // Refused only if the strides are compared as signed numbers: as an unsigned value, -8
       // would pass for a very large stride.
       o.Planes().y_stride = -kW;
       o.planes.uv_stride = -kW;
     },
     ": stride too small (y -8 for 8, uv -8 for 8) (out_format 8)"},
    {"format -1", [](HostOutput& o, const TestFramebuffer&) { NoOutput(o, -1); }, ": invaild output format: -1"},
    {"format 5", [](HostOutput& o, const TestFramebuffer&) { NoOutput(o, 5); }, ": invaild output format: 5"},
    {"external texture", [](HostOutput& o, const TestFramebuffer&) { NoOutput(o, FRAME_FORMAT_EXTERNAL_TEXTURE); },
     ": invaild output format: 6"},
    {"pixel buffer", [](HostOutput& o, const TestFramebuffer&) { NoOutput(o, FRAME_FORMAT_PIXEL_BUFFER); },
     ": invaild output format: 7"},
    {"texture and buffer", [](HostOutput& o, const TestFramebuffer&) { NoOutput(o, FRAME_FORMAT_TEXTURE_AND_BUFFER); },
     ": invaild output format: 9"},
    {"format 11", [](HostOutput& o, const TestFramebuffer&) { NoOutput(o, 11); }, ": invaild output format: 11"},
    {"avatar information", [](HostOutput& o, const TestFramebuffer&) { NoOutput(o, FRAME_FORMAT_AVATAR_INFO); },
     ": invaild output format: 12"},
    {"format 15", [](HostOutput& o, const TestFramebuffer&) { NoOutput(o, 15); }, ": invaild output format: 15"},
    {"format 99", [](HostOutput& o, const TestFramebuffer&) { NoOutput(o, 99); }, ": invaild output format: 99"},
    {"format INT_MIN", [](HostOutput& o, const TestFramebuffer&) { NoOutput(o, INT_MIN); },
     ": invaild output format: -2147483648"},
    {"host render target null",
     [](HostOutput& o, const TestFramebuffer&) { NullBuffer(o, FRAME_FORMAT_HOST_RENDER_TARGET); },
     ": null output (out_format 10)"},
    {"host render target framebuffer that is none",
     [](HostOutput& o, const TestFramebuffer& host) {
       // The texture is a real one, so only the framebuffer name can be the cause.
       o.format = FRAME_FORMAT_HOST_RENDER_TARGET;
       o.target = {kNoName, host.texture()};
       o.ptr = &o.target;
     },
     ": framebuffer 987655 names no framebuffer (out_format 10)"},
    {"host render target texture that is none",
     [](HostOutput& o, const TestFramebuffer& host) {
       // The reverse of the case above: a real framebuffer with a name that is no texture.
       o.format = FRAME_FORMAT_HOST_RENDER_TARGET;
       o.target = {host.fbo(), kNoName};
       o.ptr = &o.target;
     },
     ": texture 987655 names no texture (out_format 10)"},
    // 0 is the call's answer for a refused frame, so it cannot be the texture the call returns.
    {"host render target texture 0",
     [](HostOutput& o, const TestFramebuffer& host) {
       o.format = FRAME_FORMAT_HOST_RENDER_TARGET;
       o.target = {host.fbo(), 0};
       o.ptr = &o.target;
     },
     ": texture name 0 (out_format 10)"},
    {"host framebuffer read into no pixel-pack buffer",
     [](HostOutput& o, const TestFramebuffer&) { o.PackMode(HOST_OUTPUT_RGBA_PACK, 0); },
     ": host-output mode 0 without a bound pixel-pack buffer (out_format 3)"},
    {"host framebuffer read into a short pixel-pack buffer",
     [](HostOutput& o, const TestFramebuffer&) { o.PackMode(HOST_OUTPUT_RGBA_READ_FRAMEBUFFER, 16); },
     ": host-output mode 4 reads 192 bytes into a pixel-pack buffer of 16 (out_format 3)"},
    {"host framebuffer packed into a short pixel-pack buffer",
     [](HostOutput& o, const TestFramebuffer&) { o.PackMode(HOST_OUTPUT_NV12_PACK, kW * kH); },
     ": host-output mode 8 reads 72 bytes into a pixel-pack buffer of 48 (out_format 3)"},
};

class RefusedFrameOutputs : public InvertingItemLibraryTest {
 protected:
  // Renders one frame into an RGBA buffer and returns its pixels, the reference the tests compare
  // with. The input is the same gradient at each call, so two results differ only if state left in
  // the library or in GL has changed.
  std::vector<uint8_t> Good(const FrameCall& call) {
    std::vector<uint8_t> in = Gradient(kW, kH), out(size_t(kW) * kH * 4, 0);
    EXPECT_NE(call.render(out.data(), FRAME_FORMAT_RGBA_BUFFER, in.data(), kW, kH, items_), 0);
    return out;
  }
  // The refused frame, over a host framebuffer of a colour of its own.
  void ExpectRefused(const FrameCall& call, const OutputCase& k) {
    // Declared before the output, so it is destroyed after it and outlives the names a case copies
    // from it.
    TestFramebuffer host(kW, kH);
    host.Bind();
    ClearColor(kHostColour, kHostColour, kHostColour, 1.f);
    // Read before the case is made, because a case may leave a pixel-pack buffer bound, and GL
    // then sends pixel reads into that buffer and not to client memory.
    const std::vector<uint8_t> host_before = ReadPixels(0, 0, kW, kH);
    HostOutput out;
    k.make(out, host);
    const std::vector<uint8_t> pack_before = out.PackBytes();
    std::vector<uint8_t> in = Gradient(kW, kH);
    {
      // The capture covers the render call alone, so that the count of one line is not disturbed
      // by the setup or the checks after it.
      LogCapture log;
      Log::Instance()->SetLogLevel(kWarnLevel);
      EXPECT_EQ(call.render_to(out.format, out.ptr, FRAME_FORMAT_RGBA_BUFFER, in.data(), kW, kH, items_), 0);
      EXPECT_EQ(log.Count("\n"), 1u) << log.text();
      // The newline closes the match: without it the text for format 1 would also be found in a
      // line about format 11.
      EXPECT_TRUE(log.Has(call.name + std::string(k.line) + "\n")) << log.text();
    }
    EXPECT_EQ(out.luma, std::vector<uint8_t>(out.luma.size(), kFill));
    EXPECT_EQ(out.chroma, std::vector<uint8_t>(out.chroma.size(), kFill));
    // Must come before the unbinding below, as PackBytes reads the bound buffer.
    EXPECT_EQ(out.PackBytes(), pack_before);
    GLint pack = 0;
    glGetIntegerv(GL_PIXEL_PACK_BUFFER_BINDING, &pack);
    // For a case without a buffer, pack is 0 and the binding is expected to be 0 as well.
    EXPECT_EQ(GLuint(pack), out.pack);
    // Needed for the pixel comparison that follows, which would otherwise read into the host's
    // buffer.
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    // The host's framebuffer must still be the bound one; the next read depends on it too.
    EXPECT_EQ(BoundFramebuffer(), int(host.fbo()));
    EXPECT_EQ(ReadPixels(0, 0, kW, kH), host_before);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
  }
};

TEST_F(RefusedFrameOutputs, EveryCallAndOutputAnswersZeroFirstAndAfterAGoodFrame) {
  for (const FrameCall& call : kFrameCalls) {
    const std::vector<uint8_t> good = Good(call);
    for (const OutputCase& k : kOutputCases) {
      // The first pass refuses a frame right after Fresh(), the second right after a good one.
      // Both end with a good frame, so a refusal that left something behind shows in the pixels.
      for (bool after_good : {false, true}) {
        SCOPED_TRACE(std::string(call.name) + ", " + k.name + (after_good ? ", after a good frame" : ", first"));
        if (after_good)
          EXPECT_EQ(Good(call), good);
        else
          Fresh();
        ExpectRefused(call, k);
        EXPECT_EQ(Good(call), good);
      }
    }
  }
}

// A host-output mode that reads into the host's pixel-pack buffer finds the buffer the host bound,
// though the frame draws with the library's own GL state.
TEST_F(RefusedFrameOutputs, AHostOutputModeReadsIntoThePixelPackBufferTheHostBound) {
  for (const FrameCall& call : kFrameCalls) {
    SCOPED_TRACE(call.name);
    const std::vector<uint8_t> good = Good(call);
    TestFramebuffer host(kW, kH);
    host.Bind();
    HostOutput out;
    // 8 * 6 * 4 = 192 bytes, exactly what this mode reads; the table above has the same mode
    // refused with a buffer of 16.
    out.PackMode(HOST_OUTPUT_RGBA_READ_FRAMEBUFFER, kW * kH * 4);
    std::vector<uint8_t> in = Gradient(kW, kH);
    EXPECT_NE(call.render_to(out.format, out.ptr, FRAME_FORMAT_RGBA_BUFFER, in.data(), kW, kH, items_), 0);
    GLint bound = 0;
    glGetIntegerv(GL_PIXEL_PACK_BUFFER_BINDING, &bound);
    // Checked before PackBytes, which relies on this binding to read the result.
    EXPECT_EQ(GLuint(bound), out.pack);
    // Read from the frame target as the RGBA buffer output reads it.
    EXPECT_LE(MaxDifference(out.PackBytes(), good), 1);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
  }
}

}  // namespace
}  // namespace kelo::test
