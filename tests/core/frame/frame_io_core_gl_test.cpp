// The frame conversions on a core-profile context, as a host with a core profile runs them.
#include <gtest/gtest.h>

#include "core/api/kelo_cxx_api.h"
#include "tests/core/frame/frame_io_support.h"

namespace kelo::test {
namespace {

using FrameIOCore = FrameIOFixture<GLCoreTest>;

TEST_F(FrameIOCore, TurnedBgraAndNv21ThroughEveryStage) {
  // Guards the premise of the test: without a core profile the stages below would pass without
  // exercising it.
  ASSERT_TRUE(IS_CORE_PROFILE);
  const Image img = PatternImage(8, 6, 21);
  std::vector<uint8_t> bgra = SwapRB(img.px);
  vkSetInputCameraBufferMatrix(TRANSFORM_TURN_1);
  vkSetOutputMatrix(TRANSFORM_TURN_1);
  vkSetOutputImageSize(8, 6);
  ASSERT_TRUE(InputProcess(FRAME_FORMAT_BGRA_BUFFER, bgra.data(), 0, nullptr, 8, 6, true, true));
  std::shared_ptr<GLRenderTarget> target = DrawRawIntoMainTarget();
  ASSERT_TRUE(target);
  // The quarter turn exchanges the sides, so the 8 x 6 input is worked on as 6 x 8.
  const Image frame = Resample(img, 6, 8, InputOrient(1));
  EXPECT_EQ(ReadTexture(target->getTex(), 6, 8), frame.px);
  std::vector<uint8_t> out(8 * 6 * 4);
  ASSERT_EQ(OutputProcess(FRAME_FORMAT_BGRA_BUFFER, out.data(), 8, 6, target), 1);
  EXPECT_TRUE(BytesNear(SwapRB(out), Resample(frame, 6, 8, OutputOrient(1)).px, 2));  // 6 x 8 turned into 6 x 8 stretches

  // Drops the turned matrices, so the NV21 round trip runs unturned and can be compared with its
  // own input bytes. A tolerance of 2 absorbs the rounding of two colour conversions.
  ResetFrameSettings();
  Yuv yuv = PatternYuv(8, 6, 0);
  vkSetOutputImageSize(8, 6);
  ASSERT_TRUE(InputProcess(FRAME_FORMAT_NV21_BUFFER, yuv.bytes.data(), 0, nullptr, 8, 6, true, true));
  target = DrawRawIntoMainTarget();
  std::vector<uint8_t> nv21(yuv.bytes.size());
  ASSERT_EQ(OutputProcess(FRAME_FORMAT_NV21_BUFFER, nv21.data(), 8, 6, target), 1);
  EXPECT_TRUE(BytesNear(nv21, yuv.bytes, 2));

  ASSERT_EQ(vkSetCropFreePixel(2, 2, 6, 4), 1);
  RunCrop();
  // Checked last, so an error raised by any earlier stage and still pending is caught here too.
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

}  // namespace
}  // namespace kelo::test
