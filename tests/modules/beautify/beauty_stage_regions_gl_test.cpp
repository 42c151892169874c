// Each per-face beauty stage, with the package's own shaders and one stand-in face, changes the
// delivered frame only around that face: the frame drawn with the stage's per-face pass is
// compared with the one drawn without it. The frame comes from a host buffer, so its targets keep
// the buffer's rows (row 0 the picture's top): a face high in the picture changes low rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/gl/gl_api.h"
#include "core/gl/gl_render_target.h"
#include "modules/beautify/beautify_pass_support.h"
#include "modules/global/passes/image_filter_state.h"
#include "modules/global/passes/input_image_pass.h"
#include "modules/vkai_wrapper/vkai_types.h"
#include "support/gl_test.h"
#include "support/item_frame_harness.h"
#include "tests/modules/beautify/beauty_package.h"
#include "tests/modules/beautify/warp_face.h"
#include "tests/modules/vkai_wrapper/wrapper_fixture.h"

namespace kelo::test {
namespace {

using Params = BeautificationController::BeautificationParam;

constexpr int kW = 1280, kH = 720;
// The covering meshes' box on the stand-in face (FrontalFace about (640, cy): contour x 440..840,
// brows to chin cy - 160..cy + 250 in rows), with room for the filtering of the half-size masks:
// nothing outside may change.
constexpr int kReach = 4;
constexpr int kRegionX0 = 440 - kReach, kRegionX1 = 840 + kReach;
constexpr int kBrowsAbove = 160, kChinBelow = 250;
constexpr uint64_t kFace = uint64_t(VKAITYPE_FACEPROCESSOR);
constexpr uint64_t kSpot = uint64_t(VKAITYPE_FACEPROCESSOR_DELSPOT);
const std::string kPassThrough = "vec4 shader_main(sampler2D tex,vec2 st){return texture2D(tex,st);}";

// Texels that differ from their neighbours, so smoothing and spot removal show.
std::vector<uint8_t> Pattern() {
  std::vector<uint8_t> px(size_t(kW) * kH * 4);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      uint8_t* p = &px[(size_t(y) * kW + size_t(x)) * 4];
      p[0] = uint8_t(90 + (x * 7 + y * 3) % 60);
      p[1] = uint8_t(70 + (x * 5 + y * 11) % 50);
      p[2] = uint8_t(60 + ((x ^ y) * 13) % 40);
      p[3] = 255;
    }
  return px;
}

// The package with face meshes that cover the stand-in face from the brows to the chin, so each
// stage's region is the face.
ScenePackage FaceCoveringPackage() {
  ScenePackage package = WithWholeStandardUV(BeautyPackage());
  nlohmann::json mask = nlohmann::json::parse(package.Get("face_mask.json"));
  const std::vector<int> cover = {0, 7, 14, 0, 14, 43, 0, 43, 35, 0, 35, 7};
  for (const char* mesh : {"face_ebo", "face_ebo2", "face_ebo3"}) mask[mesh] = cover;
  return std::move(package.Set("face_mask.json", mask.dump()));
}

class BeautyStageRegions : public GLTest, public WrapperHarness {
 protected:
  void SetUp() override {
    GLTest::SetUp();
    SetUpLibraryOnThisContext();
    Start();
    const std::vector<uint8_t> px = Pattern();
    input = RgbaTexture(kW, kH, px.data());
    g_context.g_image_w = kW;
    g_context.g_image_h = kH;
  }
  void TearDown() override {
    ResetImageFilterShader();
    glDeleteTextures(1, &input);
    g_context.m_frame_ai_type = 0;
    GLRenderTarget::CurRtt = nullptr;
    Stop();
    ReleaseLibraryGL();
    GLTest::TearDown();
  }

  // One tracked face about (cx, cy) with spot-removal images over it.
  void TrackFace(uint64_t ai, float cy, float cx = 640.f) {
    auto image = [](int value) {
      return nlohmann::json{{"width", 256}, {"height", 256}, {"channels", 4},
                            {"data", std::vector<int>(256 * 256 * 4, value)}};
    };
    const nlohmann::json spot = {{"input", image(100)}, {"output", image(230)}, {"matrix", {0.8, 0, -384, 0, 0.8, -176 - 0.8 * (cy - 360)}}};
    const nlohmann::json face = {{"rect", {cx - 200, cy - 160, 400, 420}}, {"score", 0.9}, {"track_id", 1},
                                 {"landmarks", FrontalFace(cx, cy)}};
    w.AIOnDemandReleaseModel(256);
    std::vector<uint8_t> bytes = Bytes({{"kind", "face"}, {"frames", {{{"faces", {face}}, {"delspot", {spot}}}}}});
    ASSERT_TRUE(w.AIOnDemandCreateModel(256, bytes));
    w.SetMaxFace(1);
    w.FrameContext().input_width = kW;  // the landmarks stay in frame pixels
    w.FrameContext().input_height = kH;
    ASSERT_NE(Infer(kFace | ai), nullptr);
    g_context.m_frame_ai_type = kFace | ai;
  }

  // The frame as delivered: the whole-image entry, the face's stages when asked, the input pass.
  std::vector<uint8_t> Frame(BeautificationController& ctl, bool faceStages) {
    std::shared_ptr<GLRenderTarget> out = g_context.CheckAndCreateRTT("regions_out", kW, kH, 0, 0, false, GL_RGBA8);
    EXPECT_TRUE(out);
    if (!out) return {};
    ResetImageFilterShader();
    beautify::PublishRawInput(input, true);
    beautify::EnsureFrameTargets(kW, kH);
    out->bind();
    glViewport(0, 0, kW, kH);
    ctl.BeautifyImage();
    if (faceStages) {
      g_context.m_current_face = 0;
      EXPECT_EQ(ctl.FilterImage(), 1);
    }
    out->bind();
    glViewport(0, 0, kW, kH);
    const DukValue none;
    EXPECT_EQ(RenderInputImage(kPassThrough, none, none, float(kW), float(kH), 0.f, -1, 0), 1);
    ResetImageFilterShader();
    return ReadPixels(0, 0, kW, kH);
  }

  GLuint input = 0;
};

TEST_F(BeautyStageRegions, EachStageChangesOnlyAroundTheFace) {
  // Sharpening is a whole-image snippet and no region's; the eye and tooth stages are read back
  // with shaders of their own elsewhere.
  const BeautyStage stages[] = {
      {"spot removal", kSpot, [](Params& p) { p.delspot_level = 0.8f; }},
      {"detail blur", 0, [](Params& p) { p.blur_level = 3.f; p.blur_type = 2; p.blur_use_mask = 1.f; }},
      {"surface blur", 0, [](Params& p) { p.blur_level = 3.f; p.blur_type = 3; }},
  };
  // The middle of the frame, and high in the picture (rows 20..430), where a face taken as
  // counted from the bottom would land on rows 290..700 instead.
  for (const float cy : {360.f, 180.f}) {
    const int y0 = int(cy) - kBrowsAbove - kReach, y1 = int(cy) + kChinBelow + kReach;
    for (const BeautyStage& s : stages) {
      SCOPED_TRACE(testing::Message() << s.name << " about row " << cy);
      const int item = MakeBeautyItem(FaceCoveringPackage());
      ASSERT_GT(item, 0);
      BeautificationController* ctl = StageController(item, s);
      ASSERT_NE(ctl, nullptr);
      TrackFace(s.ai, cy);
      Frame(*ctl, true);  // warm
      const std::vector<uint8_t> without = Frame(*ctl, false);
      const std::vector<uint8_t> with = Frame(*ctl, true);
      ASSERT_EQ(with.size(), without.size());
      int inside = 0, outside = 0;
      for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
          const size_t i = (size_t(y) * kW + size_t(x)) * 4;
          if (std::equal(&with[i], &with[i] + 3, &without[i])) continue;
          const bool in = x >= kRegionX0 && x <= kRegionX1 && y >= y0 && y <= y1;
          ++(in ? inside : outside);
        }
      EXPECT_EQ(outside, 0);
      EXPECT_GT(inside, 1000);  // and the stage does something there
      vkDestroyItem(item);
    }
  }
}

// The masked clear blur is drawn only over the rectangle the faces' masks take: that rectangle,
// found before any mask is drawn, holds every texel of the mask the face's pass then draws, for a
// face in the middle and for faces the frame's edges cut.
TEST_F(BeautyStageRegions, FrameMaskRegionHoldsEveryTexelOfTheDrawnMask) {
  const BeautyStage stage{"eye brightening", 0, [](Params& p) { p.eye_bright = 0.6f; }};
  const struct {
    float cx, cy;
  } faces[] = {{640.f, 360.f}, {100.f, 360.f}, {1200.f, 80.f}, {640.f, 690.f}};
  for (const auto& f : faces) {
    SCOPED_TRACE(testing::Message() << "face about " << f.cx << "," << f.cy);
    const int item = MakeBeautyItem(BeautyPackage());
    ASSERT_GT(item, 0);
    BeautificationController* ctl = StageController(item, stage);
    ASSERT_NE(ctl, nullptr);
    TrackFace(0, f.cy, f.cx);
    float region[4] = {0.f, 0.f, 0.f, 0.f};
    ASSERT_TRUE(ctl->FrameMaskRegion(kW, kH, region));
    Frame(*ctl, true);
    ASSERT_NE(ctl->face_mask_tex, 0u);
    glBindTexture(GL_TEXTURE_2D, ctl->face_mask_tex);
    GLint mw = 0, mh = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &mw);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &mh);
    ASSERT_GT(mw * mh, 0);
    std::vector<uint8_t> mask(size_t(mw) * size_t(mh) * 4);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, mask.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    int covered = 0, outside = 0;
    for (int y = 0; y < mh; ++y)
      for (int x = 0; x < mw; ++x) {
        if (mask[(size_t(y) * size_t(mw) + size_t(x)) * 4] == 0) continue;
        ++covered;
        const float u = (float(x) + 0.5f) / float(mw), v = (float(y) + 0.5f) / float(mh);
        if (u < region[0] || u > region[2] || v < region[1] || v > region[3]) ++outside;
      }
    EXPECT_GT(covered, 10);  // the fixture mesh is small, and the edges cut some faces
    EXPECT_EQ(outside, 0);
    vkDestroyItem(item);
  }
}

}  // namespace
}  // namespace kelo::test
