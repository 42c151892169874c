// The controller belongs to the item whose script created it: a plain item beside it cannot
// destroy it or switch its rendering off (its calls answer 0, one warning names it, the avatar
// still draws), and a controller key that turns the host's input camera matrix holds only while
// the controller and its item are there; the plain item's frames afterwards see the host's own.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "core/kelo_context.h"
#include "support/item_frame_harness.h"
#include "support/item_packages.h"
#include "tests/modules/avt_components/controller/controller_fixture.h"
#include "tests/core/log_capture.h"
#include "tests/exports/avatar_host.h"

namespace kelo::test {
namespace {

using namespace avatar_host;

// A plain item that reaches for the controller in its own script and in each non-face pass, and
// hands out what its calls answered (1 each where the call went through).
constexpr const char kReachingItem[] = R"((function () {
  function reach() {
    return [Vantelisk.ControllerDestroy(0), Vantelisk.ControllerSetParam(0, 'enable_render', 0),
            Vantelisk.ControllerGetParam(0, 'enable_render') === undefined ? 0 : 1];
  }
  var created = reach(), framed = [];
  return {
    RenderNonFace: function () { framed = reach(); },
    GetParam: function (key) { return key === 'created' ? created : framed; }
  };
})())";

// A controller item that turns the host's input camera matrix (mirrored in x) as it is made.
constexpr const char kTurningController[] = R"((function () {
  Vantelisk.ControllerCreate(0);
  Vantelisk.ControllerSetParam(0, 'vkai_input_camera_matrix', [1, 0, 0]);
  return { controller_manager: {} };
})())";

class ControllerIsolation : public LibraryGLTest, public ControllerBundles {
 protected:
  // What the reaching item's calls answered.
  static std::vector<float> Answers(int item, const char* which) {
    std::vector<float> answers(3, -1.0f);
    EXPECT_GT(vkItemGetParamfv(item, which, answers.data(), 3), 0);
    return answers;
  }
  void TearDown() override {
    Manager().Destroy();
    LibraryGLTest::TearDown();
  }
};

TEST_F(ControllerIsolation, APlainItemBesideTheControllerCannotDestroyItOrStopItsRendering) {
  const int controller = Create(FixturePackage("controller"));
  const int body = Create(BoxBody());
  ASSERT_GE(controller, 1);
  ASSERT_GE(body, 1);
  const int scene = vkCreateScene();
  ASSERT_EQ(vkSetCurrentScene(scene), 1);
  const int instance = vkCreateInstance(scene);
  ASSERT_EQ(vkBindItemsToInstance(instance, &body, 1), 1);
  FrontCamera(scene);

  LogCapture log;
  const int plain = CreateItem({{"script.js", kReachingItem}});
  ASSERT_GE(plain, 1);
  const std::string refused = ": refused, called from item " + std::to_string(plain);
  const std::string owner = "; the controller belongs to item " + std::to_string(controller);
  for (const char* function : {"ControllerDestroy", "ControllerSetParam", "ControllerGetParam"}) {
    EXPECT_EQ(log.Count(function + refused), 1u) << function << "\n" << log.text();
  }
  EXPECT_TRUE(log.Has(owner)) << log.text();
  EXPECT_EQ(Answers(plain, "created"), (std::vector<float>{0, 0, 0}));
  ASSERT_NE(Manager().m_controller_handle, 0u);

  // Frames of both items: the plain item's pass follows the controller's each time.
  for (int frame = 1; frame <= 3; ++frame) {
    SCOPED_TRACE(frame);
    const std::vector<uint8_t> out = Frame({controller, plain}, frame);
    const uint8_t* centre = PixelAt(out, kW / 2, kH / 2);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(centre[k], kBoxColour[static_cast<size_t>(k)], 2) << k;
  }
  EXPECT_EQ(Answers(plain, "framed"), (std::vector<float>{0, 0, 0}));
  EXPECT_EQ(log.Count("ControllerDestroy" + refused), 4u);

  // The owner may: its Destroy takes the controller with it.
  vkDestroyAllItems();
  EXPECT_EQ(Manager().m_controller_handle, 0u);
}

TEST_F(ControllerIsolation, ThePlainItemsFramesSeeTheHostsInputMatrixOnceTheControllerItemIsGone) {
  // An input whose left half is red and right half blue shows a mirror at once.
  std::vector<uint8_t> in(static_cast<size_t>(kW) * kH * 4);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      uint8_t* p = &in[(static_cast<size_t>(y) * kW + x) * 4];
      p[0] = x < kW / 2 ? 220 : 20, p[1] = 30, p[2] = x < kW / 2 ? 20 : 220, p[3] = 255;
    }
  int plain = CreateItem({{"script.js", "({ RenderNonFace: function () {} })"}});
  ASSERT_GE(plain, 1);
  int frame_id = 0;
  const auto frame = [&] {
    std::vector<uint8_t> source = in, out(in.size());
    EXPECT_GT(vkRenderItemsEx2(FRAME_FORMAT_RGBA_BUFFER, out.data(), FRAME_FORMAT_RGBA_BUFFER, source.data(), kW, kH,
                               ++frame_id, &plain, 1, 0x1F0, nullptr),
              0);
    return out;
  };
  const std::vector<uint8_t> host = frame();
  EXPECT_GT(PixelAt(host, 2, kH / 2)[0], 200);  // red on the left, as given

  const int controller = CreateItem({{"script.js", kTurningController}});
  ASSERT_GE(controller, 1);
  EXPECT_NE(frame(), host);  // the key took: the plain item's frames are mirrored

  LogCapture log;
  vkDestroyItem(controller);
  frame();  // the item goes at the end of this frame
  EXPECT_TRUE(log.Has("OnItemDestroyed: the host's input camera matrix is back")) << log.text();
  EXPECT_TRUE(log.Has("OnItemDestroyed: the controller goes with")) << log.text();
  EXPECT_EQ(Manager().m_controller_handle, 0u);  // the controller went with its item
  for (int k = 0; k < 3; ++k) EXPECT_EQ(frame(), host) << k;
}

TEST_F(ControllerIsolation, DestroyingTheControllerPutsTheHostsMatrixBackUnlessTheHostSetItsOwnSince) {
  vkSetInputCameraBufferMatrix(TRANSFORM_MATRIX(4));
  vkSetInputCameraBufferMatrixState(true);
  ASSERT_GE(CreateItem({{"script.js", kTurningController}}), 1);
  EXPECT_NE(g_context.m_buf_mat.transform(), TRANSFORM_MATRIX(4));
  EXPECT_EQ(Eval("Vantelisk.ControllerDestroy(0)").as_double(), 1.0);
  EXPECT_EQ(g_context.m_buf_mat.transform(), TRANSFORM_MATRIX(4));
  EXPECT_EQ(g_context.m_buf_mat.enabled, 1);

  ASSERT_GE(CreateItem({{"script.js", kTurningController}}), 1);
  vkSetInputCameraBufferMatrix(TRANSFORM_MATRIX(6));  // the host's own, after the key's
  EXPECT_EQ(Eval("Vantelisk.ControllerDestroy(0)").as_double(), 1.0);
  EXPECT_EQ(g_context.m_buf_mat.transform(), TRANSFORM_MATRIX(6));
  vkSetInputCameraBufferMatrixState(false);
}

TEST_F(ControllerIsolation, TheControllerGoesWithItsItemAndTheNextControllerItemMakesItsOwn) {
  const int first = CreateItem({{"script.js", kControllerScript}});
  ASSERT_GE(first, 1);
  const std::weak_ptr<Controller::ControllerGlobalParams> first_data = Manager().m_global_params;
  vkDestroyItem(first);
  g_context.DestroyPendingItems();
  EXPECT_EQ(Manager().m_controller_handle, 0u);
  EXPECT_TRUE(first_data.expired());

  // Nothing is left to reach: a plain item's controller calls find no controller.
  LogCapture log;
  const int plain = CreateItem({{"script.js", kReachingItem}});
  EXPECT_GE(plain, 1);
  EXPECT_FALSE(log.Has("the controller belongs to")) << log.text();
  vkDestroyItem(plain);
  g_context.DestroyPendingItems();

  const int next = CreateItem({{"script.js", kControllerScript}});
  ASSERT_GE(next, 1);
  EXPECT_FALSE(log.Has("Don't Create controller_cpp.bundle again"));
  EXPECT_EQ(Manager().m_controller_handle, static_cast<uint32_t>(next));
  EXPECT_NE(Manager().m_global_params, nullptr);
}

}  // namespace
}  // namespace kelo::test
