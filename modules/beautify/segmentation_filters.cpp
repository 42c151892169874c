// The background-segmentation and green-screen filter records that items hand in for the frame's
// segmentation pass, each into its caller's own (modules/global/passes/kept_filters.h), and the
// green-screen mask passes that run at once when the filter goes in.
#include <cmath>
#include <initializer_list>
#include <limits>
#include <map>
#include <memory>
#include <string>

#include "core/gl/gl_api.h"
#include "core/gl/gl_render_target.h"
#include "core/gl/gl_script_technique.h"
#include "core/gl/script_gl_checks.h"
#include "core/gl/shader_text_check.h"
#include "core/kelo_context.h"
#include "modules/beautify/beautify_image.h"
#include "modules/beautify/beautify_pass_support.h"
#include "modules/global/passes/kept_filters.h"
#include "modules/global/passes/warp_grid.h"
#include "script/duk_value.h"
#include "utils/log.h"

namespace {

using namespace kelo::beautify;

constexpr char kWho[] = "BeautifyImage::InsertGreenScreenFilterV2";
constexpr char kScaleTarget[] = "pre_greenscreen_scale_fbo";
constexpr char kScaleRole[] = "pre_greenscreen_scale_shader";
constexpr char kMaskRole[] = "pre_greenscreen_shader";
constexpr char kQuadMaskRole[] = "pre_greenscreen_quad_shader";
constexpr unsigned kTargetFlags = 2;  // linear, clamped, with a depth-stencil buffer
constexpr char kScaleVS[] = "void main(){st = P_quad;gl_Position=vec4(P_quad*2.0-1.0,1.0,1.0);}";
constexpr char kScaleFS[] = "void main(){gl_FragColor=texture2D(tex_src,st);}";
constexpr char kQuadVS[] =
    "void main(){vec2 st2 = P_quad;stf2 = vec2(0.0,0.0);stf = st2;st = st2;gl_Position=vec4(P_quad*2.0-1.0,1.0,1.0);}";

enum GreenFlag { kGreenV1, kGreenV2, kGreenV3 };
enum SegFlag { kSegV1, kSegV2 };
enum GreenText { kGreenVS, kGreenFS };

// A mask side from a uniform: a boolean is 0 or 1, a number truncated toward zero (NaN and
// numbers outside the int range give 0), anything else 0.
int MaskSide(const KeptUniformMap& uniforms, const char* key) {
  auto it = uniforms.find(key);
  if (it == uniforms.end()) return 0;
  const double d = std::trunc(double(it->second.Scalar()));
  if (!(d >= double(std::numeric_limits<int>::min()) && d <= double(std::numeric_limits<int>::max()))) return 0;
  return int(d);
}

bool Resample(GLRenderTarget& scale, uint32_t input) {
  scale.bind();
  glViewport(0, 0, scale.width, scale.height);
  GLTechnique& t = PassTechnique(kScaleRole, nullptr, kScaleVS, kScaleFS, {"vec2 st"});
  t.SetVertexPointer("P_quad", 2, GL_FLOAT, GL_FALSE, 0, nullptr);
  t.SetTexture2D("tex_src", input);
  return t.Draw(kelo::warp_grid::ScreenQuadBuffer(), GL_TRIANGLE_FAN, 4);
}

std::shared_ptr<GLRenderTarget> MaskTarget(const char* name, int w, int h) {
  std::shared_ptr<GLRenderTarget> t = g_context.CheckAndCreateRTT(name, w, h, kTargetFlags, 0, false, GL_RGBA8);
  if (!t || t->getTex() == 0) {
    KLOGE(LOG_MODULE_KELO_BEAUTY, "{}: no target {} of {}x{}", kWho, name, w, h);
    return nullptr;
  }
  return t;
}

// The mask passes: the raw input resampled to w x h, then the item's shader over it. The mask
// texture, 0 when refused or a draw failed.
uint32_t GreenScreenMask(const GreenScreenFilterState& green, int w, int h, const std::string* vs, const std::string& fs) {
  if (!SizeAllowed(kWho, w, h)) return 0;
  BindingScope scope;
  DisableBlendAndDepth();
  const uint32_t input = g_context.m_texid_raw_input;
  std::shared_ptr<GLRenderTarget> scale = MaskTarget(kScaleTarget, w, h);
  std::shared_ptr<GLRenderTarget> mask = vs ? MaskTarget(green.mask_target.c_str(), w, h) : nullptr;
  if (!scale || (vs && !mask)) return 0;
  if (!Resample(*scale, input)) {
    ReportFailedDraw(kWho, false);
    return 0;
  }
  if (!vs && !(mask = MaskTarget(green.mask_target.c_str(), w, h))) return 0;
  mask->bind();
  glViewport(0, 0, w, h);
  // Techniques are named by a digest of their texts, so another item's shader never draws with
  // the first one's programme.
  GLTechnique& t = vs ? PassTechnique(kMaskRole, nullptr, *vs, fs, {"vec2 st"})
                      : PassTechnique(kQuadMaskRole, nullptr, kQuadVS, fs, {"vec2 stf;", "vec2 st;", "vec2 stf2;"});
  t.SetUniformMap(green.uniforms);
  t.SetVertexPointer("P_quad", 2, GL_FLOAT, GL_FALSE, 0, nullptr);
  t.SetTexture2D("tex_src", scale->getTex());
  if (!vs) t.SetUniform("use_stf2", 0.0f);
  if (!t.Draw(kelo::warp_grid::ScreenQuadBuffer(), GL_TRIANGLE_FAN, 4)) {
    ReportFailedDraw(kWho, false);
    return 0;
  }
  return mask->getTex();
}

// The filter's shader texts, kept with the item's filter until a later frame builds them: one too
// long for any build is refused before the filter changes.
void NeedKeptTexts(const char* call, std::initializer_list<const std::string*> texts) {
  for (const std::string* text : texts) kelo::NeedShaderTextLength(call, *text);
}

}  // namespace

// The mask and uniforms are read first: a filter they refuse changes nothing.
void BeautifyImage::InsertSegmentFilter(std::string warpFS, std::string visualizeFS, uint32_t mask,
                                        DukValue uniforms) {
  kelo::NeedScriptTexture(mask, "Vantelisk.InsertSegmentFilter");
  NeedKeptTexts("Vantelisk.InsertSegmentFilter", {&warpFS, &visualizeFS});
  KeptUniformMap kept = KeepScriptUniforms(uniforms);
  BgSegFilterState& bg = kelo::kept::SegmentFilterOfCaller();
  bg.strength[kSegV1] = 1.0f;
  bg.shaders[BgSegFilterState::kWarpFS] = std::move(warpFS);
  bg.shaders[BgSegFilterState::kVisualizeFS] = std::move(visualizeFS);
  bg.mask_tex = mask;
  bg.uniforms = std::move(kept);
  bg.kept = kelo::HeldCopy::TakeCharged();
  bg.mask_ready = false;
}

void BeautifyImage::InsertSegmentFilterV2(std::string warpFS, std::string visualizeFS, std::string blurVS,
                                          std::string blurFS, std::string erodeVS, std::string erodeFS,
                                          uint32_t mask, DukValue uniforms) {
  kelo::NeedScriptTexture(mask, "Vantelisk.InsertSegmentFilterV2");
  NeedKeptTexts("Vantelisk.InsertSegmentFilterV2", {&warpFS, &visualizeFS, &blurVS, &blurFS, &erodeVS, &erodeFS});
  KeptUniformMap kept = KeepScriptUniforms(uniforms);
  BgSegFilterState& bg = kelo::kept::SegmentFilterOfCaller();
  bg.strength[kSegV2] = 1.0f;
  std::string* texts[] = {&warpFS, &visualizeFS, &blurVS, &blurFS, &erodeVS, &erodeFS};
  for (size_t i = 0; i < std::size(texts); ++i) bg.shaders[i] = std::move(*texts[i]);
  bg.mask_tex = mask;
  bg.uniforms = std::move(kept);
  bg.kept = kelo::HeldCopy::TakeCharged();
  bg.mask_ready = false;
}

void BeautifyImage::DeleteSegmentFilter() {
  BgSegFilterState& bg = kelo::kept::SegmentFilterOfCaller();
  bg.strength[kSegV1] = 0.0f;
  bg.uniforms.clear();
  bg.kept.Release();
}

void BeautifyImage::InsertGreenScreenFilterV2(std::string vs, std::string fs, DukValue uniforms) {
  NeedKeptTexts("Vantelisk.InsertGreenScreenFilterV2", {&vs, &fs});
  KeptUniformMap kept = KeepScriptUniforms(uniforms);
  GreenScreenFilterState& green = kelo::kept::GreenScreenFilterOfCaller();
  green.strength[kGreenV2] = 1.0f;
  green.shaders[kGreenVS] = std::move(vs);
  green.shaders[kGreenFS] = std::move(fs);
  green.uniforms = std::move(kept);
  green.kept = kelo::HeldCopy::TakeCharged();
  const int w = MaskSide(green.uniforms, "w_scale"), h = MaskSide(green.uniforms, "h_scale");
  const bool quadForm = green.strength[kGreenV3] >= 1.0f;
  const uint32_t mask =
      GreenScreenMask(green, w, h, quadForm ? nullptr : &green.shaders[kGreenVS], green.shaders[kGreenFS]);
  if (mask == 0) return;  // the last good mask stays the one to read
  green.mask_tex = mask;
  green.mask_ready = false;
}

void BeautifyImage::InsertGreenScreenFilterV3() {
  GreenScreenFilterState& green = kelo::kept::GreenScreenFilterOfCaller();
  green.strength[kGreenV3] = 1.0f;
}

void BeautifyImage::InsertGreenScreenFilter(std::string text1, std::string text2, std::string text3,
                                            std::string text4, std::string text5, DukValue uniforms) {
  NeedKeptTexts("Vantelisk.InsertGreenScreenFilter", {&text1, &text2, &text3, &text4, &text5});
  KeptUniformMap kept = KeepScriptUniforms(uniforms);
  GreenScreenFilterState& green = kelo::kept::GreenScreenFilterOfCaller();
  green.strength[kGreenV1] = 1.0f;
  std::string* texts[] = {&text1, &text2, &text3, &text4, &text5};
  for (size_t i = 0; i < std::size(texts); ++i) green.shaders[i] = std::move(*texts[i]);
  green.uniforms = std::move(kept);
  green.kept = kelo::HeldCopy::TakeCharged();
}

void BeautifyImage::DeleteGreenScreenFilter() {
  GreenScreenFilterState& green = kelo::kept::GreenScreenFilterOfCaller();
  green.strength[kGreenV2] = 0.0f;
  green.strength[kGreenV1] = 0.0f;
  green.uniforms.clear();
  green.kept.Release();
}

uint32_t BeautifyImage::GetGreenScreenMask() {
  GreenScreenFilterState& green = kelo::kept::GreenScreenFilterOfCaller();
  green.strength[kGreenV3] = 0.0f;
  green.strength[kGreenV2] = 0.0f;
  const int last = (green.rtt_index + 1) % 2;
  if (green.mask_ready) {
    if (std::shared_ptr<GLRenderTarget> t = g_context.QueryRtt(green.rtts[size_t(last)])) return t->getTex();
  }
  return green.mask_tex;
}
