// A host whose frames change size, and nothing else, needs no call: from the first frame of the
// new size on, each frame is the one a fresh start at that size gives, pixel for pixel, on a buffer
// input and on a texture input, with the input's orientation matrix on or off. The beauty example
// reads the face found in the frame before, which lies in the pixels of the old size, before this
// frame's inference: a size change must drop it as a camera switch does. The photograph comes from
// scripts/photo.sh.
#include <gtest/gtest.h>
#include <stb/stb_image.h>

#include <string>
#include <vector>

#include "core/api/frame_formats.h"
#include "core/api/kelo_c_api.h"
#include "core/api/kelo_frame_api.h"
#include "core/api/kelo_render_api.h"
#include "core/gl/gl_api.h"
#include "support/example_package.h"
#include "support/gl_test.h"
#include "support/item_frame_harness.h"
#include "support/item_packages.h"
#include "tests/support/promised_bounds.h"
#include "tools/kelo_render/scenario.h"

namespace kelo::test {
namespace {

struct Size {
  int w, h;
};

// How the host hands its frames over.
struct Input {
  const char* name;
  bool texture;
  void (*orient)();  // the orientation it sets; null for none
};
const Input kInputs[] = {
    {"a buffer", false, nullptr},
    {"a buffer with the buffer matrix", false, [] { vkSetInputCameraBufferMatrix(TRANSFORM_TURN_0); }},
    {"a texture", true, nullptr},
    {"a texture with the texture matrix", true, [] { vkSetInputCameraTextureMatrix(TRANSFORM_TURN_0); }},
};

struct Change {
  const char* name;
  Size from, to;
};
const Change kChanges[] = {
    {"smaller", {640, 360}, {320, 180}},
    {"larger", {320, 180}, {640, 360}},
    {"another shape", {640, 360}, {640, 480}},
};

constexpr int kFramesBefore = 3;
constexpr int kFramesAfter = 2;  // the first reads what the frame before found, the second its own

class FrameSizeChange : public GLTest {
 protected:
  // Not about time: a first frame on a slow or busy machine fits this budget.
  const ScopedScriptBudget untimed_{kRoomyBudget};
 protected:
  void SetUp() override {
    GLTest::SetUp();
    int channels = 0;
    unsigned char* photo = stbi_load(KELO_PHOTO_PATH, &photo_w_, &photo_h_, &channels, 4);
    ASSERT_NE(photo, nullptr) << "the face photograph is missing: run 'bash scripts/photo.sh fetch'";
    photo_.assign(photo, photo + size_t(photo_w_) * size_t(photo_h_) * 4);
    stbi_image_free(photo);
    SetUpLibraryOnThisContext();
    // The face as the stand-in finds it in the first size's frames, whatever the size after.
    std::string scenario, error;
    ScenarioPoints points;
    ASSERT_TRUE(MapScenario(std::string(KELO_EXAMPLES_SOURCE) + "/scenarios/astronaut_face.json", 640, 360, scenario,
                            points, error))
        << error;
    ASSERT_TRUE(LoadScenarioAsHost(scenario, error)) << error;
  }
  void TearDown() override {
    vkDestroyAllItems();
    vkOnDeviceLost();
    for (GLuint t : textures_) glDeleteTextures(1, &t);
    ReleaseLibraryGL();
    GLTest::TearDown();
  }

  // The photograph's top band (the scenario's) scaled to the size, nearest pixel.
  std::vector<uint8_t> Picture(Size s) const {
    std::vector<uint8_t> px(size_t(s.w) * size_t(s.h) * 4);
    for (int y = 0; y < s.h; ++y)
      for (int x = 0; x < s.w; ++x) {
        const uint8_t* from = &photo_[(size_t(y * 288 / s.h) * size_t(photo_w_) + size_t(x * 512 / s.w)) * 4];
        std::copy(from, from + 4, &px[(size_t(y) * size_t(s.w) + size_t(x)) * 4]);
      }
    return px;
  }

  std::vector<uint8_t> Frame(const Input& input, Size s) {
    std::vector<uint8_t> in = Picture(s), out(in.size());
    GLuint texture = 0;
    if (input.texture) {
      glGenTextures(1, &texture);
      glBindTexture(GL_TEXTURE_2D, texture);
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, s.w, s.h, 0, GL_RGBA, GL_UNSIGNED_BYTE, in.data());
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
      glBindTexture(GL_TEXTURE_2D, 0);
      textures_.push_back(texture);
    }
    void* in_ptr = input.texture ? static_cast<void*>(&texture) : in.data();
    EXPECT_NE(vkRenderItemsEx2(FRAME_FORMAT_RGBA_BUFFER, out.data(),
                               input.texture ? FRAME_FORMAT_TEXTURE : FRAME_FORMAT_RGBA_BUFFER, in_ptr, s.w, s.h,
                               ++frame_id_, &item_, 1, 0x1F0, nullptr),
              0);
    return out;
  }

  // No item, no GL object, every orientation state off and tracking restarted; then the host's
  // orientation and the beauty example.
  void Start(const Input& input) {
    vkDestroyAllItems();
    vkReleaseGLResources();
    vkOnDeviceLost();
    vkOnCameraChange();
    if (input.orient) input.orient();
    item_ = CreateItem(ExamplePackage("beauty"));
    ASSERT_GT(item_, 0);
  }

  int photo_w_ = 0, photo_h_ = 0, frame_id_ = 0, item_ = 0;
  std::vector<uint8_t> photo_;
  std::vector<GLuint> textures_;
};

TEST_F(FrameSizeChange, TheFramesAfterAreAFreshStartsAtTheNewSize) {
  for (const Input& input : kInputs) {
    for (const Change& change : kChanges) {
      SCOPED_TRACE(std::string(input.name) + ", " + change.name);
      Start(input);
      std::vector<std::vector<uint8_t>> fresh;
      for (int i = 0; i < kFramesAfter; ++i) fresh.push_back(Frame(input, change.to));
      Start(input);
      for (int i = 0; i < kFramesBefore; ++i) Frame(input, change.from);
      for (int i = 0; i < kFramesAfter; ++i)
        EXPECT_EQ(MaxDifference(Frame(input, change.to), fresh[size_t(i)]), 0) << "frame " << i << " of the new size";
    }
  }
}

}  // namespace
}  // namespace kelo::test
