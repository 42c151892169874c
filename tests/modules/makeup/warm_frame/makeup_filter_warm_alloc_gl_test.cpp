// A warm call of the makeup controller's per-face filter, every layer on, makes no heap allocation
// of ours: the uniform sets keep their nodes and value lists across calls, the pipeline reads them
// in place, the point placement and the AI results fill kept lists, and constant names and texts
// are looked up without temporary strings. The AI stand-in's own allocations are left out.
#include <gtest/gtest.h>
#include <vivazur_test.h>

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/zip_file.h"
#include "core/gl/gl_api.h"
#include "core/gl/gl_render_target.h"
#include "core/item_factory.h"
#include "core/kelo_context.h"
#include "core/raw_item.h"
#include "modules/makeup/makeup.h"
#include "modules/makeup/makeup_controller.h"
#include "modules/vkai_wrapper/vkai_types.h"
#include "modules/vkai_wrapper/vkai_wrapper.h"
#include "script/dukglue/public_util.h"
#include "support/alloc_counter.h"
#include "support/gl_test.h"
#include "support/item_frame_harness.h"
#include "support/zip_writer.h"
#include "tests/modules/makeup/makeup_pipeline2_fixture.h"

namespace kelo::test {
namespace {

// The frame size; the script arguments built in SetUp repeat it as the literals 1280 and 720.
constexpr int kW = 1280, kH = 720;

class MakeupFilterWarm : public GLTest {
 protected:
  void SetUp() override {
    GLTest::SetUp();
    SetUpLibraryOnThisContext();
    g_context.g_image_w = kW;
    g_context.g_image_h = kH;
    // One face serves both AI result lists: the dense list takes it whole and the sparse one its
    // first 150 numbers, which are 75 points.
    const std::vector<float> face = SecondGenFace(float(kH));
    const nlohmann::json mask = {{"width", 64}, {"height", 64}, {"fill", 0.8}};
    const nlohmann::json entry = {{"rect", {100, 100, 520, 560}},
                                  {"score", 0.9},
                                  {"track_id", 1},
                                  {"landmarks", std::vector<float>(face.begin(), face.begin() + 150)},
                                  {"dense_landmarks", face},
                                  {"landmarks_extra", {300, 300, 400, 300, 350, 350}},
                                  {"face_occlusion_mask", mask},
                                  {"face_occlusion_matrix", {0.1, 0, 0, 0, 0.1, 0}}};
    ASSERT_TRUE(TrackStandInFaces(nlohmann::json::array({entry}), kW, kH));
    std::vector<uint8_t> px(size_t(kW) * kH * 4);
    // A pattern that varies by pixel and channel. Sums above 255 wrap in the byte: 252 + 15 = 267
    // is stored as 11.
    for (size_t i = 0; i < px.size(); ++i) px[i] = uint8_t((i / 4) % 253 + i % 4 * 5);
    input = RgbaTexture(kW, kH, px.data(), GL_LINEAR);
    // Keeps an existing Vantelisk object and makes one only if there is none, then names the
    // test's texture as the raw input.
    dukglue_peval<void>(g_context.m_jscontext.get(),
                        ("var Vantelisk = typeof Vantelisk == 'object' ? Vantelisk : {};"
                         " Vantelisk.m_is_bgra = 0; Vantelisk.m_texid_raw_input = " + std::to_string(input) + ";")
                            .c_str());
    ZipWriter zip;
    for (const auto& [name, bytes] : MakeupItemFiles("({})", true)) zip.Add(name, bytes);
    item = std::make_shared<CRawItem>(
        std::make_shared<CVeraRUD::CZipFile>(std::make_shared<std::vector<unsigned char>>(zip.Finish())));
    // The images are loaded ahead and the item made current before the controller exists, since
    // LoadResource draws on the current item.
    PreloadImages(*item, false);
    g_context.m_current_item = item.get();
    // Drops the controller indices that earlier tests may have left, so this one starts from a
    // known state.
    MakeUpController::Indices().live.clear();
    MakeUpController::Indices().current = 0;
    c = std::make_unique<MakeUpController>();
    duk_context* ctx = g_context.m_jscontext.get();
    const DukValue brow = dukglue_peval<DukValue>(
        ctx, ("(function(){ var b = " + BrowWarpObjectText() + "; b.ebo_final = [0, 1, 13, 1, 2, 14];" +
              MouthMeshText("b") + " return b; })()")
                 .c_str());
    c->LoadResource(brow, brow);
    g_context.m_current_item = nullptr;
    // The colours and the brow warp switch on the layers that the measured calls must go through;
    // lip type and occlusion are set per case in the test.
    c->param_.makeup_lip_color = {0.8f, 0.1f, 0.2f, 1.0f};
    c->param_.makeup_lip_color_v2 = {0.8f, 0.1f, 0.2f, 1.0f};
    c->param_.makeup_pupil_color = {0.2f, 0.3f, 0.8f, 1.0f};
    c->param_.brow_warp = 1;
    // Built once and reused by the calls, so making the script object is not part of the
    // measurement. Both landmark entries are the same array.
    args = dukglue_peval<DukValue>(
        ctx, ("(function(){ var l = " + nlohmann::json(face).dump() +
              "; return {landmarks: l, landmarks_origin: l, w: 1280, h: 720, w_dd: 1280, h_dd: 720, face_ord: 0,"
              " rotation: [0, 0, 0, 1]}; })()")
                 .c_str());
  }
  void TearDown() override {
    // The controller goes first, while its item still lives, and the script value is dropped
    // before the library is taken down.
    c.reset();
    args = DukValue();
    item.reset();
    g_context.m_frame_ai_type = 0;
    VkAIWrapper::Instance().AIOnDemandReleaseModel(int(VKAITYPE_FACEPROCESSOR));
    glDeleteTextures(1, &input);
    CMakeup::Instance()->OnDeviceLost();
    // These plain pointers are cleared before the targets they may point to are released. The base
    // TearDown comes last because the releases need the GL context.
    CMakeup::Instance()->m_frameRtt = nullptr;
    GLRenderTarget::CurRtt = nullptr;
    ReleaseLibraryGL();
    GLTest::TearDown();
  }

  // Starts a call from framebuffer 0 with no current target, so the targets left by the previous
  // call do not change the path taken.
  int Call() {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    GLRenderTarget::CurRtt = nullptr;
    return c->MakeupFilter(args);
  }

  GLuint input = 0;
  std::shared_ptr<CRawItem> item;
  std::unique_ptr<MakeUpController> c;
  DukValue args;
};

TEST_F(MakeupFilterWarm, AWarmCallAllocatesNothing) {
  // Without the counters in place a count of zero would mean nothing, so the test stops here if
  // they cannot be set.
  ASSERT_TRUE(bench::WatchLibraryAndStandIn());
  VKAITEST_SetTraceEnabled(0);
  struct Case {
    int lipType;
    bool occlusion;
  };
  // Lip type 0 runs with and without occlusion; types 7 and 6 run with it.
  const Case cases[] = {{0, true}, {0, false}, {7, true}, {6, true}};
  constexpr int kCalls = 4;
  const auto ours = [] { return bench::CppAllocations() - bench::StandInCppAllocations(); };
  for (const Case& k : cases) {
    SCOPED_TRACE("lip type " + std::to_string(k.lipType) + (k.occlusion ? " with occlusion" : ""));
    c->param_.lip_type = float(k.lipType);
    c->param_.makeup_occlusion = k.occlusion ? 1.0f : 0.0f;
    // The occlusion result is requested in step with the parameter, so the filter finds the mask
    // exactly in the cases that use it.
    g_context.m_frame_ai_type =
        uint64_t(VKAITYPE_FACEPROCESSOR) | (k.occlusion ? uint64_t(VKAITYPE_FACEPROCESSOR_FACEOCCUSEGMENT) : 0);
    ASSERT_EQ(Call(), 1);  // builds the targets and programmes
    // A second unmeasured call lets lists that are kept between calls reach their final size
    // before counting starts.
    ASSERT_EQ(Call(), 1);
    const size_t techniques = g_context.m_techniques.size();
    const long before = ours();
    // The count is the sum over the four calls, so a single allocation in one of them fails the
    // case.
    for (int i = 0; i < kCalls; ++i) ASSERT_EQ(Call(), 1);
    const long made = ours() - before;
    glFinish();
    EXPECT_EQ(made, 0) << "allocations in " << kCalls << " warm calls";
    // A steady count shows that the warm calls found their programmes again instead of adding new
    // ones.
    EXPECT_EQ(g_context.m_techniques.size(), techniques);
  }
  VKAITEST_SetTraceEnabled(1);
}

}  // namespace
}  // namespace kelo::test
