// An input the library refuses, after a good frame of the same call and format: every render call
// answers 0 with one log line naming the call and the cause, hands the host's output nothing, and
// the next good frame equals the one before the refusals.
#include <gtest/gtest.h>

#include <functional>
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

constexpr int kW = kHostInputW, kH = kHostInputH;
constexpr int kWarnLevel = 3;  // warnings and errors only: the calls' own debug lines aside
constexpr int kAnyFormat = -1;
constexpr int kUnknownFormat = 15;
constexpr GLuint kNoTexture = 987655;  // names no texture of the test's context

// A bad form of a good host frame: its own copy of the record with one field spoiled.
struct BadInput {
  int format = 0;
  void* ptr = nullptr;
  GLuint name = 0;
  PixelBufferFrame pixel{};
  NV12PlanesFrame planes{};
  TextureAndBufferFrame both{};
  // The good frame's record, copied for spoiling and pointed to.
  NV12PlanesFrame& Planes(const HostInput& good) { return Copy(good.planes, planes); }
  PixelBufferFrame& Pixel(const HostInput& good) { return Copy(good.pixel, pixel); }
  TextureAndBufferFrame& Both(const HostInput& good) { return Copy(good.both, both); }

 private:
  template <typename Record>
  Record& Copy(const Record& from, Record& to) {
    to = from;
    ptr = &to;
    return to;
  }
};

struct BadCase {
  int format;  // the good frame's format it spoils, or kAnyFormat
  const char* name;
  void (*spoil)(const HostInput& good, BadInput& bad);
  const char* line;  // what the refusal says after the call's name
};

// Each record field the conversion reads, spoiled one at a time.
const BadCase kBadCases[] = {
    {kAnyFormat, "null pointer", [](const HostInput&, BadInput&) {}, ": null input (in_format "},
    {kAnyFormat, "unknown format",
     [](const HostInput& good, BadInput& bad) {
       bad.format = kUnknownFormat;
       bad.ptr = good.ptr;
     },
     ": unknown input format (in_format 15)"},
    {kAnyFormat, "external texture that is no texture",
     [](const HostInput&, BadInput& bad) {
       bad.format = FRAME_FORMAT_EXTERNAL_TEXTURE;
       bad.name = kNoTexture;
       bad.ptr = &bad.name;
     },
     ": texture 987655 names no texture (in_format 6)"},
    {FRAME_FORMAT_TEXTURE, "texture name 0", [](const HostInput&, BadInput& bad) { bad.ptr = &bad.name; },
     ": texture name 0 (in_format 1)"},
    {FRAME_FORMAT_TEXTURE, "a name that is no texture",
     [](const HostInput&, BadInput& bad) {
       bad.name = kNoTexture;
       bad.ptr = &bad.name;
     },
     ": texture 987655 names no texture (in_format 1)"},
    {FRAME_FORMAT_NV12_PLANES, "no luma plane", [](const HostInput& g, BadInput& b) { b.Planes(g).y = nullptr; },
     ": null plane (in_format 8)"},
    {FRAME_FORMAT_NV12_PLANES, "no chroma plane", [](const HostInput& g, BadInput& b) { b.Planes(g).uv = nullptr; },
     ": null plane (in_format 8)"},
    {FRAME_FORMAT_NV12_PLANES, "luma stride below the width",
     [](const HostInput& g, BadInput& b) { b.Planes(g).y_stride = kW - 1; }, ": stride too small (y 7 for 8"},
    {FRAME_FORMAT_NV12_PLANES, "chroma stride below the width",
     [](const HostInput& g, BadInput& b) { b.Planes(g).uv_stride = kW - 2; }, ": stride too small (y 12 for 8, uv 6"},
    {FRAME_FORMAT_PIXEL_BUFFER, "no data", [](const HostInput& g, BadInput& b) { b.Pixel(g).data = nullptr; },
     ": pixel buffer without data (in_format 7)"},
    {FRAME_FORMAT_PIXEL_BUFFER, "no texture", [](const HostInput& g, BadInput& b) { b.Pixel(g).texture = 0; },
     ": pixel buffer without texture (in_format 7)"},
    {FRAME_FORMAT_PIXEL_BUFFER, "a texture that is no texture",
     [](const HostInput& g, BadInput& b) { b.Pixel(g).texture = kNoTexture; },
     ": pixel buffer texture 987655 names no texture (in_format 7)"},
    {FRAME_FORMAT_TEXTURE_AND_BUFFER, "texture name 0", [](const HostInput& g, BadInput& b) { b.Both(g).texture = 0; },
     ": texture name 0 (in_format 9)"},
    {FRAME_FORMAT_TEXTURE_AND_BUFFER, "a texture that is no texture",
     [](const HostInput& g, BadInput& b) { b.Both(g).texture = kNoTexture; },
     ": texture 987655 names no texture (in_format 9)"},
    {FRAME_FORMAT_TEXTURE_AND_BUFFER, "no bgra plane",
     [](const HostInput& g, BadInput& b) { b.Both(g).bgra = nullptr; },
     ": bgra plane null or stride too small (in_format 9)"},
    {FRAME_FORMAT_TEXTURE_AND_BUFFER, "bgra stride below the width",
     [](const HostInput& g, BadInput& b) { b.Both(g).bgra_stride = 4 * kW - 1; },
     ": bgra plane null or stride too small (in_format 9)"},
    {FRAME_FORMAT_TEXTURE_AND_BUFFER, "yuv without planes",
     [](const HostInput& g, BadInput& b) { b.Both(g).is_yuv = 1; }, ": null plane (in_format 9)"},
};

// The host's output before any frame reaches it.
const std::vector<uint8_t> kUntouched(size_t(kW) * kH * 4, 0x5A);

// The frame into out answers 0 with the one line, leaves out as it was and GL without an error.
void ExpectRefused(const std::function<int(void* out)>& render, const std::string& line) {
  std::vector<uint8_t> out = kUntouched;
  LogCapture log;
  Log::Instance()->SetLogLevel(kWarnLevel);
  EXPECT_EQ(render(out.data()), 0);
  EXPECT_EQ(log.Count("\n"), 1u) << log.text();
  EXPECT_TRUE(log.Has(line)) << log.text();
  EXPECT_EQ(out, kUntouched);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

using RefusedFrameInputs = LibraryGLTest;

TEST_F(RefusedFrameInputs, EveryCallAndFormatAnswersZeroAndTheNextFrameIsRight) {
  const int invert = CreateItem({{"script.js", InvertingScript()}});
  ASSERT_GT(invert, 0);
  for (const FrameCall& call : kFrameCalls) {
    for (const InputCase& input : kHostInputs) {
      SCOPED_TRACE(std::string(call.name) + ", " + input.name);
      HostInput good;
      input.make(good);
      std::vector<int> items{invert};
      std::vector<uint8_t> before = kUntouched;
      ASSERT_NE(call.render(before.data(), good.format, good.ptr, kW, kH, items), 0);
      ASSERT_NE(before, kUntouched);
      for (const BadCase& k : kBadCases) {
        if (k.format != kAnyFormat && k.format != good.format) continue;
        SCOPED_TRACE(k.name);
        BadInput bad;
        bad.format = good.format;
        k.spoil(good, bad);
        ExpectRefused([&](void* out) { return call.render(out, bad.format, bad.ptr, kW, kH, items); },
                      call.name + std::string(k.line));
      }
      std::vector<uint8_t> after = kUntouched;
      EXPECT_NE(call.render(after.data(), good.format, good.ptr, kW, kH, items), 0);
      EXPECT_EQ(after, before);
    }
  }
}

// A format without an image is not refused for having none; a null avatar-information record is.
TEST_F(RefusedFrameInputs, FormatsWithoutAnImageAreRefusedOnlyForANullRecord) {
  std::vector<int> items;
  for (const FrameCall& call : kFrameCalls) {
    SCOPED_TRACE(call.name);
    for (const InputCase& input : kImagelessHostInputs) {
      SCOPED_TRACE(input.name);
      HostInput in;
      input.make(in);
      std::vector<uint8_t> out = kUntouched;
      EXPECT_NE(call.render(out.data(), in.format, in.ptr, kW, kH, items), 0);
    }
    ExpectRefused([&](void* out) { return call.render(out, FRAME_FORMAT_AVATAR_INFO, nullptr, kW, kH, items); },
                  call.name + std::string(": null input (in_format 12)"));
  }
}

// The split view's second image is the frame's input as much as the main one.
TEST_F(RefusedFrameInputs, ASplitViewWhoseSecondImageIsRefusedAnswersZero) {
  std::vector<uint8_t> in = Gradient(kW, kH);
  std::vector<uint8_t> before = kUntouched, after = kUntouched;
  const auto split = [&](void* out, int format, void* image) {
    return RenderSplitView(out, FRAME_FORMAT_RGBA_BUFFER, in.data(), kW, kH, format, image);
  };
  ASSERT_NE(split(before.data(), FRAME_FORMAT_RGBA_BUFFER, SplitSecondImage().data()), 0);
  GLuint no_texture = 0, not_a_texture = kNoTexture;
  const struct {
    int format;
    void* image;
    const char* line;
  } cases[] = {{FRAME_FORMAT_RGBA_BUFFER, nullptr, "null input (in_format 4)"},
               {FRAME_FORMAT_TEXTURE, &no_texture, "texture name 0 (in_format 1)"},
               {FRAME_FORMAT_TEXTURE, &not_a_texture, "texture 987655 names no texture (in_format 1)"}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.line);
    ExpectRefused([&](void* out) { return split(out, k.format, k.image); },
                  std::string("vkRenderBundlesSplitView: second image: ") + k.line);
  }
  ASSERT_NE(split(after.data(), FRAME_FORMAT_RGBA_BUFFER, SplitSecondImage().data()), 0);
  EXPECT_EQ(after, before);
}

// An item whose non-face pass draws a colour that steps with every frame it runs.
constexpr char kSteppingScript[] =
    "({ n: 0, RenderNonFace: function(f) { this.n += 1;\n"
    "  Vantelisk.RenderScreenQuad('vec4 shader_main(){ return vec4(' + (this.n / 8).toFixed(3) +\n"
    "                             ', 0.5, 0.25, 1.0); }', {}); } })";

// A split view whose second image is refused runs nothing of its frame: a stepping item is where
// it would be without the refused frame.
TEST_F(RefusedFrameInputs, ASplitViewRefusingItsSecondImageAdvancesNothing) {
  std::vector<uint8_t> in = Gradient(kW, kH);
  std::vector<int> items;
  const auto split = [&](void* out, void* image) {
    return RenderSplitView(FRAME_FORMAT_RGBA_BUFFER, out, FRAME_FORMAT_RGBA_BUFFER, in.data(), kW, kH,
                           FRAME_FORMAT_RGBA_BUFFER, image, items);
  };
  const auto good = [&] {
    std::vector<uint8_t> out = kUntouched;
    EXPECT_NE(split(out.data(), SplitSecondImage().data()), 0);
    return out;
  };
  items = {CreateItem({{"script.js", kSteppingScript}})};
  ASSERT_GT(items[0], 0);
  const std::vector<uint8_t> first = good(), second = good();
  ASSERT_NE(first, second);  // the item steps
  vkDestroyItem(items[0]);
  items = {CreateItem({{"script.js", kSteppingScript}})};
  ASSERT_GT(items[0], 0);
  EXPECT_EQ(good(), first);
  ExpectRefused([&](void* out) { return split(out, nullptr); },
                "vkRenderBundlesSplitView: second image: null input (in_format 4)");
  EXPECT_EQ(good(), second);
}

}  // namespace
}  // namespace kelo::test
