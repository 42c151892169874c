/*
 * Turns the bright parts of a frame's colour texture into a blurred glow image through a chain of
 * full-screen draws. UseBloom first has the highlights drawn into pyramid image 0, then has them
 * blurred through ever smaller images and back up into image 0, whose texture name is the result.
 * A result of 0 from either step means the frame goes without bloom. The pyramid images are asked
 * for from the context by name, and that is how both steps share image 0. The uniform maps are
 * function statics refilled before each draw, so every key a program reads must be assigned again.
 */
#include "modules/avt_components/scene/post_process_bloom.h"

#include <algorithm>
#include <array>
#include <string>

#include "core/backend/opengl/gl_backend.h"
#include "core/gl/gl_api.h"
#include "core/gl/gl_render_target.h"
#include "core/kelo_context.h"
#include "modules/avt_components/params/controller_global_params.h"
#include "modules/avt_components/scene/scene_params.h"
#include "modules/avt_components/scene/screen_pass.h"
#include "utils/kept_key.h"

namespace Controller {

namespace {

constexpr float kHalfUnit = 0.5f;

// The names are built once and deliberately never freed, so the returned reference stays valid
// even during program exit. The level must lie in 0 to kMaxLevels - 1, as the index is not
// checked; Levels() keeps callers inside that range.
const std::string& LevelName(int level) {
  static const auto& names = *new std::array<std::string, PostProcessBloom::kMaxLevels>([] {
    std::array<std::string, PostProcessBloom::kMaxLevels> out;
    for (int i = 0; i < PostProcessBloom::kMaxLevels; ++i)
      out[static_cast<size_t>(i)] = "controller_rtt_pyramid_without_depth_" + std::to_string(i);
    return out;
  }());
  return names[static_cast<size_t>(level)];
}

const std::string& kHighlightKey = kelo::KeptText(PostProcessBloom::kHighlightProgram);
const std::string& kBlurKey = kelo::KeptText(PostProcessBloom::kBlurVariant);
const std::string& kScreenQuadKey = kelo::KeptText(PostProcessBloom::kScreenQuadProgram);

}  // namespace

int PostProcessBloom::Levels() const {
  // Without a scene the count is 1. The clamp turns 0 or a negative count into 1 and 40 into 16,
  // the size of the name and image arrays.
  const int levels = m_param.scene ? m_param.scene->bloom_pyramid_levels : 1;
  return std::clamp(levels, 1, kMaxLevels);
}

uint32_t PostProcessBloom::UseBloom() {
  const uint32_t highlights = GetHeightLightArea();
  return highlights == 0 ? 0u : GetDualBlurMap(highlights);
}

uint32_t PostProcessBloom::GetHeightLightArea() {
  const BloomPassParam& p = m_param;
  if (!p.target || !p.global_params || !p.global_params->post_processor || !p.scene || !p.context) return 0;
  GLBackend& backend = GLBackend::getInstance();
  // A copy, not a reference: the draw below may change the backend's depth and stencil state, and
  // this is what it is compared with and put back from.
  const DepthStencilState recorded = backend.depthStencilState;

  PostProcessor& passes = *p.global_params->post_processor;
  const std::string& program = kHighlightKey;
  if (!EnsureScreenPass(passes, program, p.global_params->quad_vs, p.global_params->threshold_fs)) return 0;
  // Same name, size and format as GetDualBlurMap requests for level 0. The half-float format keeps
  // colour values above 1, which an 8-bit image would cut off.
  const std::shared_ptr<GLRenderTarget> image =
      p.context->CheckAndCreateRTT(LevelName(0), p.target->width, p.target->height, 0, 0, false, GL_RGB16F);
  if (!image) return 0;

  static auto& uniforms = *new PostProcessor::Uniforms();
  uniforms["tex_color"].assign({TextureValue(p.color_tex)});
  uniforms["threshold"].assign({p.scene->bloom_highlight_threshold});
  DrawScreenPass(passes, program, *image, uniforms);

  if (!(backend.depthStencilState == recorded)) {
    backend.depthStencilState = recorded;
    backend.SetDepthStencilStateSlow();
  }
  return image->getTex();
}

uint32_t PostProcessBloom::GetDualBlurMap(uint32_t source) {
  const BloomPassParam& p = m_param;
  if (!p.target || !p.global_params || !p.global_params->post_processor || !p.scene || !p.context) return 0;
  PostProcessor& passes = *p.global_params->post_processor;
  const std::string& program = kBlurKey;
  if (!EnsureScreenPass(passes, program, p.global_params->dual_kawase_blur_vs, p.global_params->dual_kawase_blur_fs))
    return 0;

  const int levels = Levels();
  // Holds a share of each image until the last draw is done. All of them are obtained before
  // anything is drawn, so a missing one ends the pass with no half-finished blur.
  std::array<std::shared_ptr<GLRenderTarget>, kMaxLevels> images;
  int width = p.target->width, height = p.target->height;
  for (int n = 0; n < levels; ++n) {
    images[static_cast<size_t>(n)] = p.context->CheckAndCreateRTT(LevelName(n), width, height, 0, 0, false, GL_RGB16F);
    if (!images[static_cast<size_t>(n)]) return 0;
    // Each level halves the one before, rounding down: 1080x1920, 540x960, 270x480. The lower
    // bound of 1 keeps a small or very oblong target from reaching a zero-sized image, as in 5, 2,
    // 1, 1.
    width = std::max(1, width / 2);
    height = std::max(1, height / 2);
  }

  static auto& uniforms = *new PostProcessor::Uniforms();
  auto draw = [&](const GLRenderTarget& into, uint32_t sampled, int sampledWidth, int sampledHeight, bool down) {
    uniforms["is_down_sample"].assign({down ? 1.0f : 0.0f});
    uniforms["sample_offset"].assign({0.0f});
    uniforms["tex_color"].assign({TextureValue(sampled, kHalfUnit)});
    // Half a texel of the image being read, not of the one drawn into: a sampled width of 540
    // gives 0.5 / 540, about 0.00093.
    uniforms["texel_half_size"].assign(
        {0.5f / static_cast<float>(sampledWidth), 0.5f / static_cast<float>(sampledHeight)});
    DrawScreenPass(passes, program, into, uniforms);
  };
  // With three levels this draws source into image 1 and image 1 into image 2.
  for (int n = 1; n < levels; ++n) {
    const GLRenderTarget& previous = *images[static_cast<size_t>(n - 1)];
    const uint32_t sampled = n == 1 ? source : previous.getTex();
    draw(*images[static_cast<size_t>(n)], sampled, previous.width, previous.height, true);
  }
  // With three levels this draws image 2 into image 1, then image 1 into image 0. Overwriting
  // image 0 is fine by now, since the highlights in it were read by the first downward draw.
  for (int n = levels - 1; n >= 1; --n) {
    const GLRenderTarget& image = *images[static_cast<size_t>(n)];
    draw(*images[static_cast<size_t>(n - 1)], image.getTex(), image.width, image.height, false);
  }
  // With one level neither loop runs, and UseBloom gets back the unblurred highlights it had drawn
  // into image 0.
  return images[0]->getTex();
}

void PostProcessBloom::DisplayTarget(uint32_t tex) {
  const BloomPassParam& p = m_param;
  // Scene and context are not required, because this draws straight into the target and asks for
  // no pyramid image.
  if (!p.target || !p.global_params || !p.global_params->post_processor) return;
  PostProcessor& passes = *p.global_params->post_processor;
  const std::string& program = kScreenQuadKey;
  EnsureScreenPass(passes, program, p.global_params->quad_vs, p.global_params->quad_fs);
  static auto& uniforms = *new PostProcessor::Uniforms();
  uniforms["tex_color"].assign({TextureValue(tex, kHalfUnit)});
  DrawScreenPass(passes, program, *p.target, uniforms);
}

}  // namespace Controller
