// A phone host that loses its GL context while its picture is turned: device loss resets the
// three orientation states (a frame then comes upright), the host sets them again on its new
// context (with vkOnCameraChange when it comes back with the other camera), vkSetup answers 1 with
// the package keys and the face model kept, and the frames of the beauty example made again from
// its sealed package are a fresh start's, pixel for pixel, at the turned size. The photograph
// comes from scripts/photo.sh.
#include <gtest/gtest.h>
#include <stb/stb_image.h>

#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "core/api/frame_formats.h"
#include "core/api/kelo_ai_types.h"
#include "core/api/kelo_c_api.h"
#include "core/api/kelo_frame_api.h"
#include "core/api/kelo_package_api.h"
#include "core/api/kelo_render_api.h"
#include "core/api/kelo_settings_api.h"
#include "package_sealer.h"
#include "scenario_fit.h"
#include "support/example_package.h"
#include "support/gl_test.h"
#include "support/item_frame_harness.h"
#include "tests/support/promised_bounds.h"

namespace kelo::test {
namespace {

namespace kp = kelo::pack;

// The photograph's part around the face, one pixel for one: not square, so a turned frame cannot
// pass for an upright one.
constexpr int kW = 256, kH = 208;
const std::vector<float> kBand = {96, 16, float(kW), float(kH)};
constexpr int kFrames = 3;  // the first stands alone, the next are smoothed against the one before

// How the host's picture lies: the calls it makes, again after each device loss.
struct Orientation {
  const char* name;
  std::function<void()> set;
};
const Orientation kPhones[] = {
    {"the back camera, the phone turned", [] { vkSetInputCameraBufferMatrix(TRANSFORM_TURN_1); }},
    {"the front camera, its output turned",
     [] {
       vkSetInputCameraBufferMatrix(TRANSFORM_FLIP_X);
       vkSetOutputMatrix(TRANSFORM_FLIP_X_TURN_1);
     }},
};

// The moment the host loses its context: with it still current, or once it is gone.
struct Loss {
  const char* name;
  bool old_context_gone;
};
const Loss kLosses[] = {{"vkOnDeviceLost, the old context current", false},
                        {"vkOnDeviceLostSafe, the old context gone", true}};

class PhoneHostDeviceLoss : public GLTestBase, public ::testing::WithParamInterface<GLVariant> {
 protected:
  // Not about time: a first frame on a slow or busy machine fits this budget.
  const ScopedScriptBudget untimed_{kRoomyBudget};
 protected:
  PhoneHostDeviceLoss() : GLTestBase(GetParam()) {}
  void SetUp() override {
    GLTestBase::SetUp();
    int channels = 0, w = 0, h = 0;
    unsigned char* photo = stbi_load(KELO_PHOTO_PATH, &w, &h, &channels, 4);
    ASSERT_NE(photo, nullptr) << "the face photograph is missing: run 'bash scripts/photo.sh fetch'";
    for (int y = 0; y < kH; ++y) {
      const unsigned char* row = photo + (size_t(y + int(kBand[1])) * size_t(w) + size_t(kBand[0])) * 4;
      input_.insert(input_.end(), row, row + size_t(kW) * 4);
    }
    stbi_image_free(photo);
    SetUpLibraryOnThisContext();
    // The host's keys, its face model and its beauty package, sealed under them.
    box_ = kp::NewSecretKey();
    kp::Bytes root;
    kp::NewSigningKey(secret_, root);
    ASSERT_EQ(vkSetPackageKeys(box_.data(), int(box_.size()), root.data(), int(root.size()), nullptr, 0), 1);
    std::string mapped, error;
    ScenarioPoints points;
    ASSERT_TRUE(MapScenario(std::string(KELO_EXAMPLES_SOURCE) + "/scenarios/astronaut_face.json", kW, kH, mapped,
                            points, error, kBand))
        << error;
    const kp::Bytes model = Sealed(kp::Bytes(mapped.begin(), mapped.end()));
    ASSERT_EQ(vkLoadAIModelFromPackage(model.data(), int(model.size()), int(VKAITYPE_FACEPROCESSOR)), 1);
    beauty_ = Sealed(ExamplePackage("beauty"));
  }
  void TearDown() override {
    vkOnDeviceLost();  // every orientation state off again
    ReleaseLibraryGL();
    vkSetPackageKeys(nullptr, 0, nullptr, 0, nullptr, 0);
    contexts_.clear();
    GLTestBase::TearDown();
  }

  kp::Bytes Sealed(const kp::Bytes& content) const {
    return kp::SealEnvelope(kp::SignArchive(content, kp::Signer{secret_, {}}, false), box_, false);
  }
  int Beauty() const { return vkCreateItemFromPackage(beauty_.data(), int(beauty_.size())); }

  // One frame of these items over the picture, into a buffer of the picture's bytes.
  std::vector<uint8_t> Frame(std::vector<int> items) {
    std::vector<uint8_t> in = input_, out(input_.size(), 0);
    EXPECT_NE(vkRenderItemsEx2(FRAME_FORMAT_RGBA_BUFFER, out.data(), FRAME_FORMAT_RGBA_BUFFER, in.data(), kW, kH,
                               ++frame_id_, items.data(), int(items.size()), 0x1F0, nullptr),
              0);
    return out;
  }

  std::vector<uint8_t> input_;
  kp::Bytes box_, secret_, beauty_;
  // A fresh start's frames of the beauty example under this orientation: no item, no GL object,
  // every state off and tracking restarted, then the orientation set and the item made. Its
  // item's frames go on after them.
  std::vector<std::vector<uint8_t>> FreshFrames(const Orientation& phone) {
    vkDestroyAllItems();
    vkSetInputCameraBufferMatrixState(false);
    vkSetInputCameraTextureMatrixState(false);
    vkSetOutputMatrixState(false);
    vkReleaseGLResources();
    vkOnCameraChange();
    phone.set();
    const int item = Beauty();
    EXPECT_GT(item, 0);
    std::vector<std::vector<uint8_t>> frames;
    for (int f = 0; f < kFrames; ++f) frames.push_back(Frame({item}));
    return frames;
  }

  // The host's loss of its context now current, and the new context it then makes current.
  void LoseTheContext(const Loss& loss) {
    if (loss.old_context_gone) {
      (contexts_.empty() ? egl() : *contexts_.back()).Destroy();
      vkOnDeviceLostSafe();
    } else {
      vkOnDeviceLost();
    }
    contexts_.push_back(std::make_unique<EglContext>());
    ASSERT_TRUE(contexts_.back()->Create(GetParam())) << contexts_.back()->error();
  }

  std::vector<std::unique_ptr<EglContext>> contexts_;  // the host's contexts after the first
  int frame_id_ = 0;
};

TEST_P(PhoneHostDeviceLoss, TheStatesSetAgainGiveAFreshStartsFrames) {
  const std::vector<uint8_t> upright = Frame({});
  std::vector<std::vector<std::vector<uint8_t>>> fresh;
  std::vector<std::vector<uint8_t>> turned;
  for (const Orientation& phone : kPhones) {
    fresh.push_back(FreshFrames(phone));
    turned.push_back(Frame({}));
    ASSERT_GT(MaxDifference(turned.back(), upright), 0) << phone.name;
    ASSERT_GT(MaxDifference(fresh.back()[0], turned.back()), 0) << phone.name << ": the beauty example changed nothing";
  }
  // After the loss the host keeps its orientation, or comes back with the other camera and says
  // so with vkOnCameraChange.
  for (size_t before = 0; before < std::size(kPhones); ++before) {
    for (const size_t after : {before, 1 - before}) {
      for (const Loss& loss : kLosses) {
        SCOPED_TRACE(std::string(kPhones[before].name) + ", then " + kPhones[after].name + ": " + loss.name);
        FreshFrames(kPhones[before]);
        LoseTheContext(loss);
        ASSERT_EQ(vkSetup(nullptr, 0, nullptr), 1);
        kPhones[after].set();
        if (after != before) vkOnCameraChange();
        // The keys are kept (the sealed package opens) and so is the model (the face is drawn).
        const int item = Beauty();
        ASSERT_EQ(item, 1) << "device loss empties the item tables";
        for (int f = 0; f < kFrames; ++f)
          EXPECT_EQ(MaxDifference(Frame({item}), fresh[after][size_t(f)]), 0) << "frame " << f;
        // Until the host sets them again the states are off: a frame comes upright.
        LoseTheContext(loss);
        ASSERT_EQ(vkSetup(nullptr, 0, nullptr), 1);
        EXPECT_EQ(MaxDifference(Frame({}), upright), 0);
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Contexts, PhoneHostDeviceLoss, ::testing::Values(GLVariant::Compat33, GLVariant::Core33),
                         [](const ::testing::TestParamInfo<GLVariant>& info) { return VariantName(info.param); });

}  // namespace
}  // namespace kelo::test
