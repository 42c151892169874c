/*
 * Warps the segmentation masks face by face and, once the last face is in, composes the background
 * and copies the result over the frame. A mask alternates between two targets, and the index
 * flipped after a warp tells which of them holds the newest one; MaskSource and
 * BackgroundMaskSource rely on that flip. The order matters: the warp comes before the erode and
 * blur, and the composition reads the frame's target before the copy writes to it. Passes that
 * draw into targets of their own give the caller's framebuffer back, so the copy lands in the
 * frame.
 */
#include "modules/global/passes/segmentation_passes.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "core/gl/gl_api.h"
#include "core/gl/gl_render_target.h"
#include "core/gl/gl_script_technique.h"
#include "core/gl/gl_technique_by_text.h"
#include "core/gl/gl_state.h"
#include "core/kelo_context.h"
#include "modules/global/passes/image_filter_state.h"
#include "modules/global/passes/kept_filters.h"
#include "modules/global/passes/warp_grid.h"
#include "modules/vkai_wrapper/vkai_wrapper.h"
#include "utils/kept_key.h"

namespace kelo::segmentation {

// ar_mat is a 2x2 matrix applied about the image centre: with (1,0,0,1), st (0.25,0.75) becomes
// P_quad (-0.5,0.5) and st2 is (0.25,0.75) again. On the warp grid stf2 is added as an offset
// after it; the screen quad leaves it out through use_stf2.
const char kMaskWarpFragmentShader[] =
    "\n    void main(){\n        vec2 st=stf;\n        vec2 P_quad=st*2.0-vec2(1.0,1.0);\n        vec2 st2;\n"
    "        if(use_stf2 > 0.5){\n            st2=(P_quad.x*ar_mat.xy+P_quad.y*ar_mat.zw)*0.5+vec2(0.5,0.5) + stf2;\n"
    "        }\n        else{\n            st2=(P_quad.x*ar_mat.xy+P_quad.y*ar_mat.zw)*0.5+vec2(0.5,0.5);\n        }\n"
    "        gl_FragColor=texture2D(tex_segmentation,st2);\n    }";

namespace {

// Takes P_quad as 0..1: it is the texture coordinate as it stands, and (0,0) to (1,1) spreads over
// clip space -1..1.
constexpr char kCopyBackVertexShader[] = "void main(){st = P_quad;gl_Position=vec4(P_quad*2.0-1.0,1.0,1.0);}";
constexpr char kCopyBackFragmentShader[] = "void main(){gl_FragColor=texture2D(tex_segment_result,st);}";

// Names past the string's inline room, made once rather than on every draw.
const std::string &kTexSegmentation = kelo::KeptText("tex_segmentation"),
                  &kTexSegmentResult = kelo::KeptText("tex_segment_result"),
                  &kTexelWidthOffset = kelo::KeptText("texelWidthOffset"),
                  &kTexelHeightOffset = kelo::KeptText("texelHeightOffset");

// Expects a buffer of four corners, two tightly packed floats each, in fan order. It draws into
// whatever target is bound.
bool DrawQuad(GLTechnique& t, uint32_t vbo) {
  t.SetVertexPointer("P_quad", 2, GL_FLOAT, 0, 0, nullptr);
  return t.Draw(vbo, GL_TRIANGLE_FAN, 4);
}

// Null when GL cannot hold the size; the callers then draw nothing and give texture 0.
std::shared_ptr<GLRenderTarget> Target(const std::string& name, int width, int height) {
  // The new target stays bound for the draw that follows, so a caller that must return to the
  // frame needs a SavedFrame made before this call.
  std::shared_ptr<GLRenderTarget> rtt = g_context.CheckAndCreateRTT(name, width, height, 2, 0, false, GL_RGBA8);
  if (rtt) rtt->bind();
  return rtt;
}

// The saved framebuffer and viewport given back on every way out of a pass.
struct SavedFrame {
  SavedFrame() {
    GLState::PushFBO();
    GLState::saveFrame();
  }
  ~SavedFrame() {
    GLState::PopFBO();
    GLState::loadFrame();
  }
  // A copy would pop the framebuffer a second time when destroyed and unbalance the saved stack.
  SavedFrame(const SavedFrame&) = delete;
  SavedFrame& operator=(const SavedFrame&) = delete;
};

uint32_t ExistingTex(const std::string& name) {
  // A plain find, so asking for a target that was never made neither creates it nor leaves an
  // empty entry; a null entry gives 0 as well.
  auto it = g_context.m_rtts.find(name);
  return it != g_context.m_rtts.end() && it->second ? it->second->getTex() : 0;
}

// A positive "scale_rate" of the segment parameters (a boolean counts as 1), else 0.
double ScaleRate(const BgSegFilterState& bg) {
  const auto& params = bg.uniforms;
  auto it = params.find("scale_rate");
  if (it == params.end()) return 0.0;
  const double r = it->second.Scalar();
  // An infinite rate has to be refused here, since dividing by it would make ScaledSize give 0 x
  // 0.
  return std::isfinite(r) && r > 0.0 ? r : 0.0;
}

// Divides both sides by the rate, rounding halves up: 721 at rate 2 is 360.5, plus 0.5 and
// truncated 361. A rate above 1 makes the mask smaller than the frame; without a usable rate the
// size stays as it is.
void ScaledSize(const BgSegFilterState& bg, int& width, int& height) {
  const double r = ScaleRate(bg);
  if (r <= 0.0) return;
  width = int(std::trunc(width / r + 0.5));
  height = int(std::trunc(height / r + 0.5));
}

// The background mask to compose or erode: the warped one while it is current.
uint32_t BackgroundMaskSource(const BgSegFilterState& bg) {
  // WarpMaskInto flips the index after drawing, so the newest mask is in the other slot: drawn
  // into 0, the index is 1 and (1+1)%2 finds 0. If that target does not exist, the mask handed in
  // is used.
  if (bg.mask_ready)
    if (uint32_t warped = ExistingTex(bg.rtts[(bg.rtt_index + 1) % 2])) return warped;
  return bg.mask_tex;
}

}  // namespace

GLTechnique& TechniqueFor(const char* name, std::string_view vertexShader, std::string_view fragmentShader) {
  // The builder runs only when the library holds no such technique; the views are turned into
  // strings there and not on a warm look-up.
  return *kelo::TechniqueOfTexts(g_context.m_techniques, name, {vertexShader, fragmentShader}, [&] {
    auto made = std::make_shared<GLTechnique>();
    made->SetVertexShader(std::string(vertexShader));
    made->SetFragmentShader(std::string(fragmentShader));
    return made;
  });
}

uint32_t MaskSource(const std::vector<std::string>& targets, int index, uint32_t handedIn) {
  // From the second face on, the warp continues from the previous face's output, so the faces'
  // deformations add up in one mask. Reading the other target of the pair also keeps a draw from
  // sampling the texture it writes.
  if (g_context.m_current_face != 0)
    if (uint32_t previous = ExistingTex(targets[(index + 1) % 2])) return previous;
  return handedIn;
}

uint32_t WarpMaskInto(const std::vector<std::string>& targets, int& index, uint32_t source, int width, int height,
                      const std::string& warpVertexShader, std::string_view fragmentShader, const glm::vec4& ar_mat,
                      int vertexCount, int triangleCount, bool screenQuad, const char* quadTechnique) {
  SavedFrame saved;
  glViewport(0, 0, width, height);
  const uint32_t quad = kelo::warp_grid::ScreenQuadBuffer();
  std::shared_ptr<GLRenderTarget> target = Target(targets[index], width, height);
  // Leaves before the flip, so the index still points past the last mask that was drawn.
  if (!target) return 0;
  // Both ways run the same fragment shader and differ in the vertex stage: the quad has no offset
  // to add, while the grid takes the warp filter's uniforms and its own stf2.
  if (screenQuad) {
    GLTechnique& t = TechniqueFor(quadTechnique, warp_grid::QuadVertexShaderText(), fragmentShader);
    t.SetVarying("vec2 stf;");
    t.SetVarying("vec2 st;");
    t.SetVarying("vec2 stf2;");
    t.SetUniform("ar_mat", ar_mat);
    t.SetTexture2D(kTexSegmentation, source);
    t.SetUniform("use_stf2", 0.0f);
    DrawQuad(t, quad);
  } else {
    GLTechnique& t = TechniqueFor("", warpVertexShader, fragmentShader);
    ApplyWarpFilterUniforms(t);
    t.SetVarying("vec2 stf;");
    t.SetVarying("vec2 stf2;");
    t.SetUniform("use_stf2", 1.0f);
    t.SetUniform("ar_mat", ar_mat);
    t.SetTexture2D(kTexSegmentation, source);
    const auto offset = [](uintptr_t bytes) { return reinterpret_cast<const void*>(bytes); };
    // The buffer holds three blocks one after the other, not interleaved: two floats are 8 bytes,
    // so with 100 vertices Ps starts at 0, st at 800 and intensity at 1600. vertexCount must match
    // the grid in the buffer, or the last two blocks are read from the wrong place.
    t.SetVertexPointer("Ps", 2, GL_FLOAT, 0, 0, offset(0));
    t.SetVertexPointer("st", 2, GL_FLOAT, 0, 0, offset(uintptr_t(vertexCount) * 8));
    t.SetVertexPointer("intensity", 2, GL_FLOAT, 0, 0, offset(uintptr_t(vertexCount) * 16));
    // The indices are 16 bits wide, so a grid can address at most 65536 vertices.
    t.SetIndexBuffer(g_context.m_ebos["g_vwarp_ebo"], nullptr, GL_UNSIGNED_SHORT);
    t.Draw(g_context.m_vbos["g_vwarp_vbo"], GL_TRIANGLES, triangleCount * 3);
  }
  // Flipped only after the draw: the target just written becomes the source of the next face's
  // warp, and the other one its destination.
  index = (index + 1) % 2;
  return target->getTex();
}

}  // namespace kelo::segmentation

using namespace kelo::segmentation;

namespace {

// One item's filters (or the library's own) in the frame's segmentation pass.
void SegmentAndGreenScreen(BgSegFilterState& bg, GreenScreenFilterState& green, const std::string& warpVertexShader,
                           glm::vec4 ar_mat, int vertexCount, int triangleCount, bool screenQuad) {
  KeloContext& c = g_context;
  const int W = c.g_image_w, H = c.g_image_h;
  // Slot 0 composes with the mask as it is and slot 1 erodes and blurs it first; with both on,
  // slot 1 decides.
  const bool v1 = bg.strength[0] > 0.5f, v2 = bg.strength[1] > 0.5f;
  if (v1 || v2) {
    if (c.m_mask_warp_enabled)
      BgSegmentWarpMask(bg, W, H, warpVertexShader, bg.shaders[BgSegFilterState::kWarpFS], ar_mat, vertexCount,
                        triangleCount, screenQuad);
    const int faces = VkAIWrapper::Instance().IsTrackDataValid();
    // The composition waits until the last face has warped the mask. With 3 faces, faces 0 and 1
    // wait, and face 2 goes on only if m_compose_after_last_face is set; with no face it runs at
    // once.
    const bool wait = faces > 0 && (c.m_current_face != faces - 1 || !c.m_compose_after_last_face);
    if (!wait) {
      uint32_t mask = 0;
      if (v2) {
        mask = BgSegmentDealMask(bg, W, H, bg.shaders[BgSegFilterState::kBlurVS],
                                 bg.shaders[BgSegFilterState::kBlurFS], bg.shaders[BgSegFilterState::kErodeVS],
                                 bg.shaders[BgSegFilterState::kErodeFS]);
      } else {
        mask = BackgroundMaskSource(bg);
      }
      // The composition goes to a target of its own because it samples the frame. CombineSegment
      // has the frame's framebuffer bound again on return, which is where DrawBackSegment then
      // draws.
      DrawBackSegment(CombineSegment(bg, W, H, bg.shaders[BgSegFilterState::kVisualizeFS], ar_mat, mask));
      // Uses up the strength that chose this branch, so it does not compose again until that
      // strength is set anew.
      bg.strength[v2 ? 1 : 0] = 0.0f;
    }
  }
  // For the green screen just the mask is warped here; nothing is composed or drawn back.
  if ((green.strength[2] > 0.5f || green.strength[1] > 0.5f) && c.m_mask_warp_enabled)
    GreenWarpMask(green, W, H, warpVertexShader, ar_mat, vertexCount, triangleCount, screenQuad);
}

}  // namespace

void DoBackSegment_GreenScreen(int, const std::string& warpVertexShader, glm::vec4 ar_mat, int vertexCount,
                               int triangleCount, bool screenQuad) {
  kelo::kept::ForEachShown([&](BgSegFilterState& bg, GreenScreenFilterState& green) {
    SegmentAndGreenScreen(bg, green, warpVertexShader, ar_mat, vertexCount, triangleCount, screenQuad);
  });
}

uint32_t BgSegmentWarpMask(BgSegFilterState& bg, int width, int height, const std::string& warpVertexShader,
                           const std::string& warpFragmentShader, glm::vec4 ar_mat, int vertexCount,
                           int triangleCount, bool screenQuad) {
  // The mask is warped at the scaled size; BgSegmentDealMask scales the frame size in the same
  // way, so both work at one resolution.
  ScaledSize(bg, width, height);
  const uint32_t source = MaskSource(bg.rtts, bg.rtt_index, bg.mask_tex);
  const uint32_t tex = WarpMaskInto(bg.rtts, bg.rtt_index, source, width, height, warpVertexShader,
                                    warpFragmentShader, ar_mat, vertexCount, triangleCount, screenQuad,
                                    "pre_bg_segment_dealmask_quad_shader");
  // From here on BackgroundMaskSource prefers the pair's newest target to mask_tex.
  bg.mask_ready = true;
  return tex;
}

// Same warp as the background's, but at the full size given, without scale_rate, and with the
// library's own fragment shader.
uint32_t GreenWarpMask(GreenScreenFilterState& green, int width, int height, const std::string& warpVertexShader,
                       glm::vec4 ar_mat, int vertexCount, int triangleCount, bool screenQuad) {
  const uint32_t source = MaskSource(green.rtts, green.rtt_index, green.mask_tex);
  const uint32_t tex = WarpMaskInto(green.rtts, green.rtt_index, source, width, height, warpVertexShader,
                                    kMaskWarpFragmentShader, ar_mat, vertexCount, triangleCount, screenQuad,
                                    "pre_bg_segment_dealmask_quad_shader");
  green.mask_ready = true;
  return tex;
}

// Three draws in a chain: erode, blur along the width, blur along the height, each into its own
// named target that the next one samples. Returns the last one's texture, or 0 as soon as a target
// cannot be made.
uint32_t BgSegmentDealMask(const BgSegFilterState& bg, int width, int height, const std::string& blurVertexShader,
                           const std::string& blurFragmentShader, const std::string& erodeVertexShader,
                           const std::string& erodeFragmentShader) {
  ScaledSize(bg, width, height);
  // How far the longer side exceeds 256, handed to the shaders: 1280x720 gives 5, while 256x256
  // and smaller stay at 1.
  const float small_rate = (width <= 256 && height <= 256) ? 1.0f : float(std::max(width, height)) / 256.0f;
  const auto& params = bg.uniforms;
  SavedFrame saved;
  glViewport(0, 0, width, height);
  const uint32_t quad = kelo::warp_grid::ScreenQuadBuffer();

  std::shared_ptr<GLRenderTarget> erode = Target("pre_bg_segment_dealmask_erode_fbo", width, height);
  if (!erode) return 0;
  GLTechnique& e = TechniqueFor("pre_bg_segment_erodemask_shader", erodeVertexShader, erodeFragmentShader);
  e.SetVarying("vec2 st;");
  e.SetTexture2D("tex_mask", BackgroundMaskSource(bg));
  e.SetUniformMap(params);
  e.SetUniform(kTexelWidthOffset, 1.0f / float(width));
  e.SetUniform(kTexelHeightOffset, 1.0f / float(height));
  e.SetUniform("small_rate", small_rate);
  DrawQuad(e, quad);

  GLTechnique& b = TechniqueFor("pre_bg_segment_blurmask_shader", blurVertexShader, blurFragmentShader);
  const struct {
    const char* target;
    uint32_t source;
    float dx, dy;
  } passes[] = {{"pre_bg_segment_dealmask_blur_w_fbo", erode->getTex(), 1.0f / float(width), 0.0f},
                {"pre_bg_segment_dealmask_blur_h_fbo", 0, 0.0f, 1.0f / float(height)}};
  uint32_t previous = erode->getTex();
  for (const auto& pass : passes) {
    std::shared_ptr<GLRenderTarget> out = Target(pass.target, width, height);
    if (!out) return 0;
    b.SetVarying("vec2 st;");
    b.SetTexture2D("tex_mask", previous);
    b.SetUniformMap(params);
    b.SetUniform(kTexelWidthOffset, pass.dx);
    b.SetUniform(kTexelHeightOffset, pass.dy);
    b.SetUniform("small_rate", small_rate);
    DrawQuad(b, quad);
    // Hands this pass's output to the next; after the loop it is the finished mask.
    previous = out->getTex();
  }
  return previous;
}

uint32_t CombineSegment(const BgSegFilterState& bg, int width, int height, const std::string& visualizeFragmentShader,
                        glm::vec4 ar_mat, uint32_t maskTexture) {
  // Read first, while the frame's own target is still current, because Target below binds another
  // one. Without a current target the texture is 0.
  const uint32_t frame = GLRenderTarget::CurRtt ? GLRenderTarget::CurRtt->getTex() : 0;
  SavedFrame saved;
  std::shared_ptr<GLRenderTarget> out = Target("pre_bg_segment_visualize_fbo", width, height);
  if (!out) return 0;
  GLTechnique& t =
      TechniqueFor("pre_bg_segment_visualize_shader", kelo::warp_grid::QuadVertexShaderText(), visualizeFragmentShader);
  const uint32_t quad = kelo::warp_grid::ScreenQuadBuffer();
  t.SetVarying("vec2 stf;");
  t.SetVarying("vec2 st;");
  t.SetUniformMap(bg.uniforms);
  t.SetUniform("use_stf2", 0.0f);
  t.SetVarying("vec2 stf2;");
  t.SetUniform("ar_mat", ar_mat);
  t.SetTexture2D(kTexSegmentation, maskTexture);
  t.SetTexture2D("tex", frame);
  DrawQuad(t, quad);
  return out->getTex();
}

// Saves and binds nothing, unlike the other passes: the result is meant for the target and
// viewport the caller has in force.
void DrawBackSegment(uint32_t texture) {
  GLTechnique& t = TechniqueFor("pre_bg_segment_drawback_shader", kCopyBackVertexShader, kCopyBackFragmentShader);
  t.SetVarying("vec2 st;");
  t.SetTexture2D(kTexSegmentResult, texture);
  DrawQuad(t, kelo::warp_grid::ScreenQuadBuffer());
}
