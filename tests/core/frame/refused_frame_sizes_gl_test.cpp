// A frame size that is not 1 to 16384 on each side, after a good frame of the same call and
// input: every render call answers 0 with one log line, touches nothing the host gave, and the
// next good frame equals the one before the refusals.
#include <gtest/gtest.h>

#include <algorithm>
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

struct Size {
  int w, h;
};
const Size kRefusedSizes[] = {{0, 0}, {-4, 4}, {16385, 1}, {0, 8}, {8, 0}, {1, 16385}};

size_t Lines(const std::string& text) { return size_t(std::count(text.begin(), text.end(), '\n')); }

using RefusedFrameSizes = LibraryGLTest;

TEST_F(RefusedFrameSizes, EveryCallAndInputAnswersZeroAndTheNextFrameIsRight) {
  const int invert = CreateItem({{"script.js", InvertingScript()}});
  ASSERT_GT(invert, 0);
  std::vector<const InputCase*> inputs;
  for (const InputCase& input : kHostInputs) inputs.push_back(&input);
  for (const InputCase& input : kImagelessHostInputs) inputs.push_back(&input);
  for (const FrameCall& call : kFrameCalls) {
    for (const InputCase* input : inputs) {
      SCOPED_TRACE(std::string(call.name) + ", " + input->name);
      HostInput in;
      input->make(in);
      std::vector<int> items{invert};
      const std::vector<uint8_t> untouched(size_t(kW) * kH * 4, 0x5A);
      std::vector<uint8_t> before = untouched;
      ASSERT_NE(call.render(before.data(), in.format, in.ptr, kW, kH, items), 0);
      ASSERT_NE(before, untouched);
      for (const Size& size : kRefusedSizes) {
        SCOPED_TRACE(std::to_string(size.w) + "x" + std::to_string(size.h));
        std::vector<uint8_t> out = untouched;
        LogCapture log;
        Log::Instance()->SetLogLevel(kWarnLevel);
        EXPECT_EQ(call.render(out.data(), in.format, in.ptr, size.w, size.h, items), 0);
        EXPECT_EQ(Lines(log.text()), 1u) << log.text();
        const std::string line = std::string(call.name) + ": size " + std::to_string(size.w) + "x" +
                                 std::to_string(size.h) + " refused, each side must be 1 to ";
        EXPECT_TRUE(log.Has(line)) << log.text();
        EXPECT_EQ(out, untouched);
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
      }
      std::vector<uint8_t> after = untouched;
      EXPECT_NE(call.render(after.data(), in.format, in.ptr, kW, kH, items), 0);
      EXPECT_EQ(after, before);
    }
  }
}

// The working size is checked with the frame's: an output resolution no frame can have refuses
// every frame the same way until it is cleared.
TEST_F(RefusedFrameSizes, AnOutputResolutionNoFrameCanHaveIsRefusedTheSameWay) {
  struct ClearResolution {
    ~ClearResolution() { vkSetOutputResolution(0, 0); }
  } clear;
  std::vector<int> items;
  for (const FrameCall& call : kFrameCalls) {
    SCOPED_TRACE(call.name);
    std::vector<uint8_t> in = Gradient(kW, kH);
    const std::vector<uint8_t> untouched(in.size(), 0x5A);
    std::vector<uint8_t> before = untouched, out = untouched, after = untouched;
    ASSERT_NE(call.render(before.data(), FRAME_FORMAT_RGBA_BUFFER, in.data(), kW, kH, items), 0);
    vkSetOutputResolution(16385, kH);
    {
      LogCapture log;
      Log::Instance()->SetLogLevel(kWarnLevel);
      EXPECT_EQ(call.render(out.data(), FRAME_FORMAT_RGBA_BUFFER, in.data(), kW, kH, items), 0);
      EXPECT_EQ(Lines(log.text()), 1u) << log.text();
      EXPECT_TRUE(log.Has(std::string(call.name) + ": output resolution 16385x6 refused, each side must be 1 to "))
          << log.text();
    }
    EXPECT_EQ(out, untouched);
    vkSetOutputResolution(0, 0);
    EXPECT_NE(call.render(after.data(), FRAME_FORMAT_RGBA_BUFFER, in.data(), kW, kH, items), 0);
    EXPECT_EQ(after, before);
  }
}

}  // namespace
}  // namespace kelo::test
