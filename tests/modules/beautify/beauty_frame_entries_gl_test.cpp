// The controller's frame entries on a beauty item's controller: the whole-image entry's resets,
// the smoothing targets and uniforms it leaves for each frame size, the colour snippets in their
// order, and the per-face pipeline with stand-in faces (ordinals, the deferred work of spot
// removal, the landmark sets, faces without landmarks).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/gl/gl_api.h"
#include "core/gl/gl_render_target.h"
#include "core/gl/gl_script_technique.h"
#include "core/gl/gl_texture.h"
#include "modules/beautify/beautify_pass_support.h"
#include "modules/global/passes/image_filter_state.h"
#include "modules/vkai_wrapper/vkai_types.h"
#include "support/chain_uniform_name.h"
#include "support/gl_test.h"
#include "support/item_frame_harness.h"
#include "tests/core/log_capture.h"
#include "tests/modules/beautify/beauty_package.h"
#include "tests/modules/beautify/named_targets.h"
#include "tests/modules/vkai_wrapper/wrapper_fixture.h"

namespace kelo::test {
namespace {

using Floats = std::map<std::string, std::vector<float>>;

constexpr uint64_t kDelSpot = uint64_t(VKAITYPE_FACEPROCESSOR_DELSPOT);
constexpr uint64_t kDense = uint64_t(VKAITYPE_FACELANDMARKS239);

// Points with distinct coordinates, so that any point read from the wrong index shows.
nlohmann::json DistinctPoints(int n) {
  // Point i becomes (i, 1000 + i), so point 117 is (117, 1117). For the counts used here, up to
  // 239 points, no x equals any y, which also shows a swap of the two coordinates.
  nlohmann::json p = nlohmann::json::array();
  for (int i = 0; i < n; ++i) {
    p.push_back(float(i));
    p.push_back(float(1000 + i));
  }
  return p;
}

// Joins the GL context of GLTest with the AI wrapper of WrapperHarness. The entries under test
// read and write the global g_context, so SetUp and TearDown both clear the image-filter state and
// the AI type; otherwise one test's colour calls or spot-removal bit would reach the next.
class BeautyEntries : public GLTest, public WrapperHarness {
 protected:
  void SetUp() override {
    GLTest::SetUp();
    SetUpLibraryOnThisContext();
    Start();
    // The item can be made only after the library is set up on this context and the wrapper is
    // started. A failed ASSERT in SetUp skips the test body, but TearDown still runs.
    item = MakeBeautyItem(BeautyTablesPackage());
    ASSERT_GT(item, 0);
    ctl = ItemController(item);
    ASSERT_NE(ctl, nullptr);
    ResetImageFilterShader();
    g_context.m_frame_ai_type = 0;
    // Gives every test a raw input, so those that don't depend on size need not publish one.
    Frame(64, 64);
  }
  void TearDown() override {
    ResetImageFilterShader();
    // Texture deletion and ReleaseLibraryGL need the GL context, so both come before
    // GLTest::TearDown.
    for (GLuint t : inputs) glDeleteTextures(1, &t);
    g_context.m_frame_ai_type = 0;
    Stop();
    ReleaseLibraryGL();
    GLTest::TearDown();
  }

  // A w x h frame with a flat grey raw input.
  void Frame(int w, int h) {
    // May be called several times in one test, as in the size cases. Each texture is kept in the
    // list until TearDown deletes it.
    inputs.push_back(PublishGreyRawInput(w, h));
  }

  // n tracked faces, each with these landmarks (the AI result's point list).
  void Track(int n, const nlohmann::json& landmarks) {
    // The faces get track ids 7, 8 and so on, with the same rect, score and landmarks. A failed
    // ASSERT here ends only this helper, not the calling test.
    nlohmann::json list = nlohmann::json::array();
    for (int k = 0; k < n; ++k)
      list.push_back({{"rect", {1, 1, 3, 2}}, {"score", 0.75}, {"track_id", 7 + k}, {"landmarks", landmarks}});
    // Slot 256 is released first so that a test can call Track again with other landmarks, as the
    // landmark cases do.
    w.AIOnDemandReleaseModel(256);
    std::vector<uint8_t> bytes = Bytes({{"kind", "face"}, {"frames", {{{"faces", list}}}}});
    ASSERT_TRUE(w.AIOnDemandCreateModel(256, bytes));
    // The limit stays at 1 or more even when no face is tracked.
    w.SetMaxFace(std::max(n, 1));
    ASSERT_NE(Infer(uint64_t(VKAITYPE_FACEPROCESSOR)), nullptr);
    ASSERT_EQ(g_context.GetIsTrackDataValid(), n);
  }

  // Clear-blur smoothing and reddening, with spot removal on for the frame's faces.
  void SmoothAndReddenWithSpotRemoval() {
    // Call this before BeautifyImage, because the spot-removal bit decides there whether smoothing
    // is drawn at once or left to the face passes.
    ctl->params.blur_level = 3.f;
    ctl->params.blur_type = 0;
    ctl->params.red_level = 0.5f;
    ctl->params.delspot_level = 0.5f;
    g_context.m_frame_ai_type = kDelSpot;
  }

  // Runs one face through the per-face entry and returns its result: 1 for a processed face, 0
  // when beauty is off or the landmarks don't suffice. The order of calls matters, since each
  // counted face raises face_pass_count.
  int Face(int index) {
    g_context.m_current_face = index;
    return ctl->FilterImage();
  }

  // A target that was never made reads as 0 x 0, so the size check fails with a plain message and
  // nothing is dereferenced.
  static std::array<int, 2> SizeOf(const std::string& name) {
    auto it = g_context.m_rtts.find(name);
    return it == g_context.m_rtts.end() ? std::array<int, 2>{0, 0} : std::array<int, 2>{it->second->width,
                                                                                         it->second->height};
  }
  // This refers to the live string, which later entries extend and a reset clears. Take a copy to
  // compare the calls before and after another entry.
  static const std::string& ColourCalls() { return g_context.m_image_filter.color_calls(); }
  // The first value of the colour maps' uniform named prefix (made its insert's or its item's own);
  // NaN when none has it.
  static float ColourUniform(const std::string& prefix) {
    // The maps are searched in order and the first match wins, so reset the filter state between
    // two runs or the older value is found. NaN equals nothing, so a missing uniform fails any
    // comparison.
    for (const Floats& map : g_context.m_image_filter.color_uniforms_v2())
      for (const auto& [name, values] : map)
        if (!values.empty() && ChainUniformIs(name, prefix)) return values[0];
    return std::nanf("");
  }
  uint32_t TextureOf(const std::string& name) { return ctl->textures.at(name).texture->GetTexture(0, false); }

  int item = 0;
  BeautificationController* ctl = nullptr;
  std::vector<GLuint> inputs;
};

TEST_F(BeautyEntries, SmoothingTargetsFollowTheFrameSize) {
  struct Case {
    int w, h, small_w, small_h;
    float ratio;
  };
  for (const Case& c : {Case{720, 1280, 320, 568, 1.f}, Case{640, 480, 426, 320, 0.5f}}) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    Frame(c.w, c.h);
    ctl->params.blur_level = 3.f;  // blur_type 2, blur_use_mask 0: the detail variant
    ResetImageFilterShader();
    EXPECT_EQ(ctl->BeautifyImage(), 1);
    for (const char* target : {"g_beauty_context1", "g_beauty_context2", "g_beauty_context3", "g_beauty_context4"})
      EXPECT_EQ(SizeOf(target), (std::array<int, 2>{c.small_w, c.small_h})) << target;
    EXPECT_EQ(SizeOf("g_rtt_context2"), (std::array<int, 2>{c.w, c.h}));
    EXPECT_NE(ColourCalls().find("shader_main_s_clear_blur_mix"), std::string::npos);

    // The heavy mix carries the frame's ratio to the standard frame.
    ctl->params.blur_type = 1;
    // Drops the detail variant's snippets and uniforms, so the ratio read below comes from the
    // heavy mix.
    ResetImageFilterShader();
    ctl->BeautifyImage();
    EXPECT_FLOAT_EQ(ColourUniform("image_ratio_to_std_size"), c.ratio);
    ctl->params.blur_type = 2;
  }
}

// The pre-blur target is half the frame, 360 x 640, but the sample offsets are still in texels of
// the 320 x 568 size. Offsets taken from the target itself would give 1.5 / 360 = 0.00417, far
// outside the tolerance.
TEST_F(BeautyEntries, SurfacePreBlurOffsetsUseThe320PixelSize) {
  Frame(720, 1280);
  ctl->params.blur_level = 3.f;
  ctl->params.blur_type = 3;
  ctl->params.manual_scale = 1.f;
  ctl->params.blur_scale_ratio = 0.5f;
  ctl->BeautifyImage();
  EXPECT_EQ(SizeOf("g_beauty_context2_pre"), (std::array<int, 2>{360, 640}));
  // The pre-blur program is the one with the sample directions.
  GLuint program = 0;
  // A location of -1 means the program has no such active uniform, which rules out the other
  // techniques.
  for (const auto& [name, technique] : g_context.m_techniques)
    if (technique && technique->program && glGetUniformLocation(technique->program, "arrfloat4_sampleDirs[1]") >= 0)
      program = technique->program;
  ASSERT_NE(program, 0u);
  float first[4] = {}, second[4] = {};
  // Uniform values stay with their program after the draw, so they can be read back without
  // binding it. Each direction is a vec4, hence four floats.
  glGetUniformfv(program, glGetUniformLocation(program, "arrfloat4_sampleDirs[0]"), first);
  glGetUniformfv(program, glGetUniformLocation(program, "arrfloat4_sampleDirs[1]"), second);
  EXPECT_NEAR(first[0], 0.0046875f, 1e-9f);   // 1.5 / 320
  EXPECT_NEAR(second[1], 0.002640845f, 1e-9f);  // 1.5 / 568
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// Heavy blur draws to g_blur_context2 and clear blur to g_blur_context1, each with its own scale.
// For clear blur 0.62 * 720 = 446.4 and 0.62 * 1280 = 793.6; the second shows that sizes are
// truncated, as rounding would give 794.
TEST_F(BeautyEntries, LowerQualityShrinksTheHeavyAndClearTargets) {
  Frame(720, 1280);
  ctl->params.blur_level = 3.f;
  ctl->params.blur_type = 1;
  ctl->BeautifyImage();
  EXPECT_EQ(SizeOf("g_blur_context2"), (std::array<int, 2>{216, 384}));  // trunc(0.3 W) x trunc(0.3 H)
  ctl->params.blur_type = 0;
  ResetImageFilterShader();
  ctl->BeautifyImage();
  // b = 0.06 * 3 + 0.44 = 0.62
  EXPECT_EQ(SizeOf("g_blur_context1"), (std::array<int, 2>{446, 793}));
  EXPECT_FLOAT_EQ(ColourUniform("blur_amount_s_clear_blur_mix"), 0.5f);
}

TEST_F(BeautyEntries, ColourSnippetsComeInTheirOrder) {
  BeautificationController::BeautificationParam& p = ctl->params;
  p.red_level = 0.5f;
  p.use_new_red = 0.f;
  p.color_level = 0.4f;
  p.clarity = 0.8f;
  p.filter_level = 1.f;
  ASSERT_EQ(ctl->SetParamS("filter_name", "invert"), 1);
  ctl->BeautifyImage();
  const std::string& calls = ColourCalls();
  const std::vector<std::string> order = {"shader_main_s_color_shader_red", "shader_main_s_color_custom_shader_whitten",
                                          "shader_main_s_color_custom_shader_clarity", "shader_main_s_color_shader("};
  // Each search starts where the previous entry was found, so a snippet that comes too early isn't
  // found. The last name ends in "(" because without it the name would also match the start of the
  // reddening entry.
  size_t at = 0;
  for (const std::string& entry : order) {
    const size_t found = calls.find(entry, at);
    ASSERT_NE(found, std::string::npos) << entry << " after " << at << " in\n" << calls;
    at = found;
  }
  const auto& maps = g_context.m_image_filter.color_uniforms_v2();
  ASSERT_FALSE(maps.empty());
  // The shared map holds just the combined texture. Texture names travel as floats in these maps,
  // hence the casts.
  ASSERT_EQ(maps.front().size(), 1u);  // before every snippet's own map
  EXPECT_TRUE(ChainUniformIs(maps.front().begin()->first, "tex_combine"));
  EXPECT_EQ(maps.front().begin()->second[0], float(TextureOf("white_sharpen_red")));
  EXPECT_FLOAT_EQ(ColourUniform("color_level_s_color_shader_red"), 0.15f);  // the old reddening at 0.3
  // A clarity of 0.8 arrives at the shader as a quarter of that, 0.2.
  EXPECT_FLOAT_EQ(ColourUniform("color_level_s_color_custom_shader_clarity"), 0.2f);
  EXPECT_FLOAT_EQ(ColourUniform("tex_filter_s_color_shader"), float(TextureOf("invert")));
  EXPECT_TRUE(ctl->whiten_done);
}

TEST_F(BeautyEntries, LookupFiltersThatCannotBeDrawnAreSkipped) {
  ctl->params.filter_level = 1.f;
  struct Case {
    const char* filter;
    const char* log;
  };
  for (const Case& c : {Case{"typo", "filter type error!!please input right type."},
                        Case{"no_image", "the lookup-table filter skipped"}}) {
    SCOPED_TRACE(c.filter);
    // Setting the name succeeds for both filters; the trouble shows only when the frame is drawn.
    // Even then the entry returns 1 and just leaves out the lookup snippet.
    ASSERT_EQ(ctl->SetParamS("filter_name", c.filter), 1);
    ResetImageFilterShader();
    LogCapture log;
    EXPECT_EQ(ctl->BeautifyImage(), 1);
    EXPECT_TRUE(log.Has(c.log)) << log.text();
    EXPECT_EQ(ColourCalls().find("shader_main_s_color_shader("), std::string::npos);
  }
}

// With beauty on, shape 4 becomes -1 and shape 3 becomes -5, while 8 and -1 stay. With beauty off
// the shape is kept and no colour call is made, but the face count and the mask textures are still
// reset and the entry still returns 1.
TEST_F(BeautyEntries, TheWholeImageEntryResetsTheFrame) {
  BeautificationController::BeautificationParam& p = ctl->params;
  struct Case {
    float on;
    int shape_before, shape_after;
  };
  for (const Case& c : {Case{1.f, 4, -1}, Case{1.f, 3, -5}, Case{1.f, 8, 8}, Case{1.f, -1, -1}, Case{0.f, 4, 4}}) {
    SCOPED_TRACE(std::to_string(c.on) + " " + std::to_string(c.shape_before));
    p.is_beauty_on = c.on;
    p.face_shape = c.shape_before;
    p.blur_level = 3.f;
    p.blur_type = 0;
    // Stale values are planted first, so the checks below can pass only if the entry itself resets
    // them.
    ctl->face_pass_count = 5;
    g_context.m_has_pending_mask_tex = true;
    g_context.m_pending_mask_tex = 0;
    g_context.m_skin_seg.mask_tex = 0;
    ResetImageFilterShader();
    EXPECT_EQ(ctl->BeautifyImage(), 1);
    EXPECT_EQ(ctl->face_pass_count, 0);
    EXPECT_FALSE(g_context.m_has_pending_mask_tex);
    EXPECT_EQ(g_context.m_pending_mask_tex, TextureOf("tex_dummy_mask"));
    EXPECT_EQ(g_context.m_skin_seg.mask_tex, TextureOf("tex_white_mask"));
    EXPECT_EQ(p.face_shape, c.shape_after);
    EXPECT_EQ(ColourCalls().empty(), c.on < 0.5f);
  }
  // The limit was asked once, and the query left no error for the frame's record.
  EXPECT_GT(ctl->max_varying_vectors, 0);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
  EXPECT_EQ(g_context.m_gl_error, 0);
}

// With two tracked faces and the spot-removal bit set, the whole-image entry and the first face
// add no colour calls, and the second face adds smoothing and reddening together.
TEST_F(BeautyEntries, SpotRemovalLeavesTheSmoothingToTheLastFace) {
  Track(2, Points(75));
  SmoothAndReddenWithSpotRemoval();
  ctl->BeautifyImage();
  EXPECT_EQ(ColourCalls(), "");
  EXPECT_EQ(Face(0), 1);
  EXPECT_EQ(ctl->face_pass_count, 1);
  EXPECT_EQ(ColourCalls(), "");
  EXPECT_EQ(Face(1), 1);
  EXPECT_EQ(ctl->face_pass_count, 2);
  const std::string after = ColourCalls();
  EXPECT_NE(after.find("shader_main_s_clear_blur_mix"), std::string::npos) << after;
  EXPECT_NE(after.find("shader_main_s_color_shader_red"), std::string::npos) << after;

  // Without the spot-removal result the whole-image entry does the work, once.
  g_context.m_frame_ai_type = 0;
  ResetImageFilterShader();
  ctl->BeautifyImage();
  const std::string whole = ColourCalls();
  EXPECT_NE(whole.find("shader_main_s_clear_blur_mix"), std::string::npos);
  // The face passes must add nothing now, or the frame would be smoothed twice.
  Face(0);
  Face(1);
  EXPECT_EQ(ColourCalls(), whole);
}

// The switch is a float that counts as on from 0.5, so 0.49 is off. Unlike a face without
// landmarks, which returns 0 too but is counted, this face leaves the count at 0.
TEST_F(BeautyEntries, BeautyOffLeavesTheFaceUncounted) {
  Track(1, Points(75));
  ctl->BeautifyImage();
  ctl->params.is_beauty_on = 0.49f;
  EXPECT_EQ(Face(0), 0);
  EXPECT_EQ(ctl->face_pass_count, 0);
}

// The parameter set P always has 75 points, or 150 floats. The dense result takes some of them
// from other indices, such as 27 from 117 and 72 from 103, while 0 and 74 keep theirs. The dense
// bit alone isn't enough: 150 points are still copied index for index, and 100 points count as
// none.
TEST_F(BeautyEntries, ParamsLandmarksTakeTheDenseEyePoints) {
  struct Case {
    int points;
    uint64_t ai;
    int from27;  // the L point that P's point 27 holds; -1 when the face counts as without landmarks
  };
  for (const Case& c : {Case{75, 0, 27}, Case{239, kDense, 117}, Case{150, kDense, 27}, Case{100, kDense, -1},
                        Case{60, 0, -1}}) {
    SCOPED_TRACE(std::to_string(c.points) + (c.ai ? " dense" : ""));
    Track(1, DistinctPoints(c.points));
    g_context.m_frame_ai_type = c.ai;
    ctl->BeautifyImage();
    LogCapture log;
    EXPECT_EQ(Face(0), c.from27 < 0 ? 0 : 1);
    EXPECT_EQ(ctl->face_pass_count, 1);
    EXPECT_EQ(log.Has("BeautificationController::FilterImage params_landmarks size equal 0"), c.from27 < 0);
    if (c.from27 < 0) continue;
    const std::vector<float>& L = ctl->face_landmarks;
    const std::vector<float>& P = ctl->params_landmarks;
    // Fatal, because the loop below indexes both lists.
    ASSERT_EQ(L.size(), size_t(2 * c.points));  // the warp got L whole
    ASSERT_EQ(P.size(), 150u);
    for (const auto& [to, from] : {std::pair{27, c.from27}, std::pair{0, 0}, std::pair{74, 74}}) {
      EXPECT_EQ(P[size_t(2 * to)], L[size_t(2 * from)]) << to;
      EXPECT_EQ(P[size_t(2 * to + 1)], L[size_t(2 * from + 1)]) << to;
    }
    if (c.from27 == 117) {
      EXPECT_EQ(P[2 * 72], L[2 * 103]);
    }
  }
}

// The last face must do the deferred smoothing even though its 10 points are too few and its pass
// returns 0; otherwise the whole frame would lose its smoothing and reddening. The face list is
// built by hand because Track gives each face the same landmarks.
TEST_F(BeautyEntries, AFaceWithoutLandmarksKeepsTheFramesSmoothing) {
  // Two faces, the second without landmarks; spot removal leaves the work to it.
  nlohmann::json list = {{{"rect", {1, 1, 3, 2}}, {"score", 0.75}, {"track_id", 7}, {"landmarks", Points(75)}},
                         {{"rect", {1, 1, 3, 2}}, {"score", 0.75}, {"track_id", 8}, {"landmarks", Points(10)}}};
  w.AIOnDemandReleaseModel(256);
  std::vector<uint8_t> bytes = Bytes({{"kind", "face"}, {"frames", {{{"faces", list}}}}});
  ASSERT_TRUE(w.AIOnDemandCreateModel(256, bytes));
  w.SetMaxFace(2);
  ASSERT_NE(Infer(uint64_t(VKAITYPE_FACEPROCESSOR)), nullptr);
  ASSERT_EQ(g_context.GetIsTrackDataValid(), 2);
  SmoothAndReddenWithSpotRemoval();
  ctl->BeautifyImage();
  EXPECT_EQ(Face(0), 1);
  EXPECT_EQ(ColourCalls(), "");
  EXPECT_EQ(Face(1), 0);
  // The face without landmarks is counted as well.
  EXPECT_EQ(ctl->face_pass_count, 2);
  EXPECT_NE(ColourCalls().find("shader_main_s_clear_blur_mix"), std::string::npos);
  EXPECT_NE(ColourCalls().find("shader_main_s_color_shader_red"), std::string::npos);
}

}  // namespace
}  // namespace kelo::test
