// What every render call answers for a frame it drew, into the host's framebuffer and into every
// output format, as the README gives it: the texture the frame was drawn into (the split view's
// own target, the host render target's texture), or, for the bundle path drawn straight into the
// host's framebuffer, the number of tracked faces. The same whether the call is the first frame
// of the library or follows every other call.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/api/frame_formats.h"
#include "core/api/kelo_render_api.h"
#include "core/kelo_context.h"
#include "tests/core/frame/host_inputs.h"
#include "tests/core/frame/render_calls.h"
#include "tests/core/frame/render_frame.h"

namespace kelo::test {
namespace {

constexpr int kW = kHostInputW, kH = kHostInputH;

// One output of each kind a host hands, and the framebuffer bound for the call.
struct HostOutputs {
  TestFramebuffer host{kW, kH};
  std::vector<uint8_t> buffer = std::vector<uint8_t>(size_t(kW) * kH * 4, 0);
  std::vector<uint8_t> chroma = std::vector<uint8_t>(size_t(kW) * kH, 0);
  uint32_t texture = 0;
  NV12PlanesFrame planes{buffer.data(), chroma.data(), kW, kW};
  HostRenderTargetOutput target{host.fbo(), host.texture()};
  HostFramebufferOutput record{};
};

struct OutputCase {
  const char* name;
  int format;
  void* (*ptr)(HostOutputs& out);
};

void* Buffer(HostOutputs& o) { return o.buffer.data(); }

const OutputCase kOutputs[] = {
    {"bgra buffer", FRAME_FORMAT_BGRA_BUFFER, Buffer},
    {"texture", FRAME_FORMAT_TEXTURE, [](HostOutputs& o) -> void* { return &o.texture; }},
    {"nv21 buffer", FRAME_FORMAT_NV21_BUFFER, Buffer},
    {"host framebuffer", FRAME_FORMAT_HOST_FRAMEBUFFER, [](HostOutputs&) -> void* { return nullptr; }},
    {"host framebuffer record", FRAME_FORMAT_HOST_FRAMEBUFFER, [](HostOutputs& o) -> void* { return &o.record; }},
    {"rgba buffer", FRAME_FORMAT_RGBA_BUFFER, Buffer},
    {"nv12 planes", FRAME_FORMAT_NV12_PLANES, [](HostOutputs& o) -> void* { return &o.planes; }},
    {"host render target", FRAME_FORMAT_HOST_RENDER_TARGET, [](HostOutputs& o) -> void* { return &o.target; }},
    {"i420 buffer", FRAME_FORMAT_I420_BUFFER, Buffer},
    {"none", FRAME_FORMAT_NONE, [](HostOutputs&) -> void* { return nullptr; }},
};

int TextureOf(const char* target) {
  const std::shared_ptr<GLRenderTarget> rtt = g_context.QueryRtt(target);
  return rtt ? int(rtt->getTex()) : -1;
}

// What the README says the call answers, read from the library after the call.
int Expected(const FrameCall& call, const OutputCase& k, const HostOutputs& o) {
  const std::string name = call.name;
  if (name == "vkRenderBundlesSplitView") return TextureOf("g_rtt_context_split_view");
  if (k.format == FRAME_FORMAT_HOST_RENDER_TARGET) return int(o.host.texture());
  if (name == "vkRenderBundlesEx" && k.format == FRAME_FORMAT_HOST_FRAMEBUFFER) return 0;  // no face tracked
  return TextureOf("g_rtt_context");
}

class FrameResults : public InvertingItemLibraryTest {
 protected:
  void ExpectAnswer(const FrameCall& call, const OutputCase& k) {
    HostOutputs out;
    out.host.Bind();
    std::vector<uint8_t> in = Gradient(kW, kH);
    const int result = call.render_to(k.format, k.ptr(out), FRAME_FORMAT_RGBA_BUFFER, in.data(), kW, kH, items_);
    EXPECT_EQ(result, Expected(call, k, out));
    if (k.format == FRAME_FORMAT_TEXTURE && std::string(call.name) != "vkRenderBundlesSplitView") {
      EXPECT_EQ(int(out.texture), result);
    }
  }
};

TEST_F(FrameResults, EveryCallAndOutputAnswersAsTheReadmeSaysFirstAndAfterTheOthers) {
  for (const FrameCall& call : kFrameCalls) {
    for (const OutputCase& k : kOutputs) {
      SCOPED_TRACE(std::string(call.name) + ", " + k.name + ", the first frame");
      Fresh();
      ExpectAnswer(call, k);
    }
  }
  // Twice round, so that each call also follows every other.
  for (int round = 0; round < 2; ++round) {
    for (const FrameCall& call : kFrameCalls) {
      for (const OutputCase& k : kOutputs) {
        SCOPED_TRACE(std::string(call.name) + ", " + k.name + ", after the others");
        ExpectAnswer(call, k);
      }
    }
  }
}

}  // namespace
}  // namespace kelo::test
