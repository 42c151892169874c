/*
 * Exercises blend shapes and cameras as stand-alone targets: creating, copying out, changing,
 * resetting, printing and deleting them by handle. Most tests set a known state, make a call and
 * read it back through another call or the registry, while the printing checks parse JSON out of
 * the captured log. The two kinds treat a short output buffer differently: a blend shape fills
 * what fits, a camera writes nothing. Failed look-ups return zero, false or null and log a line
 * naming the function and the handle.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>

#include "animator/animation/blend_shape.h"
#include "animator/api/animator_registries.h"
#include "core/api/kelo_animator_api.h"
#include "tests/animator/api/api_dump_json.h"
#include "tests/core/log_capture.h"

namespace {

// Filler for output buffers. No test here stores this value in a target, so an element that still
// holds it was not written.
constexpr float kUntouched = -7.0f;

TEST(BlendShapeApi, PrintCopyResizeResetDelete) {
  kelo::test::LogCapture log;
  const unsigned int bs = CreateBlendShape(3);
  ASSERT_NE(bs, 0u);
  EXPECT_EQ(PrintBlendShape(bs, 1), 1);
  const auto dump = kelo::test::DumpJson(log.text(), "PrintBlendShape");
  ASSERT_TRUE(dump.is_object()) << log.text();
  ASSERT_EQ(dump.size(), 1u);
  // The dump holds the uid as a JSON string, hence the conversion of the handle before comparing.
  EXPECT_EQ(dump["BlendShape"]["Base"]["uid"].get<std::string>(), std::to_string(bs));
  EXPECT_EQ(dump["BlendShape"]["bsCount"], 3);
  EXPECT_EQ(dump["BlendShape"]["bsdata"], nlohmann::json::parse("[0.0, 0.0, 0.0]"));
  // The JSON library treats 0 and 0.0 as equal, so the comparison above would also pass for
  // integers; this line pins the floating-point form.
  EXPECT_TRUE(dump["BlendShape"]["bsdata"][0].is_number_float());

  // Written straight into the registry's object to get three distinct values, so that a shifted or
  // shortened copy shows up.
  animator::BlendShapeGroup().at(bs)->bsdata = {1, 2, 3};
  std::array<float, 5> wide;
  wide.fill(kUntouched);
  // The copy stops at the smaller of capacity and size: with room for 5 and 3 weights it writes 3,
  // and with room for 2 it writes 2. Both return 1, so the result does not reveal a cut-off copy.
  EXPECT_EQ(CopyBlendShapeToMemory(bs, wide.data(), 5), 1);
  EXPECT_EQ(wide, (std::array<float, 5>{1, 2, 3, kUntouched, kUntouched}));
  std::array<float, 3> narrow;
  narrow.fill(kUntouched);
  EXPECT_EQ(CopyBlendShapeToMemory(bs, narrow.data(), 2), 1);
  EXPECT_EQ(narrow, (std::array<float, 3>{1, 2, kUntouched}));
  // A null buffer is accepted when the capacity is 0, but refused as soon as it claims room.
  EXPECT_EQ(CopyBlendShapeToMemory(bs, nullptr, 0), 1);
  EXPECT_EQ(CopyBlendShapeToMemory(bs, nullptr, 3), 0);

  // Growing from 3 to 5 keeps the old weights and fills the new places with zero. A negative size
  // is refused and leaves the size at 5.
  EXPECT_EQ(ResizeBlendShape(bs, 5), 1);
  EXPECT_EQ(GetBlendShapeSize(bs), 5);
  EXPECT_EQ(animator::BlendShapeGroup().at(bs)->bsdata, (std::vector<float>{1, 2, 3, 0, 0}));
  EXPECT_EQ(ResizeBlendShape(bs, -1), 0);
  EXPECT_EQ(GetBlendShapeSize(bs), 5);
  // Reset clears the weights but keeps the resized length of 5, not the 3 from creation.
  EXPECT_EQ(ResetBlendShape(bs), 1);
  EXPECT_EQ(animator::BlendShapeGroup().at(bs)->bsdata, std::vector<float>(5, 0.0f));
  EXPECT_EQ(GetBlendShapeSize(bs), 5);

  EXPECT_EQ(DeleteBlendShape(bs), 1);
  EXPECT_EQ(DeleteBlendShape(bs), 0);
  EXPECT_TRUE(log.Has("(DeleteBlendShape) can not find BlendShape uid=" + std::to_string(bs)));
  EXPECT_EQ(CreateBlendShape(-2), 0u);
  // Zero weights make a valid shape, unlike a negative count. Its size of 0 is also what an
  // unknown handle returns, so it is the successful delete that shows the shape existed.
  const unsigned int empty = CreateBlendShape(0);
  EXPECT_EQ(GetBlendShapeSize(empty), 0);
  EXPECT_EQ(DeleteBlendShape(empty), 1);
}

TEST(BlendShapeApi, UnknownHandlesLogTheirLine) {
  kelo::test::LogCapture log;
  float out[1];
  const struct {
    const char* line;
    int result;
  } calls[] = {
      {"(PrintBlendShape) can not find BlendShape UID=0", PrintBlendShape(0, 1)},
      {"(ResizeBlendShape) can not find BlendShape uid=0", ResizeBlendShape(0, 1)},
      {"(ResetBlendShape) can not find BlendShape uid=0", ResetBlendShape(0)},
      {"(GetBlendShapeSize) can not find BlendShape uid=0", GetBlendShapeSize(0)},
      {"(CopyBlendShapeToMemory) can not find BlendShape uid=0", CopyBlendShapeToMemory(0, out, 1)},
  };
  for (auto const& call : calls) {
    EXPECT_EQ(call.result, 0) << call.line;
    EXPECT_TRUE(log.Has(call.line)) << call.line;
  }
}

// Eye (0, 0, 5) looking at the origin, up +y, field of view 60, and an optional mode flag.
std::array<float, 11> EyeOnZ(float mode) { return {0, 0, 5, 0, 0, 0, 0, 1, 0, 60, mode}; }

TEST(CameraApi, ViewMatrixLayoutAndShortCapacity) {
  const auto values = EyeOnZ(0);
  // Passing 10 leaves out the mode flag, the eleventh value of the array.
  const unsigned int cam = CreateCamera(values.data(), 10);
  ASSERT_NE(cam, 0u);
  std::array<float, 17> out;
  out.fill(kUntouched);
  // The output needs 17 floats, a 4x4 matrix and the field of view. With room for 16 the call
  // still returns 1 but writes nothing, so a caller cannot rely on the result alone.
  EXPECT_EQ(CopyCameraToMemory(cam, out.data(), 16), 1);
  for (float v : out) EXPECT_EQ(v, kUntouched);
  EXPECT_EQ(CopyCameraToMemory(cam, out.data(), 17), 1);
  // The matrix is laid out by columns, with the translation at places 12 to 14. An eye at z = 5
  // looking down at the origin moves the world by -5 along z, and the 60 after the matrix is the
  // field of view.
  const std::array<float, 17> expected = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, -5, 1, 60};
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(out[i], expected[i], 1e-6f) << i;

  std::array<float, 10> lookAt;
  lookAt.fill(kUntouched);
  EXPECT_EQ(CopyCameraToMemoryLookAt(cam, lookAt.data(), 9), 1);
  EXPECT_EQ(lookAt[0], kUntouched);
  EXPECT_EQ(CopyCameraToMemoryLookAt(cam, lookAt.data(), 10), 1);
  // These are the input values handed back, so they must match exactly, while the computed matrix
  // above gets a tolerance.
  for (size_t i = 0; i < lookAt.size(); ++i) EXPECT_EQ(lookAt[i], values[i]) << i;
  EXPECT_EQ(CopyCameraToMemory(cam, nullptr, 17), 0);
  EXPECT_EQ(DeleteCamera(cam), 1);
}

TEST(CameraApi, ModeFlagAndReset) {
  kelo::test::LogCapture log;
  // The flag selects mode 1 at 0.6 but not at 0.5. In the last case 0.9 would select it too, but a
  // count of 10 stops short of the flag, so the mode stays 0.
  const struct {
    float flag;
    int count;
    int mode;
  } cases[] = {{0.5f, 11, 0}, {0.6f, 11, 1}, {0.9f, 10, 0}};
  for (auto const& c : cases) {
    const auto values = EyeOnZ(c.flag);
    const unsigned int cam = CreateCamera(values.data(), c.count);
    EXPECT_EQ(GetCameraProjectMode(cam), c.mode) << c.flag << " " << c.count;
    DeleteCamera(cam);
  }

  const auto values = EyeOnZ(0.6f);
  const unsigned int cam = CreateCamera(values.data(), 11);
  const float moved[] = {1, 2, 3};
  EXPECT_TRUE(SetCameraPosition(cam, moved, 3));
  // Two values cannot fill a position, so the setter refuses them.
  EXPECT_FALSE(SetCameraLookAt(cam, moved, 2));
  EXPECT_TRUE(SetCameraLookAt(cam, moved, 4));
  // Moves the mode away from its starting 1, so that the reset below has a mode to restore as well
  // as the vectors.
  EXPECT_EQ(SetCameraProjectMode(cam, 0), 1);
  EXPECT_EQ(GetCameraProjectMode(cam), 0);
  float* position = GetCameraPosition(cam);
  ASSERT_NE(position, nullptr);
  EXPECT_EQ(position[2], 3.0f);
  position[0] = 9.0f;  // the pointer writes into the camera
  EXPECT_EQ(GetCameraLookAt(cam)[1], 2.0f);
  float lookAt[10];
  CopyCameraToMemoryLookAt(cam, lookAt, 10);
  EXPECT_EQ(lookAt[0], 9.0f);

  // Reset returns to the values given at creation, undoing the setters, the mode change and the
  // write through the raw pointer.
  EXPECT_EQ(ResetCamera(cam), 1);
  EXPECT_EQ(GetCameraProjectMode(cam), 1);
  CopyCameraToMemoryLookAt(cam, lookAt, 10);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(lookAt[i], values[size_t(i)]) << i;
  // A mode of 7 still returns 1, and the camera reads back mode 1, as it did before the call.
  EXPECT_EQ(SetCameraProjectMode(cam, 7), 1);
  EXPECT_EQ(GetCameraProjectMode(cam), 1);

  EXPECT_EQ(PrintCamera(cam, 1), 1);
  const auto dump = kelo::test::DumpJson(log.text(), "PrintCamera");
  ASSERT_TRUE(dump.is_object());
  EXPECT_EQ(dump["Camera"]["Base"]["uid"].get<std::string>(), std::to_string(cam));
  EXPECT_EQ(dump["Camera"]["project_mode"], "Orthographic");
  EXPECT_EQ(dump["Camera"]["camera_position"], nlohmann::json::parse("[0.0, 0.0, 5.0]"));
  EXPECT_EQ(DeleteCamera(cam), 1);
}

TEST(CameraApi, ShortOrMissingArraysAndUnknownHandles) {
  kelo::test::LogCapture log;
  const float few[] = {1, 2, 3};
  // Too few values do not stop creation: the camera gets a valid handle, logs the size error and
  // holds zeros. A null array or a negative count gives no camera at all.
  const unsigned int cam = CreateCamera(few, 3);
  ASSERT_NE(cam, 0u);
  EXPECT_TRUE(log.Has("Camera init data size error !!!"));
  float lookAt[10];
  CopyCameraToMemoryLookAt(cam, lookAt, 10);
  for (float v : lookAt) EXPECT_EQ(v, 0.0f);
  EXPECT_EQ(GetCameraProjectMode(cam), 0);
  EXPECT_EQ(CreateCamera(nullptr, 10), 0u);
  EXPECT_EQ(CreateCamera(few, -1), 0u);
  EXPECT_FALSE(SetCameraPosition(cam, nullptr, 3));
  EXPECT_EQ(DeleteCamera(cam), 1);

  // From here on the handle is stale, so each call must fail in its own return type and log its
  // own name.
  EXPECT_EQ(GetCameraPosition(cam), nullptr);
  EXPECT_TRUE(log.Has("(GetCameraPosition) can not find Camera uid=" + std::to_string(cam)));
  EXPECT_FALSE(SetCameraLookAt(cam, few, 3));
  EXPECT_TRUE(log.Has("(SetCameraLookAt) can not find Camera uid=" + std::to_string(cam)));
  EXPECT_EQ(PrintCamera(cam, 1), 0);
  EXPECT_TRUE(log.Has("(PrintCamera) can not find Camera UID=" + std::to_string(cam)));
  // Zero is also a real mode, so only the log line tells this failure from a valid answer.
  EXPECT_EQ(GetCameraProjectMode(cam), 0);
  EXPECT_TRUE(log.Has("(GetCameraProjectMode) can not find Camera uid=" + std::to_string(cam)));
}

}  // namespace
