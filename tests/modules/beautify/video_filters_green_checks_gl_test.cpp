// The beauty controller's whole-frame whitening under a stand-in skin mask, the green-background
// checks' flags, and the face stage with two beauty items on one face: the second input pass
// draws the first item's removal snippet, and a later face or frame without second-stage work
// draws none.
#include "core/gl/gl_pass_counter.h"
#include "modules/beautify/beautification_controller.h"
#include "modules/global/passes/makeup_facewarp_pass.h"
#include "tests/modules/beautify/second_stage_fixture.h"
#include "tests/modules/global/passes/face_stage_fixture.h"

namespace kelo::test {
namespace {

// A 64 x 64 AI skin mask: 1 inside a disc of radius 12 about the centre, 0 elsewhere.
nlohmann::json SkinDisc() {
  // Row by row, with the centre at 31.5 because 64 pixels run from 0 to 63. Pixel (32, 32) is
  // about 0.7 from it and inside; (4, 60) is about 39.6 away and outside.
  std::vector<float> data;
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) data.push_back(std::hypot(x - 31.5f, y - 31.5f) < 12.f ? 1.f : 0.f);
  // The matrix is the 2 x 3 identity, so the mask lies on the frame without scaling or shift.
  return {{"skin", {{"width", 64}, {"height", 64}, {"data", data}}}, {"skin_matrix", {1, 0, 0, 0, 1, 0}}};
}

// Sets up a frame with one face and the skin disc, on the plain whitening path at level 0.3. Tests
// change single parameters from there.
class VideoFilters : public SecondStage {
 protected:
  void SetUp() override {
    SecondStage::SetUp();
    Scenario(FacesWith(1, FaceLandmarks(64, 64)), SkinDisc(), kSkinBit);
    g_context.m_frame_ai_type = kSkinBit;
    ctl->params.use_new_whiten = 0.f;
    ctl->params.color_level = 0.3f;
  }
  int Run() {
    // A set whiten_done makes VideoFilters return without drawing, so it is cleared before each
    // run.
    ctl->whiten_done = false;
    return ctl->VideoFilters();
  }
  // Rebuilds the registered name from prefix, key and both shader texts, so a lookup succeeds only
  // if the fragment text matches exactly.
  static std::string TechniqueName(const std::string& key, const std::string& fragment) {
    return beautify::PassTechniqueName("precious_", &key, kImageVS, fragment);
  }
};

TEST_F(VideoFilters, WhitensOnlyUnderTheSkinMask) {
  g_context.m_face_detect_mode = 0;
  // 0.5 is enough to run the step, while the 0.4 in the skip table below is not.
  ctl->params.is_beauty_on = 0.5f;
  ASSERT_EQ(Run(), 1);
  EXPECT_EQ(g_context.m_skin_seg.mask_tex, TexOf("rtt_skin_seg"));
  EXPECT_EQ(g_context.m_skin_seg.mask_width, 64);
  EXPECT_EQ(g_context.m_texid_skin_mask_last, 0) << "kept only in detect mode 1";
  // The step draws into targets of its own along the way and must leave the caller's target
  // current again.
  EXPECT_EQ(GLRenderTarget::CurRtt, Named("g_rtt_context"));
  EXPECT_EQ(PixelOf("g_rtt_context", 32, 32), (Rgba{255, 255, 255, 255})) << "inside the disc";
  EXPECT_EQ(PixelOf("g_rtt_context", 4, 60), (Rgba{128, 128, 128, 255})) << "outside it";
  EXPECT_EQ(SizeOf("rtt_white_video"), (std::array<int, 2>{64, 64}));
  EXPECT_EQ(GLErrorNow(), 0u);
}

TEST_F(VideoFilters, WhatSkipsTheStep) {
  // masked means the step replaced the skin mask texture, drawn that it made the whitening target;
  // the two can differ. At level -0.2 with a second level of 0.5 the mask is still made, but the
  // plain path draws nothing. Only switched-off beauty returns 0; the other skips return 1.
  const struct {
    const char* what;
    float on, level, levelV2;
    bool done;
    uint64_t ai;
    int result;
    bool masked, drawn;
  } cases[] = {
      {"beauty off", 0.4f, 0.3f, 0.f, false, kSkinBit, 0, false, false},
      {"whitened by a face pass", 1.f, 0.3f, 0.f, true, kSkinBit, 1, false, false},
      {"no level", 1.f, 0.f, 0.f, false, kSkinBit, 1, false, false},
      {"no skin segmentation", 1.f, 0.3f, 0.f, false, 0, 1, false, false},
      {"plain path, level 0 and a second level", 1.f, 0.f, 0.5f, false, kSkinBit, 1, true, true},
      {"plain path below 0", 1.f, -0.2f, 0.5f, false, kSkinBit, 1, true, false},
  };
  g_context.m_face_detect_mode = 0;  // the blurred mask itself, never smoothed
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Erased for each row, so finding the target afterwards proves that this row drew.
    g_context.m_rtts.erase("rtt_white_video");
    // A marker id: if it is still 5 after the call, the step did not touch the mask.
    g_context.m_skin_seg.mask_tex = 5;
    g_context.m_frame_ai_type = c.ai;
    ctl->params.is_beauty_on = c.on;
    ctl->params.color_level = c.level;
    ctl->params.color_level_v2 = c.levelV2;
    // The row chooses whiten_done itself, so VideoFilters is called directly; Run() would clear
    // the flag.
    ctl->whiten_done = c.done;
    EXPECT_EQ(ctl->VideoFilters(), c.result);
    EXPECT_EQ(g_context.m_skin_seg.mask_tex, c.masked ? TexOf("rtt_skin_seg") : 5u);
    EXPECT_EQ(Named("rtt_white_video") != nullptr, c.drawn);
  }
  // Without a current target the mask is still made, but nothing is drawn.
  g_context.m_rtts.erase("rtt_white_video");
  ctl->params.color_level = 0.3f;
  GLRenderTarget::CurRtt = nullptr;
  LogCapture log;
  EXPECT_EQ(Run(), 1);
  EXPECT_EQ(Named("rtt_white_video"), nullptr);
  EXPECT_TRUE(log.Has("no current target"));
}

TEST_F(VideoFilters, SmoothsFromTheSecondCallInDetectModeOne) {
  for (int call = 1; call <= 3; ++call) {
    SCOPED_TRACE(call);
    // The frame is painted grey again for each call, because whitening from the call before would
    // otherwise still show in the pixel check.
    g_context.QueryRtt("g_rtt_context")->bind();
    glClearColor(128.f / 255.f, 128.f / 255.f, 128.f / 255.f, 1.f);
    glClear(GL_COLOR_BUFFER_BIT);
    ASSERT_EQ(Run(), 1);
    // The first call has no earlier mask to smooth against and uses the blurred one. It stores a
    // last mask, and later calls switch to the smoothed target.
    EXPECT_EQ(g_context.m_skin_seg.mask_tex, TexOf(call == 1 ? "rtt_skin_seg" : "rtt_skin_smooth"));
    EXPECT_EQ(uint32_t(g_context.m_texid_skin_mask_last), TexOf("rtt_skin_last_mask"));
    // The probe's smoothed mask is white everywhere: from then on the whole frame is whitened.
    EXPECT_EQ(PixelOf("g_rtt_context", 4, 60)[0], call == 1 ? 128 : 255);
  }
}

TEST_F(VideoFilters, TechniquesByPathAndDebugVariant) {
  // The final digit of the key is the debug variant, chosen only above 0.5: a value of exactly 0.5
  // still gives variant 0, 0.6 gives variant 1. use_new_whiten picks both the key's stem and the
  // fragment.
  const struct {
    float newWhiten, debug;
    const char* key;
    const char* fragment;
  } cases[] = {{0.f, 0.f, "shader_white_video_old0", kPlainWhitenFS},
               {0.f, 0.6f, "shader_white_video_old1", kPlainWhitenFS},
               {1.f, 0.5f, "shader_white_video0", kCustomWhitenFS},
               {1.f, 0.6f, "shader_white_video1", kCustomWhitenFS}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    ctl->params.use_new_whiten = c.newWhiten;
    ctl->params.debug_mask = c.debug;
    ASSERT_EQ(Run(), 1);
    // The define goes in front of the fragment and is part of the technique's name, so its line
    // breaks have to match too.
    const std::string fragment = std::string(c.debug > 0.5f ? "\n#define DEBUG_MASK\n" : "") + c.fragment;
    EXPECT_EQ(g_context.m_techniques.count(TechniqueName(c.key, fragment)), 1u);
  }
  // The custom path takes the second level's table and level, the layout of "whiten".
  ctl->params.debug_mask = 0.f;
  ctl->params.color_level = 0.3f;
  ctl->params.color_level_v2 = 0.6f;
  ASSERT_EQ(Run(), 1);
  // Red carries the level: 0.6 * 255 = 153. Had color_level been used, 0.3 would give about 77.
  EXPECT_EQ(PixelOf("g_rtt_context", 10, 10), (Rgba{153, 3, 5, 7}));
}

class GreenChecks : public SecondStage {};

TEST_F(GreenChecks, FlagTable) {
  Scenario(FacesWith(2, FaceLandmarks(64, 64)), nlohmann::json::object(), 0);
  // One row of inputs and the flags expected after each of the two checks. pouchV2 sets the
  // nasolabial fold strength and filtered sets face_pass_count, out of the two tracked faces.
  struct Case {
    const char* what;
    float on, pouch, pouchV2, threed;
    bool skinWhiten;
    int filtered;
    int result;
    bool compose1, warp1, compose2;  // after CheckBackgroundGreen; the composite after CheckBackgroundGreen2
  };
  // The composite flag goes up in the first check when no later work is pending. Pouch removal
  // counts from 0.001, so 0.0005 is ignored, yet 0.0005 of the 3D effect already counts. In the
  // second check skin whitening holds the composite back until both faces have passed: 1 of 2
  // gives false, 2 of 2 gives true.
  const Case cases[] = {
      {"beauty off", 0.f, 0.5f, 0.f, 0.f, true, 1, 0, true, true, true},
      {"nothing on", 1.f, 0.f, 0.f, 0.f, false, 1, 1, true, true, true},
      {"pouch 0.0005", 1.f, 0.0005f, 0.f, 0.f, false, 1, 1, true, true, true},
      {"pouch 0.001", 1.f, 0.001f, 0.f, 0.f, false, 1, 1, false, true, true},
      {"fold v2", 1.f, 0.f, 0.01f, 0.f, false, 2, 1, false, true, true},
      {"3D 0.0005", 1.f, 0.f, 0.f, 0.0005f, false, 2, 1, false, true, true},
      {"skin whitening, one of two faces", 1.f, 0.f, 0.f, 0.f, true, 1, 1, false, true, false},
      {"skin whitening, both faces", 1.f, 0.f, 0.f, 0.f, true, 2, 1, false, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ctl->params.is_beauty_on = c.on;
    ctl->params.remove_pouch_strength = c.pouch;
    ctl->params.remove_nasolabial_folds_strength_v2 = c.pouchV2;
    ctl->params.face_threed = c.threed;
    ctl->whiten_by_skin_seg = c.skinWhiten;
    ctl->face_pass_count = c.filtered;
    // Both flags are cleared before the first check only. The second runs on what the first left,
    // so the mask warp is seen going from true to false.
    g_context.m_compose_after_last_face = false;
    g_context.m_mask_warp_enabled = false;
    EXPECT_EQ(ctl->CheckBackgroundGreen(), c.result);
    EXPECT_EQ(g_context.m_compose_after_last_face, c.compose1);
    EXPECT_EQ(g_context.m_mask_warp_enabled, c.warp1);
    EXPECT_EQ(ctl->CheckBackgroundGreen2(), c.result);
    EXPECT_EQ(g_context.m_compose_after_last_face, c.compose2);
    EXPECT_FALSE(g_context.m_mask_warp_enabled);
  }
  // No face tracked: nothing waits for faces.
  Scenario({}, nlohmann::json::object(), 0);
  // Even with skin whitening on, 0 passes for 0 faces counts as complete, so the composite is not
  // held back.
  ctl->whiten_by_skin_seg = true;
  ctl->face_pass_count = 0;
  EXPECT_EQ(ctl->CheckBackgroundGreen2(), 1);
  EXPECT_TRUE(g_context.m_compose_after_last_face);
}

// Natives the item scripts call: the second-stage filter of one of two controllers.
BeautificationController* g_controllers[2] = {nullptr, nullptr};
// Pushes the filter's result and returns 1, which tells Duktape that one value on the stack is the
// return value.
int FilterImage2Of(DukValue::jscontext ctx, int k) {
  duk_push_int(ctx, g_controllers[k]->FilterImage2());
  return 1;
}
// A native is a plain function pointer with no room for a controller, so each item gets its own
// function with a fixed index.
int FirstFilterImage2(DukValue::jscontext ctx) { return FilterImage2Of(ctx, 0); }
int SecondFilterImage2(DukValue::jscontext ctx) { return FilterImage2Of(ctx, 1); }

// Two items whose scripts call into one controller each. Both ask for pouch removal but the second
// has beauty switched off, so it runs after the first on the same face with no work of its own.
class TwoBeautyItems : public FaceStageTest {
 protected:
  void SetUp() override {
    FaceStageTest::SetUp();
    for (int k = 0; k < 2; ++k) {
      BeautificationController& c = controllers[k];
      for (const auto& [key, text] : {std::pair{"k_scale_vs", kQuadVS}, {"k_scale_fs", kScaleFS},
                                      {"k_gauss_vs", kBlurVS}, {"k_gauss_fs", kBlurFS}, {"s_pouch", kPouchSnippet}})
        c.shader_sources[key] = text;
      // The natives reach the controllers through this global, so it must be filled before a frame
      // runs the item scripts.
      g_controllers[k] = &c;
    }
    controllers[0].params.remove_pouch_strength = 0.5f;
    controllers[1].params.remove_pouch_strength = 0.5f;
    controllers[1].params.is_beauty_on = 0.f;
    DukValue vantelisk = VanteliskObject();
    vantelisk["__fi2a"] = FirstFilterImage2;
    vantelisk["__fi2b"] = SecondFilterImage2;
    // Items are added in this order so that the idle controller runs last, where it could wipe out
    // what the first one left for the second pass.
    AddItem("{ FilterImage2: function(f) { Vantelisk.__fi2a(); } }");
    AddItem("{ FilterImage2: function(f) { Vantelisk.__fi2b(); } }");
  }
  void TearDown() override {
    // The script functions go first: called after the pointers are cleared, they would dereference
    // null.
    EvalOnModules("delete Vantelisk.__fi2a; delete Vantelisk.__fi2b;");
    g_controllers[0] = g_controllers[1] = nullptr;
    FaceStageTest::TearDown();
  }
  void Frame() {
    // Each frame starts from the same input texture again, whatever an earlier frame published as
    // raw input.
    PointRawInputAt(VanteliskObject(), input);
    // SecondPasses counts over the whole trace, so entries of earlier frames have to go first.
    VKAITEST_ClearTrace();
    RenderMakeupAndFacewarp(kW, kH, items, 0, faces, false);
  }
  // Counts second input passes by their profiling marker, as the pixels alone cannot tell one pass
  // from two.
  static int SecondPasses() {
    int n = 0;
    for (const Call& call : ReadTrace())
      n += call.name == "VKAI_StackTimeProfileStart" && call.args.find("timer_facewarp4") != std::string::npos;
    return n;
  }
  BeautificationController controllers[2];
};

TEST_F(TwoBeautyItems, TheSecondPassKeepsTheFirstItemsSnippets) {
  TrackFaces(1);
  Frame();
  EXPECT_EQ(SecondPasses(), 1);
  std::vector<uint8_t> magenta;
  // Magenta is what the removal snippet paints, so a full magenta frame means the first item's
  // snippet survived the second item's call.
  for (int i = 0; i < kW * kH; ++i) magenta.insert(magenta.end(), {255, 0, 255, 255});
  EXPECT_LE(MaxDifference(Pixels("g_rtt_context"), magenta), 1) << "the removal snippet was drawn";

  // A later frame without second-stage work: no second pass, whatever the flag said before.
  controllers[0].params.remove_pouch_strength = 0.f;
  // Makes sure the flag is still set from the frame before; otherwise the next check would not
  // show that a stale value is ignored.
  ASSERT_TRUE(g_context.m_filter_image2_rendered);
  Frame();
  EXPECT_EQ(SecondPasses(), 0);
  // The output equals the input, so no snippet of the earlier frame is left over either.
  EXPECT_LE(MaxDifference(Pixels("g_rtt_context"), input_pixels), 1);

  // Two faces: each face's second pass draws that face's snippet.
  controllers[0].params.remove_pouch_strength = 0.5f;
  TrackFaces(2);
  Frame();
  // One pass for each face, also straight after a frame that had none.
  EXPECT_EQ(SecondPasses(), 2);
  EXPECT_LE(MaxDifference(Pixels("g_rtt_context"), magenta), 1);
  EXPECT_EQ(GLErrorNow(), 0u);
}

}  // namespace
}  // namespace kelo::test
