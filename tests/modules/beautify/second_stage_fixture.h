// A beauty item whose package holds probe shaders for the second-stage passes (removal inputs,
// whitening and 3D snippets, the video whitening), with stand-in faces and skin masks, and the
// chain's inserted snippets read back by uniform name.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <optional>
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

// Fixture for tests that run the beauty item's later passes with small probe shaders, so that a
// pixel or a uniform tells which pass ran and with what values. SetUp starts the library on the
// test's GL context, makes an item from the probe package and clears chain state held in the
// shared g_context. A test then describes its faces through Scenario or OneFace, which infer them
// and set the frame's AI types, before it runs a pass. Results come back as pixels, as chain
// uniforms or as marks in the chain's text. TearDown puts the shared state back, because g_context
// outlives a test.
inline constexpr uint64_t kFaceBit = uint64_t(VKAITYPE_FACEPROCESSOR);
// Widened to 64 bits to combine with the ai argument of Scenario. Scenario adds kFaceBit to the
// inference itself, so a caller passes just this bit for a skin mask.
inline constexpr uint64_t kSkinBit = uint64_t(VKAITYPE_FACEPROCESSOR_SKINSEGMENT);

// Removal inputs: the scale pass copies, the blurs show their uniforms where they draw.
inline constexpr char kQuadVS[] =
    "void main(){ vUV = P_quad; gl_Position = vec4(P_quad * 2.0 - 1.0, 0.0, 1.0); }";
// The text declares neither vUV nor tex, so both declarations must come from whatever builds the
// technique.
inline constexpr char kScaleFS[] = "void main(){ gl_FragColor = texture2D(tex, vUV); }";
inline constexpr char kBlurVS[] =
    "void main(){ vUV = P_quad; textureShift_1 = textureShift_2 = textureShift_3 = textureShift_4 = vec4(0.0);"
    " gl_Position = vec4(P_quad * 2.0 - 1.0, 0.0, 1.0); }";
// The terms times 0.0 keep a reference to each offset and varying while adding nothing to the
// colour, so the output equals the input texture.
inline constexpr char kBlurFS[] =
    "void main(){ gl_FragColor = texture2D(tex, vUV) + 0.0 * vec4(widthOffset + heightOffset)"
    " + 0.0 * (textureShift_1 + textureShift_2 + textureShift_3 + textureShift_4); }";
// This set has no textureShift_2. The names written here must match those read in kBlurV2FS, since
// a varying read without a matching vertex output fails to link.
inline constexpr char kBlurV2VS[] =
    "void main(){ vUV = P_quad; textureShift_1 = textureShift_3 = textureShift_4 = textureShift_5 ="
    " textureShift_6 = vec4(0.0); gl_Position = vec4(P_quad * 2.0 - 1.0, 0.0, 1.0); }";
// Red is rate and green is type: in an 8-bit target, rate 0.5 with type 1.0 reads back as about
// (128, 0xff, 0, 0xff). Values above 1 would be clamped and could not be told apart.
inline constexpr char kBlurV2FS[] =
    "void main(){ gl_FragColor = vec4(rate, type, 0.0, 1.0) + 0.0 * texture2D(tex, vUV) +"
    " 0.0 * texture2D(tex_mask, vUV) + 0.0 * vec4(widthOffset + heightOffset) + 0.0 * (textureShift_1 +"
    " textureShift_3 + textureShift_4 + textureShift_5 + textureShift_6); }";
// Shows tex_inputScaled alone; the other three inputs are sampled but multiplied away.
inline constexpr char kCombineFS[] =
    "void main(){ gl_FragColor = texture2D(tex_inputScaled, vUV) + 0.0 * (texture2D(tex_inputScaledSlight, vUV) +"
    " texture2D(tex_inputScaledBlurMore, vUV) + texture2D(tex_inputScaledBlur, vUV)); }";
// Snippets: removal paints magenta by its strength, version 2 cyan. Each holds a constant that
// marks it in the chain's text, and one more where the debug mask is defined for it.
inline constexpr char kPouchSnippet[] =
    "const float mark_pouch_v1 = 1.0;\n#ifdef DEBUG_MASK\nconst float mask_shown_pouch_v1 = 1.0;\n#endif\n"
    "vec4 shader_main(vec2 st, vec4 C){ return mix(C, vec4(1.0, 0.0, 1.0, 1.0),"
    " clamp(2.0 * intensity_pouch, 0.0, 1.0)) + 0.0 * (texture2D(tex_inputScaled, st) +"
    " texture2D(tex_inputScaledBlur, st)) + 0.0 * intensity_fold; }";
// The strength is doubled and clamped: 0.25 gives half cyan, and 0.5 or more gives full cyan. The
// line breaks are needed because preprocessor directives must stand on lines of their own.
inline constexpr char kPouchV2Snippet[] =
    "const float mark_pouch_v2 = 1.0;\n#ifdef DEBUG_MASK\nconst float mask_shown_pouch_v2 = 1.0;\n#endif\n"
    "vec4 shader_main(vec2 st, vec4 C){ return mix(C, vec4(0.0, 1.0, 1.0, 1.0),"
    " clamp(2.0 * intensity_pouch_v2, 0.0, 1.0)) + 0.0 * (texture2D(tex_inputCombineBlur, st) +"
    " texture2D(tex_fold_pouchmask, st)) + 0.0 * intensity_fold_v2; }";
// Returns the colour unchanged, so its presence shows through the mark in the text and not through
// pixels.
inline constexpr char kWhitenSnippet[] =
    "const float mark_whiten = 1.0;\nvec4 shader_main_s_color_shader_whitten(vec2 st, vec4 C){ return C; }";
inline constexpr char kThreeDSnippet[] =
    "const float mark_threed = 1.0;\n#ifdef DEBUG_MASK\nconst float mask_shown_threed = 1.0;\n#endif\n"
    "vec4 shader_main_s_face_threed_shader(vec2 st, vec4 C){ return C; }";
// The video whitening: the plain path whitens where the skin mask is, the custom path shows its
// level and layout.
inline constexpr char kImageVS[] =
    "varying vec2 texc;\nvoid main(){texc = Pquad; gl_Position = vec4(Pquad * 2.0 - 1.0, 0.0, 1.0);}";
// A mask of 0 keeps the origin and 1 gives white; an origin of 0.5 under a mask of 0.5 gives 0.75.
inline constexpr char kPlainWhitenFS[] =
    "varying vec2 texc;\nvoid main(){ gl_FragColor = mix(texture2D(tex_origin, texc), vec4(1.0),"
    " texture2D(tex_skin, texc).r) + 0.0 * texture2D(tex_filter_s_color_shader_whitten, texc) +"
    " 0.0 * vec4(stripHeight_s_color_shader_whitten + filterIdx_s_color_shader_whitten +"
    " color_level_s_color_shader_whitten + color_scale_s_color_shader_whitten); }";
// Dividing by 255 makes a layout value read back as the same byte: a raw of 3 gives green 3. The
// level goes to red undivided, as a fraction.
inline constexpr char kCustomWhitenFS[] =
    "varying vec2 texc;\nvoid main(){ gl_FragColor = vec4(color_level_s_color_custom_shader_whitten,"
    " raw_s_color_custom_shader_whitten / 255.0, col_s_color_custom_shader_whitten / 255.0,"
    " dim_s_color_custom_shader_whitten / 255.0) + 0.0 * (texture2D(tex_origin, texc) + texture2D(tex_skin, texc) +"
    " texture2D(tex_filter_s_color_custom_shader_whitten, texc)) + 0.0 * vec4(stripHeight_s_color_custom_shader_whitten"
    " + filterIdx_s_color_custom_shader_whitten + color_scale_s_color_custom_shader_whitten); }";
// The skin-mask passes copy (erode, blur) and multiply (choose); smoothing gives white.
inline constexpr char kOriginFS[] = "varying vec2 texc;\nvoid main(){gl_FragColor = texture2D(tex_origin, texc);}";
// A product, so a zero in either mask clears the pixel.
inline constexpr char kChooseFS[] =
    "varying vec2 texc;\nvoid main(){gl_FragColor = texture2D(tex_skin, texc) * texture2D(tex_skin_blur, texc);}";
// In a normalized target negative differences clamp to 0, so a mask that shrank since the last one
// shows as black.
inline constexpr char kDiffFS[] =
    "varying vec2 texc;\nvoid main(){gl_FragColor = texture2D(tex_mask, texc) - texture2D(tex_last_mask, texc);}";
inline constexpr char kSmoothFS[] =
    "varying vec2 texc;\nvoid main(){gl_FragColor = vec4(1.0) + 0.0 * texture2D(tex_mask, texc) "
    "+ 0.0 * texture2D(tex_last_mask, texc) + 0.0 * texture2D(tex_diff, texc);}";

// Starts from the shared tables package and adds the probes under the file names the passes ask
// for. One probe may serve several names, as kOriginFS does for both the blur and the erode pass.
inline ScenePackage SecondStagePackage() {
  ScenePackage package = BeautyTablesPackage();
  // The first element spells out std::pair so that the list's type can be deduced; the bare braces
  // after it convert to that type.
  for (const auto& [file, text] :
       {std::pair{"32ea.glsl", kQuadVS}, {"out.glsl", kScaleFS}, {"guass_vs.glsl", kBlurVS}, {"guass_fs.glsl", kBlurFS},
        {"guass_v2_vs.glsl", kBlurV2VS}, {"guass_v2_fs.glsl", kBlurV2FS}, {"combine_fs.glsl", kCombineFS},
        {"beautify_fs.glsl", kPouchSnippet}, {"beautify_v2_fs.glsl", kPouchV2Snippet},
        {"face_color_whitten.glsl", kWhitenSnippet}, {"face_threed.glsl", kThreeDSnippet}, {"image_vs.glsl", kImageVS},
        {"face_color_custom_only.glsl", kPlainWhitenFS}, {"face_color_custom_whitten_only.glsl", kCustomWhitenFS},
        {"image_fs.glsl", kChooseFS}, {"image_global_gaussian_vs.glsl", kImageVS},
        {"image_global_gaussian_fs.glsl", kOriginFS}, {"image_global_erode_dilate_fs.glsl", kOriginFS},
        {"image_diff_fs.glsl", kDiffFS}, {"image_smooth_fs.glsl", kSmoothFS}})
    package.Set(file, text);
  package.Set("raw/tile.rgba", std::string(2 * 3 * 4, '\x40'));
  package.Set("face_color_custom_whitten.glsl",
              "/*custom whiten*/ vec4 shader_main_s_color_custom_shader_whitten(vec2 st, vec4 C){ return C; }");
  package.Set("filter_config.json", R"({
    "origin": {"path": "filters/identity.png"},
    "white_sharpen_red": {"path": "filters/identity.png"},
    "whiten": {"path": "filters/identity.png", "type": 1, "filter_raw": 3, "filter_col": 5, "filter_dim": 7},
    "whiten_v2": {"path": "filters/invert.png", "type": 1}
  })");
  // Of the two filters with type 1, whiten carries a layout (3, 5, 7) and whiten_v2 has none,
  // which gives tests both cases.
  return package;
}

// 75 points of a face in a w x h frame: point 39 at the centre, point 4 a to its left and point
// 10 b to its right, points 73 and 74 faceSize apart.
inline nlohmann::json FaceLandmarks(int w, int h, float a = 20.f, float b = 20.f, float faceSize = 72.f) {
  const float cx = float(w) / 2.f, cy = float(h) / 2.f;
  std::vector<float> p;
  // Fills a grid of ten points a row, 6 pixels apart, so that points without a special place still
  // have distinct positions. In a 64 x 64 frame point 0 lies at (2, 7).
  for (int i = 0; i < 75; ++i) {
    p.push_back(cx - 30.f + float(i % 10) * 6.f);
    // The integer division is the row number; dividing as floats would slant the rows.
    p.push_back(cy - 25.f + float(i / 10) * 6.f);
  }
  // Overwrites grid points, so it must run after the fill. Coordinates are stored flat as x, y
  // pairs: point 39 is at indices 78 and 79. With the default face size in a 64 pixel wide frame,
  // points 73 and 74 land at x = -4 and x = 68, outside the frame.
  auto set = [&p](int i, float x, float y) {
    p[size_t(2 * i)] = x;
    p[size_t(2 * i + 1)] = y;
  };
  set(39, cx, cy);
  set(4, cx - a, cy);
  set(10, cx + b, cy);
  set(73, cx - faceSize / 2.f, cy - 10.f);
  set(74, cx + faceSize / 2.f, cy - 10.f);
  return p;
}

// Base supplies the GL context and its own SetUp and TearDown, so the same scenarios can run on
// another kind of context.
template <class Base>
class SecondStageOn : public Base, public WrapperHarness, public NamedTargets {
 protected:
  // Base goes first because the later steps need its context. A failed ASSERT here makes gtest
  // skip the test body but still run TearDown, so test bodies can use ctl without a null check.
  void SetUp() override {
    Base::SetUp();
    SetUpLibraryOnThisContext();
    Start();
    item = MakeBeautyItem(SecondStagePackage());
    ASSERT_GT(item, 0);
    ctl = ItemController(item);
    ASSERT_NE(ctl, nullptr);
    // The chain and the two flags below live in g_context, where an earlier test may have left
    // them set.
    ResetImageFilterShader();
    g_context.m_filter_image2_rendered = false;
    g_context.m_has_pending_mask_tex = false;
    Frame(64, 64);
  }
  // Deletes textures and library GL objects while the context still exists, which is why
  // Base::TearDown comes last.
  void TearDown() override {
    ResetImageFilterShader();
    for (GLuint t : inputs) glDeleteTextures(1, &t);
    g_context.m_frame_ai_type = 0;
    g_context.m_face_detect_mode = 1;
    g_context.m_texid_skin_mask_last = 0;
    g_context.m_current_face = 0;
    // Frame leaves g_rtt_context bound, so the static pointer is cleared to keep it from reaching
    // the next test.
    GLRenderTarget::CurRtt = nullptr;
    Stop();
    ReleaseLibraryGL();
    Base::TearDown();
  }

  // A w x h frame: a flat grey raw input, and the frame target current and grey too.
  void Frame(int w, int h) {
    // Recorded for deletion in TearDown, so a test may call Frame again with another size.
    inputs.push_back(PublishGreyRawInput(w, h));
    // The targets must exist before the lookup on the next line is dereferenced.
    beautify::EnsureFrameTargets(w, h);
    g_context.QueryRtt("g_rtt_context")->bind();
    glViewport(0, 0, w, h);
    glClearColor(128.f / 255.f, 128.f / 255.f, 128.f / 255.f, 1.f);
    glClear(GL_COLOR_BUFFER_BIT);
  }

  // One frame of the scenario: the faces (each given its landmarks and extra fields) and frame
  // extras, inferred; the frame's AI types are ai.
  void Scenario(const std::vector<nlohmann::json>& faces, const nlohmann::json& extras, uint64_t ai) {
    // Works on a copy; a "faces" entry in extras would be replaced by the list built here.
    nlohmann::json frame = extras;
    frame["faces"] = nlohmann::json::array();
    for (size_t k = 0; k < faces.size(); ++k) {
      // Defaults that the update below lets a face override. Track ids count up from 7, so two
      // faces get 7 and 8.
      nlohmann::json face = {{"rect", {1, 1, 3, 2}}, {"score", 0.75}, {"track_id", 7 + int(k)}};
      face.update(faces[k]);
      frame["faces"].push_back(face);
    }
    // Released before it is created again, so that a second Scenario in one test replaces the
    // first one's faces.
    w.AIOnDemandReleaseModel(256);
    std::vector<uint8_t> bytes = Bytes({{"kind", "face"}, {"frames", {frame}}});
    ASSERT_TRUE(w.AIOnDemandCreateModel(256, bytes));
    // Keeps the limit at 1 or more, also for a scenario without faces.
    w.SetMaxFace(std::max<int>(int(faces.size()), 1));
    // On failure ASSERT leaves this helper but not the calling test, and the AI types below then
    // keep their old value.
    ASSERT_NE(Infer(kFaceBit | ai), nullptr);
    // Stores ai without the face bit that was added for the inference.
    g_context.m_frame_ai_type = ai;
  }
  // The default extra is a JSON null, which update would reject by throwing, hence the is_object
  // check. Fields in extra win over the landmarks.
  void OneFace(const nlohmann::json& landmarks, uint64_t ai = 0, const nlohmann::json& extra = {}) {
    std::vector<nlohmann::json> faces = FacesWith(1, landmarks);
    if (extra.is_object()) faces[0].update(extra);
    Scenario(faces, nlohmann::json::object(), ai);
  }
  // The faces share the same landmarks and so lie on top of each other; Scenario tells them apart
  // by track id.
  static std::vector<nlohmann::json> FacesWith(int n, const nlohmann::json& landmarks) {
    std::vector<nlohmann::json> faces(size_t(n), nlohmann::json::object());
    for (nlohmann::json& face : faces) face["landmarks"] = landmarks;
    return faces;
  }

  // The value of a uniform of the chain's float maps, by the name its insert gave it.
  static std::optional<std::vector<float>> Uniform(const std::string& name) {
    // The first match in map order is returned as a copy; a name found in none of the maps gives
    // nullopt, which differs from a uniform with no values.
    for (const auto& map : g_context.m_image_filter.color_uniforms_v2())
      for (const auto& [key, values] : map)
        if (ChainUniformIs(key, name)) return values;
    return std::nullopt;
  }
  // NaN equals nothing, so comparing a missing or empty uniform with an expected number fails
  // instead of passing by accident.
  static float Scalar(const std::string& name) {
    const auto v = Uniform(name);
    return v && !v->empty() ? (*v)[0] : NAN;
  }
  static const std::string& ColourCode() { return g_context.m_image_filter.color_code(); }
  // Steps on by one character, so overlapping matches count: "aa" occurs twice in "aaa". An empty
  // part gives the text's length plus one.
  static size_t Count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
  }
  // Needs a current context; max starts at 0 so that a failed query still returns a defined value.
  static int MaxTextureSize() {
    GLint max = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max);
    return max;
  }
  // Looks up with at, so the name must be one the controller has already loaded.
  uint32_t FilterTexture(const std::string& name) { return ctl->textures.at(name).texture->GetTexture(0, false); }

  int item = 0;
  // Borrowed from the item; the fixture does not delete it.
  BeautificationController* ctl = nullptr;
  // Texture names owned by the fixture, one for each Frame call.
  std::vector<GLuint> inputs;
};

using SecondStage = SecondStageOn<GLTest>;

}  // namespace kelo::test
