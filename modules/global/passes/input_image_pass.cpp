#include "modules/global/passes/input_image_pass.h"

#include <array>
#include <memory>
#include <string>

#include "core/frame/frame_flags.h"
#include "core/frame/yuv420.h"
#include "core/gl/gl_api.h"
#include "core/gl/gl_nearest_sampling.h"
#include "core/gl/gl_render_target.h"
#include "core/gl/gl_script_technique.h"
#include "core/gl/gl_technique_by_text.h"
#include "core/gl/gl_state.h"
#include "core/kelo_context.h"
#include "modules/global/passes/face_region_split.h"
#include "modules/global/passes/image_filter_state.h"
#include "modules/global/passes/kept_filters.h"
#include "modules/global/passes/render_pass_support.h"
#include "modules/global/passes/segmentation_passes.h"
#include "modules/global/passes/skin_seg_warp.h"
#include "modules/global/passes/stopped_part.h"
#include "modules/global/vantelisk/stack_timer.h"
#include "modules/global/passes/warp_grid.h"
#include "modules/vkai_wrapper/vkai_types.h"
#include "modules/vkai_wrapper/vkai_wrapper.h"
#include "script/own_properties.h"
#include "script/script_realm.h"
#include "utils/hmath.h"
#include "utils/kept_key.h"
#include "utils/log.h"
#include "utils/sha1.h"

namespace {

constexpr uint32_t kTextureExternalOES = 0x8D65;
const std::string& kSecondTarget = kelo::KeptText("g_context_fbo_second_rener");

constexpr char kTailIntermediate[] =
    "\nvec2 st2;\n if(use_stf2>0.5)\n{st2 = st + stf2;}\n else \n {st2=st;}\n gl_FragColor=real_main(st2);\n}";
constexpr char kTailRgba[] =
    "vec2 P_quad=st*2.0-vec2(1.0,1.0);vec2 st2;if(use_stf2 > 0.5){st2=(P_quad.x*ar_mat.xy+P_quad.y*ar_mat.zw)*0.5+"
    "vec2(0.5,0.5) + stf2;}else{st2=(P_quad.x*ar_mat.xy+P_quad.y*ar_mat.zw)*0.5+vec2(0.5,0.5);}gl_FragColor="
    "real_main(st2);}";
constexpr char kTailBgra[] =
    "vec2 P_quad=st*2.0-vec2(1.0,1.0);vec2 st2;if(use_stf2 > 0.5){st2=(P_quad.x*ar_mat.xy+P_quad.y*ar_mat.zw)*0.5+"
    "vec2(0.5,0.5) +stf2;}else{st2=(P_quad.x*ar_mat.xy+P_quad.y*ar_mat.zw)*0.5+vec2(0.5,0.5);}gl_FragColor="
    "real_main(st2).zyxw;}";

// A number on the global object "Vantelisk"; def when it or the property is missing or no number.
double GlobalNumber(duk_context* ctx, const char* key, double def) {
  if (!ctx) return def;
  double v = def;
  kelo::PushRealmGlobal(ctx, "Vantelisk");
  if (duk_is_object(ctx, -1)) {
    duk_get_prop_string(ctx, -1, key);
    if (duk_is_number(ctx, -1)) v = duk_get_number(ctx, -1);
    duk_pop(ctx);
  }
  duk_pop(ctx);
  return v;
}

void SetGlobalInt(duk_context* ctx, const char* key, int value) {
  if (!ctx) return;
  kelo::PublishEverywhere(key, value);
}

uint32_t TextureName(double v) { return v >= 0.0 && v <= 4294967295.0 ? uint32_t(v) : 0u; }

void BuildFragmentShader(std::string& fs, const std::string& shader, bool bgra, bool last, bool vwarp, bool outside) {
  ImageFilterState& f = g_context.m_image_filter;
  if (outside) fs.append(kelo::kOutsideFacesDefine);
  if (!vwarp) fs.append(f.warp_code());
  fs.append(f.color_code()).append(shader).append("vec4 real_main(vec2 st){");
  if (!vwarp) fs.append(f.warp_call());
  fs.append("vec4 C=shader_main(tex, st);").append(f.color_calls()).append("return C;}\n").append("void main(){");
  fs.append(vwarp ? "vec2 st=stf;" : "vec2 nouse=stf;");
  fs.append(!last ? kTailIntermediate : bgra ? kTailBgra : kTailRgba);
}

// The skin-mask warp, then what every input draw ends with.
void FinishInputImage(duk_context* ctx, bool vwarp, const std::string& gridShader, const glm::vec4& ar_mat) {
  KeloContext& c = g_context;
  if (c.m_mask_warp_enabled && kelo::HasAIType(c.m_frame_ai_type, kelo::VKAITYPE_FACEPROCESSOR_SKINSEGMENT)) {
    const SkinSegState& skin = c.m_skin_seg;
    if (vwarp)
      WarpSkinSeg(skin.mask_width, skin.mask_height, gridShader, ar_mat, kelo::warp_grid::kPoints,
                  kelo::warp_grid::kTriangles, false);
    else
      WarpSkinSeg(skin.mask_width, skin.mask_height, kelo::warp_grid::QuadVertexShaderText(), ar_mat, 0, 0, true);
  }
  glFlush();
  SetGlobalInt(ctx, "m_input_rendered", 1);
  kelo::StackTimer timer("timer_render_input_image_reset_filter");
  ResetImageFilterShader();
}

// The 2 x 2 quarter-turn of ar_mat as a column-major 4 x 4 matrix.
glm::mat4 TurnMatrix(const glm::vec4& ar) {
  return glm::mat4(glm::vec4(ar.x, ar.y, 0.f, 0.f), glm::vec4(ar.z, ar.w, 0.f, 0.f), glm::vec4(0.f, 0.f, 1.f, 0.f),
                   glm::vec4(0.f, 0.f, 0.f, 1.f));
}

constexpr size_t kRecentDigests = 8;

// The cached technique for key, built from the current filter state when the entry is empty;
// outside: the chain as it runs beyond the faces' rectangle (key must say so too).
GLTechnique& TechniqueForKey(const std::string& key, const std::string& shader, bool bgra, bool last, bool vwarp,
                             bool outside) {
  // A frame draws a few keys in turn: their digests are kept, so a warm frame computes none.
  struct Digest {
    std::string key, name;
  };
  static auto& recent = *new std::array<Digest, kRecentDigests>();
  static size_t next = 0;
  const Digest* hit = nullptr;
  for (const Digest& d : recent)
    if (!d.name.empty() && d.key == key) hit = &d;
  if (!hit) {
    Digest& d = recent[next];
    next = (next + 1) % kRecentDigests;
    d.key = key;
    d.name = Algorithm::SHA1Digest(key);
    hit = &d;
  }
  // Found again only for the very key it was built for, not for a digest alone.
  return *kelo::TechniqueUnder(g_context.m_techniques, hit->name, hit->key, [&] {
    auto made = std::make_shared<GLTechnique>();
    std::string fs;
    BuildFragmentShader(fs, shader, bgra, last, vwarp, outside);
    made->SetFragmentShader(fs);
    // The library's own shader (every caller's is) with nothing of an item's inserted: no item's
    // time builds it, so a frame whose item stopped still draws its input.
    ImageFilterState& f = g_context.m_image_filter;
    if (f.warp_code().empty() && f.color_code().empty() && f.warp_call().empty() && f.color_calls().empty())
      made->MarkLibraryText();
    return made;
  });
}

// Restores the scissor test and box on the way out.
class ScissorScope {
 public:
  ScissorScope() : enabled_(glIsEnabled(GL_SCISSOR_TEST) == GL_TRUE) {
    glGetIntegerv(GL_SCISSOR_BOX, box_);
    glEnable(GL_SCISSOR_TEST);
  }
  ~ScissorScope() {
    glScissor(box_[0], box_[1], box_[2], box_[3]);
    if (!enabled_) glDisable(GL_SCISSOR_TEST);
  }
  ScissorScope(const ScissorScope&) = delete;
  ScissorScope& operator=(const ScissorScope&) = delete;

 private:
  bool enabled_;
  GLint box_[4] = {0, 0, 0, 0};
};

// The faces' rectangle through the whole chain, the bands around it through the outside chain;
// every pixel of the viewport is drawn once, and the pass counts once.
bool DrawSplitQuad(GLTechnique& inside, GLTechnique& outside, const kelo::ViewportSplit& split) {
  ScissorScope scissor;
  bool ok = true, counted = false;
  auto draw = [&](GLTechnique& t, const kelo::PixelRect& r) {
    glScissor(r.x, r.y, r.width, r.height);
    ok = (counted ? kelo::warp_grid::DrawScreenQuadPart(t) : kelo::warp_grid::DrawScreenQuad(t)) && ok;
    counted = true;
  };
  if (split.inner.width > 0) draw(inside, split.inner);
  for (int i = 0; i < split.outer_count; ++i) draw(outside, split.outer[size_t(i)]);
  return ok;
}

// One draw of the input through the chain as it stands, and what it is drawn with.
struct ChainDraw {
  const std::string& shader;
  const DukValue& uniforms;
  uint32_t input;
  bool external, bgra, last, vwarp;
  float width, height;
  glm::vec4 ar_mat, ar_used;
  bool plain;
  bool mask;
  uint32_t mask_tex;
};

bool DrawThroughChain(const ChainDraw& d, std::string& gridShader) {
  KeloContext& c = g_context;
  static auto &key = *new std::string(), &outsideKey = *new std::string();  // reused across calls
  kelo::BuildInputImageTechniqueKey(key, d.shader, d.external, d.bgra, d.last, d.vwarp);
  GLTechnique& t = TechniqueForKey(key, d.shader, d.bgra, d.last, d.vwarp, false);

  // Only an unturned draw maps the faces' rectangle straight onto the viewport.
  GLint viewport[4] = {0, 0, 0, 0};
  glGetIntegerv(GL_VIEWPORT, viewport);
  kelo::ViewportSplit split;
  const bool splitting = !d.vwarp && d.ar_used == glm::vec4(1.f, 0.f, 0.f, 1.f) &&
                         kelo::SplitViewport(c.m_image_filter, {viewport[0], viewport[1], viewport[2], viewport[3]}, split);
  GLTechnique* outside = nullptr;
  if (splitting) {
    outsideKey.assign(key).append("\n###outside faces\n");
    outside = &TechniqueForKey(outsideKey, d.shader, d.bgra, d.last, d.vwarp, true);
  }

  auto prepare = [&](GLTechnique& p) {
    p.SetUniform("ar_mat", d.ar_mat);
    if (d.external) {
      p.SetExtensions("#extension GL_OES_EGL_image_external : require\n");
      p.SetTexture("tex", "samplerExternalOES", kTextureExternalOES, d.input);
    } else {
      p.SetTexture2D("tex", d.input);
    }
    if (d.mask) p.SetTexture2D("tex_mask", d.mask_tex);
    p.SetUniformJS(d.uniforms);
    const LibraryTextScope library(p);
    p.SetVarying("vec2 stf2;");
  };
  prepare(t);
  if (outside) prepare(*outside);
  c.m_has_pending_mask_tex = false;
  {
    kelo::StackTimer timer("timer_render_input_image_5");
    for (GLTechnique* p : {&t, outside}) {
      if (!p) continue;
      kelo::ApplyColorFilterUniforms(*p);
      kelo::ApplyWarpFilterUniforms(*p);
    }
  }

  bool ok = false;
  if (d.vwarp) {
    ok = kelo::warp_grid::DrawWarpGrid(t, d.width, d.height, gridShader);
  } else {
    if (outside) {
      ok = DrawSplitQuad(t, *outside, split);
    } else {
      const glm::ivec2 source = kelo::CentredSourceSize(&TurnMatrix(d.ar_used)[0][0], viewport[2], viewport[3]);
      const kelo::NearestSampling nearest(d.plain ? d.input : 0, source.x, source.y);
      ok = kelo::warp_grid::DrawScreenQuad(t);
    }
  }
  return ok;
}

}  // namespace

namespace kelo {

bool InputImageLeavesOnlyPixels() {
  KeloContext& c = g_context;
  ImageFilterState& f = c.m_image_filter;
  const bool filters = !f.ids().empty() || !f.warp_code().empty() || !f.color_code().empty() ||
                       !f.warp_call().empty() || !f.color_calls().empty() || c.m_has_pending_mask_tex;
  const bool segmentation = kept::AnyShownSwitchedOn();
  const bool skin = c.m_mask_warp_enabled && HasAIType(c.m_frame_ai_type, VKAITYPE_FACEPROCESSOR_SKINSEGMENT);
  return !filters && !segmentation && !skin;
}

void MarkInputImageRendered() { SetGlobalInt(g_context.m_jscontext.get(), "m_input_rendered", 1); }

void BuildInputImageTechniqueKey(std::string& key, const std::string& shader, bool external, bool bgra, bool last,
                                 bool vwarp) {
  ImageFilterState& f = g_context.m_image_filter;
  key.assign(external ? "m_image_filter_external_" : "m_image_filter_");
  key.append(std::to_string(f.color_code().size())).append(std::to_string(f.warp_code().size()));
  key.append(bgra ? "bgra_" : "rgba_").append(std::to_string(f.warp_call().size()));
  key.append(last ? "last_" : "non-last_").append(std::to_string(f.color_calls().size()));
  key.append(vwarp ? "enableVwarp_" : "disableVwarp_").append("\n###without_thinning\n");
  // The ids name the inserted filters; the code still goes into the key so that a filter whose
  // text changes under the same id is not drawn with a technique built from the old text.
  if (!f.ids().empty()) key.append(f.ids()).append("\n###ids\n");
  key.append(f.warp_code()).append("\n###\n").append(f.color_code()).append("\n###\n");
  key.append(f.warp_call()).append("\n###\n").append(f.color_calls()).append("\n###\n");
  key.append(shader);
}

}  // namespace kelo

int RenderInputImage(const std::string& shader, const DukValue& uniforms, const DukValue& face, float width, float height,
                     float thinning, int last, int mode) {
  (void)face;
  (void)thinning;
  kelo::StackTimer whole("timer_render_input_image");
  KeloContext& c = g_context;
  duk_context* ctx = c.m_jscontext.get();
  uint32_t input = TextureName(GlobalNumber(ctx, "m_texid_raw_input", 0.0));

  if (mode == 1) {
    GLState::PushFBO();
    GLState::saveFrame();
    const uint32_t current = GLRenderTarget::CurRtt ? GLRenderTarget::CurRtt->getTex() : 0;
    std::shared_ptr<GLRenderTarget> second =
        c.CheckAndCreateRTT(kSecondTarget, int(width), int(height), 2, 0, false, GL_RGBA8);
    if (second) {
      second->bind();
      DrawBackSegment(current);
    }
    GLState::PopFBO();
    GLState::loadFrame();
    if (!second) return 0;
    input = second->getTex();
  }

  const bool external = int(GlobalNumber(ctx, "m_texid_raw_input_is_external", 0.0)) != 0;
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_BLEND);
  glDisable(GL_CULL_FACE);
  const int isBgra = int(GlobalNumber(ctx, "m_is_bgra", 0.0));
  const bool bgra = isBgra == 1 || isBgra == 2;
  const bool vwarp = VkAIWrapper::Instance().IsTrackDataValid() != 0 && c.m_enable_vwarp > 0.5;
  const int orientation = last == 0 ? 0 : c.m_ar_rotation + c.m_ar_flags;
  const ARInfo info = HMath::getARInfo(c.g_image_w, c.g_image_h, orientation, false);
  const glm::vec4 ar_mat(info.rotation[0], info.rotation[1], info.rotation[2], info.rotation[3]);
  // The default shader with nothing inserted reads each output pixel from one input texel.
  ImageFilterState& filters = c.m_image_filter;
  const bool plain = mode == 0 && !external && !bgra && !vwarp && shader == kelo::kPlainInputShader &&
                     !c.m_has_pending_mask_tex && filters.warp_code().empty() && filters.color_code().empty() &&
                     filters.warp_call().empty() && filters.color_calls().empty();
  const glm::vec4 ar_used = last == 0 ? glm::vec4(1.f, 0.f, 0.f, 1.f) : ar_mat;
  if (plain && kelo::DrawPendingRawInput(input, ar_used)) {
    DoBackSegment_GreenScreen(0, kelo::warp_grid::QuadVertexShaderText(), ar_mat, 0, 0, true);
    FinishInputImage(ctx, false, kelo::warp_grid::QuadVertexShaderText(), ar_mat);
    return 1;
  }
  kelo::ResolveRawInput();
  const ChainDraw draw{shader, uniforms, input,  external, bgra, last > 0, vwarp, width, height, ar_mat, ar_used,
                       plain,  c.m_has_pending_mask_tex, c.m_pending_mask_tex};
  static auto& gridShader = *new std::string();
  // The chain's inserts are its parts' items': the last of them, or the current item, pays for
  // its build, and each item's part that does not build is taken out.
  const bool ok = kelo::DrawChainEachPartItsOwn("the input image pass", [&] { return DrawThroughChain(draw, gridShader); });
  if (vwarp)
    DoBackSegment_GreenScreen(0, gridShader, ar_mat, kelo::warp_grid::kPoints, kelo::warp_grid::kTriangles, false);
  else
    DoBackSegment_GreenScreen(0, kelo::warp_grid::QuadVertexShaderText(), ar_mat, 0, 0, true);
  FinishInputImage(ctx, vwarp, gridShader, ar_mat);
  return ok ? 1 : 0;
}
