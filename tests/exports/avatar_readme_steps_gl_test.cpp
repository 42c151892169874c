// A host that takes the README's avatar steps ("An avatar scene from a host") word for word, over
// the minimal avatar example, linking only libkelo.so: the avatar is drawn. Left out, the step that
// makes the host's scene current leaves every frame the bare input, as the README says, with nothing
// logged about it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/api/kelo.h"
#include "support/suite_gl_context.h"
#include "support/zip_writer.h"
#include "tests/exports/avatar_host.h"
#include "tests/support/promised_bounds.h"

namespace kelo::test {
namespace {

namespace fs = std::filesystem;
using namespace avatar_host;

constexpr uint8_t kColour[3] = {40, 170, 90};  // the minimal body's colour (make_files.py)

std::vector<unsigned char> Made(const std::string& bundle) {
  const fs::path example = fs::path(KELO_EXAMPLES_SOURCE) / "items" / "avatar_minimal";
  return ZipFolderCompletedBy(example / bundle, example / "make_files.py", bundle, {});
}

struct Drawn {
  std::vector<uint8_t> frame;
  int boxes = 0;  // vkGetInstanceBoundingBoxScreenCoordinate's answer
  std::string printed;
};

class AvatarReadmeSteps : public SuiteGLContext<::testing::Test> {
 protected:
  // Not about time: a first frame on a slow or busy machine fits this budget.
  const ScopedItemBudget untimed_{kRoomyBudget};
  void SetUp() override { ASSERT_EQ(vkSetup(nullptr, 0, nullptr), 1); }
  void TearDown() override {
    vkDestroyAllItems();
    vkDestroyLibData();
  }

  // The steps in the README's order; make_current false leaves out vkSetCurrentScene.
  Drawn FollowTheSteps(bool make_current) {
    Drawn drawn;
    ::testing::internal::CaptureStdout();
    // 1. The controller item first.
    const int controller = Create(Made("controller"));
    EXPECT_GE(controller, 1);
    // 2. A scene, made current.
    const int scene = vkCreateScene();
    EXPECT_GT(scene, 0);
    if (make_current) {
      EXPECT_EQ(vkSetCurrentScene(scene), 1);
    }
    // 3. An instance in it.
    const int instance = vkCreateInstance(scene);
    EXPECT_GE(instance, 1);
    // 4. The bundles bound to the instance.
    const int body = Create(Made("body"));
    EXPECT_EQ(vkBindItemsToInstance(instance, &body, 1), 1);
    // 5. The camera aimed at the instance's box, from in front (+z), 30 degrees across.
    float box[6] = {};
    EXPECT_EQ(vkGetInstanceLocalBoundingBox(instance, box, 6), 1);
    const float cx = (box[0] + box[3]) / 2, cy = (box[1] + box[4]) / 2, cz = (box[2] + box[5]) / 2;
    const float distance = 1.5f * (box[4] - box[1]) / std::tan(15.0f * 3.14159265f / 180.0f);
    EXPECT_EQ(vkSetViewMatrix(scene, cx, cy, cz + distance, cx, cy, cz, 0, 1, 0), 1);
    EXPECT_EQ(vkSetProjectionMatrixFov(scene, 30.0f), 1);
    EXPECT_EQ(vkSetProjectionMatrixZnear(scene, distance / 10), 1);
    EXPECT_EQ(vkSetProjectionMatrixZfar(scene, distance * 10), 1);
    // 6. Frames through vkRender with the controller item.
    std::vector<uint8_t> in(static_cast<size_t>(kW) * kH * 4);
    for (size_t i = 0; i < in.size(); ++i) in[i] = kInput[i % 4];
    drawn.frame.resize(in.size());
    int items[] = {controller};
    for (int frame = 0; frame < 2; ++frame)
      EXPECT_GT(vkRender(FRAME_FORMAT_RGBA_BUFFER, drawn.frame.data(), FRAME_FORMAT_RGBA_BUFFER, in.data(), kW, kH,
                         frame, items, 1, 0x1F0, nullptr),
                0);
    float rect[4] = {};
    drawn.boxes = vkGetInstanceBoundingBoxScreenCoordinate(instance, rect, 4);
    drawn.printed = ::testing::internal::GetCapturedStdout();
    return drawn;
  }
};

size_t PixelsOf(const std::vector<uint8_t>& frame, const uint8_t* colour) {
  size_t n = 0;
  for (size_t i = 0; i < frame.size(); i += 4)
    if (std::abs(frame[i] - colour[0]) <= 2 && std::abs(frame[i + 1] - colour[1]) <= 2 &&
        std::abs(frame[i + 2] - colour[2]) <= 2)
      ++n;
  return n;
}

TEST_F(AvatarReadmeSteps, TheStepsWordForWordDrawTheAvatar) {
  const Drawn drawn = FollowTheSteps(true);
  EXPECT_EQ(drawn.boxes, 1);
  // The box fills a good part of the frame: a third of its height, more than 5% of its pixels.
  EXPECT_GT(PixelsOf(drawn.frame, kColour), drawn.frame.size() / 4 / 20);
  EXPECT_EQ(drawn.printed.find("[error]"), std::string::npos) << drawn.printed;
}

TEST_F(AvatarReadmeSteps, WithoutMakingTheSceneCurrentEveryFrameIsTheBareInput) {
  const Drawn drawn = FollowTheSteps(false);
  EXPECT_EQ(PixelsOf(drawn.frame, kColour), 0u);
  EXPECT_EQ(PixelsOf(drawn.frame, kInput.data()), drawn.frame.size() / 4);
  // Nothing in the log says so.
  EXPECT_EQ(drawn.printed.find("[warning]"), std::string::npos) << drawn.printed;
  EXPECT_EQ(drawn.printed.find("[error]"), std::string::npos) << drawn.printed;
}

}  // namespace
}  // namespace kelo::test
