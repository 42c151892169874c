// An input the library refuses, after a good frame of the same call and format: every render call
// answers 0 with one log line naming the cause, hands the host's output nothing, and the next good
// frame equals the one before the refusals.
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
  const char* line;  // what the refusal says
};

// Each record field the conversion reads, spoiled one at a time.
const BadCase kBadCases[] = {
    {kAnyFormat, "null pointer", [](const HostInput&, BadInput&) {}, "InputProcess: null input"},
    {kAnyFormat, "unknown format",
     [](const HostInput& good, BadInput& bad) {
       bad.format = kUnknownFormat;
       bad.ptr = good.ptr;
     },
     "InputProcess: unknown input format (in_format 15)"},
    {FRAME_FORMAT_TEXTURE, "texture name 0", [](const HostInput&, BadInput& bad) { bad.ptr = &bad.name; },
     "InputProcess: texture name 0 (in_format 1)"},
    {FRAME_FORMAT_NV12_PLANES, "no luma plane", [](const HostInput& g, BadInput& b) { b.Planes(g).y = nullptr; },
     "InputProcess: null plane"},
    {FRAME_FORMAT_NV12_PLANES, "no chroma plane", [](const HostInput& g, BadInput& b) { b.Planes(g).uv = nullptr; },
     "InputProcess: null plane"},
    {FRAME_FORMAT_NV12_PLANES, "luma stride below the width",
     [](const HostInput& g, BadInput& b) { b.Planes(g).y_stride = kW - 1; }, "InputProcess: stride too small"},
    {FRAME_FORMAT_NV12_PLANES, "chroma stride below the width",
     [](const HostInput& g, BadInput& b) { b.Planes(g).uv_stride = kW - 2; }, "InputProcess: stride too small"},
    {FRAME_FORMAT_PIXEL_BUFFER, "no data", [](const HostInput& g, BadInput& b) { b.Pixel(g).data = nullptr; },
     "InputProcess: pixel buffer without data"},
    {FRAME_FORMAT_PIXEL_BUFFER, "no texture", [](const HostInput& g, BadInput& b) { b.Pixel(g).texture = 0; },
     "InputProcess: pixel buffer without texture"},
    {FRAME_FORMAT_TEXTURE_AND_BUFFER, "texture name 0", [](const HostInput& g, BadInput& b) { b.Both(g).texture = 0; },
     "InputProcess: texture name 0 (in_format 9)"},
    {FRAME_FORMAT_TEXTURE_AND_BUFFER, "no bgra plane",
     [](const HostInput& g, BadInput& b) { b.Both(g).bgra = nullptr; },
     "InputProcess: bgra plane null or stride too small"},
    {FRAME_FORMAT_TEXTURE_AND_BUFFER, "bgra stride below the width",
     [](const HostInput& g, BadInput& b) { b.Both(g).bgra_stride = 4 * kW - 1; },
     "InputProcess: bgra plane null or stride too small"},
    {FRAME_FORMAT_TEXTURE_AND_BUFFER, "yuv without planes",
     [](const HostInput& g, BadInput& b) { b.Both(g).is_yuv = 1; }, "InputProcess: null plane"},
};

// The host's output before any frame reaches it.
const std::vector<uint8_t> kUntouched(size_t(kW) * kH * 4, 0x5A);

// The frame into out answers 0 with the one line, leaves out as it was and GL without an error.
void ExpectRefused(const std::function<int(void* out)>& render, const char* line) {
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
        ExpectRefused([&](void* out) { return call.render(out, bad.format, bad.ptr, kW, kH, items); }, k.line);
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
                  "InputProcess: null input (in_format 12)");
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
  GLuint no_texture = 0;
  const struct {
    int format;
    void* image;
    const char* line;
  } cases[] = {{FRAME_FORMAT_RGBA_BUFFER, nullptr, "InputProcess: null input (in_format 4)"},
               {FRAME_FORMAT_TEXTURE, &no_texture, "InputProcess: texture name 0 (in_format 1)"}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.line);
    ExpectRefused([&](void* out) { return split(out, k.format, k.image); }, k.line);
  }
  ASSERT_NE(split(after.data(), FRAME_FORMAT_RGBA_BUFFER, SplitSecondImage().data()), 0);
  EXPECT_EQ(after, before);
}

}  // namespace
}  // namespace kelo::test
