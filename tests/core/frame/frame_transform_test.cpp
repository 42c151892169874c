// Orientation states, their exports, the working size and the crop and sample-count settings.
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "core/frame/frame_transform.h"
#include "core/kelo_context.h"
#include "core/api/kelo_frame_api.h"
#include "core/api/kelo_cxx_api.h"
#include "core/frame/output_crop.h"
#include "modules/vkai_wrapper/vkai_wrapper.h"
#include "tests/core/frame/frame_orient.h"
#include "tests/core/log_capture.h"

namespace kelo::test {
namespace {

// The tests set orientation, size, crop and sample-count state, mostly through the exported calls,
// and read the result back from g_context, from the getters or from the AI wrapper. All of that
// state is global, so the fixture clears its part of g_context before and after each test. A
// transform is held both as flip and rotation fields and as a matrix, and the tests check the two
// separately. The buffer orientation also travels on to the AI wrapper and decides whether the
// working size swaps its sides.
class Transforms : public ::testing::Test {
 protected:
  void SetUp() override { Reset(); }
  void TearDown() override { Reset(); }
  // Writes the fields directly, so no setter's log line or side effect is involved. A default
  // mat_s is disabled, which the ConvertMatrix and working size tests rely on when they call this
  // between cases.
  static void Reset() {
    g_context.m_tex_mat = mat_s{};
    g_context.m_buf_mat = mat_s{};
    g_context.m_out_mat = mat_s{};
    g_context.m_rotation_mode = 0;
    g_context.m_device_orientation = 0;
    g_context.m_output_resolution = {};
    g_context.m_output_image_size = {};
    g_context.m_crop_pixels.clear();
    g_context.m_multisamples = 0;
  }
  // Asks the wrapper's pipeline instead of g_context, so a test sees what was really handed over.
  static void AIResult(int& rotation, bool& flip_x, bool& flip_y) {
    VkAIWrapper::Instance().Pipeline().HumanProcessorGetRotationAndMirrorType(rotation, flip_x, flip_y);
  }
};

// The 2x2 block the shaders apply, from the stored matrix (element (r, c) at 4c + r).
std::array<int, 4> Block(const mat_s& m) {
  // Gives the block row by row: (0,0), (0,1), (1,0), (1,1). Rounding comes before the cast because
  // a cast alone would turn 0.9999 into 0.
  return {int(std::lround(m.matrix[0])), int(std::lround(m.matrix[4])), int(std::lround(m.matrix[1])),
          int(std::lround(m.matrix[5]))};
}

// Input and output use different tables for the same transform number, so one number is set on
// both kinds of state and each is compared with its own columns and its own expected block.
TEST_F(Transforms, EachTransformStoresItsTableRowAndMatrix) {
  struct Row {
    int t, in_flip, in_rot, out_flip, out_rot;
  };
  // The two halves of a row are tied: the output flip is the opposite of the input flip, and the
  // output rotation is (2 - input rotation) mod 4. Transform 6 has input flip 1 and rotation 3, so
  // its output has flip 0 and rotation (2 - 3) mod 4 = 3.
  const Row rows[] = {{0, 0, 0, 1, 2}, {1, 0, 1, 1, 1}, {2, 0, 2, 1, 0}, {3, 0, 3, 1, 3},
                      {4, 1, 2, 0, 0}, {5, 1, 0, 0, 2}, {6, 1, 3, 0, 3}, {7, 1, 1, 0, 1}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.t);
    mat_s in, out;
    in.SetInputMatrixState(static_cast<TRANSFORM_MATRIX>(r.t));
    out.SetOutputMatrixState(static_cast<TRANSFORM_MATRIX>(r.t));
    EXPECT_EQ(in.flip_x, r.in_flip);
    EXPECT_EQ(in.rotation_mode, r.in_rot);
    EXPECT_EQ(out.flip_x, r.out_flip);
    EXPECT_EQ(out.rotation_mode, r.out_rot);
    // No row needs flip_y, since a vertical flip is the same as a horizontal flip with a half
    // turn.
    EXPECT_EQ(in.flip_y, 0);
    EXPECT_EQ(in.enabled, 1);
    EXPECT_EQ(in.flag, 0);
    EXPECT_EQ(in.transform(), r.t);
    const Orient oi = InputOrient(r.t), oo = OutputOrient(r.t);
    EXPECT_EQ(Block(in), (std::array<int, 4>{oi.m[0], oi.m[1], oi.m[2], oi.m[3]}));
    EXPECT_EQ(Block(out), (std::array<int, 4>{oo.m[0], oo.m[1], oo.m[2], oo.m[3]}));
  }
  // Output transform 0 is the identity, input transform 0 a vertical flip.
  mat_s out;
  // The stored fields for this transform are flip 1 and rotation 2, yet the matrix is the
  // identity, so the matrix cannot be read straight off the fields.
  out.SetOutputMatrixState(TRANSFORM_TURN_0);
  EXPECT_EQ(Block(out), (std::array<int, 4>{1, 0, 0, 1}));
}

// Starting from a turn of 3 makes the kept rotation visible, as a reset to defaults would give 0.
// The number itself is still stored, so transform() answers 9 while the fields belong to transform
// 3.
TEST_F(Transforms, AboveSevenKeepsTheFlipsAndRotation) {
  mat_s m;
  m.SetInputMatrixState(TRANSFORM_TURN_3);
  m.SetInputMatrixState(static_cast<TRANSFORM_MATRIX>(9));
  EXPECT_EQ(m.transform(), 9);
  EXPECT_EQ(m.rotation_mode, 3);
  EXPECT_EQ(m.flip_x, 0);
}

TEST_F(Transforms, SetInputCameraMatrixSelectsByFlipsAndRotation) {
  struct Case {
    int fx, fy, rot, t;
  };
  // A flip in y counts as a flip in x plus two quarter turns, and any positive flip value counts
  // as set. So (0, 5, 1) becomes flip 1 with rotation 3, transform 6, and (1, 1, 3) becomes no
  // flip with rotation (3 + 2) mod 4 = 1, transform 1. A negative flip drops the whole request to
  // transform 0, whatever the rotation, and rotation 4 gives 0 too.
  const Case cases[] = {{1, 1, 0, 2}, {0, 1, 0, 4}, {-1, 0, 1, 0}, {0, 0, 3, 3}, {0, 5, 1, 6},
                        {2, 0, 1, 7}, {1, 0, 2, 4}, {1, 1, 3, 1}, {0, 0, 4, 0}, {0, -1, 2, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.fx << "," << c.fy << "," << c.rot);
    vkSetInputCameraMatrix(c.fx, c.fy, c.rot);
    EXPECT_EQ(g_context.m_tex_mat.transform(), c.t);
  }
  // The getter reports the stored form, not the arguments: both flips come back as a plain half
  // turn. Starting from -1 shows that all three outputs are written.
  vkSetInputCameraMatrix(1, 1, 0);
  int fx = -1, fy = -1, rot = -1;
  vkGetInputCameraMatrix(fx, fy, rot);
  EXPECT_EQ((std::array<int, 3>{fx, fy, rot}), (std::array<int, 3>{0, 0, 2}));
  vkSetInputCameraMatrix(0, 1, 0);
  vkGetInputCameraMatrix(fx, fy, rot);
  EXPECT_EQ((std::array<int, 3>{fx, fy, rot}), (std::array<int, 3>{1, 0, 2}));
}

// Enabling alone does not build the matrix of transform 0, which for input is a vertical flip;
// that takes the setter. Disabling clears only the enabled field, so the output rotation of 2
// survives.
TEST_F(Transforms, StateExportsEnableOnlyAndLog) {
  LogCapture log;
  vkSetInputCameraTextureMatrixState(true);
  EXPECT_TRUE(log.Has("vkSetInputCameraTextureMatrixState(isEnable:true)"));
  EXPECT_EQ(g_context.m_tex_mat.matrix, mat_s::Identity());  // enabled before any transform: identity
  vkSetInputCameraTextureMatrix(TRANSFORM_TURN_0);
  EXPECT_EQ(Block(g_context.m_tex_mat), (std::array<int, 4>{1, 0, 0, -1}));
  EXPECT_TRUE(log.Has("SetInputMatrixState: flip_x = 0, flip_y = 0, rotation_mode = 0"));
  vkSetOutputMatrix(TRANSFORM_TURN_0);
  EXPECT_EQ(g_context.m_out_mat.flip_x, 1);
  EXPECT_EQ(g_context.m_out_mat.rotation_mode, 2);
  EXPECT_EQ(g_context.m_out_mat.enabled, 1);
  EXPECT_TRUE(log.Has("SetOutputMatrixState: flip_x = 1, flip_y = 0, rotation_mode = 2"));
  vkSetOutputMatrixState(false);
  EXPECT_EQ(g_context.m_out_mat.enabled, 0);
  EXPECT_EQ(g_context.m_out_mat.rotation_mode, 2);
}

// The starting values differ from the expected ones, so an output left unwritten would fail. Both
// the setter and the state switch must update the wrapper, and switching back on must hand over
// the stored transform again.
TEST_F(Transforms, BufferMatrixReachesTheAIWrapper) {
  int rot = -1;
  bool fx = false, fy = true;
  vkSetInputCameraBufferMatrix(TRANSFORM_FLIP_Y_TURN_1);  // flip_x 1, rotation 3
  AIResult(rot, fx, fy);
  EXPECT_EQ(rot, 3);
  EXPECT_TRUE(fx);
  EXPECT_FALSE(fy);
  vkSetInputCameraBufferMatrixState(false);  // disabled hands transform 0, whatever is stored
  AIResult(rot, fx, fy);
  EXPECT_EQ(rot, 0);
  EXPECT_FALSE(fx);
  EXPECT_EQ(g_context.m_buf_mat.transform(), TRANSFORM_FLIP_Y_TURN_1);
  vkSetInputCameraBufferMatrixState(true);
  AIResult(rot, fx, fy);
  EXPECT_EQ(rot, 3);
}

// The argument picks the direction: true copies buffer to texture, false copies texture to buffer.
// A copy needs an enabled source and a disabled destination, so an orientation the host has
// already set is not overwritten.
TEST_F(Transforms, ConvertMatrixCopiesOnlyIntoADisabledState) {
  vkSetInputCameraBufferMatrix(TRANSFORM_TURN_1);
  ConvertMatrix(true);
  EXPECT_EQ(g_context.m_tex_mat.enabled, 1);
  EXPECT_EQ(g_context.m_tex_mat.transform(), TRANSFORM_TURN_1);
  vkSetInputCameraBufferMatrix(TRANSFORM_TURN_3);
  ConvertMatrix(true);  // both enabled: nothing changes
  EXPECT_EQ(g_context.m_tex_mat.transform(), TRANSFORM_TURN_1);

  Reset();
  vkSetInputCameraTextureMatrix(TRANSFORM_FLIP_X);
  ConvertMatrix(false);
  EXPECT_EQ(g_context.m_buf_mat.enabled, 1);
  EXPECT_EQ(g_context.m_buf_mat.transform(), TRANSFORM_FLIP_X);
  int rot = -1;
  bool fx = false, fy = false;
  // Copying into the buffer state must reach the AI wrapper as well, here as flip 1 with rotation
  // 0.
  AIResult(rot, fx, fy);
  EXPECT_EQ(rot, 0);
  EXPECT_TRUE(fx);

  Reset();
  ConvertMatrix(false);  // neither enabled
  EXPECT_EQ(g_context.m_buf_mat.enabled, 0);
  EXPECT_EQ(g_context.m_tex_mat.enabled, 0);
}

// The rotation mode is returned as given, even 7, while the device orientation accepts 3 but
// refuses 4 and -1. A refused value returns -1 and keeps the earlier 3.
TEST_F(Transforms, RotationModeAndDeviceOrientation) {
  LogCapture log;
  vkSetDefaultRotationMode(7);
  EXPECT_EQ(vkGetCurrentRotationMode(), 7);
  EXPECT_EQ(vkSetDeviceOrientation(3), 3);
  EXPECT_EQ(g_context.m_device_orientation, 3);
  EXPECT_EQ(vkSetDeviceOrientation(4), -1);
  EXPECT_TRUE(log.Has("orientation is illegal:4"));
  EXPECT_EQ(vkSetDeviceOrientation(-1), -1);
  EXPECT_TRUE(log.Has("orientation is illegal:-1"));
  EXPECT_EQ(g_context.m_device_orientation, 3);
  // Filled with 5 so that the zeros below prove the call wrote both entries.
  int size[2] = {5, 5};
  vkGetCameraImageSize(size);
  EXPECT_EQ(size[0], 0);
  EXPECT_EQ(size[1], 0);
  vkGetCameraImageSize(nullptr);  // refused, no crash
}

TEST_F(Transforms, WorkingSizeFollowsResolutionAndBufferTurn) {
  struct Case {
    std::array<int, 2> resolution;
    int buffer_transform;  // -1: disabled
    std::array<int, 2> old_image;
    std::array<int, 2> image, working, reported;
  };
  // With no resolution set, the image takes the frame's size, and an odd buffer rotation swaps its
  // sides: transform 7 has rotation 1, so 1280x720 becomes 720x1280. With a resolution set, the
  // old image size stays, and the working size is the resolution if both sides are non-zero,
  // otherwise the image size. Thus 640x0 with an old image of 320x200 works at 320x200.
  const Case cases[] = {
      {{0, 0}, 1, {0, 0}, {720, 1280}, {720, 1280}, {720, 1280}},
      {{0, 0}, 2, {0, 0}, {1280, 720}, {1280, 720}, {1280, 720}},
      {{0, 0}, 7, {0, 0}, {720, 1280}, {720, 1280}, {720, 1280}},
      {{0, 0}, -1, {0, 0}, {1280, 720}, {1280, 720}, {1280, 720}},
      {{640, 360}, -1, {320, 200}, {320, 200}, {640, 360}, {640, 360}},
      {{640, 0}, -1, {320, 200}, {320, 200}, {320, 200}, {320, 200}},
      {{640, 0}, -1, {0, 0}, {0, 0}, {0, 0}, {-7, -7}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.resolution[0] << "x" << c.resolution[1] << " t" << c.buffer_transform);
    Reset();
    vkSetOutputResolution(c.resolution[0], c.resolution[1]);
    g_context.m_output_image_size = c.old_image;
    if (c.buffer_transform >= 0) vkSetInputCameraBufferMatrix(static_cast<TRANSFORM_MATRIX>(c.buffer_transform));
    UpdateWorkingSize(1280, 720);
    EXPECT_EQ(g_context.m_output_image_size, c.image);
    EXPECT_EQ((std::array<int, 2>{g_context.g_image_w, g_context.g_image_h}), c.working);
    // The last case has a working size of 0x0, and the getter then leaves its outputs alone, so -7
    // must survive.
    int w = -7, h = -7;
    vkGetOutputResolution(w, h);
    EXPECT_EQ((std::array<int, 2>{w, h}), c.reported);
  }
}

// A refused rectangle returns 0 and leaves the stored one in place, which is why the first
// rectangle is compared again after both refusals.
TEST_F(Transforms, CropRectangleSetAndSized) {
  LogCapture log;
  EXPECT_EQ(vkSetCropState(1), 1);
  EXPECT_EQ(vkSetCropFreePixel(320, 180, 960, 540), 1);
  EXPECT_EQ(g_context.m_crop_pixels, (std::vector<int>{320, 180, 960, 540}));
  EXPECT_EQ(vkSetCropFreePixel(0, 0, -1, 10), 0);
  EXPECT_TRUE(log.Has("illegal parameter"));
  EXPECT_EQ(vkSetCropFreePixel(10, 0, 10, 5), 0);  // no width: no zoom factor
  EXPECT_EQ(g_context.m_crop_pixels, (std::vector<int>{320, 180, 960, 540}));

  struct Case {
    std::array<int, 4> rect;
    bool fits;
    int max_size, tw, th;
  };
  // The expected sizes keep the crop's shape and fit one scale, the larger over both axes of (side
  // + |start + end - side|) / crop side. For 0 to 640 of 1280 that is (1280 + 640) / 640 = 3,
  // giving 1920x1080. The last row would reach 2559x5118, so the limit of 1024 brings it to
  // 512x1024. Edges may equal the frame's size but not pass it, and an empty crop is refused.
  const Case cases[] = {{{320, 180, 960, 540}, true, 8192, 1280, 720}, {{0, 0, 640, 360}, true, 8192, 1920, 1080},
                        {{0, 0, 1280, 720}, true, 8192, 1280, 720},   {{0, 0, 1281, 720}, false, 8192, 0, 0},
                        {{100, 100, 100, 200}, false, 8192, 0, 0},    {{0, 700, 10, 721}, false, 8192, 0, 0},
                        {{1279, 719, 1280, 720}, true, 8192, 2559, 2559},
                        {{1279, 718, 1280, 720}, true, 1024, 512, 1024}};
  for (const Case& c : cases) {
    int tw = 0, th = 0;
    EXPECT_EQ(CropTargetSize(c.rect.data(), 1280, 720, c.max_size, tw, th), c.fits) << c.rect[0] << "," << c.rect[2];
    if (c.fits) {
      EXPECT_EQ(tw, c.tw);
      EXPECT_EQ(th, c.th);
    }
  }
}

// The setter returns the value it stored, so -3 answers 0. No GL context is set up here, and 16 is
// kept as given.
TEST_F(Transforms, SampleCountStoredNeverNegative) {
  LogCapture log;
  EXPECT_EQ(vkSetMultiSamples(-3), 0);
  EXPECT_EQ(vkGetMultiSamples(), 0);
  EXPECT_EQ(vkSetMultiSamples(16), 16);
  EXPECT_EQ(vkGetMultiSamples(), 16);
  EXPECT_TRUE(log.Has("vkSetMultiSamples(16)"));
}

}  // namespace
}  // namespace kelo::test
