// The per-face stages of the beauty controller with stand-in faces and AI results: the region
// masks each parameter asks for, the skin mask over two frames, spot removal's orientation and
// hand-off with the sharpen-only mix inside it, the detail and surface blurs, eye brightening's
// two versions on a known face, the mouth opening, and the stages skipped on broken AI results
// while the frame keeps its smoothing. Probe shaders show the values a stage hands its snippet.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <tuple>
#include <vector>

#include "core/gl/gl_api.h"
#include "core/gl/gl_render_target.h"
#include "core/gl/gl_script_technique.h"
#include "core/gl/gl_texture.h"
#include "modules/beautify/beautify_pass_support.h"
#include "support/named_objects.h"
#include "modules/global/passes/image_filter_state.h"
#include "modules/global/passes/input_image_pass.h"
#include "modules/vkai_wrapper/vkai_types.h"
#include "support/gl_test.h"
#include "support/item_frame_harness.h"
#include "tests/core/log_capture.h"
#include "tests/modules/beautify/beauty_package.h"
#include "tests/modules/beautify/named_targets.h"
#include "tests/modules/vkai_wrapper/wrapper_fixture.h"

namespace kelo::test {
namespace {

constexpr uint64_t kFace = uint64_t(VKAITYPE_FACEPROCESSOR);
constexpr uint64_t kSkin = uint64_t(VKAITYPE_FACEPROCESSOR_SKINSEGMENT);
constexpr uint64_t kSpot = uint64_t(VKAITYPE_FACEPROCESSOR_DELSPOT);

const char kVS[] = "varying vec2 texc;\nvoid main(){texc = Pquad; gl_Position = vec4(Pquad * 2.0 - 1.0, 0.0, 1.0);}";
const char kOriginFS[] = "varying vec2 texc;\nvoid main(){gl_FragColor = texture2D(tex_origin, texc);}";
const char kMaskVS[] = "void main(){ uv = st; stf = st2; gl_Position = vec4(Ps * 2.0 - 1.0, 0.0, 1.0); }";
const char kMaskFS[] = "void main(){ gl_FragColor = texture2D(tex_mask, uv) + 0.0 * texture2D(tex_ertou, uv); }";
const char kMask2FS[] = "void main(){ gl_FragColor = texture2D(tex_mask, st); }";
// The removal pass shows its orientation uniforms, where the region mask is 1 the AI output.
const char kSpotFS[] =
    "varying vec2 texc;\nvoid main(){ vec4 o = vec4(flip_x, flip_y, cosAngle, sinAngle) * 0.25 + 0.5;"
    " float m = texture2D(tex_mask, texc).r; vec4 a = texture2D(tex_out, texc);"
    " gl_FragColor = texc.x < 0.5 ? o : mix(texture2D(tex_origin, texc), a, m) + 0.0 * texture2D(tex_in, texc) +"
    " 0.0 * vec4(width + height + width_rot + height_rot + sharpness_s_face_delspot_shader, out_wh + in_wh, 0.0) +"
    " 0.0 * model_matrix[0]; }";
const char kSkinFS[] = "varying vec2 texc;\nvoid main(){gl_FragColor = texture2D(tex_skin, texc) * "
                       "texture2D(tex_skin_blur, texc);}";
const char kDiffFS[] =
    "varying vec2 texc;\nvoid main(){gl_FragColor = texture2D(tex_mask, texc) - texture2D(tex_last_mask, texc);}";
const char kWhite[] = "varying vec2 texc;\nvoid main(){gl_FragColor = vec4(1.0) + 0.0 * texture2D(tex_mask, texc) "
                      "+ 0.0 * texture2D(tex_last_mask, texc) + 0.0 * texture2D(tex_diff, texc);}";

// 75 distinct points inside a 64 x 64 frame, the pupils (73, 74) apart.
nlohmann::json FacePoints(bool pupilsApart = true) {
  nlohmann::json p = nlohmann::json::array();
  for (int i = 0; i < 75; ++i) {
    p.push_back(8.0 + (i % 10) * 5.0);
    p.push_back(8.0 + (i / 10) * 6.0 + (i % 3) * 0.5);
  }
  if (!pupilsApart) {
    p[2 * 74] = p[2 * 73];
    p[2 * 74 + 1] = p[2 * 73 + 1];
  }
  return p;
}

// The masked mix and the teeth's snippets: a chain part must declare the function it is called by.
const char kMaskedMix[] =
    "vec4 shader_main_s_clear_blur_mix(vec2 st, vec4 C) {\n#ifdef USE_SHARPEN\n  return vec4(C.rgb, 0.25);\n#else\n"
    "  return C;\n#endif\n}\n";
const char kTooth[] = "vec4 shader_main_s_tooth_whiten_shader(vec2 st, vec4 C) { return C; }\n";

ScenePackage StagePackage() {
  ScenePackage package = WithWholeStandardUV(BeautyTablesPackage());
  for (const auto& [file, text] : {std::pair{"v_shader_mask.glsl", kMaskVS}, {"f_shader_mask.glsl", kMaskFS},
                                   {"f_shader_mask2.glsl", kMask2FS}, {"image_vs.glsl", kVS},
                                   {"image_fs.glsl", kSkinFS}, {"image_global_gaussian_vs.glsl", kVS},
                                   {"image_global_gaussian_fs.glsl", kOriginFS},
                                   {"image_global_erode_dilate_fs.glsl", kOriginFS}, {"image_diff_fs.glsl", kDiffFS},
                                   {"image_smooth_fs.glsl", kWhite}, {"face_delspot.glsl", kSpotFS},
                                   {"face_blur_mix_mask.glsl", kMaskedMix}, {"tooth_whiten.glsl", kTooth}})
    package.Set(file, text);
  return package;
}

class FaceStages : public GLTest, public WrapperHarness, public NamedTargets {
 protected:
  void SetUp() override {
    GLTest::SetUp();
    SetUpLibraryOnThisContext();
    Start();
    item = MakeBeautyItem(StagePackage());
    ASSERT_GT(item, 0);
    ctl = ItemController(item);
    ASSERT_NE(ctl, nullptr);
    ResetImageFilterShader();
    Frame(64, 64);
  }
  void TearDown() override {
    ResetImageFilterShader();
    for (GLuint t : inputs) glDeleteTextures(1, &t);
    g_context.m_frame_ai_type = 0;
    g_context.m_face_detect_mode = 1;
    g_context.m_texid_skin_mask_last = 0;
    GLRenderTarget::CurRtt = nullptr;
    Stop();
    ReleaseLibraryGL();
    GLTest::TearDown();
  }

  // A w x h frame: a flat grey raw input and the working target current.
  void Frame(int w, int h) {
    inputs.push_back(PublishGreyRawInput(w, h));
    beautify::EnsureFrameTargets(w, h);
    g_context.QueryRtt("g_rtt_context")->bind();
  }

  // One frame of the scenario with faces and the extras (skin, delspot), inferred with ai.
  void Scenario(const nlohmann::json& faces, const nlohmann::json& extras, uint64_t ai) {
    nlohmann::json frame = extras;
    frame["faces"] = faces;
    w.AIOnDemandReleaseModel(256);
    std::vector<uint8_t> bytes = Bytes({{"kind", "face"}, {"frames", {frame}}});
    ASSERT_TRUE(w.AIOnDemandCreateModel(256, bytes));
    w.SetMaxFace(std::max<int>(int(faces.size()), 1));
    ASSERT_NE(Infer(kFace | ai), nullptr);
    g_context.m_frame_ai_type = kFace | ai;
  }
  static nlohmann::json Faces(int n, const nlohmann::json& points = FacePoints()) {
    nlohmann::json list = nlohmann::json::array();
    for (int k = 0; k < n; ++k)
      list.push_back({{"rect", {1, 1, 3, 2}}, {"score", 0.75}, {"track_id", 7 + k}, {"landmarks", points}});
    return list;
  }
  static nlohmann::json Image(int w, int h, int value) {
    return {{"width", w}, {"height", h}, {"channels", 4},
            {"data", std::vector<int>(size_t(w) * size_t(h) * 4, value)}};
  }
  static nlohmann::json Spot(const std::vector<float>& matrix) {
    return {{"input", Image(2, 2, 10)}, {"output", Image(2, 2, 250)}, {"matrix", matrix}};
  }
  static nlohmann::json Skin(int w, int h) {
    return {{"skin", {{"width", w}, {"height", h}, {"data", std::vector<float>(size_t(w) * size_t(h), 1.f)}}},
            {"skin_matrix", {1, 0, 0, 0, 1, 0}}};
  }

  int Face(int index) {
    g_context.m_current_face = index;
    return ctl->FilterImage();
  }
  static double RgbaFlag() {
    return dukglue_peval<DukValue>(g_context.m_jscontext.get(), "Vantelisk.m_texid_raw_input_is_rgba").as_double();
  }
  uint32_t Dummy() { return ctl->textures.at("tex_dummy_mask").texture->GetTexture(0, false); }
  // In any namespace: the masks' techniques are the item's own.
  static bool AnyTechniqueWith(const std::string& text) {
    for (const auto& t : EveryTechnique())
      if (t && t->fragmentShader.find(text) != std::string::npos) return true;
    return false;
  }
  static size_t Count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
  }

  int item = 0;
  BeautificationController* ctl = nullptr;
  std::vector<GLuint> inputs;
};

TEST_F(FaceStages, RegionMasksFollowTheirParameters) {
  Scenario(Faces(1), nlohmann::json::object(), 0);
  ctl->BeautifyImage();
  ASSERT_EQ(Face(0), 1);
  EXPECT_EQ(ctl->face_mask_tex, Dummy());
  EXPECT_EQ(ctl->fold_pouch_mask_tex, Dummy());
  EXPECT_EQ(ctl->threed_mask_tex, Dummy());
  EXPECT_EQ(Named("face_mask_rtt"), nullptr);

  ctl->params.blur_type = 3;
  ctl->BeautifyImage();
  ASSERT_EQ(Face(0), 1);
  EXPECT_EQ(ctl->face_mask_tex, TexOf("face_mask_rtt2"));
  EXPECT_EQ(g_context.m_pending_mask_tex, ctl->face_mask_tex);
  EXPECT_TRUE(AnyTechniqueWith("USE_COLOR_MASK_OUT"));
  EXPECT_EQ(SizeOf("face_mask_rtt"), (std::array<int, 2>{32, 32}));

  ctl->params.blur_type = 2;
  ctl->params.eye_bright_v2 = 0.4f;
  ctl->BeautifyImage();
  ASSERT_EQ(Face(0), 1);
  EXPECT_EQ(ctl->face_mask_tex, Dummy());
  EXPECT_EQ(ctl->fold_pouch_mask_tex, TexOf("face_mask_rtt_fold_pouch"));

  ctl->params.eye_bright_v2 = 0.f;
  ctl->params.blur_use_mask = 1.f;
  ctl->params.manual_scale = 1.f;
  Frame(720, 1280);
  ctl->BeautifyImage();
  ASSERT_EQ(Face(0), 1);
  EXPECT_EQ(SizeOf("face_mask_rtt"), (std::array<int, 2>{320, 569}));
  // An unusable scale skips the masks.
  ctl->params.blur_scale_ratio = 0.f;
  LogCapture log;
  ctl->BeautifyImage();
  ASSERT_EQ(Face(0), 1);
  EXPECT_EQ(ctl->face_mask_tex, Dummy());
  EXPECT_TRUE(log.Has("face masks skipped"));
}

TEST_F(FaceStages, SkinMaskIsSmoothedFromTheSecondFrame) {
  ctl->params.color_level = 0.5f;
  Scenario(Faces(1), Skin(8, 4), kSkin);
  for (int frame = 1; frame <= 3; ++frame) {
    SCOPED_TRACE(frame);
    ctl->BeautifyImage();
    ASSERT_EQ(Face(0), 1);
    EXPECT_EQ(g_context.m_skin_seg.mask_tex, TexOf(frame == 1 ? "rtt_skin_seg" : "rtt_skin_smooth"));
    EXPECT_EQ(g_context.m_skin_seg.mask_width, 8);
    EXPECT_EQ(g_context.m_skin_seg.mask_height, 4);
    EXPECT_EQ(uint32_t(g_context.m_texid_skin_mask_last), TexOf("rtt_skin_last_mask"));
  }
  EXPECT_EQ(SizeOf("rtt_skin_smooth"), (std::array<int, 2>{8, 4}));
  // Another mask size starts again unsmoothed.
  Scenario(Faces(1), Skin(6, 6), kSkin);
  ctl->BeautifyImage();
  ASSERT_EQ(Face(0), 1);
  EXPECT_EQ(g_context.m_skin_seg.mask_tex, TexOf("rtt_skin_seg"));
  // Detection mode 0: never smoothed, nothing kept.
  g_context.m_face_detect_mode = 0;
  g_context.m_texid_skin_mask_last = 0;
  for (int frame = 1; frame <= 2; ++frame) {
    ctl->BeautifyImage();
    ASSERT_EQ(Face(0), 1);
    EXPECT_EQ(g_context.m_skin_seg.mask_tex, TexOf("rtt_skin_seg"));
    EXPECT_EQ(g_context.m_texid_skin_mask_last, 0);
  }
}

TEST_F(FaceStages, SpotRemovalOrientationAndHandOff) {
  ctl->params.delspot_level = 0.5f;
  Scenario(Faces(1), {{"delspot", {Spot({1, 0, 0, 0, 1, 0})}}}, kSpot);
  struct Case {
    int transform;
    float flipX, flipY, cos, sin;
  };
  auto level = [](float v) { return double(std::lround((v * 0.25f + 0.5f) * 255.f)); };
  // Each transform's own flips and turn: transforms 1 and 3 turn a quarter with no flip beyond it.
  for (const Case& c : {Case{0, 1, -1, 1, 0}, Case{1, 1, -1, 0, 1}, Case{3, 1, -1, 0, -1}, Case{5, -1, -1, 1, 0}}) {
    SCOPED_TRACE(c.transform);
    g_context.m_buf_mat.SetInputMatrixState(TRANSFORM_MATRIX(c.transform));
    Frame(64, 64);
    ctl->BeautifyImage();
    ASSERT_EQ(Face(0), 1);
    const Rgba o = PixelOf("rtt_del_spot", 4, 4);
    EXPECT_NEAR(o[0], level(c.flipX), 1);
    EXPECT_NEAR(o[1], level(c.flipY), 1);
    EXPECT_NEAR(o[2], level(c.cos), 1);
    EXPECT_NEAR(o[3], level(c.sin), 1);
    // The removed frame is the raw input from here on, a plain RGBA texture.
    EXPECT_EQ(g_context.m_texid_raw_input, TexOf("rtt_del_spot"));
    EXPECT_EQ(beautify::RawInputTexture(), TexOf("rtt_del_spot"));
    EXPECT_EQ(beautify::RawInputIsExternal(), 0);
    EXPECT_EQ(RgbaFlag(), 1.0);
  }
  // Mode 1 turns the frame: the rotated size and the angle.
  g_context.m_buf_mat = mat_s{};
  g_context.m_buf_mat.rotation_mode = 1;
  g_context.m_buf_mat.enabled = 1;
  Frame(64, 64);
  ctl->BeautifyImage();
  ASSERT_EQ(Face(0), 1);
  const Rgba o = PixelOf("rtt_del_spot", 4, 4);
  EXPECT_NEAR(o[2], level(0), 1);
  EXPECT_NEAR(o[3], level(1), 1);
  // The working target got the removed frame too.
  EXPECT_EQ(PixelOf("g_rtt_context", 4, 4)[0], o[0]);
  g_context.m_buf_mat = mat_s{};
}

// Each broken AI result skips its stage with a log line; the frame keeps its smoothing.
TEST_F(FaceStages, BrokenAIResultsSkipTheirStage) {
  struct Case {
    const char* name;
    nlohmann::json extras;
    uint64_t ai;
    const char* log;
  };
  const Case cases[] = {
      {"no skin mask", nlohmann::json::object(), kSkin, "skin mask skipped"},
      {"a 0 x 0 skin mask", {{"skin", {{"width", 0}, {"height", 0}}}, {"skin_matrix", {1, 0, 0, 0, 1, 0}}}, kSkin,
       "skin mask skipped"},
      {"a five-float spot matrix", {{"delspot", {Spot({1, 0, 0, 0, 1})}}}, kSpot, "5 matrix values"},
      {"no spot images", {{"delspot", {{{"matrix", {1, 0, 0, 0, 1, 0}}}}}}, kSpot, "no spot images"},
  };
  ctl->params.color_level = 0.5f;
  ctl->params.delspot_level = 0.5f;
  ctl->params.blur_level = 3.f;
  ctl->params.blur_type = 0;
  const uint32_t white = ctl->textures.at("tex_white_mask").texture->GetTexture(0, false);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scenario(Faces(1), c.extras, c.ai);
    Frame(64, 64);
    const uint32_t raw = g_context.m_texid_raw_input;
    ResetImageFilterShader();
    LogCapture log;
    ctl->BeautifyImage();
    ASSERT_EQ(Face(0), 1);
    EXPECT_TRUE(log.Has(c.log));
    EXPECT_EQ(g_context.m_skin_seg.mask_tex, white);
    EXPECT_EQ(g_context.m_texid_raw_input, raw);
    EXPECT_NE(g_context.m_image_filter.color_calls().find("shader_main_s_clear_blur_mix"), std::string::npos);
  }
}

TEST_F(FaceStages, DetailBlurSharpensOnTheLastFaceOnly) {
  ctl->params.blur_use_mask = 1.f;
  ctl->params.blur_level = 3.f;
  ctl->params.sharpen = 0.5f;
  Frame(1280, 720);
  Scenario(Faces(2), nlohmann::json::object(), 0);
  ctl->BeautifyImage();
  ResetImageFilterShader();
  ASSERT_EQ(Face(0), 1);
  EXPECT_EQ(SizeOf("g_beauty_context1"), (std::array<int, 2>{568, 320}));
  // The sharpening branch of the snippet is taken only where USE_SHARPEN is defined for it.
  EXPECT_EQ(Count(g_context.m_image_filter.color_code(), "0.25"), 0u);
  ASSERT_EQ(Face(1), 1);
  EXPECT_EQ(Count(g_context.m_image_filter.color_calls(), "shader_main_s_clear_blur_mix(st, C)"), 2u);
  EXPECT_EQ(Count(g_context.m_image_filter.color_code(), "0.25"), 1u);
  EXPECT_TRUE(g_context.m_has_pending_mask_tex);
}

TEST_F(FaceStages, SurfaceBlurVariantAndPreEnlighten) {
  ScenePackage package = StagePackage();
  package.Set("surfaceblur_pre_enlighten.vs.glsl", kVS);
  package.Set("surfaceblur_pre_enlighten.fs.glsl",
              "varying vec2 texc;\nvoid main(){gl_FragColor = vec4(blur_intensity) + 0.0 * texture2D(tex_origin, texc)"
              " + 0.0 * texture2D(tex_pre_blur, texc) + 0.0 * texture2D(tex_mask, texc) + 0.0 * "
              "texture2D(tex_enlighten, texc) + 0.0 * (raw_s_pre_enlighten + col_s_pre_enlighten + "
              "dim_s_pre_enlighten);}");
  const std::string blurFS = "varying vec2 texc;\nvoid main(){gl_FragColor = vec4(%) + 0.0 * texture2D(tex_input, "
                             "texc) + 0.0 * (arrfloat4_sampleDirs[0] + sampleLens + yFactor);}";
  auto fs = [&](const char* v) {
    std::string s = blurFS;
    return s.replace(s.find('%'), 1, v);
  };
  package.Set("surfaceblur.vs.glsl", kVS).Set("surfaceblur.low.vs.glsl", kVS);
  package.Set("surfaceblur.fs.glsl", fs("1.0")).Set("surfaceblur.low.fs.glsl", fs("0.0"));
  const int other = MakeBeautyItem(package);
  BeautificationController* c = ItemController(other);
  ASSERT_NE(c, nullptr);
  c->params.blur_type = 3;
  c->params.blur_level = 0.6f;
  Scenario(Faces(1), nlohmann::json::object(), 0);
  for (int limit : {29, 30}) {
    SCOPED_TRACE(limit);
    c->max_varying_vectors = limit;
    Frame(64, 64);
    c->BeautifyImage();
    g_context.m_current_face = 0;
    ASSERT_EQ(c->FilterImage(), 1);
    EXPECT_EQ(PixelOf("g_beauty_surf_context1", 1, 1)[0], limit == 29 ? 0 : 255);
    EXPECT_NEAR(PixelOf("g_rtt_context2", 1, 1)[0], 0.075 * 255, 1);  // "blur_intensity"
    EXPECT_EQ(g_context.m_texid_raw_input, TexOf("g_rtt_context2"));
    EXPECT_EQ(RgbaFlag(), 1.0);
  }
  EXPECT_EQ(SizeOf("g_beauty_surf_context1"), (std::array<int, 2>{32, 32}));
}

TEST(MouthOpening, FollowsTheLipsOverThePupilDistance) {
  // Pupils 100 apart; the three lip pairs each r x 100 apart. Just above 0.048 (which the lip
  // distances meet only to float precision) m starts at about 0.32.
  for (const auto& [r, m] : {std::pair{0.04f, 0.f}, {0.0481f, 0.0481f / 0.15f}, {0.1f, 2.f / 3.f}, {0.2f, 1.f}}) {
    std::vector<float> L(150, 0.f);
    L[2 * 73] = 0.f;
    L[2 * 74] = 100.f;
    for (int lower : {59, 61, 58}) L[2 * size_t(lower) + 1] = r * 100.f;  // the upper lips 62, 60, 63 at 0
    EXPECT_NEAR(BeautificationController::MouthOpening(L, 720), m, 1e-5) << r;
  }
}

TEST_F(FaceStages, CoincidentPupilsSkipEyesAndTeeth) {
  ctl->params.eye_bright = 0.5f;
  ctl->params.tooth_whiten = 0.5f;
  Scenario(Faces(1, FacePoints(false)), nlohmann::json::object(), 0);
  ctl->BeautifyImage();
  LogCapture log;
  ASSERT_EQ(Face(0), 1);
  EXPECT_TRUE(log.Has("eye brightening skipped"));
  EXPECT_TRUE(log.Has("tooth whitening skipped"));
  EXPECT_EQ(g_context.m_image_filter.color_calls().find("tooth"), std::string::npos);
  // With the pupils apart the tooth snippet goes in and asks for the face mask.
  Scenario(Faces(1), nlohmann::json::object(), 0);
  ctl->BeautifyImage();
  ASSERT_EQ(Face(0), 1);
  EXPECT_NE(g_context.m_image_filter.color_calls().find("shader_main_s_tooth_whiten_shader"), std::string::npos);
  EXPECT_TRUE(g_context.m_has_pending_mask_tex);
}

// The sharpen-only snippet shows its three uniforms: one pixel up in frame halves (red), one
// pixel across (green) and the strength (blue).
const char kSharpenProbe[] =
    "vec4 shader_main_s_sharpen_mix(vec2 st, vec4 C) { return vec4(heightOffset_s_sharpen_mix * 32.0,"
    " widthOffset_s_sharpen_mix * 32.0, sharpen_s_sharpen_mix, 1.0); }";
const std::string kPassThrough = "vec4 shader_main(sampler2D tex,vec2 st){return texture2D(tex,st);}";

TEST_F(FaceStages, SharpenOnlyMixInsideSpotRemoval) {
  ScenePackage package = StagePackage();
  package.Set("face_mix_nonblur_sharpen.glsl", kSharpenProbe);
  package.Set("warp_update_forNN_empty.glsl", "vec2 shader_main_shader_now(vec2 st) { return st; }");
  BeautificationController* c = ItemController(MakeBeautyItem(package));
  ASSERT_NE(c, nullptr);
  constexpr int kW = 128, kH = 64;
  // With spot removal off the whole-image pre-blur sharpens instead, once; the face adds none.
  struct Case {
    const char* name;
    float sharpen, blur, delspot;
    bool matrix;
    size_t whole_image, face;
  };
  const Case cases[] = {
      {"sharpening alone", 0.6f, 0.f, 0.5f, true, 0, 1},
      {"the least strength that counts", 0.001f, 0.f, 0.5f, true, 0, 1},
      {"too weak", 0.0009f, 0.f, 0.5f, true, 0, 0},
      {"with smoothing", 0.6f, 0.001f, 0.5f, true, 0, 0},
      {"no spot matrix", 0.6f, 0.f, 0.5f, false, 0, 0},
      {"spot removal off", 0.6f, 0.f, 0.f, true, 1, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    c->params.sharpen = k.sharpen;
    c->params.blur_level = k.blur;
    c->params.delspot_level = k.delspot;
    const nlohmann::json spot = k.matrix ? Spot({1, 0, 0, 0, 1, 0})
                                         : nlohmann::json{{"input", Image(2, 2, 10)}, {"output", Image(2, 2, 250)}};
    Scenario(Faces(1), {{"delspot", {spot}}}, kSpot);
    Frame(kW, kH);
    ResetImageFilterShader();
    c->BeautifyImage();
    const size_t before = Count(g_context.m_image_filter.color_calls(), "shader_main_s_sharpen_mix");
    EXPECT_EQ(before, k.whole_image);
    g_context.m_current_face = 0;
    ASSERT_EQ(c->FilterImage(), 1);
    EXPECT_EQ(Count(g_context.m_image_filter.color_calls(), "shader_main_s_sharpen_mix") - before, k.face);
  }
  // The frame drawn with the snippet of the first case.
  c->params.sharpen = 0.6f;
  c->params.blur_level = 0.f;
  c->params.delspot_level = 0.5f;
  Scenario(Faces(1), {{"delspot", {Spot({1, 0, 0, 0, 1, 0})}}}, kSpot);
  Frame(kW, kH);
  ResetImageFilterShader();
  c->BeautifyImage();
  ASSERT_EQ(c->FilterImage(), 1);
  std::shared_ptr<GLRenderTarget> out = g_context.CheckAndCreateRTT("sharpen_out", kW, kH, 0, 0, false, GL_RGBA8);
  out->bind();
  glViewport(0, 0, kW, kH);
  const DukValue none;
  ASSERT_EQ(RenderInputImage(kPassThrough, none, none, float(kW), float(kH), 0.f, -1, 0), 1);
  const Rgba px = PixelOf("sharpen_out", 100, 40);
  EXPECT_NEAR(px[0], 128, 1);  // 1/64: one pixel up
  EXPECT_NEAR(px[1], 64, 1);   // 1/128: one pixel across
  EXPECT_NEAR(px[2], 153, 1);  // the strength
  ResetImageFilterShader();
}

// Eye brightening on a known face of a 96 x 64 frame: pupils (24, 32) and (72, 32), each eye's
// corners 10 pixels out and its lids dA or dB apart, symmetric about row 32; dense 239-point
// faces add irises about the pupils. The version 1 probe shows the eyes' intensities and the
// frame's aspect, the version 2 probe its iris terms.
const char kEyeProbe[] =
    "vec4 shader_main_s_eye_brighten_shader(vec2 st, vec4 C) { return vec4(left_intensity_s_eye_brighten_shader,"
    " right_intensity_s_eye_brighten_shader, dims_s_eye_brighten_shader.x * 0.5, 1.0); }";
const char kEyeProbeV2[] =
    "vec4 shader_main_s_eye_brighten_shader(vec2 st, vec4 C) { return vec4(left_dis_between_75239,"
    " right_dis_between_75239, left_iris_radius_eye_brighten_shader * 8.0,"
    " left_iris_center_eye_brighten_shader.x * 0.5); }";

nlohmann::json EyeFace(float dA, float dB, float leftIris, float rightIris) {
  constexpr float kRow = 32.f;
  const bool dense = leftIris > 0.f;
  std::vector<float> p(dense ? 2 * 239 : 2 * 75, 0.f);
  auto set = [&p](int i, float x, float y) {
    p[2 * size_t(i)] = x;
    p[2 * size_t(i) + 1] = y;
  };
  for (int i = 0; i < int(p.size() / 2); ++i) set(i, 8.f + float(i % 20) * 4.f, 52.f + float(i % 3));
  set(73, 24, kRow);
  set(74, 72, kRow);
  // Eye A (27-30 about 73) and eye B (31-34 about 74): corner, upper lid, corner, lower lid.
  for (const auto& [first, cx, d] : {std::tuple{27, 24.f, dA}, std::tuple{31, 72.f, dB}}) {
    set(first, cx - 10, kRow);
    set(first + 1, cx, kRow - d / 2);
    set(first + 2, cx + 10, kRow);
    set(first + 3, cx, kRow + d / 2);
  }
  if (dense) {
    // The dense eye contours that stand in for 27-34, and the irises: 189-213 about 74 (version
    // 2's left), 214-238 about 73.
    const int eyeA[4] = {117, 121, 125, 129}, eyeB[4] = {101, 105, 109, 113};
    for (int k = 0; k < 4; ++k) {
      set(eyeA[k], p[2 * size_t(27 + k)], p[2 * size_t(27 + k) + 1]);
      set(eyeB[k], p[2 * size_t(31 + k)], p[2 * size_t(31 + k) + 1]);
    }
    for (int k = 0; k < 25; ++k) {
      const float a = 6.2831853f * float(k) / 25.f;
      set(189 + k, 72 + leftIris * std::cos(a), kRow + leftIris * std::sin(a));
      set(214 + k, 24 + rightIris * std::cos(a), kRow + rightIris * std::sin(a));
    }
  }
  return nlohmann::json::array({{{"rect", {1, 1, 3, 2}}, {"score", 0.75}, {"track_id", 7}, {"landmarks", p}}});
}

TEST_F(FaceStages, EyeBrighteningVersionsReadBackOnAKnownFace) {
  ScenePackage package = StagePackage();
  package.Set("eye_brighten.glsl", kEyeProbe);
  package.Set("eye_brighten_v2.glsl", kEyeProbeV2);
  BeautificationController* c = ItemController(MakeBeautyItem(package));
  ASSERT_NE(c, nullptr);
  constexpr int kW = 96, kH = 64;
  // Openness 10 d / 48 pupil widths: d = 1.92 is 0.4, 0.96 is 0.2, 4.32 is 0.9.
  struct Case {
    const char* name;
    float v1, v2, dA, dB, leftIris, rightIris;
    bool drawn;
    Rgba expected;
  };
  const Case cases[] = {
      // Version 1 wins over version 2; 0.4 open gives 0.2, 0.9 open itself; dims (1.5, 1).
      {"both versions", 0.5f, 0.5f, 1.92f, 4.32f, 0, 0, true, {51, 230, 191, 255}},
      {"an eye below 0.3 open", 0.5f, 0.f, 0.96f, 4.32f, 0, 0, true, {0, 230, 191, 255}},
      {"too weak", 0.0009f, 0.f, 1.92f, 4.32f, 0, 0, false, {}},
      // Version 2 from the 75 points: full agreement, radius 5 / 64, centre 72 / 64.
      {"version 2", 0.f, 0.5f, 1.92f, 4.32f, 0, 0, true, {255, 255, 159, 143}},
      // From the dense set: the left iris 5 / 1.75 pixels across gives agreement 0.5.
      {"version 2, dense", 0.f, 0.5f, 1.92f, 4.32f, 5.f / 1.75f, 5.f, true, {128, 255, 91, 143}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    c->params.eye_bright = k.v1;
    c->params.eye_bright_v2 = k.v2;
    const uint64_t dense = k.leftIris > 0.f ? uint64_t(VKAITYPE_FACELANDMARKS239) : 0;
    w.FrameContext().input_width = kW;  // the landmarks stay in frame pixels
    w.FrameContext().input_height = kH;
    Scenario(EyeFace(k.dA, k.dB, k.leftIris, k.rightIris), nlohmann::json::object(), dense);
    // The raw input is a target of its own; the working target, cleared, takes the eyes.
    g_context.g_image_w = kW;
    g_context.g_image_h = kH;
    std::shared_ptr<GLRenderTarget> input = g_context.CheckAndCreateRTT("eye_input", kW, kH, 0, 0, false, GL_RGBA8);
    beautify::PublishRawInput(input->getTex(), true);
    beautify::EnsureFrameTargets(kW, kH);
    GLRenderTarget* frame = Named("g_rtt_context");
    frame->bind();
    glViewport(0, 0, kW, kH);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    c->BeautifyImage();
    g_context.m_current_face = 0;
    ASSERT_EQ(c->FilterImage(), 1);
    const Rgba eyeA = PixelOf("g_rtt_context", 24, 31), between = PixelOf("g_rtt_context", 48, 10);
    EXPECT_EQ(between, (Rgba{0, 0, 0, 0})) << "only the eyes are drawn";
    if (!k.drawn) {
      EXPECT_EQ(eyeA, (Rgba{0, 0, 0, 0}));
      continue;
    }
    for (int ch = 0; ch < 4; ++ch) EXPECT_NEAR(eyeA[size_t(ch)], k.expected[size_t(ch)], 2) << "channel " << ch;
    EXPECT_EQ(PixelOf("eye_input", 72, 32), PixelOf("g_rtt_context", 72, 32)) << "the input takes the eyes too";
  }
}

}  // namespace
}  // namespace kelo::test
