// A warm frame of the beauty controller's per-face stages, with the example item's shaders, makes
// no heap allocation of its own:
// once the first frames have built the targets and programmes, the whole-image entry, the face's
// stages and the input pass that draws their snippets refill kept storage only. Each stage refills
// its uniform maps in place under constant key strings; a node taken from the chain's spares could
// hold a shorter value list than the stage puts in it (the spot-removal matrix, the surface blur's
// sample directions), and a key built from a literal is an allocation of its own (eye brightening).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <vivazur_test.h>

#include "core/gl/gl_api.h"
#include "core/gl/gl_render_target.h"
#include "modules/beautify/beautify_pass_support.h"
#include "modules/global/passes/image_filter_state.h"
#include "modules/global/passes/input_image_pass.h"
#include "modules/vkai_wrapper/vkai_types.h"
#include "support/alloc_counter.h"
#include "support/gl_test.h"
#include "support/item_frame_harness.h"
#include "tests/modules/beautify/beauty_package.h"
#include "tests/modules/beautify/warp_face.h"
#include "tests/modules/vkai_wrapper/wrapper_fixture.h"

namespace kelo::test {
namespace {

using Params = BeautificationController::BeautificationParam;

constexpr int kW = 1280, kH = 720;
constexpr uint64_t kFace = uint64_t(VKAITYPE_FACEPROCESSOR);
constexpr uint64_t kSpot = uint64_t(VKAITYPE_FACEPROCESSOR_DELSPOT);
const std::string kPassThrough = "vec4 shader_main(sampler2D tex,vec2 st){return texture2D(tex,st);}";

class BeautyStagesWarmFrame : public GLTest, public WrapperHarness {
 protected:
  void SetUp() override {
    GLTest::SetUp();
    SetUpLibraryOnThisContext();
    Start();
    g_context.g_image_w = kW;
    g_context.g_image_h = kH;
  }
  void TearDown() override {
    VKAITEST_SetTraceEnabled(1);
    ResetImageFilterShader();
    out.reset();
    in.reset();
    g_context.m_frame_ai_type = 0;
    GLRenderTarget::CurRtt = nullptr;
    Stop();
    ReleaseLibraryGL();
    GLTest::TearDown();
  }

  // One tracked face with spot-removal images over it.
  void TrackFace(uint64_t ai) {
    auto image = [](int value) {
      return nlohmann::json{{"width", 64}, {"height", 64}, {"channels", 4},
                            {"data", std::vector<int>(64 * 64 * 4, value)}};
    };
    const nlohmann::json spot = {{"input", image(100)}, {"output", image(230)}, {"matrix", {0.2, 0, -96, 0, 0.2, -44}}};
    const nlohmann::json face = {{"rect", {440, 200, 400, 420}}, {"score", 0.9}, {"track_id", 1},
                                 {"landmarks", FrontalFace(640.f, 360.f)}};
    w.AIOnDemandReleaseModel(256);
    std::vector<uint8_t> bytes = Bytes({{"kind", "face"}, {"frames", {{{"faces", {face}}, {"delspot", {spot}}}}}});
    ASSERT_TRUE(w.AIOnDemandCreateModel(256, bytes));
    w.SetMaxFace(1);
    w.FrameContext().input_width = kW;
    w.FrameContext().input_height = kH;
    ASSERT_NE(Infer(kFace | ai), nullptr);
    g_context.m_frame_ai_type = kFace | ai;
  }

  // The frame as the driver runs it: the whole-image entry, the face's stages, the input pass.
  // True when every step drew.
  bool Frame(BeautificationController& ctl) {
    beautify::PublishRawInput(in->getTex(), true);
    out->bind();
    glViewport(0, 0, kW, kH);
    ctl.BeautifyImage();
    g_context.m_current_face = 0;
    const bool staged = ctl.FilterImage() == 1;
    out->bind();
    glViewport(0, 0, kW, kH);
    const bool drawn = RenderInputImage(kPassThrough, none, none, float(kW), float(kH), 0.f, -1, 0) == 1;
    ResetImageFilterShader();
    return staged && drawn;
  }

  // The frame's input is a target's, as the frame driver's is (eye brightening draws from it).
  std::shared_ptr<GLRenderTarget> in, out;
  const DukValue none;
};

TEST_F(BeautyStagesWarmFrame, AllocatesNothing) {
  const BeautyStage stages[] = {
      {"detail blur in the face mask", 0, [](Params& p) { p.blur_level = 3.f; p.blur_type = 2; p.blur_use_mask = 1.f; }},
      {"surface blur with pre-enlighten", 0, [](Params& p) { p.blur_level = 3.f; p.blur_type = 3; }},
      {"eye brightening", 0, [](Params& p) { p.eye_bright = 0.5f; }},
      {"eye brightening v2", 0, [](Params& p) { p.eye_bright_v2 = 0.5f; }},
      {"spot removal with clear blur", kSpot, [](Params& p) { p.blur_level = 3.f; p.blur_type = 0; p.delspot_level = 0.5f; }},
  };
  for (const BeautyStage& s : stages) {
    SCOPED_TRACE(s.name);
    const int item = MakeBeautyItem(WithWholeStandardUV(WithExampleShaders(BeautyPackage())));
    ASSERT_GT(item, 0);
    BeautificationController* ctl = StageController(item, s);
    ASSERT_NE(ctl, nullptr);
    TrackFace(s.ai);
    in = g_context.CheckAndCreateRTT("warm_stages_in", kW, kH, 0, 0, false, GL_RGBA8);
    out = g_context.CheckAndCreateRTT("warm_stages_out", kW, kH, 0, 0, false, GL_RGBA8);
    ASSERT_TRUE(in && out);
    VKAITEST_SetTraceEnabled(0);  // the stand-in's call trace is a test aid of its own
    ASSERT_TRUE(Frame(*ctl));  // builds the targets and programmes
    ASSERT_TRUE(Frame(*ctl));
    constexpr int kFrames = 4;
    int drawn = 0;
    const long before = kelo::bench::CppAllocations();
    for (int i = 0; i < kFrames; ++i) drawn += Frame(*ctl);
    const long allocations = kelo::bench::CppAllocations() - before;
    VKAITEST_SetTraceEnabled(1);
    EXPECT_EQ(drawn, kFrames);
    EXPECT_EQ(allocations, 0) << "over " << kFrames << " warm frames";
    in.reset();
    out.reset();
    vkDestroyItem(item);
  }
}

}  // namespace
}  // namespace kelo::test
